#include "skillinstallcontroller.h"

#include "platform/applicationsupport.h"
#include "skills/core/agentfolders.h"
#include "skills/core/skillnames.h"
#include "skills/inspect/skillinspector.h"
#include "skills/install/skillinstallation.h"
#include "skills/local/directorydigest.h"
#include "skills/local/installedskill.h"
#include "skills/local/secureskillfs.h"
#include "skills/local/skillintents.h"
#include "skills/local/skillmanifest.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QtConcurrent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Findings that arrived after the files were written would come too late to be read.
const QString reviewUnfinishedText
    = u"The content review of these files hasn't finished. Nothing is written before it has."_s;

} // namespace

SkillInstallController::SkillInstallController(std::optional<QString> homeRoot, QObject *parent)
    : QObject(parent)
    , m_rootHome(QDir::cleanPath(homeRoot.value_or(QDir::homePath())))
    , m_review(new SkillContentReview(this))
{
    const std::optional<QString> dataRoot = homeRoot ? std::optional(m_rootHome) : std::nullopt;
    m_manifestPath = ApplicationSupport::folder(ApplicationSupport::lumarin, dataRoot) % u'/'
        % ApplicationSupport::manifestFileName;
    // Terminal commands and other windows change the manifest too; its folder changes when they
    // replace it, and the list follows.
    connect(&m_manifestWatcher, &QFileSystemWatcher::directoryChanged, this, &SkillInstallController::reload);
    reload();
}

void SkillInstallController::reload()
{
    watchManifestFolder();
    SkillIntents::reconcile(m_manifestPath, m_rootHome);
    (void)refuseUnreadableManifest();
    refreshInventory();
}

std::optional<SkillFailure> SkillInstallController::refuseUnreadableManifest()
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

void SkillInstallController::repairManifest()
{
    setError({});
    setNote({});
    const Expected<QString, QString> aside = SkillManifest::repair(m_manifestPath, QDateTime::currentDateTime());
    if (aside)
        setNote(u"Kept the unreadable record as “%1” and started a new list."_s.arg(aside.value()));
    else
        setError(aside.error());
    reload();
}

void SkillInstallController::refreshInventory()
{
    m_inventory.reset();
    Q_EMIT otherSkillsChanged();
}

const SkillInventory::Listing &SkillInstallController::inventory() const
{
    if (!m_inventory) {
        m_inventory = SkillInventory::list(m_rootHome, m_installed);
        m_inventory->skills.removeIf([](const InventorySkill &skill) { return skill.managed; });
    }
    return *m_inventory;
}

QStringList SkillInstallController::duplicateNotes() const
{
    const std::optional<SkillCandidate> candidate = selectedCandidate();
    if (!candidate || !SkillNames::safeName(candidate->name))
        return {};
    return AgentFolders::duplicateNotes(
        candidate->name, m_selectedTargets.values(), SkillInventory::foldersHolding(m_rootHome, candidate->name));
}

QVariantList SkillInstallController::otherSkillList() const
{
    QVariantList list;
    for (const InventorySkill &skill : otherSkills())
        list.append(QVariant::fromValue(skill));
    return list;
}

void SkillInstallController::watchManifestFolder()
{
    const QString folder = QFileInfo(m_manifestPath).absolutePath();
    if (m_manifestWatcher.directories().isEmpty() && QFileInfo(folder).isDir())
        m_manifestWatcher.addPath(folder);
}

std::optional<QString> SkillInstallController::changeManifest(const SkillManifest::Change &change)
{
    const Expected<SkillManifest::Lock, QString> lock = SkillManifest::lock(m_manifestPath);
    return lock ? changeManifest(*lock, change) : std::optional(lock.error());
}

std::optional<QString> SkillInstallController::changeManifest(
    const SkillManifest::Lock &lock, const SkillManifest::Change &change)
{
    const auto written = SkillManifest::update(lock, change);
    if (!written)
        return written.error();
    setInstalled(*written);
    watchManifestFolder();
    return std::nullopt;
}

QCoro::Task<> SkillInstallController::inspect(QString repository, QString token)
{
    m_review->clear();
    setScan(std::nullopt);
    setError({});
    setNote({});
    setBusy(true);
    setApprovedRisk(false);
    setShowingInspector(true);

    QPointer<SkillInstallController> self(this);
    const auto result = co_await SkillInspector::inspect(repository, token, m_cancellation);
    if (!self)
        co_return;
    if (result) {
        setScan(*result);
        setSelectedPath(result->candidates.first().path);
    } else {
        setError(result.error().description());
    }
    setBusy(false);
}

