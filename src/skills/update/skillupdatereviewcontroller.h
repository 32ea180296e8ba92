// SPDX-License-Identifier: MIT
#pragma once

#include "github/githubtokensource.h"
#include "platform/cancellation.h"
#include "platform/operationstatus.h"
#include "skills/inspect/skillcontentreview.h"
#include "skills/local/installedskill.h"
#include "skills/update/skillupdatecheck.h"
#include "skills/update/skillupdateproposal.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

class InstalledSkillStore;
class SkillUpdateController;

// The update-review sheet's controller: reviews one skill's update (files, diffs, risk notes, content
// review) and applies it for every agent the skill was installed for, never over local edits. What an
// update leaves behind goes into the Updates list it was opened from.
class SkillUpdateReviewController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool showingReview READ showingReview WRITE setShowingReview NOTIFY showingReviewChanged FINAL)
    // Building the review: busy until its diffs are there too, then the reason it could not be built.
    Q_PROPERTY(OperationStatus *reviewStatus READ reviewStatus CONSTANT FINAL)
    // The review, once built; an empty one before.
    Q_PROPERTY(bool hasReview READ hasReview NOTIFY reviewChanged FINAL)
    Q_PROPERTY(SkillUpdateProposal review READ reviewOrEmpty NOTIFY reviewChanged FINAL)
    // The content review of the new version.
    Q_PROPERTY(SkillContentReview *contentReview READ contentReview CONSTANT FINAL)
    Q_PROPERTY(bool approvedRisk READ approvedRisk WRITE setApprovedRisk NOTIFY approvedRiskChanged FINAL)
    // Applying the reviewed update, and its outcome, which the Updates page shows once the sheet is gone.
    Q_PROPERTY(OperationStatus *status READ status CONSTANT FINAL)

public:
    SkillUpdateReviewController(InstalledSkillStore *store, SkillUpdateController *list, QObject *parent = nullptr);

    // Where the operations' token comes from; signed out until it is given one.
    void setTokenSource(GitHubTokenSource token) { m_token = std::move(token); }

    [[nodiscard]] bool showingReview() const { return m_showingReview; }
    void setShowingReview(bool showing);
    [[nodiscard]] OperationStatus *reviewStatus() const { return m_reviewStatus; }
    [[nodiscard]] const std::optional<SkillUpdateProposal> &review() const { return m_review; }
    [[nodiscard]] bool hasReview() const { return m_review.has_value(); }
    [[nodiscard]] SkillContentReview *contentReview() const { return m_contentReview; }
    [[nodiscard]] bool approvedRisk() const { return m_approvedRisk; }
    void setApprovedRisk(bool approved);
    [[nodiscard]] OperationStatus *status() const { return m_status; }

    // Builds the review of the update of the record's skill, for every agent with the same install.
    QCoro::Task<> openReview(QString recordID);
    // Builds the review of the update of `records`: one skill at one commit, for one or more agents.
    QCoro::Task<> reviewUpdate(QList<ManagedSkill> records);
    // Applies the reviewed update once the risks are acknowledged.
    QCoro::Task<> update();

    Q_INVOKABLE void startReview(const QString &recordID) { openReview(recordID); }
    Q_INVOKABLE void startUpdate() { update(); }
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void showingReviewChanged();
    void reviewChanged();
    void approvedRiskChanged();
    // An update ended: its error, or the note saying what was updated.
    void updateFinished(const QString &error, const QString &note);

private:
    void clearReview();
    [[nodiscard]] SkillUpdateProposal reviewOrEmpty() const { return m_review.value_or(SkillUpdateProposal()); }

    InstalledSkillStore *m_store;
    SkillUpdateController *m_list;
    OperationStatus *m_reviewStatus;
    OperationStatus *m_status;
    bool m_showingReview = false;
    std::optional<SkillUpdateCheck::Plan> m_plan;
    std::optional<SkillUpdateProposal> m_review;
    VerifiedBlobs m_blobs; // the review's proven bytes, for the update
    SkillContentReview *m_contentReview = nullptr;
    bool m_approvedRisk = false;
    GitHubTokenSource m_token = [] { return QString(); };
    Cancellation m_cancellation = CancellationToken::create();
};
