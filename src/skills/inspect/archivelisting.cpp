// SPDX-License-Identifier: MIT
#include "archivelisting.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace ArchiveListing {

namespace {

struct ArchiveDeleter {
    void operator()(archive *reader) const { archive_read_free(reader); }
};

} // namespace

bool looksLikeArchive(const QByteArray &bytes)
{
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith(QByteArray("PK\x05\x06", 4))
        || bytes.startsWith("\x1f\x8b")
        || bytes.startsWith(QByteArray("\xfd"
                                       "7zXZ\0",
            6))
        || bytes.startsWith("BZh") || bytes.startsWith("\x28\xb5\x2f\xfd") || bytes.startsWith("7z\xbc\xaf\x27\x1c")
        || (bytes.size() > 262 && bytes.mid(257, 5) == "ustar");
}

std::optional<Listing> list(const QByteArray &bytes)
{
    const std::unique_ptr<archive, ArchiveDeleter> reader(archive_read_new());
    if (!reader)
        return std::nullopt;
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_zip(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_gnutar(reader.get());
    archive_read_support_format_7zip(reader.get());
    if (archive_read_open_memory(reader.get(), bytes.constData(), size_t(bytes.size())) != ARCHIVE_OK)
        return std::nullopt;
    Listing listing;
    archive_entry *entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) {
            listing.complete = true;
            break;
        }
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            break;
        if (const char *name = archive_entry_pathname_utf8(entry))
            listing.entries.append(QString::fromUtf8(name));
        else if (const char *raw = archive_entry_pathname(entry))
            listing.entries.append(QString::fromLocal8Bit(raw));
        if (listing.entries.size() >= maxEntries || archive_filter_bytes(reader.get(), 0) > maxUncompressedBytes)
            break;
        // Skipping reads past the entry's data without keeping it; tar.gz must inflate to skip.
        if (archive_read_data_skip(reader.get()) != ARCHIVE_OK)
            break;
    }
    if (listing.entries.isEmpty() && !listing.complete)
        return std::nullopt;
    return listing;
}

} // namespace ArchiveListing
