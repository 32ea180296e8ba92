// SPDX-License-Identifier: MIT
#pragma once

#include "skills/core/skilltarget.h"

#include <QList>
#include <QString>
#include <QStringList>

// Which skill folders each agent loads in the user's home. A folder is named by the target that
// installs into it (its pathComponent): Codex's ".agents/skills" is also read by Cursor.
namespace AgentFolders {

// The folders `agent` reads, in the order the targets sort (Claude Code, Codex, Cursor). Cursor reads
// ".agents/skills" and ".claude/skills" too through a compatibility setting that is on by default.
[[nodiscard]] QList<SkillTarget> readBy(SkillTarget agent);

// Notes for installing a skill named `name` into the folders of `chosen`, where `present` are the
// folders that already hold a skill of that name: one per chosen agent that would then load it from more
// than one folder, e.g. "Cursor will load frontend-design twice: from ~/.claude/skills and ~/.agents/skills."
[[nodiscard]] QStringList duplicateNotes(
    const QString &name, const QList<SkillTarget> &chosen, const QList<SkillTarget> &present);

// The agent folders under one root (the home folder or a project) that an agent reads.
struct Root {
    QString label;              // how paths under it are shown: "~" or the project's path
    QList<SkillTarget> chosen;  // the folders the new copy goes into
    QList<SkillTarget> present; // the folders already holding a skill of that name
};
// The same across several roots an agent reads together, such as a project's folders and the user's.
[[nodiscard]] QStringList duplicateNotes(const QString &name, const QList<Root> &roots);

} // namespace AgentFolders
