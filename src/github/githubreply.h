// SPDX-License-Identifier: MIT
#pragma once

#include "platform/expected.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

class BoundedBody;
class QNetworkReply;

// What one finished request brought back: either a transport failure (no connection, time-out, TLS,
// a connection reset mid-reply) described in the platform's words, a success body over its size cap,
// or an HTTP status with its body (an error page over the cap is cut off).
struct GitHubReply {
    std::optional<QString> transportError;
    bool exceeded = false; // a success body passed its cap and the transfer was stopped
    int status = 0;        // 0 when the reply carries no HTTP status
    QByteArray body;

    // `body` has collected the reply's body under its cap since the request was sent.
    [[nodiscard]] static GitHubReply read(QNetworkReply &reply, BoundedBody &body);
    // The platform's words for a transport failure, except that Qt reports a transfer time-out as
    // "Operation canceled". Every caller handles its own aborts (cancellation, size caps) before it
    // looks at the transport error, so a cancelled reply that gets here has timed out and says so.
    [[nodiscard]] static QString transportErrorText(const QNetworkReply &reply);

    [[nodiscard]] bool isHttp() const { return !transportError && !exceeded && status > 0; }
    [[nodiscard]] bool isSuccess() const { return isHttp() && status >= 200 && status <= 299; }
    // GitHub's `message` from an error body, or "HTTP " and the status when the body has none.
    [[nodiscard]] QString errorMessage() const;
};
