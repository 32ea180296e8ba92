// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

// The one HTTP session for requests that must reach GitHub itself and nothing else: search, the
// device-flow sign-in, identity and the latest-release lookup. It keeps cookies and credentials in
// memory only, has no cache, and never follows a redirect: a 3xx reply is the final reply.
namespace GitHubDirectSession {

// Created on first use on the main thread and kept for the life of the process.
[[nodiscard]] QNetworkAccessManager &session();

// The device-flow verification page GitHub names, when it is exactly https://github.com/login/device
// (no port, user, query or fragment of any kind); every component is compared case-sensitively.
[[nodiscard]] std::optional<QUrl> approvedDeviceURL(const QString &text);

// Whether an address may be requested as a GitHub API call: https on api.github.com, with no port,
// user or fragment. Any path and query are allowed.
[[nodiscard]] bool approvedAPIURL(const QUrl &address);

} // namespace GitHubDirectSession
