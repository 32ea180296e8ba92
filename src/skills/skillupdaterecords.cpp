#include "skillupdaterecords.h"

#include <QHash>

using namespace Qt::StringLiterals;

SkillFileChanges SkillFileChanges::between(const QList<SkillSourceFile> &before, const QList<SkillSourceFile> &after)
{
    QHash<QString, QString> old;
    for (const SkillSourceFile &file : before)
        old.insert(file.path, file.sha);
    SkillFileChanges changes;
    for (const SkillSourceFile &file : after) {
        const auto found = old.constFind(file.path);
        if (found == old.cend())
            changes.added.append(file.path);
        else if (*found != file.sha)
            changes.changed.append(file.path);
        old.remove(file.path);
    }
    changes.removed = old.keys();
    changes.added.sort();
    changes.changed.sort();
    changes.removed.sort();
    return changes;
}

QString SkillFileChanges::countsText() const
{
    return u"%1 added, %2 changed, %3 removed"_s.arg(added.size()).arg(changed.size()).arg(removed.size());
}

QString SkillUpdateStatus::text() const
{
    switch (state) {
    case State::UpToDate:
        return u"Up to date"_s;
    case State::UpdateAvailable:
        return u"Update available"_s;
    case State::EditedHere:
        return u"Edited here"_s;
    case State::Missing:
        return u"Missing"_s;
    case State::MovedUpstream:
        return u"Moved or removed upstream"_s;
    case State::CouldNotCheck:
        return u"Couldn't check"_s;
    }
    return {};
}

QString SkillUpdateStatus::key() const
{
    return text().toLower().replace(u"couldn't"_s, u"could-not"_s).replace(u' ', u'-');
}

QString SkillUpdateStatus::detail() const
{
    if (state == State::UpdateAvailable)
        return changes.countsText();
    if (state == State::CouldNotCheck)
        return failure;
    return {};
}
