// SPDX-License-Identifier: MIT
#include "skillinstallcontroller.h"

#include "skills/inspect/skillinspector.h"
#include "skills/install/skillinstall.h"
#include "skills/local/installedskillstore.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

SkillInstallController::SkillInstallController(InstalledSkillStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_status(new OperationStatus(this))
    , m_review(new SkillContentReview(this))
    , m_skills(new SkillCandidateListModel(this))
{
    connect(m_status, &OperationStatus::noteChanged, this, &SkillInstallController::installedChanged);
}

QStringList SkillInstallController::duplicateNotes() const
{
    const std::optional<SkillCandidate> candidate = selectedCandidate();
    return candidate ? m_store->duplicateNotes(candidate->name, m_selectedTargets.values(), m_scope, m_knownProjects)
                     : QStringList();
}

QCoro::Task<> SkillInstallController::inspect(QString repository)
{
    const quint64 run = ++m_run;
    m_review->clear();
    m_skills->setFilter({});
    setScan(std::nullopt);
    m_status->start();
    setApprovedRisk(false);
    setShowingInspector(true);

    QPointer<SkillInstallController> self(this);
    QCoro::Task<Expected<SkillInspection, SkillFailure>> inspecting
        = SkillInspector::inspect(repository, m_token(), m_cancellation);
    const Expected<SkillInspection, SkillFailure> result = co_await inspecting;
    if (!self || run != m_run)
        co_return;
    if (result) {
        setScan(*result);
        choosePath(result->candidates.first().path);
        m_status->succeed();
    } else {
        m_status->fail(result.error().description());
    }
}

QCoro::Task<> SkillInstallController::install()
{
    const std::optional<SkillCandidate> candidate = selectedCandidate();
    if (!m_scan || !candidate || m_selectedTargets.isEmpty())
        co_return;
    const quint64 run = ++m_run;
    m_status->start();

    QPointer<SkillInstallController> self(this);
    SkillInstall::Request request{*m_scan, *candidate, m_selectedTargets.values(), m_scope, m_approvedRisk,
        m_review->finishedFor(*m_scan, *candidate), m_review->verifiedBlobs(), {}};
    QCoro::Task<Expected<QList<ManagedSkill>, SkillFailure>> installing
        = SkillInstall::install(m_store, std::move(request), m_token(), m_cancellation, m_fetchesInFlight);
    const Expected<QList<ManagedSkill>, SkillFailure> records = co_await installing;
    // An inspection started since owns the sheet: what was installed shows on the Updates page.
    if (!self || run != m_run)
        co_return;
    // The agents chosen when the installation started, even if the selection moved since.
    if (records) {
        m_status->succeed(SkillInstall::doneNote(candidate->name, *records));
        Q_EMIT installFinished({}, m_status->note());
    } else {
        m_status->fail(records.error().description());
        Q_EMIT installFinished(m_status->error(), {});
    }
}

QCoro::Task<> SkillInstallController::reviewSelected()
{
    const std::optional<SkillCandidate> candidate = selectedCandidate();
    if (!m_scan || !candidate)
        co_return;
    QPointer<SkillInstallController> self(this);
    QCoro::Task<> reviewing = m_review->run(*m_scan, *candidate, m_token(), {}, m_fetchesInFlight);
    co_await reviewing;
    if (!self)
        co_return;
    const std::optional<ContentReview::Result> &result = m_review->result();
    if (result && !result->findings.isEmpty() && selectedCandidate() == candidate)
        setApprovedRisk(false);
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
    const bool project = m_scope.isProject();
    const QString root = m_scope.root(m_store->rootHome());
    const QString label = project ? homeRelativePath(m_scope.project) : u"~"_s;
    for (SkillTarget target :
        SkillTargets::sortedByRawValue(AgentFolders::installTargets(m_selectedTargets.values(), root, project)))
        lines.append(
            AgentFolders::shownPath(AgentFolders::place(target, root, project), root, label) + u'/' + candidate->name);
    return lines.join(u"  •  "_s);
}

void SkillInstallController::setTargetSelected(SkillTarget target, bool selected)
{
    if (m_status->busy() || m_selectedTargets.contains(target) == selected)
        return;
    if (selected)
        m_selectedTargets.insert(target);
    else
        m_selectedTargets.remove(target);
    forgetOutcome();
    Q_EMIT selectedTargetsChanged();
    Q_EMIT destinationPreviewChanged();
}

void SkillInstallController::setDestination(const QString &projectFolder)
{
    const SkillScope scope = projectFolder.isEmpty() ? SkillScope::user() : SkillScope::ofProject(projectFolder);
    if (m_status->busy() || scope == m_scope)
        return;
    m_scope = scope;
    forgetOutcome();
    Q_EMIT destinationPreviewChanged();
}

void SkillInstallController::setKnownProjects(const QStringList &projects)
{
    m_knownProjects = projects;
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

void SkillInstallController::setScan(const std::optional<SkillInspection> &scan)
{
    if (scan == m_scan)
        return;
    m_scan = scan;
    m_skills->setCandidates(scan ? scan->candidates : QList<SkillCandidate>());
    Q_EMIT scanChanged();
    Q_EMIT selectedPathChanged(); // the selected candidate is derived from the scan
    Q_EMIT destinationPreviewChanged();
}

void SkillInstallController::setSelectedPath(const QString &path)
{
    if (m_status->busy())
        return;
    choosePath(path);
}

void SkillInstallController::choosePath(const QString &path)
{
    if (path == m_selectedPath)
        return;
    m_selectedPath = path;
    forgetOutcome();
    Q_EMIT selectedPathChanged();
    Q_EMIT destinationPreviewChanged();
}

void SkillInstallController::forgetOutcome()
{
    if (!m_status->busy())
        m_status->clear();
}

void SkillInstallController::setApprovedRisk(bool approved)
{
    if (approved == m_approvedRisk)
        return;
    m_approvedRisk = approved;
    Q_EMIT approvedRiskChanged();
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

QVariantList SkillInstallController::targetList() const
{
    QVariantList present;
    QVariantList rest;
    for (SkillTarget target : SkillTargets::all) {
        const bool seen = SkillInventory::seemsPresent(target, m_store->rootHome());
        const bool firstThree
            = target == SkillTarget::Codex || target == SkillTarget::Claude || target == SkillTarget::Cursor;
        if (!seen && !firstThree && !m_moreAgents && !m_selectedTargets.contains(target))
            continue;
        (seen ? present : rest)
            .append(QVariantMap{{u"target"_s, int(target)}, {u"name"_s, SkillTargets::rawValue(target)},
                {u"symbol"_s, SkillTargets::symbol(target)}, {u"present"_s, seen}});
    }
    return present + rest;
}

void SkillInstallController::setMoreAgents(bool more)
{
    if (m_moreAgents == more)
        return;
    m_moreAgents = more;
    Q_EMIT targetsChanged();
}

QStringList SkillInstallController::copyNotes() const
{
    const bool project = m_scope.isProject();
    const QList<SkillTarget> chosen = m_selectedTargets.values();
    return AgentFolders::copyLines(chosen, m_scope.root(m_store->rootHome()), project);
}

QStringList SkillInstallController::selectedTargetNames() const
{
    QStringList names;
    for (SkillTarget target : SkillTargets::sortedByRawValue(m_selectedTargets.values()))
        names.append(SkillTargets::rawValue(target));
    return names;
}
