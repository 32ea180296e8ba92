// SPDX-License-Identifier: MIT
#pragma once

#include "github/githubskilltransport.h"
#include "platform/expected.h"
#include "skills/core/skillrecords.h"
#include "skills/source/verifiedfetch.h"
#include "skills/update/skillupdatestatus.h"

#include <QCoroTask>

class GitHubReplyCache;

// Compares installed skills with their repositories' newest commits. A check writes nothing into any
// agent folder: the local states come from directory digests, the rest from GitHub, with one set of
// repository calls per repository however many skills and agents come from it.
namespace SkillUpdateCheck {

// Everything an update of one skill needs: its pinned and newest versions and what changed.
struct Plan {
    QList<ManagedSkill> records; // the same skill at the same commit, one record per agent
    SkillCommit latestCommit;
    SkillCandidate installed; // the pinned version, for the risk notes it had
    SkillCandidate latest;
    SkillFileChanges changes;
    VerifiedBlobs blobs; // both versions' SKILL.md, proven

    // "https://github.com/OWNER/REPO/compare/OLD...NEW"
    [[nodiscard]] QString compareUrl() const;
};

// One status per record, in the records' order.
[[nodiscard]] QCoro::Task<QList<SkillUpdateStatus>> check(
    QList<ManagedSkill> records, QString rootHome, QString token, GitHubReplyCache *cache);

// The update of `records` (one skill at one commit, for one or more agents) to the newest commit.
// Fails when there is nothing to update or the skill is no longer there upstream.
[[nodiscard]] QCoro::Task<Expected<Plan, SkillFailure>> plan(QList<ManagedSkill> records, QString token,
    GitHubReplyCache *cache, Cancellation cancellation = CancellationToken::create());

// What planning answers for a skill already at the newest commit.
[[nodiscard]] SkillFailure upToDate(const QString &skillName);

} // namespace SkillUpdateCheck
