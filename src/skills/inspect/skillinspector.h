// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cancellation.h"
#include "platform/expected.h"
#include "skills/core/skillrecords.h"
#include "skills/source/skillsource.h"

#include <QCoroTask>

// Pins a repository's default branch to one commit, lists its tree, and turns every acceptable
// SKILL.md into a candidate: its folder, front matter, exact file list and risk notes. Nothing is
// written to disk and only GitHub's API is contacted, one call after another.
namespace SkillInspector {

[[nodiscard]] bool acceptedMode(const QString &mode);
// A branch name as a segment of the commits path.
[[nodiscard]] QString escapedBranch(const QString &branch);

// The files a SKILL.md at `marker` would bring along, or none when the skill must not be offered
// (too many entries, a link or submodule, an unsafe path, an oversized file).
[[nodiscard]] std::optional<QList<SkillSourceFile>> skillFiles(
    const QList<SkillTreeEntry> &tree, const SkillTreeEntry &marker);

// Stops with a cancellation failure before the next SKILL.md once `cancellation` is set.
[[nodiscard]] QCoro::Task<Expected<SkillInspection, SkillFailure>> inspect(
    QString repository, QString token, Cancellation cancellation);

} // namespace SkillInspector
