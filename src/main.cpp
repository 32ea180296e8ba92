// SPDX-License-Identifier: MIT
#include "app/applicationservice.h"
#include "app/lumarinapp.h"
#include "cli/commandline.h"
#include "cli/lumarinterminal.h"
#include "platform/cryptolibrary.h"
#include "platform/desktopnotifications.h"
#include "platform/networkconfiguration.h"
#include "platform/userdefaults.h"
#include "ui/lumarinscreens.h"
#ifdef LUMARIN_AUTOMATION
#include "ui/uiautomation.h"
#endif
#include "ui/windowsizing.h"

#include <QApplication>
#include <QDBusConnection>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <optional>
#include <utility>

Q_IMPORT_QML_PLUGIN(LumarinPlugin)

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    CryptoLibrary::initialise(); // before Qt's TLS or a digest first uses OpenSSL, in both front ends
    // "lumarin <command>" runs in the terminal without a display; no arguments open the window.
    QStringList arguments;
    for (int index = 1; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    if (CommandLine::wantsCommand(arguments))
        return LumarinTerminal::exec(argc, argv);

    const QVariantMap launch = ApplicationService::launchPlatformData();
    QApplication application(argc, argv); // widgets only for the tray icon on desktops without a D-Bus tray
    LumarinApp::nameTheApplication();
    // The desktop finds the icon and groups the windows through the installed desktop entry.
    QGuiApplication::setDesktopFileName(ApplicationService::serviceName);
    // One window per session: a second start brings the first forward and leaves.
    ApplicationService service;
    if (service.claim() == ApplicationService::Claim::Running)
        return ApplicationService::activateRunning(launch) ? 0 : 1;

    NetworkConfiguration::fromEnvironment().install();
    LumarinScreens::readFontsAhead();
    std::optional<LumarinApp> app; // outlives the engine and the window it feeds
    LumarinScreens::selectStyle();
    QQmlApplicationEngine engine;
    LumarinScreens::prepareEngine(engine);
    // The window compiles on the engine's loader thread while this one makes the models and opens the fonts.
    const auto compiling = LumarinScreens::startCompiling(engine, LumarinScreens::mainWindowDocument());
    app.emplace();
    LumarinScreens::openFirstFrameFonts();
    QQuickWindow *window = LumarinScreens::loadMainWindow(engine, *app);
    if (!window)
        return 1;
    WindowSizing::applyOnce(*window, UserDefaults::standard());
    service.setState(app->state());
    service.setWindow(window);
    DesktopNotifications notifications(QDBusConnection::sessionBus(), u"Lumarin"_s, ApplicationService::serviceName);
    app->notifier()->start(window, &notifications);
    QObject::connect(app->notifier(), &FinishedNotifier::openRequested, &service, &ApplicationService::bringForward);
#ifdef LUMARIN_AUTOMATION
    UiAutomation::listenIfAsked(*window);
#endif
    // The start-up benchmark times the process from its start to the window's first frame, and to the
    // first frame that shows the page, which is made right after the first.
    if (qEnvironmentVariableIsSet("LUMARIN_REPORT_START_FRAMES")) {
        QObject::connect(window, &QQuickWindow::frameSwapped, &application, [window, first = true]() mutable {
            if (std::exchange(first, false))
                std::puts("first frame");
            if (window->property("pageReady").toBool()) {
                std::puts("page drawn");
                QCoreApplication::quit();
            }
            std::fflush(stdout);
        });
    }
    return QGuiApplication::exec();
}
