#pragma once

#include "platform/expected.h"
#include "platform/fd.h"
#include "skills/skillrecords.h"
#include "skills/skillupdaterecords.h"

#include <QString>

// An installed skill's folder as its manifest record names it, opened and read without following a
// link anywhere on the way, so a folder swapped for a link is never read, replaced or deleted.
namespace InstalledSkill {

struct Folder {
    Fd agentFolder;
    Fd skillFolder;
};

// Opens the record's folder after checking that it lies where an installation puts it.
[[nodiscard]] Expected<Folder, InstallFailure> open(const ManagedSkill &record, const QString &rootHome);

enum class State { Intact, Edited, Missing };
// Missing: the folder cannot be opened (gone, a link, or not where recorded); Edited: its directory
// digest differs from the record's. Needs no network.
[[nodiscard]] State state(const ManagedSkill &record, const QString &rootHome);

// Every file in the open folder by its git blob id, held against the pinned files.
[[nodiscard]] SkillFileDifferences verify(int folderFd, const QList<SkillSourceFile> &pinned);

} // namespace InstalledSkill
