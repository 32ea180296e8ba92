// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <optional>

// The coding agents a skill can be installed for. What each one is called and where it reads skills
// lives in one table (AgentFolders::kAgents); these functions read it.
namespace SkillTargets {
Q_NAMESPACE

// New agents go at the end: the window stores the numbers.
enum class SkillTarget { Codex, Claude, Cursor, Gemini, Copilot, OpenCode, Windsurf, Amp, Goose, Kiro, Roo };
Q_ENUM_NS(SkillTarget)

inline constexpr std::array all{SkillTarget::Codex, SkillTarget::Claude, SkillTarget::Cursor, SkillTarget::Gemini,
    SkillTarget::Copilot, SkillTarget::OpenCode, SkillTarget::Windsurf, SkillTarget::Amp, SkillTarget::Goose,
    SkillTarget::Kiro, SkillTarget::Roo};

// "Codex", "Claude Code", "Gemini CLI"…: the identity, display name and manifest value.
[[nodiscard]] QString rawValue(SkillTarget target);
[[nodiscard]] QString symbol(SkillTarget target);
// "codex", "claude", "gemini"…: the short name the terminal and the project lock file use.
[[nodiscard]] QString key(SkillTarget target);
// Exact, case-sensitive match of a short name.
[[nodiscard]] std::optional<SkillTarget> fromKey(QStringView text);
// Exact, case-sensitive match of a raw value.
[[nodiscard]] std::optional<SkillTarget> fromRawValue(QStringView text);
// The order in which targets are processed: ascending raw value (Amp, Claude Code, Codex, Cursor…).
[[nodiscard]] QList<SkillTarget> sortedByRawValue(QList<SkillTarget> targets);
// Every short name, in table order, for help texts and completions.
[[nodiscard]] QStringList keys();
} // namespace SkillTargets

using SkillTarget = SkillTargets::SkillTarget;
