#pragma once

#include "platform/cancellation.h"
#include "platform/net/inflight.h"
#include "skills/core/skillrecords.h"
#include "skills/core/skilltarget.h"
#include "skills/inspect/skillcontentreview.h"
#include "skills/local/skillinventory.h"
#include "skills/local/skillmanifest.h"

#include <QCoroTask>
#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QVariant>

#include <optional>

// The skill installer the screens share: the inspection being reviewed, the chosen skill and agents,
// and the manifest of everything the application installed. Operations report their outcome in
// `error` or `note`; nothing is thrown at the screens.
class SkillInstallController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        bool showingInspector READ showingInspector WRITE setShowingInspector NOTIFY showingInspectorChanged FINAL)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged FINAL)
    Q_PROPERTY(QVariant scan READ scanValue NOTIFY scanChanged FINAL)
    Q_PROPERTY(QString selectedPath READ selectedPath WRITE setSelectedPath NOTIFY selectedPathChanged FINAL)
    Q_PROPERTY(QVariant selectedCandidate READ selectedCandidateValue NOTIFY selectedPathChanged FINAL)
    Q_PROPERTY(QStringList selectedTargets READ selectedTargetNames NOTIFY selectedTargetsChanged FINAL)
    Q_PROPERTY(QString destinationPreview READ destinationPreview NOTIFY destinationPreviewChanged FINAL)
    // Every agent in declaration order, as { target, name, symbol }, for the target toggles.
    Q_PROPERTY(QVariantList targets READ targetList CONSTANT FINAL)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged FINAL)
    Q_PROPERTY(QString note READ note NOTIFY noteChanged FINAL)
    Q_PROPERTY(bool approvedRisk READ approvedRisk WRITE setApprovedRisk NOTIFY approvedRiskChanged FINAL)
    Q_PROPERTY(QVariantList installed READ installedList NOTIFY installedChanged FINAL)
    Q_PROPERTY(QVariant pendingRemoval READ pendingRemovalValue WRITE setPendingRemovalValue NOTIFY
            pendingRemovalChanged FINAL)
    // Skills in the agent folders that Lumarin did not install, as InventorySkill values.
    Q_PROPERTY(QVariantList otherSkills READ otherSkillList NOTIFY otherSkillsChanged FINAL)
    Q_PROPERTY(QString inventoryNote READ inventoryNote NOTIFY otherSkillsChanged FINAL)
    // The content review of the selected skill.
    Q_PROPERTY(SkillContentReview *contentReview READ contentReview CONSTANT FINAL)
    // Why the record of installed skills can't be read; empty while it can. Nothing installs, updates or
    // removes a skill until it is repaired.
    Q_PROPERTY(QString manifestProblem READ manifestProblem NOTIFY manifestProblemChanged FINAL)
    // Agents that would load the selected skill from more than one folder, one sentence each.
    Q_PROPERTY(QStringList duplicateNotes READ duplicateNotes NOTIFY destinationPreviewChanged FINAL)

