// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cancellation.h"
#include "platform/expected.h"
#include "skills/inspect/skillcontentreview.h"
#include "skills/local/installedskill.h"
#include "skills/local/skillmanifest.h"
#include "skills/update/installedskilllistmodel.h"
#include "skills/update/skillupdatecheck.h"
#include "skills/update/skillupdateoperations.h"
#include "skills/update/skillupdateproposal.h"
#include "skills/update/skillupdatestatus.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QVariant>

#include <optional>

class InstalledSkillStore;
class UserDefaults;

// The Updates page's controller: checks every record against its repository's newest commit, reviews
// one skill's update (files, diffs, risk notes, content review) and applies it for every agent the
// skill was installed for, never over local edits; and removes an installed skill once confirmed.
class SkillUpdateController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged FINAL)
    Q_PROPERTY(QString lastCheckedText READ lastCheckedText NOTIFY checkingChanged FINAL)
    // The installed skills with what the last check found for each, as rows.
    Q_PROPERTY(InstalledSkillListModel *installed READ installed CONSTANT FINAL)
    // How many skills have an update; a skill installed for several agents counts once.
    Q_PROPERTY(int updateCount READ updateCount NOTIFY statusesChanged FINAL)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged FINAL)
    Q_PROPERTY(QString note READ note NOTIFY noteChanged FINAL)
    Q_PROPERTY(bool checksDaily READ checksDaily WRITE setChecksDaily NOTIFY checksDailyChanged FINAL)
    Q_PROPERTY(bool showingReview READ showingReview WRITE setShowingReview NOTIFY showingReviewChanged FINAL)
    Q_PROPERTY(bool reviewBusy READ reviewBusy NOTIFY reviewChanged FINAL)
    Q_PROPERTY(QString reviewError READ reviewError NOTIFY reviewChanged FINAL)
    Q_PROPERTY(QVariant review READ reviewValue NOTIFY reviewChanged FINAL)
    // The content review of the new version.
    Q_PROPERTY(SkillContentReview *contentReview READ contentReview CONSTANT FINAL)
    Q_PROPERTY(bool approvedRisk READ approvedRisk WRITE setApprovedRisk NOTIFY approvedRiskChanged FINAL)
    Q_PROPERTY(bool updating READ updating NOTIFY updatingChanged FINAL)
    // The installed skill whose removal waits for the user's confirmation.
    Q_PROPERTY(QVariant pendingRemoval READ pendingRemovalValue WRITE setPendingRemovalValue NOTIFY
            pendingRemovalChanged FINAL)
    // The outcome of removing a skill or starting a new list.
    Q_PROPERTY(QString listError READ listError NOTIFY listChanged FINAL)
    Q_PROPERTY(QString listNote READ listNote NOTIFY listChanged FINAL)

