// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Marks a file the application wrote from the network, the way desktops recognise downloads: the
// quarantine value other tools look for, where the bytes came from, and who wrote them.
namespace Xattrs {

// "0083;" + seconds since 1970 in lower-case hex + ";Lumarin;" + an optional suffix
[[nodiscard]] QByteArray quarantineValue(const QDateTime &now, const QString &suffix = {});
// Sets user.com.apple.quarantine, user.xdg.origin.url and user.xdg.publisher on an open file.
[[nodiscard]] bool markDownloaded(int fd, const QString &originUrl, const QString &quarantineSuffix = {},
    const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace Xattrs
