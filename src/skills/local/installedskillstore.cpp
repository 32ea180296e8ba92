// SPDX-License-Identifier: MIT
#include "installedskillstore.h"

#include "platform/applicationsupport.h"
#include "platform/logging.h"
#include "platform/text.h"
#include "skills/core/agentfolders.h"
#include "skills/core/skillnames.h"
#include "skills/inspect/skillupstream.h"
#include "skills/local/directorydigest.h"
#include "skills/local/otherskilllistmodel.h"
#include "skills/local/projectlock.h"
#include "skills/local/secureskillfs.h"
#include "skills/local/skillintents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString editedText
    = u"Files have changed since installation. Lumarin won't delete edited files. Review the folder manually."_s;

} // namespace

InstalledSkillStore::InstalledSkillStore(std::optional<QString> homeRoot, QObject *parent)
    : QObject(parent)
    , m_rootHome(QDir::cleanPath(homeRoot.value_or(QDir::homePath())))
{
    const std::optional<QString> dataRoot = homeRoot ? std::optional(m_rootHome) : std::nullopt;
    m_manifestPath = ApplicationSupport::folder(ApplicationSupport::lumarin, dataRoot) % u'/'
        % ApplicationSupport::manifestFileName;
    // Terminal commands and other windows change the manifest too; its folder changes when they
    // replace it, and the list follows.
    connect(&m_manifestWatcher, &QFileSystemWatcher::directoryChanged, this, &InstalledSkillStore::reload);
    m_otherSkillList = new OtherSkillListModel(this, this);
    reload();
}

void InstalledSkillStore::reload()
{
    watchManifestFolder();
    SkillIntents::reconcile(m_manifestPath, m_rootHome);
    (void)refuseUnreadable();
    refreshInventory();
}

std::optional<SkillFailure> InstalledSkillStore::refuseUnreadable(const SkillScope &scope)
{
    if (std::optional<SkillFailure> failure = refuseUnreadableManifest())
        return failure;
    if (!scope.isProject())
        return std::nullopt;
    const Fd project = ProjectLock::openProject(scope.project);
    if (!project)
        return SkillFailure::projectUnavailable(scope.project);
    const Expected<std::optional<QList<ProjectLock::Entry>>, QString> lock
        = ProjectLock::read(project.get(), scope.project);
    return lock ? std::nullopt : std::optional(SkillFailure::platform(lock.error()));
}

QList<ManagedSkill> InstalledSkillStore::installedIn(const SkillScope &scope) const
{
    QList<ManagedSkill> records;
    for (const ManagedSkill &record : m_installed) {
        if (scope.holds(record))
            records.append(record);
    }
    return records;
}

std::optional<SkillFailure> InstalledSkillStore::refuseUnreadableManifest()
{
    const Expected<QList<ManagedSkill>, QString> skills = SkillManifest::read(m_manifestPath);
    if (skills)
        setInstalled(*skills);
    const QString problem = skills ? QString() : skills.error();
    if (problem != m_manifestProblem) {
        m_manifestProblem = problem;
        Q_EMIT manifestProblemChanged();
    }
    return skills ? std::nullopt : std::optional(SkillFailure::platform(problem));
}

Expected<QString, QString> InstalledSkillStore::repair(const QDateTime &now)
{
    Expected<QString, QString> aside = SkillManifest::repair(m_manifestPath, now);
    reload();
    return aside;
}

QStringList InstalledSkillStore::duplicateNotes(const QString &skillName, const QList<SkillTarget> &agents,
    const SkillScope &scope, const QStringList &projects) const
{
    if (!SkillNames::safeName(skillName))
        return {};
    using AgentFolders::Root;
    const QList<AgentFolders::AgentFolder> chosen = AgentFolders::installFolders(agents, scope.isProject());
    const QList<AgentFolders::AgentFolder> inHome = SkillInventory::foldersHolding(m_rootHome, skillName);
    const auto withProject = [&](const SkillScope &project, const QList<AgentFolders::AgentFolder> &chosenThere,
                                 const QList<AgentFolders::AgentFolder> &chosenInHome) {
        return AgentFolders::duplicateNotes(skillName, agents,
            QList<Root>{{project.title(), project.project, true, chosenThere,
                            SkillInventory::foldersHolding(project.project, skillName, true)},
                {u"~"_s, m_rootHome, false, chosenInHome, inHome}});
    };
    // An agent working in the project loads its folders and the user's own alike.
    if (scope.isProject())
        return withProject(scope, chosen, {});
    QStringList notes
        = AgentFolders::duplicateNotes(skillName, agents, QList<Root>{{u"~"_s, m_rootHome, false, chosen, inHome}});
    for (const QString &folder : projects) {
        for (const QString &note : withProject(SkillScope::ofProject(folder), {}, chosen)) {
            if (!notes.contains(note))
                notes.append(note);
        }
    }
    return notes;
}

QList<ManagedSkill> InstalledSkillStore::installedTogether(const ManagedSkill &record) const
{
    QList<ManagedSkill> together;
    for (const ManagedSkill &other : m_installed) {
        if (other.installationKey() == record.installationKey())
            together.append(other);
    }
    return together;
}

