#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <optional>

// The coding agents a skill can be installed for, each with its skill folder under the home folder.
struct SkillTargets {
    Q_GADGET

public:
    enum class SkillTarget { Codex, Claude, Cursor };
    Q_ENUM(SkillTarget)

    static constexpr std::array all{SkillTarget::Codex, SkillTarget::Claude, SkillTarget::Cursor};

    // "Codex", "Claude Code" or "Cursor": the identity, display name and manifest value.
    [[nodiscard]] static QString rawValue(SkillTarget target);
    // Two segments relative to the home root: a hidden agent folder and "skills".
    [[nodiscard]] static QString pathComponent(SkillTarget target);
    [[nodiscard]] static QString symbol(SkillTarget target);
    // Exact, case-sensitive match of a raw value.
    [[nodiscard]] static std::optional<SkillTarget> fromRawValue(QStringView text);
    // The order in which targets are processed: ascending raw value (Claude Code, Codex, Cursor).
    [[nodiscard]] static QList<SkillTarget> sortedByRawValue(QList<SkillTarget> targets);
};

using SkillTarget = SkillTargets::SkillTarget;
