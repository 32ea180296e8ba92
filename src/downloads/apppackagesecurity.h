#pragma once

#include "platform/fd.h"

#include <QString>

// Stateless checks of a downloaded package and of the folder it is saved to.
namespace AppPackageSecurity {

inline constexpr qsizetype maxNameLength = 179;
inline constexpr qsizetype maxFolderDepth = 14;

// A name that is safe as a file name: at most 179 characters, no "/", backslash, "..", ":" or
// control character, and no leading ".".
[[nodiscard]] bool safeFileName(const QString &name);
// Whether the file's magic bytes match a ZIP, PKG or DMG ("zip", "pkg" or "dmg").
[[nodiscard]] bool expectedSignature(const QString &path, const QString &type);
// The download folder, opened and created (mode 0700) piece by piece below the home folder without
// following any symbolic link; invalid when it lies outside home, deeper than 14 levels, or behind a link.
[[nodiscard]] Fd secureDirectory(const QString &folder);
// Moves the file into the folder under `name` only if nothing exists there; never replaces anything.
// Works across file systems by copying into an unnamed file in the folder and linking it in.
[[nodiscard]] bool saveExclusively(const QString &from, const QString &name, int directoryFd);

} // namespace AppPackageSecurity
