// SPDX-License-Identifier: MIT
#include "githubarchive.h"

#include "github/githubnames.h"
#include "github/githubreply.h"
#include "github/githubrequests.h"
#include "github/releasetransfer.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace Qt::StringLiterals;

namespace GitHubArchive {

namespace {

QNetworkAccessManager &session()
{
    static QNetworkAccessManager *const manager = GitHubRequests::createSession();
    return *manager;
}

struct Hop {
    int status = 0;
    QByteArray location;
    bool exceeded = false;
    std::optional<GitHubFailure> failure;
};

// One GET; a 200 body goes into `file` up to `maxBytes`, anything else stops at its headers.
QCoro::Task<Hop> get(QNetworkRequest request, QTemporaryFile *file, qint64 maxBytes, Cancellation cancellation)
{
    std::unique_ptr<QNetworkReply> reply(session().get(request));
    reply->setReadBufferSize(1 << 20);
    Hop hop;
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&hop, raw = reply.get()] {
        hop.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        hop.location = raw->rawHeader("Location");
        // Stopped once this signal is over: aborting inside it makes Qt report an internal error.
        if (hop.status != 200)
            QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&hop, file, maxBytes, raw = reply.get()] {
        if (hop.status != 200)
            return;
        file->write(raw->readAll());
        if (file->size() > maxBytes) {
            hop.exceeded = true;
            raw->abort();
        }
    });
    if (cancellation)
        QObject::connect(cancellation.get(), &CancellationToken::cancelled, reply.get(), &QNetworkReply::abort);
    co_await qCoro(reply.get()).waitForFinished();
    if (cancellation && cancellation->isCancelled()) {
        hop.failure = GitHubFailure{GitHubFailure::Kind::Canceled, 0, operationCanceledText()};
        co_return hop;
    }
    const bool stoppedAtHeaders = hop.status != 0 && hop.status != 200;
    if (hop.exceeded)
        hop.failure = GitHubFailure{GitHubFailure::Kind::TooLarge, 0, {}};
    else if (!stoppedAtHeaders && reply->error() != QNetworkReply::NoError)
        hop.failure = GitHubFailure{GitHubFailure::Kind::Transport, 0, GitHubReply::transportErrorText(*reply)};
    else if (hop.status == 200) {
        file->write(reply->readAll());
        file->flush();
    }
    co_return hop;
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
    if (!GitHubNames::validRepository(repository) || !GitHubNames::gitObjectId(commit))
        co_return Unexpected(GitHubFailure{GitHubFailure::Kind::InvalidPath, 0, {}});
    const QString folder = ReleaseTransfer::temporaryFolder();
    if (folder.isEmpty())
        co_return Unexpected(GitHubFailure{GitHubFailure::Kind::Transport, 0, {}});
    auto file = std::make_unique<QTemporaryFile>(folder + u"/archive-XXXXXX"_s);
    if (!file->open())
        co_return Unexpected(GitHubFailure{GitHubFailure::Kind::Transport, 0, file->errorString()});

    const QUrl api(u"https://api.github.com/repos/"_s + repository + u"/tarball/"_s + commit);
    const Hop first = co_await get(GitHubRequests::api(api, token, "Lumarin/0.3", 18'000, true), file.get(), maxBytes,
        cancellation);
    if (first.failure)
        co_return Unexpected(*first.failure);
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
    const Hop second = co_await get(download, file.get(), maxBytes, cancellation);
    if (second.failure)
        co_return Unexpected(*second.failure);
    if (second.status != 200)
        co_return Unexpected(GitHubFailure{GitHubFailure::Kind::Status, second.status, {}});
    co_return std::move(file);
}

} // namespace GitHubArchive
