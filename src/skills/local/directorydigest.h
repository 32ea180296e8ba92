// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace DirectoryDigest {

inline constexpr qsizetype maxEntries = 200;
inline constexpr qint64 maxFileBytes = 2'000'000;

// A SHA-256 fingerprint of a folder's complete contents: every relative path, every file's bytes and
// every subfolder, in a fixed order. None when the folder holds a link, anything but files and
// folders, an unsafe name, a file over 2,000,000 bytes, or more than 200 entries. The walk is
// descriptor-relative and never follows a link, the folder itself included.
[[nodiscard]] std::optional<QString> of(const QString &folder);
[[nodiscard]] std::optional<QString> of(int folderFd);
// The digest of the folder `name` inside the open folder `parentFd`; none also when `name` is missing,
// not a folder, or a link.
[[nodiscard]] std::optional<QString> of(int parentFd, const QString &name);
// The digest a folder holding exactly these files (bytes by relative path) has once written, under
// the same limits: what a written copy must equal, computed from the proven bytes, not from disk.
[[nodiscard]] std::optional<QString> of(const QMap<QString, QByteArray> &files);

} // namespace DirectoryDigest
