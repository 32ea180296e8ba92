#include "skillinstaller.h"

#include "platform/applicationsupport.h"
#include "skills/skillinspector.h"
#include "skills/skillmanifest.h"

#include <QDir>
#include <QPointer>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

SkillInstaller::SkillInstaller(std::optional<QString> homeRoot, QObject *parent)
    : QObject(parent)
    , m_rootHome(QDir::cleanPath(homeRoot.value_or(QDir::homePath())))
{
    const std::optional<QString> dataRoot = homeRoot ? std::optional(m_rootHome) : std::nullopt;
    m_manifestPath = ApplicationSupport::folder(ApplicationSupport::lumarin, dataRoot) % u'/'
        % ApplicationSupport::manifestFileName;
    reload();
}

void SkillInstaller::reload()
{
    if (std::optional<QList<ManagedSkill>> skills = SkillManifest::read(m_manifestPath))
        setInstalled(*skills);
}

std::optional<QString> SkillInstaller::persist() const
{
    return SkillManifest::write(m_manifestPath, m_installed);
}

QCoro::Task<> SkillInstaller::inspect(QString repository, QString token)
{
    setScan(std::nullopt);
    setError({});
    setNote({});
    setBusy(true);
    setApprovedRisk(false);
    setShowingInspector(true);

    QPointer<SkillInstaller> self(this);
    const auto result = co_await SkillInspector::inspect(repository, token);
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

std::optional<SkillCandidate> SkillInstaller::selectedCandidate() const
{
    if (!m_scan)
        return std::nullopt;
    for (const SkillCandidate &candidate : m_scan->candidates) {
        if (candidate.path == m_selectedPath)
            return candidate;
    }
    return std::nullopt;
}

void SkillInstaller::setTargetSelected(SkillTarget target, bool selected)
{
    if (m_selectedTargets.contains(target) == selected)
        return;
    if (selected)
        m_selectedTargets.insert(target);
    else
        m_selectedTargets.remove(target);
    Q_EMIT selectedTargetsChanged();
}

void SkillInstaller::setShowingInspector(bool showing)
{
    if (showing == m_showingInspector)
        return;
    m_showingInspector = showing;
    Q_EMIT showingInspectorChanged();
}

void SkillInstaller::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void SkillInstaller::setScan(const std::optional<SkillInspection> &scan)
{
    if (scan == m_scan)
        return;
    m_scan = scan;
    Q_EMIT scanChanged();
    Q_EMIT selectedPathChanged(); // the selected candidate is derived from the scan
}

void SkillInstaller::setSelectedPath(const QString &path)
{
    if (path == m_selectedPath)
        return;
    m_selectedPath = path;
    Q_EMIT selectedPathChanged();
}

void SkillInstaller::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void SkillInstaller::setNote(const QString &note)
{
    if (note == m_note)
        return;
    m_note = note;
    Q_EMIT noteChanged();
}

void SkillInstaller::setApprovedRisk(bool approved)
{
    if (approved == m_approvedRisk)
        return;
    m_approvedRisk = approved;
    Q_EMIT approvedRiskChanged();
}

void SkillInstaller::setInstalled(const QList<ManagedSkill> &installed)
{
    if (installed == m_installed)
        return;
    m_installed = installed;
    Q_EMIT installedChanged();
}

void SkillInstaller::setPendingRemoval(const std::optional<ManagedSkill> &skill)
{
    if (skill == m_pendingRemoval)
        return;
    m_pendingRemoval = skill;
    Q_EMIT pendingRemovalChanged();
}

QVariant SkillInstaller::scanValue() const
{
    return m_scan ? QVariant::fromValue(*m_scan) : QVariant();
}

QVariant SkillInstaller::selectedCandidateValue() const
{
    const std::optional<SkillCandidate> candidate = selectedCandidate();
    return candidate ? QVariant::fromValue(*candidate) : QVariant();
}

QStringList SkillInstaller::selectedTargetNames() const
{
    QStringList names;
    for (SkillTarget target : SkillTargets::sortedByRawValue(m_selectedTargets.values()))
        names.append(SkillTargets::rawValue(target));
    return names;
}

QVariantList SkillInstaller::installedList() const
{
    QVariantList list;
    for (const ManagedSkill &skill : m_installed)
        list.append(QVariant::fromValue(skill));
    return list;
}

QVariant SkillInstaller::pendingRemovalValue() const
{
    return m_pendingRemoval ? QVariant::fromValue(*m_pendingRemoval) : QVariant();
}

void SkillInstaller::setPendingRemovalValue(const QVariant &value)
{
    setPendingRemoval(value.canConvert<ManagedSkill>() ? std::optional(value.value<ManagedSkill>()) : std::nullopt);
}
