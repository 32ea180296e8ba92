// SPDX-License-Identifier: MIT
#pragma once

#include "platform/expected.h"
#include "platform/fd.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// What a JSON record shared by several processes (the window and terminal commands) stands on: an
// exclusive advisory lock on "NAME.lock" beside it for every read-modify-write, a read that never
// follows a link or takes a file too large to be one this application wrote, and the repair that
// keeps an unreadable record aside, unchanged, before starting a new one.
namespace SharedRecordFile {

// The exclusive lock on a record, held for a read-modify-write, or from a final check through the
// change it allows so that no other process's change comes in between. Closing releases it, also
// when the process dies.
class Lock
{
public:
    explicit Lock(Fd fd, QString path)
        : m_fd(std::move(fd))
        , m_path(std::move(path))
    {
    }
    [[nodiscard]] const QString &path() const { return m_path; }

private:
    Fd m_fd;
    QString m_path;
};

// Waits for the lock on the record at `path`, creating its folder when missing.
[[nodiscard]] Expected<Lock, QString> lock(const QString &path);

// The record's bytes, none when there is no file at `path`, or why an existing one can't be read: a
// link, not a regular file, larger than `sizeLimit`, or unreadable.
[[nodiscard]] Expected<std::optional<QByteArray>, QString> read(const QString &path, qint64 sizeLimit);

// Under the lock: moves the record aside, unchanged, as "STEM.damaged-yyyyMMdd-HHmmss.SUFFIX" beside
// it (with a number when that name is taken, never over an earlier copy), then writes `fresh` in its
// place. Returns the path it was kept at, or the platform's words for the failure.
[[nodiscard]] Expected<QString, QString> moveAside(const Lock &lock, const QDateTime &now, const QByteArray &fresh);

} // namespace SharedRecordFile
