// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QWindow>

class LumarinState;

// The one window of the session as the desktop sees it: it owns the bus name com.lumarin.Lumarin and
// answers org.freedesktop.Application, so a second start, a launcher or a notification brings the
// running window forward instead of opening another. Its actions open the window on one page.
class ApplicationService
    : public QObject
    , protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    static inline const QString serviceName = QStringLiteral("com.lumarin.Lumarin");
    static inline const QString objectPath = QStringLiteral("/com/lumarin/Lumarin");

    enum class Claim {
        Owned,   // this process is the one window
        Running, // another process has the name: its window is the one
        NoBus,   // no session bus, or it refused: the window runs alone
    };

    explicit ApplicationService(QObject *parent = nullptr);

    // Offers the interface and takes the name, unless another process holds it.
    [[nodiscard]] Claim claim();
    // What the launcher handed this process for the window it expects: Wayland's activation token or
    // X11's startup id, as org.freedesktop.Application's platform data. Read before the display is
    // opened, which takes them out of the environment.
    [[nodiscard]] static QVariantMap launchPlatformData();
    // Asks the running window to come forward; false when no window answered.
    [[nodiscard]] static bool activateRunning(const QVariantMap &platformData);

    // What the requests act on; the state may come before the window does.
    void setState(LumarinState *state);
    void setWindow(QWindow *window) { m_window = window; }
    // Shows the window in front; the token is the desktop's permission to take the focus.
    void bringForward(const QString &activationToken);

public Q_SLOTS:
    void Activate(const QVariantMap &platformData);
    // Lumarin opens no files: the window only comes forward.
    void Open(const QStringList &uris, const QVariantMap &platformData);
    void ActivateAction(const QString &actionName, const QVariantList &parameter, const QVariantMap &platformData);

private:
    [[nodiscard]] static QString tokenIn(const QVariantMap &platformData);

    QPointer<LumarinState> m_state;
    QPointer<QWindow> m_window;
};
