// SPDX-License-Identifier: MIT
#include "skillupdatereviewcontroller.h"

#include "skills/local/installedskillstore.h"
#include "skills/update/skillupdatecontroller.h"
#include "skills/update/skillupdateoperations.h"

#include <QPointer>

#include <algorithm>

SkillUpdateReviewController::SkillUpdateReviewController(
    InstalledSkillStore *store, SkillUpdateController *list, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_list(list)
    , m_reviewStatus(new OperationStatus(this))
    , m_status(new OperationStatus(this))
    , m_contentReview(new SkillContentReview(this))
{
    m_contentReview->setReviewedSubject(QStringLiteral("the changes"));
    // A new check takes an update's failure off the Updates page; a success's note stays.
    connect(m_list, &SkillUpdateController::checkingChanged, this, [this] {
        // The signal is about a change either way; only the start of a check counts here.
        if (m_list->checking())
            m_status->forgetFailure();
    });
}

QCoro::Task<> SkillUpdateReviewController::openReview(QString recordID)
{
    const QList<ManagedSkill> &installed = m_store->installed();
    const auto record = std::ranges::find(installed, recordID, &ManagedSkill::id);
    // The record may have gone since the list was drawn; then no sheet opens and nothing is
    // reported.
    if (record == installed.end())
        co_return;
    QCoro::Task<> reviewing = reviewUpdate(m_store->installedTogether(*record));
    co_await reviewing;
}

QCoro::Task<> SkillUpdateReviewController::reviewUpdate(QList<ManagedSkill> records)
{
    // A running update holds the current cancellation token, and clearReview() below would cancel
    // it. A review still being built doesn't block a new one: it is cancelled and replaced.
    if (records.isEmpty() || m_status->busy())
        co_return;
    // Must come before start() and before the token is copied, since it resets the review status
    // and puts a new token in place.
    clearReview();
    m_status->clear();
    m_reviewStatus->start();
    setShowingReview(true);

    QPointer<SkillUpdateReviewController> self(this);
    // A copy that stays with this run. When cancel() swaps the member for a new token, this one
    // still reads as cancelled, which is how an outdated run recognises itself.
    const Cancellation cancellation = m_cancellation;
    const QString token = m_token();
    QCoro::Task<Expected<SkillUpdateOperations::Reviewed, SkillFailure>> reviewing
        = SkillUpdateOperations::review(m_store, records, token, cancellation);
    Expected<SkillUpdateOperations::Reviewed, SkillFailure> reviewed = co_await reviewing;
    // `self` comes first, as no member may be touched once the controller is gone. A cancelled run
    // leaves the state alone, because a newer review may own it.
    if (!self || cancellation->isCancelled())
        co_return;
    if (!reviewed) {
        m_reviewStatus->fail(SkillUpdateOperations::reviewFailedText(reviewed.error()));
        co_return;
    }
    // Busy until the diffs are there too, so the sheet never shows a review without them.
    m_plan = reviewed->plan;
    m_review = std::move(reviewed->proposal);
    m_blobs = std::move(reviewed->blobs);
    Q_EMIT reviewChanged();
    m_reviewStatus->succeed();

    const SkillInspection latest{records.first().repository, m_plan->latestCommit.sha, {m_plan->latest}};
    QCoro::Task<> reading = m_contentReview->run(latest, m_plan->latest, token, m_blobs);
    co_await reading;
    // Findings withdraw an approval given while the content was still being read, so the user has
    // to approve again with them in view.
    if (self && m_contentReview->result() && !m_contentReview->result()->findings.isEmpty())
        setApprovedRisk(false);
}

QCoro::Task<> SkillUpdateReviewController::update()
{
    if (!m_plan || m_status->busy() || m_reviewStatus->busy())
        co_return;
    // Joins the bytes proven for the diffs with those the content review proved, in a copy that
    // leaves m_blobs unchanged.
    VerifiedBlobs known = m_blobs;
    known.insert(m_contentReview->verifiedBlobs());
    const SkillUpdateCheck::Plan plan = *m_plan;
    m_status->start();
    QPointer<SkillUpdateReviewController> self(this);
    QCoro::Task<std::optional<SkillFailure>> applying = SkillUpdateOperations::apply(
        m_store, {plan, known, m_approvedRisk, m_contentReview->finished()}, m_token(), m_cancellation);
    const std::optional<SkillFailure> failure = co_await applying;
    if (!self)
        co_return;
    // The sheet stays open with its review, so the update can be tried again.
    if (failure) {
        m_status->fail(failure->description());
        Q_EMIT updateFinished(m_status->error(), {});
        co_return;
    }
    // Merged before updateFinished is emitted, so listeners find the list already current.
    m_list->mergeStatuses(SkillUpdateOperations::statusesAfter(plan));
    setShowingReview(false); // still busy: the closing sheet keeps showing what was updated
    m_status->succeed(SkillUpdateOperations::doneNote(plan));
    Q_EMIT updateFinished({}, m_status->note());
}

void SkillUpdateReviewController::cancel()
{
    m_contentReview->cancel();
    m_cancellation->cancel();
    // Operations keep the token they were given, now cancelled. Without a new one, the next review
    // would end as cancelled at its first check.
    m_cancellation = CancellationToken::create();
}

void SkillUpdateReviewController::clearReview()
{
    cancel();
    m_plan.reset();
    m_review.reset();
    m_blobs.clear();
    m_reviewStatus->stop();
    m_reviewStatus->clear();
    m_contentReview->clear();
    // An approval belongs to one review and must not carry over to the next.
    setApprovedRisk(false);
    Q_EMIT reviewChanged();
}

void SkillUpdateReviewController::setShowingReview(bool showing)
{
    if (showing == m_showingReview)
        return;
    // Hiding the sheet drops the review and cancels its work, except during an update, which would
    // be cancelled with it.
    if (!showing && !m_status->busy())
        clearReview();
    m_showingReview = showing;
    Q_EMIT showingReviewChanged();
}

void SkillUpdateReviewController::setApprovedRisk(bool approved)
{
    if (approved == m_approvedRisk)
        return;
    m_approvedRisk = approved;
    Q_EMIT approvedRiskChanged();
}
