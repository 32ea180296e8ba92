// SPDX-License-Identifier: MIT
#pragma once

#include "github/githubtokensource.h"
#include "platform/expected.h"
#include "platform/operationstatus.h"
#include "skills/local/installedskill.h"
#include "skills/local/skillmanifest.h"
#include "skills/update/installedskilllistmodel.h"
#include "skills/update/skillupdateoperations.h"
#include "skills/update/skillupdatestatus.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QVariant>

#include <optional>

class InstalledSkillStore;
class UserDefaults;

// The Updates page's controller: the installed skills, checked against their repositories' newest
// commits, and the removal of an installed skill once confirmed. The review of one skill's update is
// the update sheet's, SkillUpdateReviewController.
class SkillUpdateController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged FINAL)
    Q_PROPERTY(QString lastCheckedText READ lastCheckedText NOTIFY checkingChanged FINAL)
    // The installed skills with what the last check found for each, as rows.
    Q_PROPERTY(InstalledSkillListModel *installed READ installed CONSTANT FINAL)
    // How many skills have an update; a skill installed for several agents counts once.
    Q_PROPERTY(int updateCount READ updateCount NOTIFY statusesChanged FINAL)
    Q_PROPERTY(bool checksDaily READ checksDaily WRITE setChecksDaily NOTIFY checksDailyChanged FINAL)
    // The installed skill whose removal waits for the user's confirmation.
    Q_PROPERTY(QVariant pendingRemoval READ pendingRemovalValue WRITE setPendingRemovalValue NOTIFY
            pendingRemovalChanged FINAL)
    // The outcome of removing a skill or starting a new list.
    Q_PROPERTY(OperationStatus *status READ status CONSTANT FINAL)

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
    [[nodiscard]] bool checksDaily() const;
    void setChecksDaily(bool daily);
    [[nodiscard]] OperationStatus *status() const { return m_status; }

    // Where the operations' token comes from; signed out until it is given one.
    void setTokenSource(GitHubTokenSource token) { m_token = std::move(token); }

    // Checks `records` (every installed skill when empty). Writes nothing into any agent folder.
    QCoro::Task<> check(QList<ManagedSkill> records = {});
    // Checks at most once a day, while signed in, when the setting allows and skills are installed.
    void checkIfDue();
    // Replaces the statuses of the records in `found`, keeping the others'.
    void mergeStatuses(const QList<SkillUpdateStatus> &found);
    [[nodiscard]] const std::optional<ManagedSkill> &pendingRemoval() const { return m_pendingRemoval; }
    void setPendingRemoval(const std::optional<ManagedSkill> &skill);
    // Deletes an installed skill's folder, only while it is exactly as installed, and its record.
    Q_INVOKABLE void remove(ManagedSkill record); // a copy: the list it may come from changes
    // Keeps an unreadable manifest aside under a dated name and starts a new list; only on request.
    Q_INVOKABLE void repairManifest();

    Q_INVOKABLE void startCheck() { check(); }

Q_SIGNALS:
    void checkingChanged();
    void statusesChanged();
    void checksDailyChanged();
    void pendingRemovalChanged();
    // A check ended, with the statuses it found merged in.
    void checkFinished();

private:
    void setStatuses(const QList<SkillUpdateStatus> &statuses);
    void setChecking(bool checking);
    [[nodiscard]] QVariant pendingRemovalValue() const;
    void setPendingRemovalValue(const QVariant &value);

    InstalledSkillStore *m_store;
    InstalledSkillListModel *m_installed;
    UserDefaults &m_defaults;
    bool m_checking = false;
    QList<SkillUpdateStatus> m_statuses;
    std::optional<ManagedSkill> m_pendingRemoval;
    OperationStatus *m_status;
    GitHubTokenSource m_token = [] { return QString(); };
};
