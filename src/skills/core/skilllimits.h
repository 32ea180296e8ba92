// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

// How much of a repository the installer is willing to read, and how large a skill may be.
namespace SkillLimits {

inline constexpr qsizetype maxTreeEntries = 35'000;
inline constexpr qsizetype maxMembers = 250; // tree entries under one skill's folder
inline constexpr qsizetype maxFiles = 120;
inline constexpr qint64 maxFileBytes = 2'000'000;
inline constexpr qint64 maxSkillBytes = 12'000'000;
inline constexpr qsizetype maxNameLength = 64;
inline constexpr qsizetype maxDescriptionLength = 1024;

} // namespace SkillLimits
