// SPDX-License-Identifier: MIT
#include "githubarchive.h"

#include "github/filehop.h"
#include "github/githubnames.h"
#include "github/githubrequests.h"
#include "github/releasetransfer.h"

#include <QNetworkAccessManager>

using namespace Qt::StringLiterals;

namespace GitHubArchive {

namespace {

QNetworkAccessManager &session()
{
    static QNetworkAccessManager *const manager = GitHubRequests::createSession();
    return *manager;
}

// The hop's failure, if any, in the transport's words.
std::optional<GitHubFailure> failureOf(const FileHop &hop)
{
    if (hop.cancelled)
        return GitHubFailure{GitHubFailure::Kind::Canceled, 0, operationCanceledText()};
    if (hop.exceeded)
        return GitHubFailure{GitHubFailure::Kind::TooLarge, 0, {}};
    if (hop.transportError)
        return GitHubFailure{GitHubFailure::Kind::Transport, 0, *hop.transportError};
    return std::nullopt;
}

} // namespace

bool allowsRedirect(const QUrl &target)
{
    return target.isValid() && target.scheme() == u"https"_s && target.host() == u"codeload.github.com"_s
        && target.port(443) == 443 && target.userInfo().isEmpty();
}

QCoro::Task<Expected<std::unique_ptr<QTemporaryFile>, GitHubFailure>> fetch(
    QString repository, QString commit, QString token, qint64 maxBytes, Cancellation cancellation)
{
    if (!GitHubNames::validRepository(repository) || (!commit.isEmpty() && !GitHubNames::gitObjectId(commit)))
        co_return Unexpected(GitHubFailure{GitHubFailure::Kind::InvalidPath, 0, {}});
    const QString folder = ReleaseTransfer::temporaryFolder();
    if (folder.isEmpty())
        co_return Unexpected(GitHubFailure{GitHubFailure::Kind::Transport, 0, {}});
    auto file = std::make_unique<QTemporaryFile>(folder + u"/archive-XXXXXX"_s);
    if (!file->open())
        co_return Unexpected(GitHubFailure{GitHubFailure::Kind::Transport, 0, file->errorString()});

    const QUrl api(u"https://api.github.com/repos/"_s + repository + u"/tarball"_s
        + (commit.isEmpty() ? QString() : u'/' + commit));
    const FileHop first = co_await FileHop::get(
        session(), GitHubRequests::api(api, token, "Lumarin/0.3", 18'000, true), file.get(), maxBytes, cancellation);
    if (const std::optional<GitHubFailure> failure = failureOf(first))
        co_return Unexpected(*failure);
    if (first.status != 302 && first.status != 301 && first.status != 307)
        co_return Unexpected(GitHubFailure{GitHubFailure::Kind::Status, first.status, {}});
    const QUrl next = api.resolved(QUrl(QString::fromUtf8(first.location), QUrl::StrictMode));
    if (!allowsRedirect(next))
        co_return Unexpected(GitHubFailure{GitHubFailure::Kind::InvalidPath, 0, {}});

    // The download itself: a fresh request that carries no token and asks for the bytes as they are.
    QNetworkRequest download(next);
    download.setTransferTimeout(60'000);
    download.setRawHeader("User-Agent", "Lumarin/0.3");
    download.setRawHeader("Accept-Encoding", "identity");
    const FileHop second = co_await FileHop::get(session(), download, file.get(), maxBytes, cancellation);
    if (const std::optional<GitHubFailure> failure = failureOf(second))
        co_return Unexpected(*failure);
    if (second.status != 200)
        co_return Unexpected(GitHubFailure{GitHubFailure::Kind::Status, second.status, {}});
    co_return std::move(file);
}

} // namespace GitHubArchive
