// SPDX-License-Identifier: MIT
#include "projectverification.h"

#include "platform/directoryentries.h"
#include "skills/local/directorydigest.h"
#include "skills/local/secureskillfs.h"
#include "skills/local/skillinventory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ProjectVerification {

namespace {

Placement place(int projectFd, const ProjectLock::Entry &entry, SkillTarget agent)
{
    Placement placement{entry.name, agent, Placement::State::Missing, {}, {}};
    // Project folders sit directly below the project, so the pieces start at the project's descriptor.
    const AgentFolders::Place folder = AgentFolders::place(agent, QString(), true);
    if (folder.pieces.isEmpty()) {
        placement.state = Placement::State::Differs;
        placement.blocked = u"%1 reads no folder in a project."_s.arg(SkillTargets::rawValue(agent));
        return placement;
    }
    const QStringList pieces = QStringList(folder.pieces) << entry.name;
    if (SecureSkillFS::isAbsent(projectFd, pieces))
        return placement;
    Fd skillFolder(::dup(projectFd));
    QStringList openLater; // folders on the way that others could write: they could swap the copy
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        skillFolder = skillFolder ? SecureSkillFS::openDirectory(skillFolder.get(), pieces.at(i)) : Fd();
        struct stat info = {};
        if (skillFolder && i + 1 < pieces.size() && ::fstat(skillFolder.get(), &info) == 0
            && (info.st_mode & (S_IWGRP | S_IWOTH)))
            openLater.append(pieces.first(i + 1).join(u'/') + u": writable by other users"_s);
    }
    if (!skillFolder) {
        placement.state = Placement::State::Differs;
        placement.blocked = u"Something on the way to “%1” is a link or not a folder. Lumarin never writes "
                            u"through it."_s.arg(pieces.join(u'/'));
        return placement;
    }
    placement.differences = InstalledSkill::verify(skillFolder.get(), entry.files);
    placement.differences.unsafe = openLater + placement.differences.unsafe;
    // Equal files in another folder shape (an extra empty folder, say) still differ from the lock.
    const bool exact
        = placement.differences.matches() && DirectoryDigest::of(skillFolder.get()) == std::optional(entry.digest);
    placement.state = exact ? Placement::State::Exact : Placement::State::Differs;
    return placement;
}

// The first link on the way from the project to `place` that leads to a folder, relative to the
// project: an agent follows it and loads whatever is behind, which Lumarin never opens through a link.
QString linkedOnTheWay(const QString &projectPath, const AgentFolders::Place &place)
{
    QString walked = projectPath;
    for (const QString &piece : place.pieces) {
        walked += u'/' + piece;
        struct stat info = {};
        if (::lstat(QFile::encodeName(walked).constData(), &info) != 0)
            return {};
        if (S_ISLNK(info.st_mode))
            return QFileInfo(walked).isDir() ? QDir(projectPath).relativeFilePath(walked) : QString();
    }
    return {};
}

// Whether the folder holds more entries than the inventory looks at, so some went unchecked.
bool overfull(const AgentFolders::Place &place)
{
    const Fd folder = SecureSkillFS::parent(place, false);
    const std::optional<QList<QByteArray>> entries
        = folder ? directoryEntries(folder.get(), SkillInventory::maxEntries + 1) : std::nullopt;
    return entries && entries->size() > SkillInventory::maxEntries;
}

// Agent folders reached through a link, or holding more than the inventory looks at: what they hold
// can't all be held against the lock, so each fails the check as a whole.
QList<Unlocked> uncheckedFolders(const QString &projectPath)
{
    QList<Unlocked> found;
    for (const AgentFolders::FolderInfo &info : AgentFolders::kFolders) {
        const AgentFolders::Place place = AgentFolders::place(info.folder, projectPath, true);
        const QList<SkillTarget> readers = AgentFolders::readersOf(info.folder, true);
        if (!place.isValid() || readers.isEmpty())
            continue;
        const QString link = linkedOnTheWay(projectPath, place);
        if (link.isEmpty() && !overfull(place))
            continue;
        QStringList names;
        for (SkillTarget reader : readers)
            names.append(SkillTargets::rawValue(reader));
        found.append({QFileInfo(link.isEmpty() ? place.pieces.join(u'/') : link).fileName(), place.pieces.join(u'/'),
            names.join(u", "_s)});
    }
    return found;
}

} // namespace

QList<Placement> verify(const QString &projectPath, const QList<ProjectLock::Entry> &entries)
{
    const Fd project = ProjectLock::openProject(projectPath);
    QList<Placement> placements;
    for (const ProjectLock::Entry &entry : entries) {
        for (SkillTarget agent : entry.agents) {
            Placement placement{
                entry.name, agent, Placement::State::Differs, {}, u"The project folder can't be opened."_s};
            placements.append(project ? place(project.get(), entry, agent) : placement);
        }
    }
    return placements;
}

QList<Unlocked> unlocked(const QString &projectPath, const QList<ProjectLock::Entry> &entries)
{
    QStringList locked;
    for (const ProjectLock::Entry &entry : entries) {
        for (SkillTarget agent : entry.agents)
            locked.append(QDir::cleanPath(AgentFolders::place(agent, projectPath, true).path() + u'/' + entry.name));
    }
    QList<Unlocked> found = uncheckedFolders(projectPath);
    for (const InventorySkill &skill : SkillInventory::list(projectPath, {}, true).skills) {
        if (!locked.contains(QDir::cleanPath(skill.path)))
            found.append(
                {QFileInfo(skill.path).fileName(), QDir(projectPath).relativeFilePath(skill.path), skill.agent()});
    }
    return found;
}

bool allExact(const QList<Placement> &placements)
{
    return std::ranges::all_of(
        placements, [](const Placement &placement) { return placement.state == Placement::State::Exact; });
}

} // namespace ProjectVerification
