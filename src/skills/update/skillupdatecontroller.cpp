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

namespace {

} // namespace

SkillUpdateController::SkillUpdateController(InstalledSkillStore *store, UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_installed(new InstalledSkillListModel(store, this))
    , m_defaults(defaults)
    , m_contentReview(new SkillContentReview(this))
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

void SkillUpdateController::checkIfDue(const QString &token)
{
    const QDateTime checked = lastChecked();
    const bool due = !checked.isValid() || checked.secsTo(QDateTime::currentDateTimeUtc()) >= 24 * 60 * 60;
    if (due && checksDaily() && !token.isEmpty() && !m_checking && !m_store->installedIn(SkillScope::user()).isEmpty())
        check(token);
}

QCoro::Task<> SkillUpdateController::check(QString token, QList<ManagedSkill> records)
{
    if (m_checking)
        co_return;
    setChecking(true);
    setError({});
    const QList<ManagedSkill> chosen = records.isEmpty() ? m_store->installedIn(SkillScope::user()) : records;
    QPointer<SkillUpdateController> self(this);
    QCoro::Task<QList<SkillUpdateStatus>> checking = SkillUpdateOperations::check(m_store, m_defaults, chosen, token);
    const QList<SkillUpdateStatus> found = co_await checking;
    if (!self)
        co_return;
    mergeStatuses(found);
    setChecking(false);
    Q_EMIT checkFinished();
}

QCoro::Task<> SkillUpdateController::openReview(QString recordID, QString token)
{
    const QList<ManagedSkill> &installed = m_store->installed();
    const auto record = std::ranges::find(installed, recordID, &ManagedSkill::id);
    if (record == installed.end())
        co_return;
    QCoro::Task<> reviewing = reviewUpdate(m_store->installedTogether(*record), token);
    co_await reviewing;
}

QCoro::Task<> SkillUpdateController::reviewUpdate(QList<ManagedSkill> records, QString token)
{
    if (records.isEmpty() || m_updating)
        co_return;
    clearReview();
    setError({});
    setNote({});
    m_reviewBusy = true;
    setShowingReview(true);
    Q_EMIT reviewChanged();

    QPointer<SkillUpdateController> self(this);
    const Cancellation cancellation = m_cancellation;
    QCoro::Task<Expected<SkillUpdateOperations::Reviewed, SkillFailure>> reviewing
        = SkillUpdateOperations::review(m_store, records, token, cancellation);
    Expected<SkillUpdateOperations::Reviewed, SkillFailure> reviewed = co_await reviewing;
    if (!self || cancellation->isCancelled())
        co_return;
    m_reviewBusy = false; // busy until the diffs are there too, so the sheet never shows a review without them
    if (!reviewed) {
        m_reviewError = SkillUpdateOperations::reviewFailedText(reviewed.error());
        Q_EMIT reviewChanged();
        co_return;
    }
    m_plan = reviewed->plan;
    m_review = std::move(reviewed->proposal);
    m_blobs = std::move(reviewed->blobs);
    Q_EMIT reviewChanged();

    const SkillInspection latest{records.first().repository, m_plan->latestCommit.sha, {m_plan->latest}};
    QCoro::Task<> reading = m_contentReview->run(latest, m_plan->latest, token, m_blobs);
    co_await reading;
    if (self && m_contentReview->result() && !m_contentReview->result()->findings.isEmpty())
        setApprovedRisk(false);
}

QCoro::Task<> SkillUpdateController::update(QString token)
{
    if (!m_plan || m_updating || m_reviewBusy)
        co_return;
    setError({});
    setNote({});
    VerifiedBlobs known = m_blobs;
    known.insert(m_contentReview->verifiedBlobs());
    const SkillUpdateCheck::Plan plan = *m_plan;
    setUpdating(true);
    QPointer<SkillUpdateController> self(this);
    QCoro::Task<std::optional<SkillFailure>> applying = SkillUpdateOperations::apply(
        m_store, {plan, known, m_approvedRisk, m_contentReview->finished()}, token, m_cancellation);
    const std::optional<SkillFailure> failure = co_await applying;
    if (!self)
        co_return;
    if (failure) {
        setError(failure->description());
    } else {
        setNote(SkillUpdateOperations::doneNote(plan));
        mergeStatuses(SkillUpdateOperations::statusesAfter(plan));
        setShowingReview(false);
    }
    setUpdating(false);
    Q_EMIT updateFinished(m_error, m_note);
}

void SkillUpdateController::cancel()
{
    m_contentReview->cancel();
    m_cancellation->cancel();
    m_cancellation = CancellationToken::create();
}

void SkillUpdateController::clearReview()
{
    cancel();
    m_plan.reset();
    m_review.reset();
    m_blobs.clear();
    m_reviewBusy = false;
    m_reviewError.clear();
    m_contentReview->clear();
    setApprovedRisk(false);
    Q_EMIT reviewChanged();
}

void SkillUpdateController::setShowingReview(bool showing)
{
    if (showing == m_showingReview)
        return;
    if (!showing && !m_updating)
        clearReview();
    m_showingReview = showing;
    Q_EMIT showingReviewChanged();
}

void SkillUpdateController::setApprovedRisk(bool approved)
{
    if (approved == m_approvedRisk)
        return;
    m_approvedRisk = approved;
    Q_EMIT approvedRiskChanged();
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

void SkillUpdateController::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void SkillUpdateController::setNote(const QString &note)
{
    if (note == m_note)
        return;
    m_note = note;
    Q_EMIT noteChanged();
}

void SkillUpdateController::setChecking(bool checking)
{
    if (checking == m_checking)
        return;
    m_checking = checking;
    Q_EMIT checkingChanged();
}

void SkillUpdateController::setUpdating(bool updating)
{
    if (updating == m_updating)
        return;
    m_updating = updating;
    Q_EMIT updatingChanged();
}

QVariant SkillUpdateController::reviewValue() const
{
    return m_review ? QVariant::fromValue(*m_review) : QVariant();
}

void SkillUpdateController::remove(ManagedSkill record)
{
    setListError({});
    setListNote({});
    if (const std::optional<SkillFailure> failure = m_store->remove(record))
        setListError(failure->description());
    else
        setListNote(InstalledSkillStore::removedNote(record));
}

void SkillUpdateController::repairManifest()
{
    setListError({});
    setListNote({});
    const Expected<QString, QString> aside = m_store->repair(QDateTime::currentDateTime());
    if (aside)
        setListNote(InstalledSkillStore::repairedNote(*aside));
    else
        setListError(aside.error());
}

void SkillUpdateController::setListError(const QString &error)
{
    if (error == m_listError)
        return;
    m_listError = error;
    Q_EMIT listChanged();
}

void SkillUpdateController::setListNote(const QString &note)
{
    if (note == m_listNote)
        return;
    m_listNote = note;
    Q_EMIT listChanged();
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
