// SPDX-License-Identifier: MIT
#include "directoryentries.h"

#include "platform/fd.h"

#include <dirent.h>
#include <fcntl.h>

std::optional<QList<QByteArray>> directoryEntries(int directoryFd, qsizetype limit)
{
    Fd listing(::openat(directoryFd, ".", directoryOpenFlags));
    DIR *directory = listing ? ::fdopendir(listing.get()) : nullptr;
    if (!directory)
        return std::nullopt;
    [[maybe_unused]] const int ownedByStream = listing.release();
    QList<QByteArray> names;
    while (names.size() < limit) {
        const dirent *entry = ::readdir(directory);
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(directory);
    return names;
}
