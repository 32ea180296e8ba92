// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cancellation.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>

#include <optional>

class QFile;
class QNetworkAccessManager;

// One GET of a download that goes to disk: a 200 body is written to `file` as it arrives (the read
// buffer is bounded, so the transfer waits for the disk instead of piling up in memory) and stopped
// past `maxBytes`; any other status stops at its headers, so a large error page is never read.
struct FileHop {
    int status = 0; // 0 when no HTTP headers arrived
    QByteArray location;
    bool exceeded = false; // a 200 body passed `maxBytes`
    bool cancelled = false;
    std::optional<QString> transportError;

    [[nodiscard]] static QCoro::Task<FileHop> get(QNetworkAccessManager &session, QNetworkRequest request, QFile *file,
        qint64 maxBytes, Cancellation cancellation = nullptr);
};
