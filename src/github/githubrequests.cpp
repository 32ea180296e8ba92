// SPDX-License-Identifier: MIT
#include "githubrequests.h"

#include "github/githubratelimit.h"
#include "github/githubrequestlog.h"
#include "platform/logging.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

namespace {

QByteArray methodOf(QNetworkAccessManager::Operation operation, const QNetworkRequest &request)
{
    switch (operation) {
    case QNetworkAccessManager::HeadOperation:
        return "HEAD";
    case QNetworkAccessManager::GetOperation:
        return "GET";
    case QNetworkAccessManager::PutOperation:
        return "PUT";
    case QNetworkAccessManager::PostOperation:
        return "POST";
    case QNetworkAccessManager::DeleteOperation:
        return "DELETE";
    default:
        return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    }
}

// A session whose every reply, when it ends, goes into the request log and updates the rate-limit
// budget. Only the method, host, path, status, size and time are taken, and whether the request was
// signed in: never a header's value or a query.
class LoggedSession : public QNetworkAccessManager
{
protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *data) override
    {
        QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, request, data);
        auto record = std::make_shared<GitHubRequestRecord>();
        record->time = QDateTime::currentDateTime();
        record->method = methodOf(operation, request);
        record->host = request.url().host();
        record->path = request.url().path();
        record->signedIn = request.hasRawHeader("Authorization");
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        connect(reply, &QNetworkReply::downloadProgress, reply,
            [record](qint64 received, qint64) { record->bytes = qMax(record->bytes, received); });
        connect(reply, &QNetworkReply::finished, reply, [reply, record, clock] {
            record->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            record->milliseconds = clock->elapsed();
            GitHubRateLimit::instance().observe(*reply);
            GitHubRequestLog::instance().record(*record);
        });
        return reply;
    }
};

} // namespace

namespace GitHubRequests {

QNetworkAccessManager *createSession()
{
    // Ends with the event loop, so that a transfer still running at exit is stopped, and Qt's network
    // thread joined, while everything else still exists.
    QCoreApplication *application = QCoreApplication::instance();
    auto *session = new LoggedSession;
    session->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    if (application)
        QObject::connect(application, &QCoreApplication::aboutToQuit, application, [session] { delete session; });
    return session;
}

QNetworkAccessManager *createPictureSession(QObject *parent)
{
    auto *session = new LoggedSession;
    session->setParent(parent);
    return session;
}

QNetworkRequest api(
    const QUrl &url, const QString &token, const QByteArray &userAgent, int timeoutMilliseconds, bool pinApiVersion)
{
    qCDebug(lcGitHub, "request %s", qPrintable(url.path()));
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMilliseconds);
    request.setRawHeader("Accept", "application/vnd.github+json");
    if (pinApiVersion)
        request.setRawHeader("X-GitHub-Api-Version", "2022-11-28");
    request.setRawHeader("User-Agent", userAgent);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    return request;
}

} // namespace GitHubRequests
