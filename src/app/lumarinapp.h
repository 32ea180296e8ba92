// SPDX-License-Identifier: MIT
#pragma once

#include "app/finishednotifier.h"
#include "app/lumarinstate.h"
#include "downloads/appdownloadcenter.h"
#include "github/account/githubaccount.h"
#include "github/githubratelimit.h"
#include "github/githubrequestlog.h"
#include "github/githubtokensource.h"
#include "skills/install/skillinstallcontroller.h"
#include "skills/local/installedskillstore.h"
#include "skills/update/projectskillscontroller.h"
#include "skills/update/skillupdatecontroller.h"
#include "skills/update/skillupdatereviewcontroller.h"

#include <QObject>
#include <QPointer>

class Workspace;

// The root of the object graph: runs the one-time migration first, then creates the long-lived
// models every screen shares, in a fixed order, and keeps them for the life of the process.
class LumarinApp : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LumarinState *state READ state CONSTANT FINAL)
    Q_PROPERTY(GitHubAccount *account READ account CONSTANT FINAL)
    Q_PROPERTY(InstalledSkillStore *installedSkills READ installedSkills CONSTANT FINAL)
    Q_PROPERTY(SkillInstallController *installer READ installer CONSTANT FINAL)
    Q_PROPERTY(AppDownloadCenter *downloads READ downloads CONSTANT FINAL)
    Q_PROPERTY(SkillUpdateController *updater READ updater CONSTANT FINAL)
    Q_PROPERTY(SkillUpdateReviewController *updateReview READ updateReview CONSTANT FINAL)
    Q_PROPERTY(ProjectSkillsController *projects READ projects CONSTANT FINAL)
    Q_PROPERTY(FinishedNotifier *notifier READ notifier CONSTANT FINAL)
    // GitHub's request budget and this run's requests, which every session reports to.
    Q_PROPERTY(GitHubRateLimit *rateLimit READ rateLimit CONSTANT FINAL)
    Q_PROPERTY(GitHubRequestLog *requestLog READ requestLog CONSTANT FINAL)

public:
    explicit LumarinApp(QObject *parent = nullptr);
    // The account opens addresses and copies codes through `workspace`: the desktop, or a terminal.
    // A terminal command asks for the signed-in identity only when it needs it.
    explicit LumarinApp(Workspace &workspace, GitHubAccount::Identity identity = GitHubAccount::Identity::LoadAtStart,
        QObject *parent = nullptr);

    // The signed-in token, read from the keyring each time it is asked; what every operation gets.
    [[nodiscard]] GitHubTokenSource tokenSource() const { return m_account->tokenSource(); }

    // Names the running application (window and terminal alike): settings and data folders follow it.
    static void nameTheApplication();

    [[nodiscard]] LumarinState *state() const { return m_state; }
    [[nodiscard]] GitHubAccount *account() const { return m_account; }
    [[nodiscard]] InstalledSkillStore *installedSkills() const { return m_installedSkills; }
    [[nodiscard]] SkillInstallController *installer() const { return m_installer; }
    [[nodiscard]] AppDownloadCenter *downloads() const { return m_downloads; }
    [[nodiscard]] SkillUpdateController *updater() const { return m_updater; }
    [[nodiscard]] SkillUpdateReviewController *updateReview() const { return m_updateReview; }
    [[nodiscard]] ProjectSkillsController *projects() const { return m_projects; }
    [[nodiscard]] FinishedNotifier *notifier() const { return m_notifier; }
    [[nodiscard]] static GitHubRateLimit *rateLimit() { return &GitHubRateLimit::instance(); }
    [[nodiscard]] static GitHubRequestLog *requestLog() { return &GitHubRequestLog::instance(); }

private:
    // Puts the controllers' sheets on the application's sheet stack.
    void trackSheets();

    LumarinState *m_state = nullptr;
    GitHubAccount *m_account = nullptr;
    InstalledSkillStore *m_installedSkills = nullptr;
    SkillInstallController *m_installer = nullptr;
    AppDownloadCenter *m_downloads = nullptr;
    SkillUpdateController *m_updater = nullptr;
    SkillUpdateReviewController *m_updateReview = nullptr;
    ProjectSkillsController *m_projects = nullptr;
    FinishedNotifier *m_notifier = nullptr;
};
