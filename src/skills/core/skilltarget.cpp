// SPDX-License-Identifier: MIT
#include "skilltarget.h"

#include <algorithm>

using namespace Qt::StringLiterals;

QString SkillTargets::rawValue(SkillTarget target)
{
    switch (target) {
    case SkillTarget::Codex:
        return u"Codex"_s;
    case SkillTarget::Claude:
        return u"Claude Code"_s;
    case SkillTarget::Cursor:
        return u"Cursor"_s;
    }
    Q_UNREACHABLE();
    return {};
}

QString SkillTargets::pathComponent(SkillTarget target)
{
    switch (target) {
    case SkillTarget::Codex:
        return u".agents/skills"_s;
    case SkillTarget::Claude:
        return u".claude/skills"_s;
    case SkillTarget::Cursor:
        return u".cursor/skills"_s;
    }
    Q_UNREACHABLE();
    return {};
}

QString SkillTargets::symbol(SkillTarget target)
{
    switch (target) {
    case SkillTarget::Codex:
        return u"circle.hexagongrid"_s;
    case SkillTarget::Claude:
        return u"asterisk"_s;
    case SkillTarget::Cursor:
        return u"cursorarrow.rays"_s;
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<SkillTarget> SkillTargets::fromRawValue(QStringView text)
{
    for (SkillTarget target : all) {
        if (rawValue(target) == text)
            return target;
    }
    return std::nullopt;
}

QList<SkillTarget> SkillTargets::sortedByRawValue(QList<SkillTarget> targets)
{
    std::sort(targets.begin(), targets.end(), [](SkillTarget a, SkillTarget b) { return rawValue(a) < rawValue(b); });
    return targets;
}

QString SkillTargets::key(SkillTarget target)
{
    switch (target) {
    case SkillTarget::Codex:
        return u"codex"_s;
    case SkillTarget::Claude:
        return u"claude"_s;
    case SkillTarget::Cursor:
        return u"cursor"_s;
    }
    return {};
}

std::optional<SkillTarget> SkillTargets::fromKey(QStringView text)
{
    for (SkillTarget target : all) {
        if (key(target) == text)
            return target;
    }
    return std::nullopt;
}
