// SPDX-License-Identifier: MIT
#include "atomicfile.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace AtomicFile {

namespace {

// A temporary file beside path holding bytes on disk, or the failure's description.
std::optional<QString> writeBeside(QTemporaryFile &temporary, const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    // The same folder means the same file system, which rename needs. "/a/b.json" gives a hidden
    // name such as "/a/.b.json.Xy12Zw".
    temporary.setFileTemplate(target.absolutePath() % u"/."_s % target.fileName() % u".XXXXXX"_s);
    if (!temporary.open())
        return temporary.errorString();
    // flush() hands Qt's buffer to the kernel; fsync below can only save what is already there.
    if (temporary.write(bytes) != bytes.size() || !temporary.flush())
        return temporary.errorString();
    // QTemporaryFile creates the file for its owner alone, so the mode is widened before the final
    // name appears. Syncing before the rename keeps a crash from leaving the final name on
    // unwritten data.
    if (::fchmod(temporary.handle(), 0644) != 0 || ::fsync(temporary.handle()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
}

} // namespace

bool writeNew(const QString &path, const QByteArray &bytes)
{
    QTemporaryFile temporary;
    // A value here is an error text, so true means failure.
    if (writeBeside(temporary, path, bytes))
        return false;
    const QByteArray from = QFile::encodeName(temporary.fileName());
    const QByteArray to = QFile::encodeName(path);
    // The kernel tests and moves in one step, so of two competing writers only one succeeds.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0)
        return false;
    // The file now lives under its final name, so the destructor has nothing to remove. On the
    // failure paths above, auto-removal is still on and deletes the temporary file.
    temporary.setAutoRemove(false);
    return true;
}

std::optional<QString> replace(const QString &path, const QByteArray &bytes)
{
    QTemporaryFile temporary;
    if (std::optional<QString> failure = writeBeside(temporary, path, bytes))
        return failure;
    // rename() swaps the directory entry itself, so a link planted at path is replaced, not followed.
    const QByteArray from = QFile::encodeName(temporary.fileName());
    const QByteArray to = QFile::encodeName(path);
    if (::rename(from.constData(), to.constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    temporary.setAutoRemove(false);
    return std::nullopt;
}

} // namespace AtomicFile
