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
// Replaces the lock at the root of the open project folder with these entries in one rename, only when
// its text changes, so a rewrite with nothing new leaves the file untouched. The failure's description.
[[nodiscard]] std::optional<QString> write(int projectFd, const QList<Entry> &entries);

// The entries once the records `removed` and `added` (records of one project) have left and entered
// its agent folders: a removed record takes its agent off the entry at its commit; an added one takes
// its agent off any other entry of that name and joins (or starts) the entry of its version. Entries
// left with no agent go; entries Lumarin's records don't name (a teammate's, not yet restored) stay.
[[nodiscard]] QList<Entry> afterChange(
    QList<Entry> entries, const QList<ManagedSkill> &removed, const QList<ManagedSkill> &added);

// Brings the locks of every project whose records differ between `before` and `after` in step with
// them. Refuses, writing no lock, when one of those projects can't be opened or its lock can't be read;
// the failure's description.
[[nodiscard]] std::optional<QString> follow(const QList<ManagedSkill> &before, const QList<ManagedSkill> &after);

} // namespace ProjectLock
