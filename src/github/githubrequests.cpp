// SPDX-License-Identifier: MIT
#include "githubrequests.h"

#include "platform/logging.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace GitHubRequests {

QNetworkAccessManager *createSession()
{
    // Ends with the event loop, so that a transfer still running at exit is stopped, and Qt's network
    // thread joined, while everything else still exists.
    QCoreApplication *application = QCoreApplication::instance();
    auto *session = new QNetworkAccessManager;
    session->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    if (application)
        QObject::connect(application, &QCoreApplication::aboutToQuit, application, [session] { delete session; });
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
