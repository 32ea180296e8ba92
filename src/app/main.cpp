/*
 * Starts the GUI: it installs the network settings read from the environment, then loads the QML
 * window with a LumarinApp as its initial property `app`.
 */
#include "app/lumarinapp.h"
#include "platform/networkconfiguration.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumarinPlugin)

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(u"Lumarin"_s);
    QGuiApplication::setOrganizationName(u"Lumarin"_s);
    QGuiApplication::setApplicationVersion(QStringLiteral(LUMARIN_VERSION));

    NetworkConfiguration::fromEnvironment().install();
    // Declared before the engine so that it is destroyed after it: QML objects hold a pointer to
    // it.
    LumarinApp app;
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{u"app"_s, QVariant::fromValue(&app)}});
    // Queued, because a failure inside load() comes before exec(), when exit() would have no event
    // loop to stop.
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &application, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(u"qrc:/Lumarin/Main.qml"_s));
    return QGuiApplication::exec();
}
