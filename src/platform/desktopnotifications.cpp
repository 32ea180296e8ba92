// SPDX-License-Identifier: MIT
#include "desktopnotifications.h"

#include "platform/logging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

using namespace Qt::StringLiterals;

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QString appName, QString appId, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_appName(std::move(appName))
    , m_appId(std::move(appId))
{
    m_bus.connect(service, path, interface, u"ActivationToken"_s, this, SLOT(onActivationToken(uint, QString)));
    m_bus.connect(service, path, interface, u"ActionInvoked"_s, this, SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, u"NotificationClosed"_s, this, SLOT(onClosed(uint, uint)));
}

void DesktopNotifications::show(const QString &summary, const QString &body, const QString &tag)
{
    QDBusMessage notify = QDBusMessage::createMethodCall(service, path, interface, u"Notify"_s);
    const QStringList actions{u"default"_s, tr("Open")};
    // The desktop entry lets the service group the notification under the application and its settings.
    const QVariantMap hints{{u"desktop-entry"_s, m_appId}};
    notify << m_appName << uint(0) << m_appId << summary << body << actions << hints << -1;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, tag](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        if (reply.isError()) {
            qCDebug(lcPlatform) << "no notification shown:" << reply.error().message();
            return;
        }
        m_tags.insert(reply.value(), tag);
    });
}

void DesktopNotifications::onActivationToken(uint id, const QString &token)
{
    if (m_tags.contains(id))
        m_tokens.insert(id, token);
}

void DesktopNotifications::onActionInvoked(uint id, const QString &action)
{
    const auto tag = m_tags.constFind(id);
    if (tag == m_tags.cend() || action != u"default"_s)
        return;
    Q_EMIT clicked(*tag, m_tokens.value(id));
}

void DesktopNotifications::onClosed(uint id, uint reason)
{
    Q_UNUSED(reason)
    m_tags.remove(id);
    m_tokens.remove(id);
}
