// SPDX-License-Identifier: MIT
#include "projectverification.h"

#include "skills/local/directorydigest.h"
#include "skills/local/secureskillfs.h"

namespace ProjectVerification {

namespace {

Placement place(const QString &projectPath, const ProjectLock::Entry &entry, SkillTarget agent)
{
    Placement placement{entry.name, agent, Placement::State::Missing, {}};
    const Fd agentFolder = SecureSkillFS::parent(projectPath, agent, false);
    const Fd skillFolder = agentFolder ? SecureSkillFS::openDirectory(agentFolder.get(), entry.name) : Fd();
    if (!skillFolder)
        return placement;
    placement.differences = InstalledSkill::verify(skillFolder.get(), entry.files);
    // Equal files in another folder shape (an extra empty folder, say) still differ from the lock.
    const bool exact
        = placement.differences.matches() && DirectoryDigest::of(skillFolder.get()) == std::optional(entry.digest);
    placement.state = exact ? Placement::State::Exact : Placement::State::Differs;
    return placement;
}

} // namespace

QList<Placement> verify(const QString &projectPath, const QList<ProjectLock::Entry> &entries)
{
    QList<Placement> placements;
    for (const ProjectLock::Entry &entry : entries) {
        for (SkillTarget agent : entry.agents)
            placements.append(place(projectPath, entry, agent));
    }
    return placements;
}

} // namespace ProjectVerification