std::optional<QString> InstalledSkillStore::change(const SkillManifest::Change &change)
{
    const Expected<SkillManifest::Lock, QString> lock = SkillManifest::lock(m_manifestPath);
    return lock ? this->change(*lock, change) : std::optional(lock.error());
}

std::optional<QString> InstalledSkillStore::change(const SkillManifest::Lock &lock, const SkillManifest::Change &change)
{
    const auto written = SkillManifest::update(lock, change);
    if (!written)
        return written.error();
    setInstalled(*written);
    watchManifestFolder();
    return std::nullopt;
}

std::optional<SkillFailure> InstalledSkillStore::remove(const ManagedSkill &record)
{
    std::optional<SkillFailure> failure = removeFolderAndRecord(record);
    refreshInventory();
    return failure;
}

std::optional<SkillFailure> InstalledSkillStore::removeFolderAndRecord(ManagedSkill record)
{
    // One lock from the final check through the record's removal: an update in another process is
    // either done before (and its new record makes this one stale) or waits.
    const Expected<SkillManifest::Lock, QString> lock = SkillManifest::lock(m_manifestPath);
    if (!lock)
        return SkillFailure::platform(lock.error());
    const bool projectGone = !record.project.isEmpty() && ProjectLock::projectGone(record.project);
    if (std::optional<SkillFailure> failure
        = projectGone ? refuseUnreadableManifest() : refuseUnreadable(SkillScope{record.project}))
        return failure;
    if (std::ranges::find(m_installed, record) == m_installed.end())
        return SkillFailure::conflict(
            u"The installed skills changed since this list was shown. Nothing was removed."_s);
    const auto dropRecord = [&record](QList<ManagedSkill> &skills) {
        skills.removeIf([&record](const ManagedSkill &skill) { return skill.id == record.id; });
    };
    if (projectGone) {
        // Its project was deleted or moved away: there is nothing left to delete, only the record.
        const std::optional<QString> written = change(*lock, dropRecord);
        return written ? std::optional(SkillFailure::platform(*written)) : std::nullopt;
    }
    // The folder is opened once: the fingerprint and the deletion both go through this descriptor,
    // so a folder swapped for a link or another folder in between cannot redirect the deletion.
    const Expected<InstalledSkill::Folder, SkillFailure> folder = InstalledSkill::open(record, m_rootHome);
    if (!folder && goneWithoutTrace(record)) {
        // Deleted by hand: only the record is left to remove.
        const std::optional<QString> written = change(*lock, dropRecord);
        return written ? std::optional(SkillFailure::platform(*written)) : std::nullopt;
    }
    if (!folder)
        return folder.error();
    if (DirectoryDigest::of(folder->skillFolder.get()) != record.digest)
        return SkillFailure::conflict(editedText);

    // The removal is written down before anything changes, so a run killed at any point is settled at
    // the next load: finished once its copy was moved aside, else the copy keeps its record and entry.
    const QString removedAs = u".lumarin-removed-"_s + upperCaseUuid();
    SkillIntent intent{upperCaseUuid(), {{removedAs, record, record.digest}}, false, true};
    Expected<std::unique_ptr<SkillIntents::Handle>, QString> begun = SkillIntents::begin(*lock, intent);
    if (!begun)
        return SkillFailure::platform(begun.error());
    // The record (and a project's lock) goes first, under the lock held throughout: a removal that
    // can't be recorded deletes nothing. Should the lock have been written and the manifest not, the
    // kept intent brings the entry back.
    if (const std::optional<QString> written = change(*lock, dropRecord)) {
        (*begun)->keep();
        return SkillFailure::platform(*written);
    }
    intent.committed = true;
    (void)(*begun)->update(intent);
    // The folder first leaves the skills folder in one rename, to a hidden name beside it that no agent
    // loads: a removal that can't go on stops there with nothing deleted, and the record comes back.
    // Files written into it since its check (the turn for a project's lock can take a while) make it
    // go back too: only what was checked is ever deleted.
    const auto putBack = [&](const SkillFailure &failure) {
        if (change(*lock, [&record](QList<ManagedSkill> &skills) { skills.append(record); }))
            (*begun)->keep();
        return failure;
    };
    if (!moveAside(record, *folder, removedAs))
        return putBack(SkillFailure::platform(u"“%1” couldn't be removed."_s.arg(record.skillName)));
    if (DirectoryDigest::of(folder->skillFolder.get()) != record.digest) {
        if (!moveBack(record, *folder, removedAs)) {
            (*begun)->keep();
            return SkillFailure::platform(
                u"“%1” changed while it was being removed; it was kept as %2."_s.arg(record.skillName, removedAs));
        }
        return putBack(SkillFailure::conflict(editedText));
    }
    intent.moved = true;
    (void)(*begun)->update(intent);
    // Emptied through the descriptor that was checked, then gone by one rmdir: a folder swapped in
    // under its hidden name since is refused, not walked.
    const Fd aside = SecureSkillFS::stagingParent(SecureSkillFS::placeOf(record, m_rootHome), false);
    if (!SecureSkillFS::removeContents(folder->skillFolder.get()) || !aside
        || !SecureSkillFS::removeEmptyDirectory(aside.get(), removedAs)) {
        qCWarning(
            lcSkills, "left the removed copy of %s aside as %s", qPrintable(record.skillName), qPrintable(removedAs));
        (*begun)->keep(); // the next load finishes it off
    }
    return std::nullopt;
}

