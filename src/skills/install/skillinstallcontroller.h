// SPDX-License-Identifier: MIT
#pragma once

#include "github/githubtokensource.h"
#include "platform/cancellation.h"
#include "platform/net/inflight.h"
#include "platform/operationstatus.h"
#include "skills/core/skillrecords.h"
#include "skills/core/skillscope.h"
#include "skills/core/skilltarget.h"
#include "skills/inspect/skillcontentreview.h"
#include "skills/install/skillcandidatelistmodel.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QVariant>

#include <optional>

class InstalledSkillStore;

// The inspector sheet's controller: the inspection being reviewed, the chosen skill and agents, its
// content review, and the outcome of inspecting or installing it in `status`; nothing is thrown at the
// screens. What is installed belongs to the store.
class SkillInstallController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        bool showingInspector READ showingInspector WRITE setShowingInspector NOTIFY showingInspectorChanged FINAL)
    // The running inspection or installation and its outcome.
    Q_PROPERTY(OperationStatus *status READ status CONSTANT FINAL)
    Q_PROPERTY(QVariant scan READ scanValue NOTIFY scanChanged FINAL)
    // The inspection's skills as the sheet lists them, grouped and filtered.
    Q_PROPERTY(SkillCandidateListModel *skills READ skills CONSTANT FINAL)
    Q_PROPERTY(QString selectedPath READ selectedPath WRITE setSelectedPath NOTIFY selectedPathChanged FINAL)
    Q_PROPERTY(QVariant selectedCandidate READ selectedCandidateValue NOTIFY selectedPathChanged FINAL)
    Q_PROPERTY(QStringList selectedTargets READ selectedTargetNames NOTIFY selectedTargetsChanged FINAL)
    Q_PROPERTY(QString destinationPreview READ destinationPreview NOTIFY destinationPreviewChanged FINAL)
    // Where the skill goes: empty for the user's own agent folders ("For me"), else a project folder.
    Q_PROPERTY(QString destination READ destination WRITE setDestination NOTIFY destinationPreviewChanged FINAL)
    // The agents to choose from, as { target, name, symbol, present }: those that seem present on this
    // computer first, then the rest of the table once `moreAgents` is set (the first three and the chosen
    // ones are always shown).
    Q_PROPERTY(QVariantList targets READ targetList NOTIFY targetsChanged FINAL)
    Q_PROPERTY(bool moreAgents READ moreAgents WRITE setMoreAgents NOTIFY targetsChanged FINAL)
    // "One copy in ~/.agents/skills, read by Codex and Gemini CLI.", for each folder that serves more
    // than one chosen agent.
    Q_PROPERTY(QStringList copyNotes READ copyNotes NOTIFY destinationPreviewChanged FINAL)
    // The chosen skill is installed for the chosen agents: the sheet's story is done until the choice changes.
    Q_PROPERTY(bool installed READ installed NOTIFY installedChanged FINAL)
    Q_PROPERTY(bool approvedRisk READ approvedRisk WRITE setApprovedRisk NOTIFY approvedRiskChanged FINAL)
    // The content review of the selected skill.
    Q_PROPERTY(SkillContentReview *contentReview READ contentReview CONSTANT FINAL)
    // Agents that would load the selected skill from more than one folder, one sentence each.
    Q_PROPERTY(QStringList duplicateNotes READ duplicateNotes NOTIFY destinationPreviewChanged FINAL)