QCoro::Task<> SkillInstallController::install(QString token)
{
    const std::optional<SkillCandidate> candidate = selectedCandidate();
    if (!m_scan || !candidate || m_selectedTargets.isEmpty())
        co_return;
    setBusy(true);
    setError({});
    setNote({});

    QPointer<SkillInstallController> self(this);
    const Cancellation cancellation = m_cancellation;
    SkillInstallation run(m_rootHome, m_manifestPath, *m_scan, *candidate, m_selectedTargets.values());
    std::optional<SkillFailure> failure;
    if (!m_approvedRisk)
        failure = SkillFailure::unsafe(u"Review the source and acknowledge the risks first."_s);
    else if (!m_review->finishedFor(*m_scan, *candidate))
        failure = SkillFailure::unsafe(reviewUnfinishedText);
    else
        failure = refuseUnreadableManifest();
    if (!failure)
        failure = run.checkDestinations(m_installed);
    if (!failure)
        failure = co_await run.fetchAndVerify(token, cancellation, m_fetchesInFlight, m_review->verifiedBlobs());
    if (!self)
        co_return;
    if (!failure) {
        // Writing megabytes and reading them back for the digest happen on a worker, so the window
        // keeps drawing; the run is touched by nothing else meanwhile.
        const QFuture<std::optional<SkillFailure>> writing = QtConcurrent::run([&run, cancellation] {
            std::optional<SkillFailure> failed = run.stage(cancellation);
            if (!failed)
                failed = run.moveIntoPlace();
            if (!failed)
                failed = run.verifyWritten();
            return failed;
        });
        failure = co_await writing;
        if (!self)
            co_return;
    }
    if (!failure) {
        const QList<ManagedSkill> records = run.records();
        if (const std::optional<QString> written
            = changeManifest([&records](QList<ManagedSkill> &skills) { skills += records; }))
            failure = SkillFailure::platform(*written);
    }

    if (failure) {
        run.rollBack(); // only what this run moved into place
        setError(failure->description());
    } else {
        // The agents chosen when the installation started, even if the selection moved since.
        QStringList targets;
        for (SkillTarget target : run.targets())
            targets.append(SkillTargets::rawValue(target));
        setNote(u"Installed "_s + candidate->name + u" for "_s + targets.join(u", "_s)
            + u". No downloaded code was executed."_s);
        reload();
    }
    setBusy(false);
}

QCoro::Task<> SkillInstallController::reviewSelected(QString token)
{
    const std::optional<SkillCandidate> candidate = selectedCandidate();
    if (!m_scan || !candidate)
        co_return;
    QPointer<SkillInstallController> self(this);
    QCoro::Task<> reviewing = m_review->run(*m_scan, *candidate, token, {}, m_fetchesInFlight);
    co_await reviewing;
    if (!self)
        co_return;
    const std::optional<ContentReview::Result> &result = m_review->result();
    if (result && !result->findings.isEmpty() && selectedCandidate() == candidate)
        setApprovedRisk(false);
}

std::optional<QString> SkillInstallController::destinationFailure() const
{
    const std::optional<SkillCandidate> candidate = selectedCandidate();
    if (!m_scan || !candidate)
        return std::nullopt;
    const SkillInstallation run(m_rootHome, m_manifestPath, *m_scan, *candidate, m_selectedTargets.values());
    if (const std::optional<SkillFailure> failure = run.checkDestinations(m_installed))
        return failure->description();
    return std::nullopt;
}

void SkillInstallController::uninstall(ManagedSkill record)
{
    setError({});
    setNote({});
    if (const std::optional<SkillFailure> failure = removeManaged(record))
        setError(failure->description());
    else
        setNote(u"Removed "_s + record.skillName + u" from "_s + record.target + u"."_s);
    refreshInventory();
}

std::optional<SkillFailure> SkillInstallController::removeManaged(const ManagedSkill &record)
{
    // One lock from the final check through the record's removal: an update in another process is
    // either done before (and its new record makes this one stale) or waits.
    const Expected<SkillManifest::Lock, QString> lock = SkillManifest::lock(m_manifestPath);
    if (!lock)
        return SkillFailure::platform(lock.error());
    if (std::optional<SkillFailure> failure = refuseUnreadableManifest())
        return failure;
    if (std::ranges::find(m_installed, record) == m_installed.end())
        return SkillFailure::conflict(
            u"The installed skills changed since this list was shown. Nothing was removed."_s);
    // The folder is opened once: the fingerprint and the deletion both go through this descriptor,
    // so a folder swapped for a link or another folder in between cannot redirect the deletion.
    const Expected<InstalledSkill::Folder, SkillFailure> folder = InstalledSkill::open(record, m_rootHome);
    if (!folder)
        return folder.error();
    if (DirectoryDigest::of(folder->skillFolder.get()) != record.digest)
        return SkillFailure::conflict(
            u"Files have changed since installation. Lumarin won't delete edited files. Review the folder manually."_s);

    // The emptied folder goes by one rmdir: a folder swapped in under its name since is refused, not walked.
    if (!SecureSkillFS::removeContents(folder->skillFolder.get())
        || !SecureSkillFS::removeEmptyDirectory(folder->agentFolder.get(), record.skillName))
        return SkillFailure::platform(u"“%1” couldn't be removed."_s.arg(record.skillName));

    if (const std::optional<QString> written = changeManifest(*lock, [&record](QList<ManagedSkill> &skills) {
            skills.removeIf([&record](const ManagedSkill &skill) { return skill.id == record.id; });
        }))
        return SkillFailure::platform(*written);
    return std::nullopt;
}

