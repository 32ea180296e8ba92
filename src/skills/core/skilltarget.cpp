// SPDX-License-Identifier: MIT
#include "skilltarget.h"

#include "skills/core/agentfolders.h"

#include <algorithm>

QString SkillTargets::rawValue(SkillTarget target)
{
    return AgentFolders::agent(target).name.toString();
}

QString SkillTargets::symbol(SkillTarget target)
{
    return AgentFolders::agent(target).symbol.toString();
}

QString SkillTargets::key(SkillTarget target)
{
    return AgentFolders::agent(target).key.toString();
}

std::optional<SkillTarget> SkillTargets::fromRawValue(QStringView text)
{
    for (const AgentFolders::AgentInfo &info : AgentFolders::kAgents) {
        if (info.name == text)
            return info.agent;
    }
    return std::nullopt;
}

std::optional<SkillTarget> SkillTargets::fromKey(QStringView text)
{
    for (const AgentFolders::AgentInfo &info : AgentFolders::kAgents) {
        if (info.key == text)
            return info.agent;
    }
    return std::nullopt;
}

QList<SkillTarget> SkillTargets::sortedByRawValue(QList<SkillTarget> targets)
{
    std::sort(targets.begin(), targets.end(), [](SkillTarget a, SkillTarget b) { return rawValue(a) < rawValue(b); });
    return targets;
}

QStringList SkillTargets::keys()
{
    QStringList keys;
    for (const AgentFolders::AgentInfo &info : AgentFolders::kAgents)
        keys.append(info.key.toString());
    return keys;
}
