// SPDX-License-Identifier: MIT
#pragma once

#include "github/githubtokensource.h"
#include "platform/cancellation.h"
#include "platform/operationstatus.h"
#include "skills/update/projectskilllistmodel.h"
#include "skills/update/skillrestore.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <QVariantList>

class InstalledSkillStore;
class UserDefaults;

// The project folders the user added to the installed-skills page, remembered in the settings, each
// with its locked skills as rows; and the window's restore of one project: everything it would write is
// proven and reviewed first, shown in a sheet, and written only once the user acknowledges the review.
// The same sheet shows the content review of a skill folder already in a project.
class ProjectSkillsController : public QObject
{
    Q_OBJECT
    // One ProjectSkillListModel per project folder, in the order they were added.
    Q_PROPERTY(QVariantList projects READ projectList NOTIFY projectsChanged FINAL)
    Q_PROPERTY(QStringList folders READ folders NOTIFY projectsChanged FINAL)
    // Where the inspector may install: { label, value } with "For me" (an empty value), then each project.
    Q_PROPERTY(QVariantList destinations READ destinations NOTIFY projectsChanged FINAL)
    // The running review or restore and its outcome.
    Q_PROPERTY(OperationStatus *status READ status CONSTANT FINAL)
    // The review sheet: shown while a restore or a folder review is under way or waiting for the user.
    Q_PROPERTY(bool showingReview READ showingReview WRITE setShowingReview NOTIFY changed FINAL)
    Q_PROPERTY(QString reviewTitle READ reviewTitle NOTIFY changed FINAL)
    // The review's sections, as { heading, lines } with the risk notes and findings a line each.
    Q_PROPERTY(QVariantList reviewSections READ reviewSections NOTIFY changed FINAL)
    // A restore is reviewed and waits for the acknowledgement.
    Q_PROPERTY(bool restoreReady READ restoreReady NOTIFY changed FINAL)
    Q_PROPERTY(bool approvedRisk MEMBER m_approvedRisk NOTIFY changed FINAL)

public:
    // Settings: the project folders added, in order.
    static inline const QString foldersKey = QStringLiteral("ProjectFolders");

    ProjectSkillsController(InstalledSkillStore *store, UserDefaults &defaults, QObject *parent = nullptr);

    [[nodiscard]] QStringList folders() const;
    [[nodiscard]] QVariantList destinations() const;
    [[nodiscard]] OperationStatus *status() const { return m_status; }
    [[nodiscard]] bool showingReview() const { return m_showingReview; }
    void setShowingReview(bool showing);
    [[nodiscard]] QString reviewTitle() const { return m_reviewTitle; }
    [[nodiscard]] QVariantList reviewSections() const { return m_sections; }
    [[nodiscard]] bool restoreReady() const { return !m_reviewed.isEmpty() && !m_status->busy(); }

    // Adds a folder the user chose (a file URL from the folder dialog, or a path); a folder already
    // listed, or one that can't be opened without following a link, is not added.
    Q_INVOKABLE void addFolder(const QUrl &folder);
    Q_INVOKABLE void removeFolder(const QString &folder);
    Q_INVOKABLE void reload();
    // Where the operations' token comes from; signed out until it is given one.
    void setTokenSource(GitHubTokenSource token) { m_token = std::move(token); }
    // Proves and reviews what restoring the project would write, and shows it.
    Q_INVOKABLE void startRestoreReview(const QString &folder) { reviewRestore(folder); }
    // Writes the reviewed restore, once acknowledged.
    Q_INVOKABLE void startRestore() { restore(); }
    // The content review of a skill folder already in a project, whoever put it there.
    Q_INVOKABLE void startFolderReview(const QString &path) { reviewFolder(path); }

    QCoro::Task<> reviewRestore(QString folder);
    QCoro::Task<> restore();
    QCoro::Task<> reviewFolder(QString path);

Q_SIGNALS:
    void projectsChanged();
    void changed();
    // A restore ended: what failed, one skill a line, and what was written.
    void restoreFinished(const QString &error, const QString &note);

private:
    [[nodiscard]] QVariantList projectList() const;
    [[nodiscard]] ProjectSkillListModel *project(const QString &folder) const;
    void setFolders(const QStringList &folders);
    void begin(const QString &title);
    void finish(const QString &error, const QString &note = {});
    void addSection(const QString &heading, const QStringList &lines);

    InstalledSkillStore *m_store;
    UserDefaults &m_defaults;
    QList<ProjectSkillListModel *> m_projects;
    OperationStatus *m_status;
    bool m_showingReview = false;
    QString m_reviewTitle;
    QVariantList m_sections;
    SkillScope m_reviewedScope;
    QList<SkillRestore::Reviewed> m_reviewed;
    bool m_approvedRisk = false;
    GitHubTokenSource m_token = [] { return QString(); };
    Cancellation m_cancellation = CancellationToken::create();
};
