// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

// The entry names of an archive held in memory (zip, tar, and tar compressed with gzip, xz, bzip2 or
// zstd), read through libarchive: never unpacked, nothing written. Reading stops at a bound of entries
// and of bytes uncompressed, so that no archive, however crafted, costs more than that.
namespace ArchiveListing {

inline constexpr int maxEntries = 10'000;
inline constexpr qint64 maxUncompressedBytes = 256LL * 1024 * 1024;

struct Listing {
    QStringList entries;
    bool complete = false; // every entry read, within the bounds
};

// Whether the bytes start as an archive does.
[[nodiscard]] bool looksLikeArchive(const QByteArray &bytes);
// None when libarchive can't read it as an archive.
[[nodiscard]] std::optional<Listing> list(const QByteArray &bytes);

} // namespace ArchiveListing
