// SPDX-License-Identifier: MIT
#include "skillupdatecontroller.h"

#include "platform/userdefaults.h"
#include "skills/local/installedskillstore.h"
#include "skills/update/skillupdateoperations.h"

#include <QLocale>
#include <QPointer>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

SkillUpdateController::SkillUpdateController(InstalledSkillStore *store, UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_installed(new InstalledSkillListModel(store, this))
    , m_defaults(defaults)
    , m_status(new OperationStatus(this))
{
    // A record removed or rewritten elsewhere takes its count out of the sidebar at once.
    connect(m_store, &InstalledSkillStore::installedChanged, this, &SkillUpdateController::statusesChanged);
}

QDateTime SkillUpdateController::lastChecked() const
{
    return QDateTime::fromString(m_defaults.string(lastCheckKey).value_or(QString()), Qt::ISODate);
}

QString SkillUpdateController::lastCheckedText() const
{
    const QDateTime checked = lastChecked();
    if (!checked.isValid())
        return u"Not checked yet"_s;
    const QDateTime local = checked.toLocalTime();
    if (local.date() == QDate::currentDate())
        return u"Last checked at "_s + local.toString(u"HH:mm"_s); // the C locale's short format has seconds
    return u"Last checked "_s + QLocale().toString(local.date(), QLocale::ShortFormat);
}

bool SkillUpdateController::checksDaily() const
{
    return m_defaults.boolean(checksDailyKey).value_or(true);
}

void SkillUpdateController::setChecksDaily(bool daily)
{
    if (daily == checksDaily())
        return;
    m_defaults.setBoolean(checksDailyKey, daily);
    Q_EMIT checksDailyChanged();
}

int SkillUpdateController::updateCount() const
{
    // One update per skill: the agents it was installed for together are updated by one action.
    QSet<QString> updates;
    for (const ManagedSkill &record : m_store->installedIn(SkillScope::user())) {
        const auto status = std::ranges::find(m_statuses, record.id, &SkillUpdateStatus::recordID);
        if (status != m_statuses.end() && status->updateAvailable() && status->installedCommit == record.revision)
            updates.insert(record.installationKey());
    }
    return int(updates.size());
}

void SkillUpdateController::checkIfDue()
{
    const QDateTime checked = lastChecked();
    const bool due = !checked.isValid() || checked.secsTo(QDateTime::currentDateTimeUtc()) >= 24 * 60 * 60;
    if (due && checksDaily() && !m_token().isEmpty() && !m_checking
        && !m_store->installedIn(SkillScope::user()).isEmpty())
        check();
}

QCoro::Task<> SkillUpdateController::check(QList<ManagedSkill> records)
{
    if (m_checking)
        co_return;
    setChecking(true);
    const QList<ManagedSkill> chosen = records.isEmpty() ? m_store->installedIn(SkillScope::user()) : records;
    QPointer<SkillUpdateController> self(this);
    QCoro::Task<QList<SkillUpdateStatus>> checking
        = SkillUpdateOperations::check(m_store, m_defaults, chosen, m_token());
    const QList<SkillUpdateStatus> found = co_await checking;
    if (!self)
        co_return;
    mergeStatuses(found);
    setChecking(false);
    Q_EMIT checkFinished();
}

void SkillUpdateController::mergeStatuses(const QList<SkillUpdateStatus> &found)
{
    QList<SkillUpdateStatus> statuses = m_statuses;
    for (const SkillUpdateStatus &status : found) {
        statuses.removeIf([&status](const SkillUpdateStatus &old) { return old.recordID == status.recordID; });
        statuses.append(status);
    }
    setStatuses(statuses);
}

void SkillUpdateController::setStatuses(const QList<SkillUpdateStatus> &statuses)
{
    if (statuses == m_statuses)
        return;
    m_statuses = statuses;
    m_installed->setStatuses(m_statuses);
    Q_EMIT statusesChanged();
}

void SkillUpdateController::setChecking(bool checking)
{
    if (checking == m_checking)
        return;
    m_checking = checking;
    Q_EMIT checkingChanged();
}

void SkillUpdateController::remove(ManagedSkill record)
{
    m_status->start();
    if (const std::optional<SkillFailure> failure = m_store->remove(record))
        m_status->fail(failure->description());
    else
        m_status->succeed(InstalledSkillStore::removedNote(record));
}

void SkillUpdateController::repairManifest()
{
    m_status->start();
    const Expected<QString, QString> aside = m_store->repair(QDateTime::currentDateTime());
    if (aside)
        m_status->succeed(InstalledSkillStore::repairedNote(*aside));
    else
        m_status->fail(aside.error());
}

void SkillUpdateController::setPendingRemoval(const std::optional<ManagedSkill> &skill)
{
    if (skill == m_pendingRemoval)
        return;
    m_pendingRemoval = skill;
    Q_EMIT pendingRemovalChanged();
}

QVariant SkillUpdateController::pendingRemovalValue() const
{
    return m_pendingRemoval ? QVariant::fromValue(*m_pendingRemoval) : QVariant();
}

void SkillUpdateController::setPendingRemovalValue(const QVariant &value)
{
    setPendingRemoval(value.canConvert<ManagedSkill>() ? std::optional(value.value<ManagedSkill>()) : std::nullopt);
}