public:
    // Settings: whether the window checks at start, and when the last check ended.
    static inline const QString checksDailyKey = QStringLiteral("CheckSkillUpdatesDaily");
    static inline const QString lastCheckKey = SkillUpdateOperations::lastCheckKey;

    SkillUpdateController(InstalledSkillStore *store, UserDefaults &defaults, QObject *parent = nullptr);

    [[nodiscard]] bool checking() const { return m_checking; }
    [[nodiscard]] QDateTime lastChecked() const;
    [[nodiscard]] QString lastCheckedText() const;
    [[nodiscard]] const QList<SkillUpdateStatus> &statuses() const { return m_statuses; }
    [[nodiscard]] InstalledSkillListModel *installed() const { return m_installed; }
    [[nodiscard]] int updateCount() const;
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString note() const { return m_note; }
    [[nodiscard]] bool checksDaily() const;
    void setChecksDaily(bool daily);
    [[nodiscard]] bool showingReview() const { return m_showingReview; }
    void setShowingReview(bool showing);
    [[nodiscard]] bool reviewBusy() const { return m_reviewBusy; }
    [[nodiscard]] QString reviewError() const { return m_reviewError; }
    [[nodiscard]] const std::optional<SkillUpdateProposal> &review() const { return m_review; }
    [[nodiscard]] SkillContentReview *contentReview() const { return m_contentReview; }
    [[nodiscard]] bool approvedRisk() const { return m_approvedRisk; }
    void setApprovedRisk(bool approved);
    [[nodiscard]] bool updating() const { return m_updating; }

    // Checks `records` (every installed skill when empty). Writes nothing into any agent folder.
    QCoro::Task<> check(QString token, QList<ManagedSkill> records = {});
    // Checks at most once a day, while signed in, when the setting allows and skills are installed.
    void checkIfDue(const QString &token);
    // Builds the review of the update of the record's skill, for every agent with the same install.
    QCoro::Task<> openReview(QString recordID, QString token);
    // Builds the review of the update of `records`: one skill at one commit, for one or more agents.
    QCoro::Task<> reviewUpdate(QList<ManagedSkill> records, QString token);
    // Applies the reviewed update once the risks are acknowledged.
    QCoro::Task<> update(QString token);
    [[nodiscard]] const std::optional<ManagedSkill> &pendingRemoval() const { return m_pendingRemoval; }
    void setPendingRemoval(const std::optional<ManagedSkill> &skill);
    [[nodiscard]] QString listError() const { return m_listError; }
    [[nodiscard]] QString listNote() const { return m_listNote; }
    // Deletes an installed skill's folder, only while it is exactly as installed, and its record.
    Q_INVOKABLE void remove(ManagedSkill record); // a copy: the list it may come from changes
    // Keeps an unreadable manifest aside under a dated name and starts a new list; only on request.
    Q_INVOKABLE void repairManifest();

    Q_INVOKABLE void startCheck(const QString &token) { check(token); }
    Q_INVOKABLE void startReview(const QString &recordID, const QString &token) { openReview(recordID, token); }
    Q_INVOKABLE void startUpdate(const QString &token) { update(token); }
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void checkingChanged();
    void statusesChanged();
    void errorChanged();
    void noteChanged();
    void checksDailyChanged();
    void showingReviewChanged();
    void reviewChanged();
    void approvedRiskChanged();
    void updatingChanged();
    void pendingRemovalChanged();
    void listChanged();
    // A check ended, with the statuses it found merged in.
    void checkFinished();
    // An update ended: its error, or the note saying what was updated.
    void updateFinished(const QString &error, const QString &note);

private:
    // Replaces the statuses of the records in `found`, keeping the others'.
    void mergeStatuses(const QList<SkillUpdateStatus> &found);
    void setStatuses(const QList<SkillUpdateStatus> &statuses);
    void setError(const QString &error);
    void setNote(const QString &note);
    void setChecking(bool checking);
    void setUpdating(bool updating);
    void clearReview();
    void setListError(const QString &error);
    void setListNote(const QString &note);
    [[nodiscard]] QVariant pendingRemovalValue() const;
    void setPendingRemovalValue(const QVariant &value);
    [[nodiscard]] QVariant reviewValue() const;

    InstalledSkillStore *m_store;
    InstalledSkillListModel *m_installed;
    UserDefaults &m_defaults;
    bool m_checking = false;
    QList<SkillUpdateStatus> m_statuses;
    QString m_error;
    QString m_note;
    bool m_showingReview = false;
    bool m_reviewBusy = false;
    QString m_reviewError;
    std::optional<SkillUpdateCheck::Plan> m_plan;
    std::optional<SkillUpdateProposal> m_review;
    VerifiedBlobs m_blobs; // the review's proven bytes, for the update
    SkillContentReview *m_contentReview = nullptr;
    bool m_approvedRisk = false;
    bool m_updating = false;
    std::optional<ManagedSkill> m_pendingRemoval;
    QString m_listError;
    QString m_listNote;
    Cancellation m_cancellation = CancellationToken::create();
};
