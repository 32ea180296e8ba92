// SPDX-License-Identifier: MIT
#pragma once

#include "platform/expected.h"
#include "platform/fd.h"
#include "skills/core/skillrecords.h"

#include <QString>

// An installed folder held against its pinned files.
struct SkillFileDifferences {
    QStringList modified; // on disk with other bytes, or no longer a plain file
    QStringList missing;
    QStringList extra;  // on disk but not pinned; an empty folder ends in "/"
    QStringList unsafe; // "scripts/run.sh: set-uid": modes no checkout gives, which let others in

    [[nodiscard]] bool matches() const
    {
        return modified.isEmpty() && missing.isEmpty() && extra.isEmpty() && unsafe.isEmpty();
    }
    bool operator==(const SkillFileDifferences &) const = default;
};

// An installed skill's folder as its manifest record names it, opened and read without following a
// link anywhere on the way, so a folder swapped for a link is never read, replaced or deleted.
namespace InstalledSkill {

struct Folder {
    Fd agentFolder;
    Fd skillFolder;
};

// Opens the record's folder after checking that it lies where an installation puts it: under its
// project, or under `rootHome` for the user's own skills.
[[nodiscard]] Expected<Folder, SkillFailure> open(const ManagedSkill &record, const QString &rootHome);

enum class State { Intact, Edited, Missing };
// Missing: the folder cannot be opened (gone, a link, or not where recorded); Edited: its directory
// digest differs from the record's. Needs no network.
[[nodiscard]] State state(const ManagedSkill &record, const QString &rootHome);

// Every file in the open folder by its git blob id, held against the pinned files.
[[nodiscard]] SkillFileDifferences verify(int folderFd, const QList<SkillSourceFile> &pinned);

} // namespace InstalledSkill
