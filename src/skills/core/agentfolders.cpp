// SPDX-License-Identifier: MIT
#include "agentfolders.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace AgentFolders {

QList<SkillTarget> readBy(SkillTarget agent)
{
    switch (agent) {
    case SkillTarget::Codex:
        return {SkillTarget::Codex};
    case SkillTarget::Claude:
        return {SkillTarget::Claude};
    case SkillTarget::Cursor:
        // This order is also the order in which duplicateNotes lists the paths within a root.
        return {SkillTarget::Claude, SkillTarget::Codex, SkillTarget::Cursor};
    }
    Q_UNREACHABLE();
    return {};
}

QStringList duplicateNotes(const QString &name, const QList<SkillTarget> &chosen, const QList<SkillTarget> &present)
{
    // The home folder becomes the single root, labelled "~", so both overloads share one set of
    // rules.
    return duplicateNotes(name, QList<Root>{{u"~"_s, chosen, present}});
}

// Gathers, for each chosen agent, every folder it reads that holds or will hold the skill, and
// writes a note from two copies up. With Claude and Cursor chosen under one root and none present,
// Claude reads one copy and gets no note, while Cursor reads both and gets "twice".
QStringList duplicateNotes(const QString &name, const QList<Root> &roots)
{
    QStringList notes;
    for (SkillTarget agent : SkillTargets::sortedByRawValue({SkillTargets::all.begin(), SkillTargets::all.end()})) {
        // Only the agents the user is installing for: the others are not what they are deciding on.
        if (std::ranges::none_of(roots, [agent](const Root &root) { return root.chosen.contains(agent); }))
            continue;
        QStringList copies;
        bool includesNewCopy = false;
        for (const Root &root : roots) {
            for (SkillTarget folder : readBy(agent)) {
                // A folder that is both chosen and present counts once, since the new copy goes
                // where the old one is.
                if (root.chosen.contains(folder) || root.present.contains(folder))
                    copies.append(root.label + u'/' + SkillTargets::pathComponent(folder));
                includesNewCopy = includesNewCopy || root.chosen.contains(folder);
            }
        }
        if (copies.size() < 2 || !includesNewCopy)
            continue;
        const QString times = copies.size() == 2 ? u"twice"_s : QString::number(copies.size()) + u" times"_s;
        // Taken off only after the count above is worded, because this shortens the list; what
        // remains is joined with commas before "and".
        const QString last = copies.takeLast();
        notes.append(u"%1 will load %2 %3: from %4 and %5."_s.arg(
            SkillTargets::rawValue(agent), name, times, copies.join(u", "_s), last));
    }
    return notes;
}

} // namespace AgentFolders
