// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cancellation.h"
#include "platform/expected.h"
#include "skills/core/skillrecords.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryFile>

#include <functional>
#include <memory>
#include <optional>

// Bytes of a repository's files, each proven identical to its tree entry, keyed by blob id.
using VerifiedBlobs = QHash<QString, QByteArray>;
// A skill's files by relative path, each proven.
using VerifiedContents = QMap<QString, QByteArray>;

// The skill files' way from GitHub: every file kept only when its size and git blob id are exactly
// what the pinned tree lists. Many files come in one request, from the commit's archive; a few, and
// any the archive did not prove, come as blobs through the bounded transport.
namespace VerifiedFetch {

// Past this many files to fetch, one archive request costs less than a request per file.
inline constexpr qsizetype archiveThreshold = 3;
// An archive larger than this (compressed) is not read: its files come as blobs.
inline constexpr qint64 archiveLimit = 50'000'000;

// Whether the bytes are the file the tree lists: its size and its blob id.
[[nodiscard]] bool matches(const SkillSourceFile &file, const QByteArray &bytes);

// Fetches each file whose blob is not in `blobs` yet (from the archive of `origin.commit` when there
// are many and the commit is known, else with up to `inFlight` blob requests overlapping), proves it
// and adds it to `blobs`. The failure returned is the first in tree order. `progress` hears how many of
// `files` are done. Refused before the first request when GitHub's allowance can't cover it.
[[nodiscard]] QCoro::Task<std::optional<SkillFailure>> fetch(SkillOrigin origin, QList<SkillSourceFile> files,
    QString token, int inFlight, VerifiedBlobs *blobs, Cancellation cancellation,
    std::function<void(qsizetype)> progress);

// What an archive already fetched proves of `files` (placed in the repository by `origin`) goes into
// `blobs`; it is read on a worker thread.
[[nodiscard]] QCoro::Task<> readArchive(
    std::unique_ptr<QTemporaryFile> archive, SkillOrigin origin, QList<SkillSourceFile> files, VerifiedBlobs *blobs);
// Only the archive part of `fetch`: what the commit's archive proves goes into `blobs`, and nothing
// else is requested. Fails only when cancelled.
[[nodiscard]] QCoro::Task<std::optional<SkillFailure>> fromArchive(
    SkillOrigin origin, QList<SkillSourceFile> files, QString token, VerifiedBlobs *blobs, Cancellation cancellation);
// Every one of `files`, proven, by relative path. Bytes in `known` (fetched earlier, for a review)
// are proven again instead of fetched; the rest is fetched as `fetch` does.
[[nodiscard]] QCoro::Task<Expected<VerifiedContents, SkillFailure>> contents(SkillOrigin origin,
    QList<SkillSourceFile> files, QString token, int inFlight, VerifiedBlobs known, Cancellation cancellation);

} // namespace VerifiedFetch
