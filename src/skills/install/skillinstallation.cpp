// SPDX-License-Identifier: MIT
#include "skillinstallation.h"

#include "platform/homepath.h"
#include "platform/text.h"
#include "skills/core/skillnames.h"
#include "skills/local/directorydigest.h"
#include "skills/local/secureskillfs.h"
#include "skills/local/skillinventory.h"
#include "skills/source/verifiedfetch.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

SkillInstallation::SkillInstallation(SkillScope scope, const QString &rootHome, QString manifestPath,
    SkillInspection scan, SkillCandidate candidate, QList<SkillTarget> targets)
    : m_scope(std::move(scope))
    , m_root(QDir::cleanPath(m_scope.root(rootHome)))
    , m_manifestPath(std::move(manifestPath))
    , m_scan(std::move(scan))
    , m_candidate(std::move(candidate))
    // Agents reading one folder share one copy there; each copy's record names the folder's owner.
    , m_targets(SkillTargets::sortedByRawValue(AgentFolders::installTargets(targets, m_root, m_scope.isProject())))
{
}

SkillInstallation::~SkillInstallation()
{
    for (const Staged &staged : m_staged) {
        if (!SecureSkillFS::isVacant(staged.stagingName, staged.stagingParent.get()))
            SecureSkillFS::removeTree(staged.stagingParent.get(), staged.stagingName);
    }
}

QString SkillInstallation::agentFolder(SkillTarget target) const
{
    return AgentFolders::place(target, m_root, m_scope.isProject()).path();
}

QString SkillInstallation::destination(SkillTarget target) const
{
    return agentFolder(target) + u'/' + m_candidate.name;
}

// What another installer recorded for the copy at `path`, as a sentence to add to the refusal.
QString SkillInstallation::recordedBy(const QString &path) const
{
    const QList<InventorySkill> skills = SkillInventory::list(m_root, {}, m_scope.isProject()).skills;
    const auto found = std::ranges::find(skills, QDir::cleanPath(path), &InventorySkill::path);
    if (found == skills.end() || !found->source)
        return {};
    return u" Another installer records it as from %1."_s.arg(*found->source);
}

SkillInstallation::Failure SkillInstallation::checkDestinations(const QList<ManagedSkill> &installed) const
{
    for (SkillTarget target : m_targets) {
        if (Failure failure
            = checkDestination(AgentFolders::place(target, m_root, m_scope.isProject()), m_candidate.name))
            return failure;
        const QString raw = SkillTargets::rawValue(target);
        for (const ManagedSkill &record : installed) {
            if (record.target == raw && record.skillName == m_candidate.name && m_scope.holds(record))
                return SkillFailure::conflict(u"Already managed for "_s + raw + u". Remove the old install first."_s);
        }
    }
    return std::nullopt;
}

SkillInstallation::Failure SkillInstallation::checkDestination(
    const AgentFolders::Place &place, const QString &name) const
{
    if (!SkillNames::safeName(name))
        return SkillFailure::unsafe(u"Invalid skill name."_s);
    if (!place.isValid())
        return SkillFailure::destination(u"No agent reads that folder here."_s);
    // The agent's own base: the home folder or the project, or the folder an agent's setting moved it to
    // (CLAUDE_CONFIG_DIR), which Lumarin writes below but never creates.
    const QString home = QDir::cleanPath(place.base);
    const QString cleanFolder = QDir::cleanPath(place.path());
    if (!cleanFolder.startsWith(home + u'/'))
        return SkillFailure::destination(m_scope.isProject() ? u"The destination is outside the project folder."_s
                                                             : u"The destination is outside the home folder."_s);
    // A project is opened without following a link at its own name, so a linked one is refused here,
    // before anything is fetched.
    struct stat root = {};
    if (m_scope.isProject() && (::lstat(QFile::encodeName(home).constData(), &root) != 0 || !S_ISDIR(root.st_mode)))
        return SkillFailure::projectUnavailable(home);
    if (!m_scope.isProject() && home != m_root
        && (::stat(QFile::encodeName(home).constData(), &root) != 0 || !S_ISDIR(root.st_mode)))
        return SkillFailure::destination(homeRelativePath(home)
            + u" doesn't exist. Lumarin installs into an agent's moved folder only once the agent made it."_s);

    QString walked = home;
    for (const QString &piece : cleanFolder.mid(home.size() + 1).split(u'/', Qt::SkipEmptyParts)) {
        walked += u'/' + piece;
        struct stat info = {};
        if (::lstat(QFile::encodeName(walked).constData(), &info) == 0 && S_ISLNK(info.st_mode))
            return SkillFailure::destination(u"The destination goes through a link at "_s + homeRelativePath(walked)
                + u". Lumarin writes only into real folders."_s);
    }

    const QString target = cleanFolder + u'/' + name;
    struct stat info = {};
    if (::lstat(QFile::encodeName(target).constData(), &info) == 0)
        return SkillFailure::conflict(u"A skill already exists at "_s + homeRelativePath(target)
            + u". Lumarin won't overwrite existing work."_s + recordedBy(target));
    if (errno != ENOENT && errno != ENOTDIR)
        return SkillFailure::destination(u"Couldn't examine the destination safely."_s);
    return std::nullopt;
}

