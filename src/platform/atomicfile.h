// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace AtomicFile {

// Writes bytes to a temporary file beside path, flushes them to disk and moves the file into place
// in one rename that refuses to replace anything already there (a file, folder or link). A reader
// never sees a partial file. Returns false, leaving no temporary file behind, on any failure.
[[nodiscard]] bool writeNew(const QString &path, const QByteArray &bytes);

// Writes bytes to a temporary file beside path, flushes them and renames it over path. A link at
// path is replaced, never followed. Returns the failure's description, leaving no temporary file.
[[nodiscard]] std::optional<QString> replace(const QString &path, const QByteArray &bytes);

} // namespace AtomicFile
