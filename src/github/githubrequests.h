// SPDX-License-Identifier: MIT
#pragma once

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace GitHubRequests {

// An HTTP session that keeps cookies and credentials in memory only, has no cache, and never follows
// a redirect: the 3xx reply is the final reply. Each GitHub client owns one for the process. Every
// reply goes into the request log and updates the rate-limit budget.
[[nodiscard]] QNetworkAccessManager *createSession();
// A session for pictures (avatars): it follows a redirect only to an address no less safe, and it too
// reports every reply to the request log. Owned by `parent`; it may live on another thread.
[[nodiscard]] QNetworkAccessManager *createPictureSession(QObject *parent);

// A GitHub REST API request: "Accept: application/vnd.github+json", the client's User-Agent, the API
// version header where the caller pins it, and "Authorization: Bearer" only for a non-empty token.
[[nodiscard]] QNetworkRequest api(
    const QUrl &url, const QString &token, const QByteArray &userAgent, int timeoutMilliseconds, bool pinApiVersion);

} // namespace GitHubRequests
