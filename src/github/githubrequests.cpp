#include "githubrequests.h"

#include <QNetworkAccessManager>

namespace GitHubRequests {

QNetworkAccessManager *createSession()
{
    auto *session = new QNetworkAccessManager;
    session->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return session;
}

QNetworkRequest api(
    const QUrl &url, const QString &token, const QByteArray &userAgent, int timeoutMilliseconds, bool pinApiVersion)
{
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
