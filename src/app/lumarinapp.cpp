// SPDX-License-Identifier: MIT
#include "lumarinapp.h"

#include "app/lumarinlegacymigration.h"
#include "platform/clock.h"
#include "platform/userdefaults.h"
#include "platform/workspace.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

void LumarinApp::trackSheets()
{
    using Sheet = LumarinSheets::Sheet;
    LumarinSheets *sheets = m_state->sheets();
    sheets->track(
        Sheet::Inspector, m_installer, &SkillInstallController::showingInspectorChanged,
        [this] { return m_installer->showingInspector(); }, [this] { m_installer->setShowingInspector(false); });
    sheets->track(
        Sheet::Release, m_downloads, &AppDownloadCenter::showingReleaseChanged,
        [this] { return m_downloads->showingRelease(); }, [this] { m_downloads->setShowingRelease(false); });
    sheets->track(
        Sheet::UpdateReview, m_updateReview, &SkillUpdateReviewController::showingReviewChanged,
        [this] { return m_updateReview->showingReview(); }, [this] { m_updateReview->setShowingReview(false); });
    sheets->track(
        Sheet::ProjectReview, m_projects, &ProjectSkillsController::changed,
        [this] { return m_projects->showingReview(); }, [this] { m_projects->setShowingReview(false); });
}

void LumarinApp::nameTheApplication()
{
    QCoreApplication::setApplicationName(u"Lumarin"_s);
    QCoreApplication::setOrganizationName(u"Lumarin"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMARIN_VERSION));
}

LumarinApp::LumarinApp(QObject *parent)
    : LumarinApp(Workspace::system(), GitHubAccount::Identity::LoadAtStart, parent)
{
}

LumarinApp::LumarinApp(Workspace &workspace, GitHubAccount::Identity identity, QObject *parent)
    : QObject(parent)
{
    // The migration copies the keys and the manifest the models read, so it runs before any exists.
    LumarinLegacyMigration::run();
    m_state = new LumarinState(UserDefaults::standard(), this);
    m_account = new GitHubAccount(
        UserDefaults::standard(), workspace, Clock::system(), GitHubAccount::bundledClientID(), identity, this);
    m_installedSkills = new InstalledSkillStore(std::nullopt, this);
    m_installer = new SkillInstallController(m_installedSkills, this);
    m_installer->setTokenSource(tokenSource());
    m_downloads = new AppDownloadCenter(std::nullopt, this);
    m_downloads->setWorkspace(workspace);
    m_downloads->setTokenSource(tokenSource());
    m_downloads->setPlatform(m_state->appsFor());
    connect(
        m_state, &LumarinState::appsForChanged, m_downloads, [this] { m_downloads->setPlatform(m_state->appsFor()); });
    m_updater = new SkillUpdateController(m_installedSkills, UserDefaults::standard(), this);
    m_updater->setTokenSource(tokenSource());
    m_updateReview = new SkillUpdateReviewController(m_installedSkills, m_updater, this);
    m_updateReview->setTokenSource(tokenSource());
    m_projects = new ProjectSkillsController(m_installedSkills, UserDefaults::standard(), this);
    m_projects->setTokenSource(tokenSource());
    m_installer->setKnownProjects(m_projects->folders());
    connect(m_projects, &ProjectSkillsController::projectsChanged, m_installer,
        [this] { m_installer->setKnownProjects(m_projects->folders()); });
    trackSheets();
    m_notifier = new FinishedNotifier(m_state, UserDefaults::standard(), this);
    m_notifier->watch(m_installer, m_updater, m_updateReview, m_projects, m_downloads);
    // The window checks for skill updates once a day, as soon as the signed-in identity is known.
    if (identity == GitHubAccount::Identity::LoadAtStart) {
        connect(m_account, &GitHubAccount::profileChanged, m_updater, [this] {
            if (m_account->profile())
                m_updater->checkIfDue();
        });
    }
}
