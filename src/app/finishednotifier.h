// SPDX-License-Identifier: MIT
#pragma once

#include "app/vellpage.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

class AppDownloadCenter;
class DesktopNotifications;
class LumarinState;
class ProjectSkillsController;
class SkillInstallController;
class SkillUpdateController;
class SkillUpdateReviewController;
class UserDefaults;

// Tells the user through the desktop's notifications that long work ended while they were elsewhere:
// a download, an installation, an update, an update check or a restore. Nothing while the window is
// active, nothing before a window is watched (the terminal), and nothing when the user turned it off.
// Clicking the notification opens the page that shows the outcome.
class FinishedNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged FINAL)

public:
    static inline const QString enabledKey = QStringLiteral("NotifyWhenWorkEnds");

    FinishedNotifier(LumarinState *state, UserDefaults &defaults, QObject *parent = nullptr);

    void watch(SkillInstallController *installer, SkillUpdateController *updater,
        SkillUpdateReviewController *updateReview, ProjectSkillsController *projects, AppDownloadCenter *downloads);
    // Starts notifying through `notifications`, unless `window` is active.
    void start(QWindow *window, DesktopNotifications *notifications);

    [[nodiscard]] bool enabled() const;
    void setEnabled(bool enabled);

Q_SIGNALS:
    void enabledChanged();
    // The user clicked a notification: the window should come forward, with the desktop's token.
    void openRequested(const QString &activationToken);

private:
    void finished(VellPage page, const QString &summary, const QString &body);
    void open(const QString &tag, const QString &activationToken);

    LumarinState *m_state;
    UserDefaults &m_defaults;
    QPointer<DesktopNotifications> m_notifications;
    QPointer<QWindow> m_window;
};
