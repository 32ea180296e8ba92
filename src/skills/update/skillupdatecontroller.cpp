// SPDX-License-Identifier: MIT
#include "skillupdatecontroller.h"

#include "platform/userdefaults.h"
#include "skills/local/installedskillstore.h"
#include "skills/local/installedskill.h"
#include "skills/local/skillmanifest.h"
#include "skills/update/skillupdate.h"
#include "skills/source/skillupdatecache.h"
#include "skills/inspect/skillupstream.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QtConcurrent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

} // namespace

SkillUpdateController::SkillUpdateController(InstalledSkillStore *store, UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_defaults(defaults)
    , m_contentReview(new SkillContentReview(this))
{
    // A record removed or rewritten elsewhere takes its count out of the sidebar at once.
    connect(m_store, &InstalledSkillStore::installedChanged, this, &SkillUpdateController::statusesChanged);
}

QString SkillUpdateController::cachePath() const
{
    return QFileInfo(m_store->manifestPath()).absolutePath() + u"/skill-update-cache.json"_s;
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
        return u"Last checked at "_s + QLocale().toString(local.time(), QLocale::ShortFormat);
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
    for (const ManagedSkill &record : m_store->installed()) {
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
    if (due && checksDaily() && !token.isEmpty() && !m_checking && !m_store->installed().isEmpty())
        check(token);
}

QCoro::Task<> SkillUpdateController::check(QString token, QList<ManagedSkill> records)
{
    if (m_checking)
        co_return;
    setChecking(true);
    setError({});
    const QList<ManagedSkill> chosen = records.isEmpty() ? m_store->installed() : records;
    SkillUpdateCache cache(cachePath());
    QPointer<SkillUpdateController> self(this);
    QCoro::Task<QList<SkillUpdateStatus>> checking
        = SkillUpdateCheck::check(chosen, m_store->rootHome(), token, &cache);
    const QList<SkillUpdateStatus> found = co_await checking;
    if (!self)
        co_return;
    cache.save();

    mergeStatuses(found);
    m_defaults.setString(lastCheckKey, QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    setChecking(false);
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
    SkillUpdateCache cache(cachePath());
    QCoro::Task<Expected<SkillUpdateCheck::Plan, SkillFailure>> planning
        = SkillUpdateCheck::plan(records, token, &cache, cancellation);
    Expected<SkillUpdateCheck::Plan, SkillFailure> plan = co_await planning;
    if (!self || cancellation->isCancelled())
        co_return;
    cache.save();
    std::optional<SkillFailure> failure = plan ? std::nullopt : std::optional(plan.error());
    if (plan) {
        m_blobs = plan->blobs;
        QCoro::Task<std::optional<SkillFailure>> reading
            = VerifiedFetch::fetch(records.first().repository, SkillUpdateProposal::filesToRead(*plan), token,
                m_fetchesInFlight, &m_blobs, cancellation, std::function<void(qsizetype)>());
        failure = co_await reading;
        if (!self || cancellation->isCancelled())
            co_return;
    }
    if (failure) {
        m_reviewBusy = false;
        m_reviewError = u"The update couldn't be reviewed: "_s + failure->description();
        m_reviewFoundUpToDate
            = failure->description() == SkillUpdateCheck::upToDate(records.first().skillName).description();
        Q_EMIT reviewChanged();
        co_return;
    }
    // A few large changed files take seconds to diff: that happens on a worker, as the content review does.
    const QFuture<SkillUpdateProposal> diffing
        = QtConcurrent::run([plan = *plan, blobs = m_blobs] { return SkillUpdateProposal::make(plan, blobs); });
    SkillUpdateProposal review = co_await diffing;
    if (!self || cancellation->isCancelled())
        co_return;
    m_reviewBusy = false; // busy until the diffs are there too, so the sheet never shows a review without them
    m_plan = *plan;
    m_review = std::move(review);
    Q_EMIT reviewChanged();

    const SkillInspection latest{records.first().repository, m_plan->latestCommit.sha, {m_plan->latest}};
    QCoro::Task<> reviewing = m_contentReview->run(latest, m_plan->latest, token, m_blobs);
    co_await reviewing;
    if (self && m_contentReview->result() && !m_contentReview->result()->findings.isEmpty())
        setApprovedRisk(false);
}

QCoro::Task<> SkillUpdateController::update(QString token)
{
    if (!m_plan || m_updating || m_reviewBusy)
        co_return;
    setError({});
    setNote({});
    if (!m_approvedRisk) {
        setError(u"Review the changes and acknowledge the risks first."_s);
        co_return;
    }
    if (!m_contentReview->finished()) {
        setError(u"The content review of the new version hasn't finished. Nothing is replaced before it has."_s);
        co_return;
    }
    if (const std::optional<SkillFailure> failure = m_store->refuseUnreadable()) {
        setError(failure->description());
        co_return;
    }
    setUpdating(true);
    QPointer<SkillUpdateController> self(this);
    SkillUpdate run(m_store->rootHome(), m_store->manifestPath(), *m_plan);
    VerifiedBlobs known = m_blobs;
    known.insert(m_contentReview->verifiedBlobs());
    QCoro::Task<std::optional<SkillFailure>> fetching
        = run.fetchAndVerify(token, m_cancellation, m_fetchesInFlight, known);
    std::optional<SkillFailure> failure = co_await fetching;
    if (!self)
        co_return;
    if (!failure) {
        // The new version is written on a worker, as an installation's is, so the window keeps drawing.
        const QFuture<std::optional<SkillFailure>> staging
            = QtConcurrent::run([&run, cancellation = m_cancellation] { return run.stage(cancellation); });
        failure = co_await staging;
        if (!self)
            co_return;
    }
    if (!failure) {
        // One lock from the final check through the commit: a removal or update in another process
        // waits for it, and then sees the new record.
        const Expected<SkillManifest::Lock, QString> lock = SkillManifest::lock(m_store->manifestPath());
        failure = lock ? run.exchange(*lock) : std::optional(SkillFailure::platform(lock.error()));
        if (!failure)
            failure = run.commit(*lock, [](const SkillManifest::Lock &held, const QList<ManagedSkill> &updated) {
                return writeRecords(held, updated);
            });
    }

    if (failure) {
        setError(failure->description());
    } else {
        const SkillUpdateCheck::Plan &plan = run.plan();
        QStringList agents;
        QList<SkillUpdateStatus> current;
        for (const ManagedSkill &record : plan.records) {
            agents.append(record.target);
            current.append({record.id, record.skillName, record.target, record.repository, plan.latestCommit.sha,
                plan.latestCommit.sha, SkillUpdateStatus::State::UpToDate, {}, {}});
        }
        setNote(u"Updated "_s + plan.latest.name + u" for "_s + agents.join(u", "_s) + u" to "_s
            + plan.latestCommit.sha.left(12) + u". No downloaded code was executed."_s);
        mergeStatuses(current);
        setShowingReview(false);
    }
    m_store->reload();
    setUpdating(false);
}

std::optional<QString> SkillUpdateController::writeRecords(
    const SkillManifest::Lock &lock, const QList<ManagedSkill> &updated)
{
    bool allThere = true;
    const auto written = SkillManifest::update(lock, [&](QList<ManagedSkill> &skills) {
        for (const ManagedSkill &record : updated)
            allThere = allThere && std::ranges::find(skills, record.id, &ManagedSkill::id) != skills.end();
        if (!allThere)
            return;
        for (ManagedSkill &skill : skills) {
            const auto replacement = std::ranges::find(updated, skill.id, &ManagedSkill::id);
            if (replacement != updated.end())
                skill = *replacement;
        }
    });
    if (!written)
        return written.error();
    if (!allThere)
        return u"The installed skills changed during the update. Nothing was replaced."_s;
    return std::nullopt;
}

void SkillUpdateController::cancel()
{
    m_contentReview->cancel();
    m_cancellation->cancel();
    m_cancellation = CancellationToken::create();
}

void SkillUpdateController::setFetchesInFlight(int count)
{
    m_fetchesInFlight = std::clamp(count, 1, InFlight::maxRequests);
}

void SkillUpdateController::clearReview()
{
    cancel();
    m_plan.reset();
    m_review.reset();
    m_blobs.clear();
    m_reviewBusy = false;
    m_reviewError.clear();
    m_reviewFoundUpToDate = false;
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

QVariantMap SkillUpdateController::statusMap() const
{
    QVariantMap map;
    for (const SkillUpdateStatus &status : m_statuses)
        map.insert(status.recordID, QVariant::fromValue(status));
    return map;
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
