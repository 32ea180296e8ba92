// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The names a skill may bring onto disk: its folder name and the relative paths of its files.
namespace SkillNames {

// Lower-case letters and digits in groups joined by single hyphens, at most 64 characters.
[[nodiscard]] bool safeName(const QString &text);
// A relative path that stays inside the folder it is written under: no leading "/", no backslash or
// NUL, no empty, "." or ".." segment, no ".git" segment, and no control, bidirectional, zero-width or
// line-separating character.
[[nodiscard]] bool safeRelative(const QString &path);

} // namespace SkillNames