bool InstalledSkillStore::moveAside(
    const ManagedSkill &record, const InstalledSkill::Folder &folder, const QString &name) const
{
    const Fd aside = SecureSkillFS::stagingParent(SecureSkillFS::placeOf(record, m_rootHome), false);
    if (!aside || !SecureSkillFS::installStage(folder.agentFolder.get(), record.skillName, aside.get(), name))
        return false;
    // The entry moved must be the folder that was checked, not one swapped in under its name since.
    struct stat checked = {};
    struct stat moved = {};
    if (::fstat(folder.skillFolder.get(), &checked) == 0
        && ::fstatat(aside.get(), QFile::encodeName(name).constData(), &moved, AT_SYMLINK_NOFOLLOW) == 0
        && checked.st_dev == moved.st_dev && checked.st_ino == moved.st_ino)
        return true;
    (void)SecureSkillFS::installStage(aside.get(), name, folder.agentFolder.get(), record.skillName);
    return false;
}

bool InstalledSkillStore::moveBack(
    const ManagedSkill &record, const InstalledSkill::Folder &folder, const QString &name) const
{
    const Fd aside = SecureSkillFS::stagingParent(SecureSkillFS::placeOf(record, m_rootHome), false);
    return aside && SecureSkillFS::installStage(aside.get(), name, folder.agentFolder.get(), record.skillName);
}

bool InstalledSkillStore::goneWithoutTrace(const ManagedSkill &record) const
{
    const AgentFolders::Place place = SecureSkillFS::placeOf(record, m_rootHome);
    // A folder moved by an agent's setting since the install is not where the copy went: its absence
    // there says nothing of the copy, which stays recorded.
    if (!place.isValid()
        || QDir::cleanPath(place.path() + u'/' + record.skillName) != QDir::cleanPath(record.directory))
        return false;
    const Fd rootFolder(::open(QFile::encodeName(place.base).constData(), directoryOpenFlags));
    return rootFolder && SkillNames::safeName(record.skillName)
        && SecureSkillFS::isAbsent(rootFolder.get(), QStringList(place.pieces) << record.skillName);
}

QString InstalledSkillStore::removedNote(const ManagedSkill &record)
{
    if (!record.project.isEmpty() && ProjectLock::projectGone(record.project))
        return u"Forgot %1 for %2: its project folder %3 is gone."_s.arg(
            record.skillName, record.target, SkillScope{record.project}.title());
    return u"Removed "_s + record.skillName + u" from "_s + record.target + u"."_s;
}

QString InstalledSkillStore::repairedNote(const QString &keptAs)
{
    return u"Kept the unreadable record as “%1” and started a new list."_s.arg(keptAs);
}

QCoro::Task<Expected<SkillFileDifferences, SkillFailure>> InstalledSkillStore::verify(
    ManagedSkill record, QString token) const
{
    const Expected<InstalledSkill::Folder, SkillFailure> folder = InstalledSkill::open(record, m_rootHome);
    if (!folder)
        co_return Unexpected(folder.error());
    SkillUpstream upstream(record.repository, token, nullptr);
    const Expected<QList<SkillSourceFile>, SkillFailure> pinned = co_await upstream.installedFiles(record);
    if (!pinned)
        co_return Unexpected(pinned.error());
    co_return InstalledSkill::verify(folder->skillFolder.get(), *pinned);
}

QList<InventorySkill> InstalledSkillStore::otherSkills(const SkillScope &scope) const
{
    if (!scope.isProject())
        return otherSkills();
    QList<InventorySkill> skills = SkillInventory::list(scope.project, installedIn(scope), true).skills;
    skills.removeIf([](const InventorySkill &skill) { return skill.managed; });
    return skills;
}

void InstalledSkillStore::refreshInventory()
{
    m_inventory.reset();
    Q_EMIT otherSkillsChanged();
}

const SkillInventory::Listing &InstalledSkillStore::inventory() const
{
    if (!m_inventory) {
        m_inventory = SkillInventory::list(m_rootHome, m_installed);
        m_inventory->skills.removeIf([](const InventorySkill &skill) { return skill.managed; });
    }
    return *m_inventory;
}

void InstalledSkillStore::watchManifestFolder()
{
    const QString folder = QFileInfo(m_manifestPath).absolutePath();
    if (m_manifestWatcher.directories().isEmpty() && QFileInfo(folder).isDir())
        m_manifestWatcher.addPath(folder);
}

void InstalledSkillStore::setInstalled(const QList<ManagedSkill> &installed)
{
    if (installed == m_installed)
        return;
    m_installed = installed;
    Q_EMIT installedChanged();
}
