// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cancellation.h"
#include "platform/expected.h"
#include "skills/core/skillrecords.h"
#include "skills/source/skillsource.h"

#include <QCoroTask>

// Pins a repository's default branch to one commit, lists its tree, and turns every acceptable
// SKILL.md into a candidate: its folder, front matter, exact file list and risk notes. Nothing is
// written to disk. GitHub's API is asked one call after another, but for the default branch's archive,
// whose download overlaps them and whose files count only where the pinned tree lists them.
namespace SkillInspector {

// SKILL.md files considered from one repository; later ones in tree order are left out, and the
// inspection says so.
inline constexpr qsizetype maxSkillFiles = 5'000;
// Requests kept back when GitHub's allowance can't cover every SKILL.md: enough to review and
// install one of the skills read.
inline constexpr qsizetype reservedRequests = 5;

[[nodiscard]] bool acceptedMode(const QString &mode);
// A branch name as a segment of the commits path.
[[nodiscard]] QString escapedBranch(const QString &branch);

// The files a SKILL.md at `marker` would bring along, or none when the skill must not be offered
// (too many entries, a link or submodule, an unsafe path, an oversized file).
[[nodiscard]] std::optional<QList<SkillSourceFile>> skillFiles(
    const QList<SkillTreeEntry> &tree, const SkillTreeEntry &marker);

// Stops with a cancellation failure before the next SKILL.md once `cancellation` is set. When not
// every SKILL.md can be read, the skill named `wanted` (its name or folder) is read first.
[[nodiscard]] QCoro::Task<Expected<SkillInspection, SkillFailure>> inspect(
    QString repository, QString token, Cancellation cancellation, QString wanted = {});

} // namespace SkillInspector
