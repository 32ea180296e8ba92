// SPDX-License-Identifier: MIT
#pragma once

#include "platform/expected.h"
#include "platform/fd.h"
#include "skills/core/skillrecords.h"
#include "skills/core/skilltarget.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A project's "lumarin.lock.json": the skills committed with a repository, each pinned to a commit with
// every file's blob id, so a teammate's clone can be brought to exactly the same bytes. The text is
// stable (sorted entries, a fixed key order, two-space indents, a final newline, no times or machine
// paths) so it merges and reviews cleanly. A cloned repository can carry a hostile one: every field is
// checked before anything uses it.
namespace ProjectLock {

inline const QString fileName = QStringLiteral("lumarin.lock.json");
inline constexpr int version = 1;
inline constexpr qint64 maxBytes = 8'000'000;
inline constexpr qsizetype maxEntries = 500;

struct Entry {
    QString name;
    QString repository;
    QString skillPath; // "." for a skill at the repository's root
    QString commit;
    QList<SkillTarget> agents;    // in key order, each once
    QString digest;               // the directory digest every agent's copy must have
    QList<SkillSourceFile> files; // in path order

    bool operator==(const Entry &) const = default;
};

// The lock's text for these entries, sorted by name, repository and skill path.
[[nodiscard]] QByteArray encode(QList<Entry> entries);
// The entries of a lock's text; the failure says which entry and field is wrong.
[[nodiscard]] Expected<QList<Entry>, QString> decode(const QByteArray &bytes);
// The lock at the root of the open project folder, read without following a link at its name; none
// when the project has no lock. A lock that can't be read is refused, naming it, and left as it is.
[[nodiscard]] Expected<std::optional<QList<Entry>>, QString> read(int projectFd, const QString &projectPath);

// The project folder, opened without following a link at its own name; invalid when it is missing, not
// a folder, or a link.
[[nodiscard]] Fd openProject(const QString &projectPath);
// Nothing at all stands at the project's path any more (deleted or moved away): its records can only
// be forgotten, and it has no lock to keep in step.
[[nodiscard]] bool projectGone(const QString &projectPath);
// The entries once the records `removed` and `added` (records of one project) have left and entered
// its agent folders: a removed record takes its agent off the entry at its version; an added one that
// the lock doesn't name yet takes its agent off any other entry of that name and joins (or starts) the
// entry of its version. A copy that leaves and comes back unchanged changes nothing, and no two
// entries are ever merged. Entries left with no agent go; entries Lumarin's records don't name (a
// teammate's, not yet restored) stay.
[[nodiscard]] QList<Entry> afterChange(QList<Entry> entries, QList<ManagedSkill> removed, QList<ManagedSkill> added);

// Brings the project's lock in step with records that left and entered its agent folders, in turn with
// every other writer of this project's lock (any user, any home). The file is replaced in one rename
// only when the copies it names change, keeping its line ends; a project that has no lock gets one
// only when something is locked. Refuses, writing nothing, when the project can't be opened or its lock
// can't be read; the failure's description.
[[nodiscard]] std::optional<QString> change(
    const QString &projectPath, const QList<ManagedSkill> &removed, const QList<ManagedSkill> &added);

// Brings the locks of every project whose records differ between `before` and `after` in step with
// them. Refuses at the first project whose lock can't be kept in step; the failure's description.
[[nodiscard]] std::optional<QString> follow(const QList<ManagedSkill> &before, const QList<ManagedSkill> &after);

} // namespace ProjectLock