void SkillInstallController::setFetchesInFlight(int count)
{
    m_fetchesInFlight = std::clamp(count, 1, InFlight::maxRequests);
}

void SkillInstallController::cancel()
{
    m_review->cancel();
    m_cancellation->cancel();
    m_cancellation = CancellationToken::create();
}

std::optional<SkillCandidate> SkillInstallController::selectedCandidate() const
{
    if (!m_scan)
        return std::nullopt;
    for (const SkillCandidate &candidate : m_scan->candidates) {
        if (candidate.path == m_selectedPath)
            return candidate;
    }
    return std::nullopt;
}

QString SkillInstallController::destinationPreview() const
{
    const std::optional<SkillCandidate> candidate = selectedCandidate();
    if (!candidate)
        return {};
    QStringList lines;
    for (SkillTarget target : SkillTargets::sortedByRawValue(m_selectedTargets.values()))
        lines.append(u"~/"_s + SkillTargets::pathComponent(target) + u'/' + candidate->name);
    return lines.join(u"  •  "_s);
}

void SkillInstallController::setTargetSelected(SkillTarget target, bool selected)
{
    if (m_busy || m_selectedTargets.contains(target) == selected)
        return;
    if (selected)
        m_selectedTargets.insert(target);
    else
        m_selectedTargets.remove(target);
    Q_EMIT selectedTargetsChanged();
    Q_EMIT destinationPreviewChanged();
}

void SkillInstallController::setShowingInspector(bool showing)
{
    if (showing == m_showingInspector)
        return;
    if (!showing)
        m_review->clear();
    m_showingInspector = showing;
    Q_EMIT showingInspectorChanged();
}

void SkillInstallController::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void SkillInstallController::setScan(const std::optional<SkillInspection> &scan)
{
    if (scan == m_scan)
        return;
    m_scan = scan;
    Q_EMIT scanChanged();
    Q_EMIT selectedPathChanged(); // the selected candidate is derived from the scan
    Q_EMIT destinationPreviewChanged();
}

void SkillInstallController::setSelectedPath(const QString &path)
{
    if (path == m_selectedPath)
        return;
    m_selectedPath = path;
    Q_EMIT selectedPathChanged();
    Q_EMIT destinationPreviewChanged();
}

void SkillInstallController::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void SkillInstallController::setNote(const QString &note)
{
    if (note == m_note)
        return;
    m_note = note;
    Q_EMIT noteChanged();
}

void SkillInstallController::setApprovedRisk(bool approved)
{
    if (approved == m_approvedRisk)
        return;
    m_approvedRisk = approved;
    Q_EMIT approvedRiskChanged();
}

void SkillInstallController::setInstalled(const QList<ManagedSkill> &installed)
{
    if (installed == m_installed)
        return;
    m_installed = installed;
    Q_EMIT installedChanged();
}

void SkillInstallController::setPendingRemoval(const std::optional<ManagedSkill> &skill)
{
    if (skill == m_pendingRemoval)
        return;
    m_pendingRemoval = skill;
    Q_EMIT pendingRemovalChanged();
}

QVariant SkillInstallController::scanValue() const
{
    return m_scan ? QVariant::fromValue(*m_scan) : QVariant();
}

QVariant SkillInstallController::selectedCandidateValue() const
{
    const std::optional<SkillCandidate> candidate = selectedCandidate();
    return candidate ? QVariant::fromValue(*candidate) : QVariant();
}

QVariantList SkillInstallController::targetList()
{
    QVariantList targets;
    for (SkillTarget target : SkillTargets::all)
        targets.append(QVariantMap{{u"target"_s, int(target)}, {u"name"_s, SkillTargets::rawValue(target)},
            {u"symbol"_s, SkillTargets::symbol(target)}});
    return targets;
}

QStringList SkillInstallController::selectedTargetNames() const
{
    QStringList names;
    for (SkillTarget target : SkillTargets::sortedByRawValue(m_selectedTargets.values()))
        names.append(SkillTargets::rawValue(target));
    return names;
}

QVariantList SkillInstallController::installedList() const
{
    QVariantList list;
    for (const ManagedSkill &skill : m_installed)
        list.append(QVariant::fromValue(skill));
    return list;
}

QVariant SkillInstallController::pendingRemovalValue() const
{
    return m_pendingRemoval ? QVariant::fromValue(*m_pendingRemoval) : QVariant();
}

void SkillInstallController::setPendingRemovalValue(const QVariant &value)
{
    setPendingRemoval(value.canConvert<ManagedSkill>() ? std::optional(value.value<ManagedSkill>()) : std::nullopt);
}
