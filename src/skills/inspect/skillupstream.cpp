// SPDX-License-Identifier: MIT
#include "skillupstream.h"

#include "github/githubjson.h"
#include "github/githubnames.h"
#include "github/githubreplycache.h"
#include "platform/cancellation.h"
#include "platform/text.h"
#include "skills/core/skilllimits.h"
#include "skills/core/skillnames.h"
#include "skills/inspect/skillformat.h"
#include "skills/inspect/skillinspector.h"
#include "skills/inspect/skillsecurity.h"

using namespace Qt::StringLiterals;

namespace {

const QString markerName = u"SKILL.md"_s;

QString prefixOf(const QString &skillPath)
{
    return skillPath == u"."_s ? QString() : skillPath + u'/';
}

// The request, answered from the cache when GitHub says "304 Not Modified".
template<typename Record>
QCoro::Task<Expected<Record, SkillFailure>> cachedRequest(
    QString path, QString token, qint64 limit, GitHubReplyCache *cache, Cancellation cancellation)
{
    const std::optional<GitHubReplyCache::Entry> cached = cache ? cache->find(path) : std::nullopt;
    const QByteArray etag = cached ? cached->etag : QByteArray();
    QCoro::Task<Expected<GitHubSkillTransport::ConditionalReply, SkillFailure>> asking
        = SkillSource::requestConditional(path, token, limit, etag, std::move(cancellation));
    const Expected<GitHubSkillTransport::ConditionalReply, SkillFailure> reply = co_await asking;
    if (!reply)
        co_return Unexpected(reply.error());
    const std::optional<Record> record = Record::fromJson(reply->notModified ? cached->value : reply->json);
    if (!record)
        co_return Unexpected(SkillFailure::platform(GitHubJson::unexpectedShapeText()));
    if (!reply->notModified && cache && !reply->etag.isEmpty())
        cache->store(path, reply->etag, record->toJson());
    co_return *record;
}

} // namespace

SkillFailure SkillUpstream::movedFailure()
{
    return SkillFailure::invalidSkill(u"The skill was moved or removed upstream."_s);
}

SkillUpstream::SkillUpstream(QString repository, QString token, GitHubReplyCache *cache, Cancellation cancellation)
    : m_repository(std::move(repository))
    , m_token(std::move(token))
    , m_cache(cache)
    , m_cancellation(std::move(cancellation))
{
}

QCoro::Task<Expected<SkillCommit, SkillFailure>> SkillUpstream::latestCommit()
{
    if (m_latest)
        co_return *m_latest;
    if (!GitHubNames::validRepository(m_repository))
        co_return Unexpected(SkillFailure::invalidRepository());
    const QString base = u"repos/"_s + m_repository;
    const auto info = co_await cachedRequest<SkillRepositoryInfo>(
        base, m_token, GitHubSkillTransport::repositoryLimit, m_cache, m_cancellation);
    if (!info)
        co_return Unexpected(info.error());
    const QString commitPath = base + u"/commits/"_s + SkillInspector::escapedBranch(info->default_branch);
    const auto commit = co_await cachedRequest<SkillCommit>(
        commitPath, m_token, GitHubSkillTransport::commitLimit, m_cache, m_cancellation);
    if (!commit)
        co_return Unexpected(commit.error());
    m_latest = *commit;
    co_return *commit;
}

QCoro::Task<Expected<QList<SkillTreeEntry>, SkillFailure>> SkillUpstream::tree(QString treeSHA)
{
    if (const auto found = m_trees.constFind(treeSHA); found != m_trees.cend())
        co_return *found;
    const QString path = u"repos/"_s + m_repository + u"/git/trees/"_s + treeSHA + u"?recursive=1"_s;
    const auto listing
        = co_await SkillSource::request<SkillTree>(path, m_token, GitHubSkillTransport::treeLimit, m_cancellation);
    if (!listing)
        co_return Unexpected(listing.error());
    if (listing->truncated || listing->tree.size() > SkillLimits::maxTreeEntries)
        co_return Unexpected(SkillFailure::unsafe(u"GitHub returned a truncated or oversized repository tree."_s));
    m_trees.insert(treeSHA, listing->tree);
    co_return listing->tree;
}

QCoro::Task<Expected<std::optional<QList<SkillSourceFile>>, SkillFailure>> SkillUpstream::skillFiles(
    SkillCommit commit, QString skillPath)
{
    const Expected<QList<SkillTreeEntry>, SkillFailure> entries = co_await tree(commit.treeSHA);
    if (!entries)
        co_return Unexpected(entries.error());
    const QString markerPath = prefixOf(skillPath) + markerName;
    for (const SkillTreeEntry &entry : *entries) {
        if (entry.path != markerPath || entry.type != u"blob"_s)
            continue;
        if (!SkillNames::safeRelative(entry.path) || !SkillInspector::acceptedMode(entry.mode) || !entry.sha
            || !entry.size || *entry.size > SkillLimits::maxFileBytes)
            break;
        co_return SkillInspector::skillFiles(*entries, entry);
    }
    co_return std::optional<QList<SkillSourceFile>>();
}

QCoro::Task<Expected<QList<SkillSourceFile>, SkillFailure>> SkillUpstream::installedFiles(ManagedSkill record)
{
    // The repository and revision go into request paths and the compare address.
    if (!GitHubNames::validRepository(m_repository))
        co_return Unexpected(SkillFailure::invalidRepository());
    if (!GitHubNames::gitObjectId(record.revision))
        co_return Unexpected(SkillFailure::platform(u"Lumarin's record of this skill names no valid commit."_s));
    if (record.files)
        co_return *record.files;
    if (!m_pinned.contains(record.revision)) {
        const QString path = u"repos/"_s + m_repository + u"/commits/"_s + record.revision;
        const auto pinned = co_await SkillSource::request<SkillCommit>(
            path, m_token, GitHubSkillTransport::commitLimit, m_cancellation);
        if (!pinned)
            co_return Unexpected(pinned.error());
        m_pinned.insert(record.revision, *pinned);
    }
    const auto files = co_await skillFiles(m_pinned.value(record.revision), record.skillPath);
    if (!files)
        co_return Unexpected(files.error());
    if (!*files)
        co_return Unexpected(SkillFailure::invalidSkill(u"The installed commit no longer holds this skill."_s));
    co_return **files;
}

QCoro::Task<Expected<std::optional<SkillCandidate>, SkillFailure>> SkillUpstream::candidate(
    QString skillPath, QList<SkillSourceFile> files)
{
    const auto marker = std::ranges::find(files, markerName, &SkillSourceFile::path);
    if (marker == files.end())
        co_return std::optional<SkillCandidate>();
    QCoro::Task<std::optional<SkillFailure>> fetching = VerifiedFetch::fetch(
        {m_repository, {}, {}}, {*marker}, m_token, 1, &m_blobs, m_cancellation, std::function<void(qsizetype)>());
    if (const std::optional<SkillFailure> failure = co_await fetching)
        co_return Unexpected(*failure);
    const std::optional<QString> text = strictUtf8(m_blobs.value(marker->sha));
    const std::optional<SkillSecurity::Frontmatter> front = text ? SkillSecurity::frontmatter(*text) : std::nullopt;
    if (!front)
        co_return std::optional<SkillCandidate>();
    co_return std::optional(SkillCandidate{skillPath, front->name, front->description, files,
        SkillSecurity::warnings(files, *text), SkillFormat::warnings(*front, SkillFormat::folderName(skillPath))});
}