public:
    // Without a home root the user's home folder and data folder are used. The root is normalised
    // ("." and ".." removed) without resolving symbolic links.
    explicit SkillInstallController(std::optional<QString> homeRoot = std::nullopt, QObject *parent = nullptr);

    [[nodiscard]] QString rootHome() const { return m_rootHome; }
    [[nodiscard]] QString manifestPath() const { return m_manifestPath; }

    [[nodiscard]] bool showingInspector() const { return m_showingInspector; }
    void setShowingInspector(bool showing);
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] const std::optional<SkillInspection> &scan() const { return m_scan; }
    [[nodiscard]] QString selectedPath() const { return m_selectedPath; }
    void setSelectedPath(const QString &path);
    [[nodiscard]] std::optional<SkillCandidate> selectedCandidate() const;
    [[nodiscard]] const QSet<SkillTarget> &selectedTargets() const { return m_selectedTargets; }
    // Where the selected skill would be written for each selected agent, home written as "~", in the
    // order installs run, joined by "  •  "; empty without a skill or an agent.
    [[nodiscard]] QString destinationPreview() const;
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString note() const { return m_note; }
    [[nodiscard]] bool approvedRisk() const { return m_approvedRisk; }
    void setApprovedRisk(bool approved);
    [[nodiscard]] const QList<ManagedSkill> &installed() const { return m_installed; }
    [[nodiscard]] QString manifestProblem() const { return m_manifestProblem; }
    // Reads the manifest again and refuses, naming the file, while it can't be read: every change of
    // skills starts here, before anything is fetched, written or deleted.
    [[nodiscard]] std::optional<SkillFailure> refuseUnreadableManifest();
    [[nodiscard]] const std::optional<ManagedSkill> &pendingRemoval() const { return m_pendingRemoval; }
    [[nodiscard]] const QList<InventorySkill> &otherSkills() const { return inventory().skills; }
    [[nodiscard]] QString inventoryNote() const { return inventory().note; }
    [[nodiscard]] QStringList duplicateNotes() const;
    [[nodiscard]] SkillContentReview *contentReview() const { return m_review; }
    // The destination checks an installation of the selection starts with; none when they pass.
    // They need no network, so a refused destination costs no request.
    [[nodiscard]] std::optional<QString> destinationFailure() const;
    void setPendingRemoval(const std::optional<ManagedSkill> &skill);
    // Ignored while an inspection or installation runs, so the outcome names what was installed.
    Q_INVOKABLE void setTargetSelected(SkillTargets::SkillTarget target, bool selected);

    // Re-reads the manifest (a damaged file leaves the list as it is and sets the problem) and looks again at
    // the skills other tools put into the agent folders.
    Q_INVOKABLE void reload();
    // Opens the inspector at once and pins the repository's skills for review. An empty token means
    // signed out.
    QCoro::Task<> inspect(QString repository, QString token);
    // Copies the selected skill, proven file by file, into every selected agent's skills folder.
    QCoro::Task<> install(QString token);
    // For the screens, which start an operation and watch the properties instead of waiting.
    Q_INVOKABLE void startInspect(const QString &repository, const QString &token) { inspect(repository, token); }
    Q_INVOKABLE void startInstall(const QString &token) { install(token); }
    // Fetches, proves and reads every file of the selected skill (SKILL.md alone for a very large one).
    // A review that ends with findings withdraws the acknowledgement, so the user sees them first.
    QCoro::Task<> reviewSelected(QString token);
    Q_INVOKABLE void startReview(const QString &token) { reviewSelected(token); }
    // Deletes an installed skill's folder, only while it is exactly as installed, and its record.
    Q_INVOKABLE void uninstall(ManagedSkill record); // a copy: the list it may come from changes
    // Keeps an unreadable manifest aside under a dated name and starts a new list; only on request.
    Q_INVOKABLE void repairManifest();
    // Stops a running inspection or installation at its next safe point; it then changes nothing.
    Q_INVOKABLE void cancel();
    // How many file requests an installation overlaps (1 to 6; 6 unless changed, for measurements).
    void setFetchesInFlight(int count);

Q_SIGNALS:
    void showingInspectorChanged();
    void busyChanged();
    void scanChanged();
    void selectedPathChanged();
    void selectedTargetsChanged();
    void destinationPreviewChanged();
    void errorChanged();
    void noteChanged();
    void approvedRiskChanged();
    void installedChanged();
    void manifestProblemChanged();
    void pendingRemovalChanged();
    void otherSkillsChanged();

private:
    // Applies `change` to the manifest as it is on disk now, under its lock, and shows the result;
    // returns the failure's description, if any.
    [[nodiscard]] std::optional<QString> changeManifest(const SkillManifest::Change &change);
    // The same while the caller holds the manifest's lock.
    [[nodiscard]] std::optional<QString> changeManifest(
        const SkillManifest::Lock &lock, const SkillManifest::Change &change);
    void setBusy(bool busy);
    void setScan(const std::optional<SkillInspection> &scan);
    void setError(const QString &error);
    void setNote(const QString &note);
    void setInstalled(const QList<ManagedSkill> &installed);

    [[nodiscard]] QVariant scanValue() const;
    [[nodiscard]] QVariant selectedCandidateValue() const;
    [[nodiscard]] QStringList selectedTargetNames() const;
    [[nodiscard]] static QVariantList targetList();
    [[nodiscard]] QVariantList installedList() const;
    [[nodiscard]] QVariant pendingRemovalValue() const;
    [[nodiscard]] QVariantList otherSkillList() const;
    // Marks the listing of the agent folders out of date; it is read again when next asked for, so
    // start-up and terminal commands that never show it don't pay for walking the folders.
    void refreshInventory();
    [[nodiscard]] const SkillInventory::Listing &inventory() const;
    void setPendingRemovalValue(const QVariant &value);

    [[nodiscard]] std::optional<SkillFailure> removeManaged(const ManagedSkill &record);
    void watchManifestFolder();

    QString m_rootHome;
    QString m_manifestPath;
    bool m_showingInspector = false;
    bool m_busy = false;
    std::optional<SkillInspection> m_scan;
    QString m_selectedPath;
    QSet<SkillTarget> m_selectedTargets{SkillTarget::Codex};
    QString m_error;
    QString m_note;
    bool m_approvedRisk = false;
    QList<ManagedSkill> m_installed;
    QString m_manifestProblem;
    QFileSystemWatcher m_manifestWatcher;
    std::optional<ManagedSkill> m_pendingRemoval;
    mutable std::optional<SkillInventory::Listing> m_inventory; // the other skills; none while out of date
    SkillContentReview *m_review = nullptr;
    Cancellation m_cancellation = CancellationToken::create();
    int m_fetchesInFlight = InFlight::maxRequests;
};
