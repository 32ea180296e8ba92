// SPDX-License-Identifier: MIT
#include "verifiedfetch.h"

#include "github/githubratelimit.h"
#include "platform/net/inflight.h"
#include "skills/source/gitblobhasher.h"
#include "skills/source/skillsource.h"

using namespace Qt::StringLiterals;

namespace VerifiedFetch {

bool matches(const SkillSourceFile &file, const QByteArray &bytes)
{
    return bytes.size() == file.size && QString::fromLatin1(GitBlobHasher::digest(bytes)) == file.sha;
}

QCoro::Task<std::optional<SkillFailure>> fetch(QString repository, QList<SkillSourceFile> files, QString token,
    int inFlight, VerifiedBlobs *blobs, Cancellation cancellation, std::function<void(qsizetype)> progress)
{
    QList<SkillSourceFile> missing;
    for (const SkillSourceFile &file : std::as_const(files)) {
        if (!blobs->contains(file.sha))
            missing.append(file);
    }
    const qsizetype known = files.size() - missing.size();
    const QString path = u"repos/"_s + repository + u"/git/blobs/"_s;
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

QCoro::Task<Expected<VerifiedContents, SkillFailure>> contents(QString repository, QList<SkillSourceFile> files,
    QString token, int inFlight, VerifiedBlobs known, Cancellation cancellation)
{
    VerifiedBlobs blobs;
    for (const SkillSourceFile &file : std::as_const(files)) {
        if (const auto found = known.constFind(file.sha); found != known.cend() && matches(file, *found))
            blobs.insert(file.sha, *found);
    }
    QCoro::Task<std::optional<SkillFailure>> fetching = fetch(std::move(repository), files, std::move(token), inFlight,
        &blobs, std::move(cancellation), std::function<void(qsizetype)>());
    if (const std::optional<SkillFailure> failure = co_await fetching)
        co_return Unexpected(*failure);
    VerifiedContents byPath;
    for (const SkillSourceFile &file : std::as_const(files))
        byPath.insert(file.path, blobs.value(file.sha));
    co_return byPath;
}

} // namespace VerifiedFetch