public:
    explicit SkillInstallController(InstalledSkillStore *store, QObject *parent = nullptr);

    [[nodiscard]] bool showingInspector() const { return m_showingInspector; }
    void setShowingInspector(bool showing);
    [[nodiscard]] OperationStatus *status() const { return m_status; }
    [[nodiscard]] const std::optional<SkillInspection> &scan() const { return m_scan; }
    [[nodiscard]] SkillCandidateListModel *skills() const { return m_skills; }
    [[nodiscard]] QString selectedPath() const { return m_selectedPath; }
    // Ignored while an inspection or installation runs, as the agents and the destination are.
    void setSelectedPath(const QString &path);
    [[nodiscard]] std::optional<SkillCandidate> selectedCandidate() const;
    [[nodiscard]] const QSet<SkillTarget> &selectedTargets() const { return m_selectedTargets; }
    // Where the selected skill would be written for each selected agent, home written as "~", in the
    // order installs run, joined by "  •  "; empty without a skill or an agent.
    [[nodiscard]] QString destinationPreview() const;
    [[nodiscard]] QString destination() const { return m_scope.project; }
    // The project folders the user works in: a copy in one of them counts for the duplicate notes.
    void setKnownProjects(const QStringList &projects);
    void setDestination(const QString &projectFolder);
    [[nodiscard]] bool installed() const { return !m_status->note().isEmpty(); }
    [[nodiscard]] bool approvedRisk() const { return m_approvedRisk; }
    void setApprovedRisk(bool approved);
    [[nodiscard]] QStringList duplicateNotes() const;
    [[nodiscard]] SkillContentReview *contentReview() const { return m_review; }
    // Ignored while an inspection or installation runs, so the outcome names what was installed.
    Q_INVOKABLE void setTargetSelected(SkillTargets::SkillTarget target, bool selected);

    // Where the operations' token comes from; signed out until it is given one.
    void setTokenSource(GitHubTokenSource token) { m_token = std::move(token); }

    // Opens the inspector at once and pins the repository's skills for review.
    QCoro::Task<> inspect(QString repository);
    // Copies the selected skill, proven file by file, into every selected agent's skills folder.
    QCoro::Task<> install();
    // For the screens, which start an operation and watch the properties instead of waiting.
    Q_INVOKABLE void startInspect(const QString &repository) { inspect(repository); }
    Q_INVOKABLE void startInstall() { install(); }
    // Fetches, proves and reads every file of the selected skill (SKILL.md alone for a very large one).
    // A review that ends with findings withdraws the acknowledgement, so the user sees them first.
    QCoro::Task<> reviewSelected();
    Q_INVOKABLE void startReview() { reviewSelected(); }
    // Stops a running inspection or installation at its next safe point; it then changes nothing.
    Q_INVOKABLE void cancel();
    // How many file requests an installation overlaps (1 to 6; 6 unless changed, for measurements).
    void setFetchesInFlight(int count);

Q_SIGNALS:
    void targetsChanged();
    void showingInspectorChanged();
    void scanChanged();
    void selectedPathChanged();
    void selectedTargetsChanged();
    void destinationPreviewChanged();
    void installedChanged();
    void approvedRiskChanged();
    // An installation ended: its error, or the note saying what was installed.
    void installFinished(const QString &error, const QString &note);

private:
    void setScan(const std::optional<SkillInspection> &scan);
    // The inspection's first skill, or the user's choice once nothing runs.
    void choosePath(const QString &path);
    // A new choice of skill, agents or destination: the last outcome no longer describes it.
    void forgetOutcome();

    [[nodiscard]] QVariant scanValue() const;
    [[nodiscard]] QVariant selectedCandidateValue() const;
    [[nodiscard]] QStringList selectedTargetNames() const;
    [[nodiscard]] QVariantList targetList() const;
    [[nodiscard]] bool moreAgents() const { return m_moreAgents; }
    void setMoreAgents(bool more);
    [[nodiscard]] QStringList copyNotes() const;

    InstalledSkillStore *m_store;
    bool m_showingInspector = false;
    OperationStatus *m_status;
    std::optional<SkillInspection> m_scan;
    QString m_selectedPath;
    QSet<SkillTarget> m_selectedTargets{SkillTarget::Codex};
    SkillScope m_scope;
    QStringList m_knownProjects;
    bool m_approvedRisk = false;
    bool m_moreAgents = false;
    SkillContentReview *m_review = nullptr;
    SkillCandidateListModel *m_skills = nullptr;
    GitHubTokenSource m_token = [] { return QString(); };
    Cancellation m_cancellation = CancellationToken::create();
    int m_fetchesInFlight = InFlight::maxRequests;
    // Counts inspections and installations started: only the latest reports its outcome and ends `busy`.
    quint64 m_run = 0;
};
