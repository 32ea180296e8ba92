// SPDX-License-Identifier: MIT
#include "sharedrecordfile.h"

#include "platform/atomicfile.h"
#include "platform/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace SharedRecordFile {

namespace {

// Serialises changes to a record between processes and sets a damaged record aside. A caller takes
// lock() before reading, and may hand that Lock to moveAside(), which takes the record's path from
// it. The lock sits on a separate file because renaming the record would carry a lock on it away
// with the old file. Failures come back as text.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Why an existing record can't be read, for the message that names it.
QString unreadableReason(const QString &path, qint64 sizeLimit)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return systemError();
    if (S_ISLNK(info.st_mode))
        return u"it is a link"_s;
    if (!S_ISREG(info.st_mode))
        return u"it is not a regular file"_s;
    if (info.st_size > sizeLimit)
        return u"it is larger than %1 MB"_s.arg(sizeLimit / 1'000'000);
    return u"it couldn't be read"_s;
}

} // namespace

Expected<Lock, QString> lock(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return Unexpected(u"Couldn't create the folder “%1”."_s.arg(folder));
    const QByteArray lockPath = QFile::encodeName(path + u".lock"_s);
    // O_NOFOLLOW makes a link at this path fail to open. O_NONBLOCK keeps the open from hanging on
    // a special file but does not affect flock(), which still waits.
    Fd fd(::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    struct stat info = {};
    if (!fd || ::fstat(fd.get(), &info) != 0)
        return Unexpected(
            u"The lock file “%1” couldn't be opened: %2"_s.arg(QFile::decodeName(lockPath), systemError()));
    if (!S_ISREG(info.st_mode))
        return Unexpected(u"The lock file “%1” is not a regular file."_s.arg(QFile::decodeName(lockPath)));
    int locked = -1;
    // A signal can interrupt the wait with EINTR, which is no failure, so the wait starts again.
    do {
        locked = ::flock(fd.get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0)
        return Unexpected(systemError());
    return Lock(std::move(fd), path);
}

Expected<std::optional<QByteArray>, QString> read(const QString &path, qint64 sizeLimit)
{
    struct stat info = {};
    // lstat looks at a link itself, so a dangling link doesn't pass for an absent record.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT)
        return std::optional<QByteArray>();
    std::optional<QByteArray> bytes = RegularFile::read(path, sizeLimit);
    if (!bytes)
        return Unexpected(unreadableReason(path, sizeLimit));
    return bytes;
}

Expected<QString, QString> moveAside(const Lock &lock, const QDateTime &now, const QByteArray &fresh)
{
    const QString &path = lock.path();
    const QFileInfo record(path);
    const QString stem = record.absolutePath() + u'/' + record.completeBaseName() + u".damaged-"_s
        + now.toString(u"yyyyMMdd-HHmmss"_s);
    const QString suffix = record.suffix().isEmpty() ? QString() : u'.' + record.suffix();
    QString aside = stem + suffix;
    // RENAME_NOREPLACE checks for a taken name and moves in one step. For notes.json the first try
    // has no number, then "-2" to "-100" go before ".json"; any error but EEXIST stops at once.
    for (int attempt = 2; ::renameat2(AT_FDCWD, QFile::encodeName(path).constData(), AT_FDCWD,
                              QFile::encodeName(aside).constData(), RENAME_NOREPLACE)
         != 0;
         ++attempt) {
        if (errno != EEXIST || attempt > 100)
            return Unexpected(systemError());
        aside = stem + u'-' + QString::number(attempt) + suffix;
    }
    // The old record has already moved, so a failure here leaves it under the aside name.
    if (const std::optional<QString> failure = AtomicFile::replace(path, fresh))
        return Unexpected(*failure);
    return aside;
}

} // namespace SharedRecordFile
