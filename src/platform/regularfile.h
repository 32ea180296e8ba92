// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace RegularFile {

// The bytes of a regular file of at most `limit` bytes, opened without following a link at its name
// and without blocking on a FIFO or device planted there. None when the file is missing, is anything
// but a regular file, is larger than `limit` or can't be read.
[[nodiscard]] std::optional<QByteArray> read(const QString &path, qint64 limit);
// The same for `name` relative to an open folder; links before the last component of `name` are
// followed, a link at the last one never is.
[[nodiscard]] std::optional<QByteArray> readAt(int directoryFd, const QByteArray &name, qint64 limit);
// Writes every byte to the open file, retrying short and interrupted writes; false on an error.
[[nodiscard]] bool writeAll(int fd, const QByteArray &bytes);

} // namespace RegularFile
