// SPDX-License-Identifier: MIT
#include "finishednotifier.h"

#include "app/lumarinstate.h"
#include "downloads/appdownloadcenter.h"
#include "platform/desktopnotifications.h"
#include "platform/userdefaults.h"
#include "skills/install/skillinstallcontroller.h"
#include "skills/update/projectskillscontroller.h"
#include "skills/update/skillupdatecontroller.h"
#include "skills/update/skillupdatereviewcontroller.h"

using namespace Qt::StringLiterals;

// Turns the end of long work into desktop notifications, and a click on one back into a page
// change. watch() ties each controller's end signal to a page and its titles, and finished() drops
// the outcome unless a window is set and inactive and the setting is on. The page's raw value goes
// out with the notification, and open() parses the clicked tag back into a page. watch() may run
// before start(), which supplies the window and the notifications.
FinishedNotifier::FinishedNotifier(LumarinState *state, UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_defaults(defaults)
{
}

void FinishedNotifier::start(QWindow *window, DesktopNotifications *notifications)
{
    m_window = window;
    m_notifications = notifications;
    connect(m_notifications, &DesktopNotifications::clicked, this, &FinishedNotifier::open);
}

void FinishedNotifier::watch(SkillInstallController *installer, SkillUpdateController *updater,
    SkillUpdateReviewController *updateReview, ProjectSkillsController *projects, AppDownloadCenter *downloads)
{
    // Each outcome: what ended, how, and the page that shows it.
    const auto outcome = [this](VellPage page, QString done, QString failed) {
        // Captures the page and both titles by value, because the parameters of outcome are gone
        // by the time a signal arrives.
        return [this, page, done, failed](const QString &error, const QString &note) {
            // An empty error means success and shows the note as the body; otherwise the error
            // text takes its place.
            finished(page, error.isEmpty() ? done : failed, error.isEmpty() ? note : error);
        };
    };
    connect(downloads, &AppDownloadCenter::downloadFinished, this,
        outcome(VellPage::Apps, tr("Download finished"), tr("Download failed")));
    connect(installer, &SkillInstallController::installFinished, this,
        outcome(VellPage::Updates, tr("Skill installed"), tr("Installation failed")));
    connect(updateReview, &SkillUpdateReviewController::updateFinished, this,
        outcome(VellPage::Updates, tr("Skill updated"), tr("Update failed")));
    connect(projects, &ProjectSkillsController::restoreFinished, this,
        outcome(VellPage::Updates, tr("Project restored"), tr("Restore failed")));
    connect(updater, &SkillUpdateController::checkFinished, this, [this, updater] {
        const int count = updater->updateCount();
        // With a count of 3, %n becomes 3 and the translation picks the plural form; a count of 0
        // takes the other title.
        finished(VellPage::Updates,
            count > 0 ? tr("%n skill update(s) available", nullptr, count) : tr("Your skills are up to date"), {});
    });
}

bool FinishedNotifier::enabled() const
{
    return m_defaults.boolean(enabledKey).value_or(true);
}

void FinishedNotifier::setEnabled(bool enabled)
{
    // Compares with the effective value: switching on while nothing is stored writes nothing,
    // since enabled() already reads true.
    if (enabled == this->enabled())
        return;
    m_defaults.setBoolean(enabledKey, enabled);
    Q_EMIT enabledChanged();
}

void FinishedNotifier::finished(VellPage page, const QString &summary, const QString &body)
{
    // Both QPointers are null before start() and again once their object is destroyed.
    if (!m_window || !m_notifications || m_window->isActive() || !enabled())
        return;
    m_notifications->show(summary, body, VellPages::rawValue(page));
}

void FinishedNotifier::open(const QString &tag, const QString &activationToken)
{
    if (const std::optional<VellPage> page = VellPages::fromRawValue(tag))
        m_state->setPage(*page);
    // Emitted even when the tag names no page, and after setPage, so a recognised page is already
    // current when the window comes forward.
    Q_EMIT openRequested(activationToken);
}
