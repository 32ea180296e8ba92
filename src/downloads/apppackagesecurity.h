// SPDX-License-Identifier: MIT
#pragma once

#include "platform/fd.h"

#include <QString>

#include <functional>
#include <optional>

// Stateless checks of a downloaded package and of the folder it is saved to.
namespace AppPackageSecurity {

inline constexpr qsizetype maxNameLength = 179;
inline constexpr qsizetype maxFolderDepth = 14;
// 255 bytes, less the 11 an alternate name adds ("-" and ten characters of a UUID).
inline constexpr qsizetype maxNameBytes = 244;

// A name that is safe as a file name: at most 179 characters and 244 bytes, no "/", backslash, "..",
// ":", control, format or line-separator character, no space but U+0020 and none at either end, no
// filler that draws nothing, and no leading "." or "-".
[[nodiscard]] bool safeFileName(const QString &name);
// Whether the file's leading (for a DMG, trailing) bytes match the package kind named by its id:
// "zip", "pkg", "dmg", "appimage", "deb", "rpm", "tar.gz", "tgz", "tar.xz" or "tar.zst".
[[nodiscard]] bool expectedSignature(const QString &path, const QString &type);

// What a worker thread learns from a downloaded file; the download judges it in its fixed order.
struct PackageFacts {
    std::optional<QString> sha256; // absent: not asked for, or the file could not be opened
    std::optional<QString> sha512; // only when asked for, as for a release's SHA-512 checksum file
    bool readFailed = false;
    bool signatureMatches = false;
};
// Streams the file through SHA-256 when `wantsHash` (and SHA-512 too when `wantsSha512`) and checks
// its magic bytes for `type`.
[[nodiscard]] PackageFacts examine(const QString &path, const QString &type, bool wantsHash, bool wantsSha512 = false);
// The download folder, opened and created (mode 0700) piece by piece below the home folder without
// following any symbolic link; invalid when it lies outside home, deeper than 14 levels, or behind a link.
[[nodiscard]] Fd secureDirectory(const QString &folder);
enum class Saved { Done, NameTaken, NotMarked, Failed };
// Sets the download attributes on the file about to be saved; false when they can't be set.
using Marker = std::function<bool(int fd)>;
// Moves the file into the folder under `name` only if nothing exists there; never replaces anything.
// The file is marked by `mark` before it appears under its name. Where it can't be marked or moved
// where it is (another file system, or one without user attributes), its bytes go into an unnamed
// file in the folder, which is marked and then linked in. NotMarked: no file could keep the marks,
// and nothing was saved.
[[nodiscard]] Saved saveExclusively(const QString &from, const QString &name, int directoryFd, const Marker &mark);

} // namespace AppPackageSecurity