QCoro::Task<SkillInstallation::Failure> SkillInstallation::fetchAndVerify(
    QString token, Cancellation cancellation, int inFlight, VerifiedBlobs known)
{
    QCoro::Task<Expected<VerifiedContents, SkillFailure>> fetching
        = VerifiedFetch::contents({m_scan.repository, m_scan.commitSHA, m_candidate.path}, m_candidate.files, token,
            inFlight, std::move(known), cancellation);
    Expected<VerifiedContents, SkillFailure> fetched = co_await fetching;
    if (!fetched)
        co_return fetched.error();
    m_contents = std::move(fetched).value();
    co_return std::nullopt;
}

SkillInstallation::Failure SkillInstallation::stage(const Cancellation &cancellation)
{
    const std::optional<QString> digest = DirectoryDigest::of(m_contents);
    if (!digest)
        return SkillFailure::unsafe(u"Couldn't verify the written skill directory."_s);
    m_expectedDigest = *digest;

    SkillIntent intent{upperCaseUuid(), {}};
    for (SkillTarget target : m_targets)
        intent.folders.append({u".lumarin-"_s + upperCaseUuid(), record(target), {}});
    Expected<std::unique_ptr<SkillIntents::Handle>, QString> begun = SkillIntents::begin(m_manifestPath, intent);
    if (!begun)
        return SkillFailure::platform(begun.error());
    m_intent = std::move(begun).value();

    for (qsizetype i = 0; i < m_targets.size(); ++i) {
        const SkillTarget target = m_targets.at(i);
        const AgentFolders::Place place = AgentFolders::place(target, m_root, m_scope.isProject());
        Fd folder = SecureSkillFS::parent(place, true);
        Fd stagingParent = SecureSkillFS::stagingParent(place, false);
        if (!folder || !stagingParent)
            return SkillFailure::destination(u"The agent destination is inaccessible or contains a symlink."_s);
        m_staged.push_back({target, std::move(folder), std::move(stagingParent), intent.folders.at(i).stagingName,
            intent.folders.at(i).record});
        const Staged &staged = m_staged.back();

        if (!SecureSkillFS::isVacant(m_candidate.name, staged.agentFolder.get()))
            return SkillFailure::conflict(
                u"A skill already exists at "_s + homeRelativePath(destination(target)) + u"."_s);
        if (Failure failure = SecureSkillFS::stageSkill(staged.stagingParent.get(), staged.stagingName,
                m_candidate.files, m_contents, m_scan.repository, cancellation))
            return failure;
    }
    return std::nullopt;
}

SkillInstallation::Failure SkillInstallation::moveIntoPlace()
{
    for (size_t i = 0; i < m_staged.size(); ++i) {
        const Staged &staged = m_staged.at(i);
        if (!SecureSkillFS::isVacant(m_candidate.name, staged.agentFolder.get())
            || !SecureSkillFS::installStage(
                staged.stagingParent.get(), staged.stagingName, staged.agentFolder.get(), m_candidate.name))
            return SkillFailure::conflict(
                u"Destination changed during installation. No existing skill was overwritten."_s);
        m_moved.append(i);
    }
    return std::nullopt;
}

SkillInstallation::Failure SkillInstallation::verifyWritten() const
{
    for (size_t index : m_moved) {
        const Staged &staged = m_staged.at(index);
        if (DirectoryDigest::of(staged.agentFolder.get(), m_candidate.name) != m_expectedDigest)
            return SkillFailure::unsafe(u"Couldn't verify the written skill directory."_s);
    }
    return std::nullopt;
}

ManagedSkill SkillInstallation::record(SkillTarget target) const
{
    return {upperCaseUuid(), m_scan.repository, m_candidate.name, m_candidate.path, m_scan.commitSHA,
        SkillTargets::rawValue(target), destination(target), m_expectedDigest, int(m_candidate.files.size()),
        ManagedSkill::referenceSeconds(QDateTime::currentDateTimeUtc()), m_candidate.files, m_scope.project};
}

QList<ManagedSkill> SkillInstallation::records() const
{
    QList<ManagedSkill> records;
    for (size_t index : m_moved)
        records.append(m_staged.at(index).record);
    return records;
}

void SkillInstallation::rollBack()
{
    for (size_t index : std::as_const(m_moved))
        SecureSkillFS::removeTree(m_staged.at(index).agentFolder.get(), m_candidate.name);
    m_moved.clear();
}
