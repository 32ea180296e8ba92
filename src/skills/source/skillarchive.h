// SPDX-License-Identifier: MIT
#pragma once

#include "skills/core/skillrecords.h"
#include "skills/source/verifiedfetch.h"

#include <QList>
#include <QString>

// Reads a skill's files out of a repository's gzip tarball as a stream: only regular files at the
// paths the tree lists under the skill's folder, each proven by its size and git blob id exactly as a
// blob would be. Anything else (links, devices, other paths, a file whose bytes differ, as export
// attributes can make them) is left for a blob request. Nothing is ever written to disk.
namespace SkillArchive {

// Stops before unpacking more than this, whatever the archive holds: an entry that would pass it is
// never unpacked, even to be skipped.
inline constexpr qint64 maxUnpackedBytes = 400'000'000;
inline constexpr qint64 maxEntries = 200'000;

struct Reading {
    VerifiedBlobs proven;
    bool complete = false; // the stream ended cleanly
};

// `files` are relative to the skill's folder, placed in the repository by `origin`.
[[nodiscard]] Reading read(const QString &archivePath, const SkillOrigin &origin, const QList<SkillSourceFile> &files);

} // namespace SkillArchive
