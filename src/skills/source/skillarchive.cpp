// SPDX-License-Identifier: MIT
#include "skillarchive.h"

#include <QFile>
#include <QHash>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace SkillArchive {

namespace {

using ArchiveReader = std::unique_ptr<archive, decltype(&archive_read_free)>;

// GitHub's tarballs hold everything under one folder named after the repository and commit.
QString withoutTopFolder(const char *pathname)
{
    const QString path = QString::fromUtf8(pathname);
    const qsizetype slash = path.indexOf(u'/');
    return slash < 0 ? QString() : path.mid(slash + 1);
}

// The entry's bytes, when it is a plain file of exactly `size` bytes; none otherwise.
std::optional<QByteArray> contentOf(archive *reader, archive_entry *entry, qint64 size)
{
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr
        || !archive_entry_size_is_set(entry) || archive_entry_size(entry) != size)
        return std::nullopt;
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < size) {
        const la_ssize_t count = archive_read_data(reader, bytes.data() + filled, size_t(size - filled));
        if (count <= 0)
            return std::nullopt;
        filled += count;
    }
    return bytes;
}

} // namespace

Reading read(const QString &archivePath, const SkillOrigin &origin, const QList<SkillSourceFile> &files)
{
    QHash<QString, SkillSourceFile> wanted;
    for (const SkillSourceFile &file : files)
        wanted.insert(origin.repositoryPath(file.path), file);

    Reading reading;
    ArchiveReader reader(archive_read_new(), &archive_read_free);
    if (!reader || archive_read_support_filter_gzip(reader.get()) != ARCHIVE_OK
        || archive_read_support_format_tar(reader.get()) != ARCHIVE_OK
        || archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 1 << 16) != ARCHIVE_OK)
        return reading;

    archive_entry *entry = nullptr;
    qint64 entries = 0;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const qint64 declared = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        if (++entries > maxEntries || declared < 0
            || archive_filter_bytes(reader.get(), 0) + declared > maxUnpackedBytes)
            return reading;
        const auto found = wanted.constFind(withoutTopFolder(archive_entry_pathname(entry)));
        if (found == wanted.cend() || reading.proven.contains(found->sha))
            continue;
        const std::optional<QByteArray> bytes = contentOf(reader.get(), entry, found->size);
        if (bytes && VerifiedFetch::matches(*found, *bytes))
            reading.proven.insert(found->sha, *bytes);
    }
    reading.complete = status == ARCHIVE_EOF;
    return reading;
}

} // namespace SkillArchive
