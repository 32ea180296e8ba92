// SPDX-License-Identifier: MIT
// A second process for the manifest tests: "manifestwriter PATH add NAME COUNT" appends COUNT records
// one update at a time; "manifestwriter PATH remove NAME" removes the records whose name starts with NAME
// one update at a time. Exits 1 on the first failed update.
#include "skills/local/skillmanifest.h"

#include <QCoreApplication>
#include <QStringList>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4)
        return 2;
    const QString &path = arguments.at(1);
    const QString &mode = arguments.at(2);
    const QString &name = arguments.at(3);

    if (mode == u"add"_s) {
        for (int index = 0; index < arguments.value(4).toInt(); ++index) {
            const ManagedSkill record{name + u'-' + QString::number(index), u"octo/skills"_s,
                name + u'-' + QString::number(index), u"skills/x"_s, QString(40, u'a'), u"Codex"_s, u"/d"_s,
                QString(64, u'b'), 1, 1.0, std::nullopt, {}};
            if (!SkillManifest::update(path, [&record](QList<ManagedSkill> &skills) { skills.append(record); }))
                return 1;
        }
        return 0;
    }
    for (;;) {
        bool removed = false;
        const auto written = SkillManifest::update(path, [&](QList<ManagedSkill> &skills) {
            const auto found = std::ranges::find_if(
                skills, [&name](const ManagedSkill &skill) { return skill.skillName.startsWith(name); });
            removed = found != skills.end();
            if (removed)
                skills.erase(found);
        });
        if (!written)
            return 1;
        if (!removed)
            return 0;
    }
}
