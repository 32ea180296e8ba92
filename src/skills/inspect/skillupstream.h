// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cancellation.h"
#include "platform/expected.h"
#include "skills/core/skillrecords.h"
#include "skills/source/skillsource.h"
#include "skills/source/verifiedfetch.h"

#include <QCoroTask>
#include <QHash>

#include <optional>

class GitHubReplyCache;

// One repository as an update check sees it: the newest commit of its default branch, asked for once
// with the cached ETag, and the skills and pinned file lists in its commits. Every reply is fetched
// through the installer's bounded transport and held to the inspection's rules, and every blob is
// proven by its id. Lives for one check, which holds it while any of its requests runs.
class SkillUpstream
{
public:
    // No valid skill at the path, or its SKILL.md now names another skill.
    static SkillFailure movedFailure();

    // A cancelled `cancellation` aborts the request in flight; the call then fails with "Operation canceled".
    SkillUpstream(QString repository, QString token, GitHubReplyCache *cache,
        Cancellation cancellation = CancellationToken::create());

    // The default branch's newest commit; asked for once, later calls answer from memory.
    [[nodiscard]] QCoro::Task<Expected<SkillCommit, SkillFailure>> latestCommit();
    // The files the skill at `skillPath` has in `commit`, or none when no valid skill is there.
    [[nodiscard]] QCoro::Task<Expected<std::optional<QList<SkillSourceFile>>, SkillFailure>> skillFiles(
        SkillCommit commit, QString skillPath);
    // The files a record was installed with: its stored list, else the pinned commit's tree. Each
    // commit and tree is asked for once.
    [[nodiscard]] QCoro::Task<Expected<QList<SkillSourceFile>, SkillFailure>> installedFiles(ManagedSkill record);
    // The skill made of `files` (its SKILL.md fetched and read), or none when its front matter is invalid.
    [[nodiscard]] QCoro::Task<Expected<std::optional<SkillCandidate>, SkillFailure>> candidate(
        QString skillPath, QList<SkillSourceFile> files);

    [[nodiscard]] VerifiedBlobs &blobs() { return m_blobs; }

private:
    [[nodiscard]] QCoro::Task<Expected<QList<SkillTreeEntry>, SkillFailure>> tree(QString treeSHA);

    QString m_repository;
    QString m_token;
    GitHubReplyCache *m_cache;
    Cancellation m_cancellation;
    std::optional<SkillCommit> m_latest;
    QHash<QString, SkillCommit> m_pinned;          // by commit id
    QHash<QString, QList<SkillTreeEntry>> m_trees; // by tree id
    VerifiedBlobs m_blobs;
};
