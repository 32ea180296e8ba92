#pragma once

#include "platform/expected.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

class QNetworkReply;

// What one finished request brought back: either a transport failure (no connection, time-out, TLS,
// a connection reset mid-reply) described in the platform's words, or an HTTP status with its body.
struct GitHubReply {
    std::optional<QString> transportError;
    int status = 0; // 0 when the reply carries no HTTP status
    QByteArray body;

    [[nodiscard]] static GitHubReply read(QNetworkReply &reply);
    // The platform's words for a transport failure, except that Qt reports a transfer time-out as
    // "Operation canceled". Every caller handles its own aborts (cancellation, size caps) before it
    // looks at the transport error, so a cancelled reply that gets here has timed out and says so.
    [[nodiscard]] static QString transportErrorText(const QNetworkReply &reply);

    [[nodiscard]] bool isHttp() const { return !transportError && status > 0; }
    [[nodiscard]] bool isSuccess() const { return isHttp() && status >= 200 && status <= 299; }
    // GitHub's `message` from an error body, or "HTTP " and the status when the body has none.
    [[nodiscard]] QString errorMessage() const;
};

namespace GitHubJson {

// The parsed document, or the JSON reader's own description of what is wrong with it.
[[nodiscard]] Expected<QJsonValue, QString> parse(const QByteArray &body);
// Shown when a reply is valid JSON but not the record it should be.
[[nodiscard]] QString unexpectedShapeText();

} // namespace GitHubJson
