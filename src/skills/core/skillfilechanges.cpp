// SPDX-License-Identifier: MIT
#include "skillfilechanges.h"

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
