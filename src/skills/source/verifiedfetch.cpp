// SPDX-License-Identifier: MIT
#include "verifiedfetch.h"

#include "github/githubarchive.h"
#include "github/githubratelimit.h"
#include "platform/net/inflight.h"
#include "skills/source/gitblobhasher.h"
#include "skills/source/skillarchive.h"
#include "skills/source/skillsource.h"

#include <QCoroFuture>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace VerifiedFetch {

bool matches(const SkillSourceFile &file, const QByteArray &bytes)
{
    return bytes.size() == file.size && QString::fromLatin1(GitBlobHasher::digest(bytes)) == file.sha;
}

namespace {

QList<SkillSourceFile> notIn(const VerifiedBlobs &blobs, const QList<SkillSourceFile> &files)
{
    QList<SkillSourceFile> missing;
    for (const SkillSourceFile &file : files) {
        if (!blobs.contains(file.sha))
            missing.append(file);
    }
    return missing;
}

} // namespace

// An archive that can't be had (refused, too large, cut off) proves fewer files or none; the caller
// then asks for those as blobs.
QCoro::Task<std::optional<SkillFailure>> fromArchive(
    SkillOrigin origin, QList<SkillSourceFile> files, QString token, VerifiedBlobs *blobs, Cancellation cancellation)
{
    QCoro::Task<Expected<std::unique_ptr<QTemporaryFile>, GitHubFailure>> fetching
        = GitHubArchive::fetch(origin.repository, origin.commit, token, archiveLimit, cancellation);
    Expected<std::unique_ptr<QTemporaryFile>, GitHubFailure> archive = co_await fetching;
    if (cancellation->isCancelled())
        co_return SkillFailure::platform(operationCanceledText());
    if (!archive)
        co_return std::nullopt;
    QCoro::Task<> reading = readArchive(std::move(archive).value(), std::move(origin), std::move(files), blobs);
    co_await reading;
    co_return std::nullopt;
}

QCoro::Task<> readArchive(
    std::unique_ptr<QTemporaryFile> archive, SkillOrigin origin, QList<SkillSourceFile> files, VerifiedBlobs *blobs)
{
    const QFuture<SkillArchive::Reading> reading
        = QtConcurrent::run(SkillArchive::read, archive->fileName(), origin, files);
    const SkillArchive::Reading read = co_await reading;
    for (auto proven = read.proven.cbegin(); proven != read.proven.cend(); ++proven)
        blobs->insert(proven.key(), proven.value());
}

QCoro::Task<std::optional<SkillFailure>> fetch(SkillOrigin origin, QList<SkillSourceFile> files, QString token,
    int inFlight, VerifiedBlobs *blobs, Cancellation cancellation, std::function<void(qsizetype)> progress)
{
    QList<SkillSourceFile> missing = notIn(*blobs, files);
    if (!origin.commit.isEmpty() && missing.size() > archiveThreshold && !cancellation->isCancelled()) {
        if (const QString shortfall = GitHubRateLimit::instance().shortfall(1, !token.isEmpty()); !shortfall.isEmpty())
            co_return SkillFailure::response(shortfall);
        QCoro::Task<std::optional<SkillFailure>> unpacking = fromArchive(origin, missing, token, blobs, cancellation);
        if (const std::optional<SkillFailure> failure = co_await unpacking)
            co_return failure;
        missing = notIn(*blobs, files);
        if (progress)
            progress(files.size() - missing.size());
    }
    const qsizetype known = files.size() - missing.size();
    const QString path = u"repos/"_s + origin.repository + u"/git/blobs/"_s;
    std::optional<SkillFailure> failure;
    const auto start = [&](qsizetype index) {
        return SkillSource::request<SkillBlob>(
            path + missing.at(index).sha, token, GitHubSkillTransport::blobLimit, cancellation);
    };
    // Runs in tree order whatever order the replies come in.
    const auto take = [&](qsizetype index, Expected<SkillBlob, SkillFailure> blob) {
        const SkillSourceFile &file = missing.at(index);
        const std::optional<QByteArray> bytes = blob ? blob->decoded() : std::nullopt;
        if (!blob)
            failure = blob.error();
        else if (!bytes || bytes->size() != file.size || bytes->size() != blob->size)
            failure = SkillFailure::unsafe(u"Blob size or encoding mismatch: "_s + file.path);
        else if (!matches(file, *bytes))
            failure = SkillFailure::unsafe(u"GitHub blob SHA mismatch: "_s + file.path);
        else if (cancellation->isCancelled())
            failure = SkillFailure::platform(operationCanceledText());
        else
            blobs->insert(file.sha, *bytes);
        if (!failure && progress)
            progress(known + index + 1);
        return !failure.has_value();
    };
    if (cancellation->isCancelled())
        co_return SkillFailure::platform(operationCanceledText());
    // Better refused now than failing halfway because GitHub's allowance ran out.
    if (const QString shortfall = GitHubRateLimit::instance().shortfall(missing.size(), !token.isEmpty());
        !shortfall.isEmpty())
        co_return SkillFailure::response(shortfall);
    QCoro::Task<bool> fetching
        = InFlight::inOrder<Expected<SkillBlob, SkillFailure>>(missing.size(), inFlight, start, take);
    co_await fetching;
    co_return failure;
}

QCoro::Task<Expected<VerifiedContents, SkillFailure>> contents(SkillOrigin origin, QList<SkillSourceFile> files,
    QString token, int inFlight, VerifiedBlobs known, Cancellation cancellation)
{
    VerifiedBlobs blobs;
    for (const SkillSourceFile &file : std::as_const(files)) {
        if (const auto found = known.constFind(file.sha); found != known.cend() && matches(file, *found))
            blobs.insert(file.sha, *found);
    }
    QCoro::Task<std::optional<SkillFailure>> fetching = fetch(std::move(origin), files, std::move(token), inFlight,
        &blobs, std::move(cancellation), std::function<void(qsizetype)>());
    if (const std::optional<SkillFailure> failure = co_await fetching)
        co_return Unexpected(*failure);
    VerifiedContents byPath;
    for (const SkillSourceFile &file : std::as_const(files))
        byPath.insert(file.path, blobs.value(file.sha));
    co_return byPath;
}

} // namespace VerifiedFetch
