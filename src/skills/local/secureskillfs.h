// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cancellation.h"
#include "platform/fd.h"
#include "skills/core/agentfolders.h"
#include "skills/core/skillrecords.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// The file-system primitives the installer writes through. Every step resolves one name relative to
// an open folder and never follows a symbolic link, so another process renaming folders or planting
// links cannot redirect a write outside the opened folder or overwrite an existing file. Folders are
// made with mode 0700, files with 0600.
namespace SecureSkillFS {

// Opens an agent's skills folder, creating the folders below its base when `creates` is set. None when
// the base or any folder below it is missing, is not a folder, or is a link.
[[nodiscard]] Fd parent(const AgentFolders::Place &place, bool creates);
// Opens the folder that holds the skills folder (root/.claude for root/.claude/skills), where staging
// folders are made: on the same file system, yet never loaded by an agent.
[[nodiscard]] Fd stagingParent(const AgentFolders::Place &place, bool creates);
// Where the copy a record names sits: its target's folder in its scope. Invalid for a target this build
// doesn't know.
[[nodiscard]] AgentFolders::Place placeOf(const ManagedSkill &record, const QString &rootHome);
// Opens a real folder relative to `fd`; invalid when the name is missing, not a folder, or a link.
[[nodiscard]] Fd openDirectory(int fd, const QString &name);

// True only when nothing at all (file, folder or link) exists under the name.
[[nodiscard]] bool isVacant(const QString &name, int fd);
// True only when the relative path under `fd` ends early: one of its pieces does not exist, and every
// piece before it is a real folder. A link or a file on the way is not absence.
[[nodiscard]] bool isAbsent(int fd, const QStringList &pieces);
[[nodiscard]] bool makeStage(const QString &name, int fd);
// Renames `temporary` under `fromFd` to `name` under `toFd` only if nothing exists under `name`;
// nothing is ever replaced.
[[nodiscard]] bool installStage(int fromFd, const QString &temporary, int toFd, const QString &name);
// Swaps the entries `first` under `firstFd` and `second` under `secondFd` in one step; both must
// exist. Neither is followed.
[[nodiscard]] bool exchange(int firstFd, const QString &first, int secondFd, const QString &second);
// Writes a new file at a relative path inside the staging folder, making its folders as needed, and
// marks it as downloaded from `originUrl`. Returns the failure, if any.
[[nodiscard]] std::optional<SkillFailure> stageFile(
    const QString &path, const QByteArray &data, int stagingFd, const QString &originUrl);

// Makes the private staging folder `stagingName` under `agentFolderFd` and writes every file of a
// skill into it: `contents` holds the proven bytes by relative path, and each file is marked as
// downloaded from its blob's address in `repository`. Stops at the first failure or cancellation.
[[nodiscard]] std::optional<SkillFailure> stageSkill(int agentFolderFd, const QString &stagingName,
    const QList<SkillSourceFile> &files, const QMap<QString, QByteArray> &contents, const QString &repository,
    const Cancellation &cancellation);

// Deletes the entry `name` under `fd` and, if it is a real folder, everything in it. A link is removed
// as a link and never followed. Errors are ignored; returns whether the entry is gone.
bool removeTree(int fd, const QString &name);
// Deletes everything inside the open folder, never following a link. Returns whether it is empty.
bool removeContents(int directoryFd);
// Deletes the empty folder `name` under `fd`; fails, deleting nothing, if anything is in it.
bool removeEmptyDirectory(int fd, const QString &name);

} // namespace SecureSkillFS
