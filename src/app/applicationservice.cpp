// SPDX-License-Identifier: MIT
#include "applicationservice.h"

#include "app/lumarinstate.h"
#include "platform/logging.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

using namespace Qt::StringLiterals;

namespace {
const QString applicationInterface = u"org.freedesktop.Application"_s;
const QString waylandTokenKey = u"activation-token"_s;
const QString x11StartupKey = u"desktop-startup-id"_s;
} // namespace

ApplicationService::ApplicationService(QObject *parent)
    : QObject(parent)
{
}

ApplicationService::Claim ApplicationService::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return Claim::NoBus;
    // The interface is offered before the name is taken, so a request that comes with the name finds it.
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots))
        return Claim::NoBus;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        serviceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::Owned;
    bus.unregisterObject(objectPath);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceNotRegistered)
        return Claim::Running;
    qCWarning(lcPlatform) << "the bus name" << serviceName << "could not be taken:" << reply.error().message();
    return Claim::NoBus;
}

QVariantMap ApplicationService::launchPlatformData()
{
    QVariantMap platformData;
    if (const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN"); !token.isEmpty())
        platformData.insert(waylandTokenKey, token);
    if (const QString startup = qEnvironmentVariable("DESKTOP_STARTUP_ID"); !startup.isEmpty())
        platformData.insert(x11StartupKey, startup);
    return platformData;
}

bool ApplicationService::activateRunning(const QVariantMap &platformData)
{
    QDBusMessage activate
        = QDBusMessage::createMethodCall(serviceName, objectPath, applicationInterface, u"Activate"_s);
    activate << platformData;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(activate, QDBus::Block, 10'000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCWarning(lcPlatform) << "the running window did not answer:" << reply.errorMessage();
        return false;
    }
    return true;
}

void ApplicationService::setState(LumarinState *state)
{
    m_state = state;
}

void ApplicationService::bringForward(const QString &activationToken)
{
    if (!m_window)
        return;
    // Qt's Wayland window reads the token from the environment when it asks to be activated.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void ApplicationService::Activate(const QVariantMap &platformData)
{
    qCDebug(lcPlatform).nospace() << "asked to come forward (activation token: "
                                  << platformData.contains(waylandTokenKey)
                                  << ", startup id: " << platformData.contains(x11StartupKey) << ")";
    bringForward(tokenIn(platformData));
}

void ApplicationService::Open(const QStringList &uris, const QVariantMap &platformData)
{
    Q_UNUSED(uris)
    bringForward(tokenIn(platformData));
}

void ApplicationService::ActivateAction(
    const QString &actionName, const QVariantList &parameter, const QVariantMap &platformData)
{
    Q_UNUSED(parameter)
    const std::optional<VellPage> page = VellPages::fromActionName(actionName);
    if (!page) {
        sendErrorReply(QDBusError::InvalidArgs, u"No such action: %1"_s.arg(actionName));
        return;
    }
    if (m_state)
        m_state->setPage(*page);
    bringForward(tokenIn(platformData));
}

QString ApplicationService::tokenIn(const QVariantMap &platformData)
{
    // An X11 startup id ends the launcher's busy cursor when the window maps; a running window is
    // raised without it.
    return platformData.value(waylandTokenKey).toString();
}
