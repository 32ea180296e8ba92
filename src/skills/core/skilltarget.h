// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <optional>

// The coding agents a skill can be installed for, each with its skill folder under the home folder.
namespace SkillTargets {
Q_NAMESPACE

enum class SkillTarget { Codex, Claude, Cursor };
Q_ENUM_NS(SkillTarget)

inline constexpr std::array all{SkillTarget::Codex, SkillTarget::Claude, SkillTarget::Cursor};

// "Codex", "Claude Code" or "Cursor": the identity, display name and manifest value.
[[nodiscard]] QString rawValue(SkillTarget target);
// Two segments relative to the home root: a hidden agent folder and "skills".
[[nodiscard]] QString pathComponent(SkillTarget target);
[[nodiscard]] QString symbol(SkillTarget target);
// "codex", "claude" or "cursor": the short name the terminal and the project lock file use.
[[nodiscard]] QString key(SkillTarget target);
// Exact, case-sensitive match of a short name.
[[nodiscard]] std::optional<SkillTarget> fromKey(QStringView text);
// Exact, case-sensitive match of a raw value.
[[nodiscard]] std::optional<SkillTarget> fromRawValue(QStringView text);
// The order in which targets are processed: ascending raw value (Claude Code, Codex, Cursor).
[[nodiscard]] QList<SkillTarget> sortedByRawValue(QList<SkillTarget> targets);
} // namespace SkillTargets

using SkillTarget = SkillTargets::SkillTarget;
