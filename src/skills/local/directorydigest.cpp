// SPDX-License-Identifier: MIT
#include "directorydigest.h"

#include "platform/digest.h"
#include "platform/directoryentries.h"
#include "platform/fd.h"
#include "platform/regularfile.h"
#include "platform/text.h"
#include "skills/core/skillnames.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace DirectoryDigest {

namespace {

struct Record {
    QString path;
    QString value; // the file's SHA-256, or "<directory>"
};

std::optional<QString> fileHash(int directoryFd, const QByteArray &name)
{
    const std::optional<QByteArray> bytes = RegularFile::readAt(directoryFd, name, maxFileBytes);
    if (!bytes)
        return std::nullopt;
    return QString::fromLatin1(Digest::hex(Digest::Algorithm::Sha256, *bytes));
}

// Deeper than any skill is laid out; a hostile tree nested thousands deep is refused, not walked.
constexpr int maxDepth = 64;

// Records the folder's entries depth-first, each folder before its contents.
bool walk(int directoryFd, const QString &prefix, QList<Record> &records, int depth = 0)
{
    if (depth > maxDepth)
        return false;
    const std::optional<QList<QByteArray>> names = directoryEntries(directoryFd);
    if (!names)
        return false;
    for (const QByteArray &rawName : *names) {
        const std::optional<QString> name = strictUtf8(rawName);
        if (!name)
            return false;
        const QString relative = prefix + *name;
        if (!SkillNames::safeRelative(relative))
            return false;

        struct stat info = {};
        if (::fstatat(directoryFd, rawName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (S_ISDIR(info.st_mode)) {
            records.append({relative, u"<directory>"_s});
            if (records.size() > maxEntries)
                return false;
            const Fd folder(::openat(directoryFd, rawName.constData(), directoryOpenFlags));
            if (!folder || !walk(folder.get(), relative + u'/', records, depth + 1))
                return false;
            continue;
        }
        if (!S_ISREG(info.st_mode)) // links, devices, sockets and pipes have no fingerprint
            return false;
        const std::optional<QString> hash = fileHash(directoryFd, rawName);
        if (!hash)
            return false;
        records.append({relative, *hash});
        if (records.size() > maxEntries)
            return false;
    }
    return true;
}

QString digestOf(QList<Record> records)
{
    // Order by the bytes of each path after canonical composition, then by its own bytes: git keeps an
    // NFC and an NFD spelling of one name apart, and both sides must order such twins the same way.
    const auto key = [](const Record &record) {
        return std::make_pair(record.path.normalized(QString::NormalizationForm_C).toUtf8(), record.path.toUtf8());
    };
    std::ranges::sort(records, {}, key);
    QStringList lines;
    for (const Record &record : records)
        lines.append(record.path + u':' + record.value);
    return QString::fromLatin1(Digest::hex(Digest::Algorithm::Sha256, lines.join(u'\n').toUtf8()));
}

} // namespace

std::optional<QString> of(const QMap<QString, QByteArray> &files)
{
    QList<Record> records;
    QSet<QString> folders;
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        if (!SkillNames::safeRelative(file.key()) || file.value().size() > maxFileBytes)
            return std::nullopt;
        const QStringList pieces = file.key().split(u'/');
        for (qsizetype depth = 1; depth < pieces.size(); ++depth) {
            const QString folder = pieces.first(depth).join(u'/');
            if (!folders.contains(folder)) {
                folders.insert(folder);
                records.append({folder, u"<directory>"_s});
            }
        }
        records.append({file.key(), QString::fromLatin1(Digest::hex(Digest::Algorithm::Sha256, file.value()))});
    }
    // The walk on disk gives up past the limit counting folders and files alike (a tree from git has
    // no empty folder, so every count it checks is reached after a file).
    if (records.size() > maxEntries)
        return std::nullopt;
    return digestOf(std::move(records));
}

std::optional<QString> of(const QString &folder)
{
    const Fd fd(::open(QFile::encodeName(folder).constData(), directoryOpenFlags));
    if (!fd)
        return std::nullopt;
    return of(fd.get());
}

std::optional<QString> of(int parentFd, const QString &name)
{
    const Fd fd(::openat(parentFd, QFile::encodeName(name).constData(), directoryOpenFlags));
    if (!fd)
        return std::nullopt;
    return of(fd.get());
}

std::optional<QString> of(int folderFd)
{
    QList<Record> records;
    if (!walk(folderFd, {}, records))
        return std::nullopt;
    return digestOf(std::move(records));
}

} // namespace DirectoryDigest
