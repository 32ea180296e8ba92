// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

// The desktop's notification service (org.freedesktop.Notifications) on the session bus: shows a
// notification with one "default" action, clicking the notification itself, and reports which of its
// own notifications was clicked, with the activation token the service handed over for raising a window.
class DesktopNotifications : public QObject
{
    Q_OBJECT

public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString interface = QStringLiteral("org.freedesktop.Notifications");

    // `appName` and `appId` say whose notification it is: the application's id names both its icon in
    // the icon theme and its desktop entry.
    DesktopNotifications(QDBusConnection bus, QString appName, QString appId, QObject *parent = nullptr);

    // Shows the notification; `tag` comes back in `clicked` when the user clicks it. Without a
    // notification service nothing is shown, and nothing fails.
    void show(const QString &summary, const QString &body, const QString &tag);

Q_SIGNALS:
    void clicked(const QString &tag, const QString &activationToken);

private Q_SLOTS:
    void onActivationToken(uint id, const QString &token);
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QString m_appName;
    QString m_appId;
    QHash<uint, QString> m_tags; // the shown notifications that may still be clicked
    QHash<uint, QString> m_tokens;
};
