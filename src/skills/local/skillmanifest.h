// SPDX-License-Identifier: MIT
#pragma once

#include "platform/expected.h"
#include "platform/sharedrecordfile.h"
#include "skills/core/skillrecords.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// installed-skills.json: a JSON array of ManagedSkill records, one per skill and agent installed.
// Several processes (the window and terminal commands) share it, so every change is a
// read-modify-write under an exclusive advisory lock on "installed-skills.json.lock" beside it.
namespace SkillManifest {

// Large enough for hundreds of records with their full file lists (a thousand of the typical few
// files each); a bigger file is not a manifest this application wrote.
inline constexpr qint64 sizeLimit = 8'000'000;

using Change = std::function<void(QList<ManagedSkill> &)>;

// The exclusive lock on the manifest, held for a read-modify-write or from a final check through the
// change it allows.
using Lock = SharedRecordFile::Lock;

// Waits for the lock on the manifest at `path`, creating its folder when missing.
[[nodiscard]] Expected<Lock, QString> lock(const QString &path);

// The records (none when the file is missing), or why the file can't be read: unreadable, not a
// regular file, over the size limit or not exactly such an array. A link at the manifest's name is
// never followed.
[[nodiscard]] Expected<QList<ManagedSkill>, QString> read(const QString &path);

// Takes the lock, re-reads the manifest, applies `change` to the records it holds now and replaces
// the file before the lock is released, so no other writer's record is lost. A missing manifest
// starts from an empty list. A manifest that can't be read is never written: its records would be
// lost. Creates the folder when missing. Returns the records written, or the failure's description.
[[nodiscard]] Expected<QList<ManagedSkill>, QString> update(const QString &path, const Change &change);
// The same while the caller holds the lock.
[[nodiscard]] Expected<QList<ManagedSkill>, QString> update(const Lock &lock, const Change &change);

// Replaces every record, under the same lock.
[[nodiscard]] std::optional<QString> write(const QString &path, const QList<ManagedSkill> &skills);

// Only when the user asks: moves a manifest that can't be read aside, unchanged, under a dated name
// beside it, and starts an empty list. Returns the path it was kept at.
[[nodiscard]] Expected<QString, QString> repair(const QString &path, const QDateTime &now);

} // namespace SkillManifest
