// SPDX-License-Identifier: MIT
#include "xattrs.h"

#include <sys/xattr.h>

namespace Xattrs {

QByteArray quarantineValue(const QDateTime &now, const QString &suffix)
{
    // For example, 1700000000 seconds gives "0083;6553f100;Lumarin;", and the last semicolon stays
    // when the suffix is empty.
    return "0083;" + QByteArray::number(now.toSecsSinceEpoch(), 16) + ";Lumarin;" + suffix.toUtf8();
}

bool markDownloaded(int fd, const QString &originUrl, const QString &quarantineSuffix, const QDateTime &now)
{
    const auto set = [fd](const char *name, const QByteArray &value) {
        return ::fsetxattr(fd, name, value.constData(), size_t(value.size()), 0) == 0;
    };
    // The chain stops at the first attribute that can't be set, so false may leave the earlier
    // ones on the file.
    return set("user.com.apple.quarantine", quarantineValue(now, quarantineSuffix))
        && set("user.xdg.origin.url", originUrl.toUtf8()) && set("user.xdg.publisher", "Lumarin");
}

} // namespace Xattrs
