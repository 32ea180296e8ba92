// SPDX-License-Identifier: MIT
// One stage of the main window's start-up, for the per-phase figures of bench_startup: each stage
// adds one piece to the one before, and reports its first frame the way the application does.
//   startup_probe application|models|imports|background|sidebar|toolbar
#include "app/lumarinapp.h"
#include "platform/networkconfiguration.h"
#include "ui/lumarinscreens.h"

#include "firstframe.h"

#include <QApplication>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <optional>

Q_IMPORT_QML_PLUGIN(LumarinPlugin)

using namespace Qt::StringLiterals;

namespace {

const QByteArray plainWindow = "import QtQuick\nWindow { width: 1260; height: 860; visible: true; color: \"#f4f6fa\" }";

const QByteArray mainImports = R"(
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQml.Models
import Lumarin
)";

const QByteArray emptyMainWindow = R"(
ApplicationWindow {
    id: window
    required property LumarinApp app
    width: 1260; height: 860; visible: true
    color: VellPalette.base
    BACKGROUND
    RowLayout {
        anchors.fill: parent
        spacing: 0
        SIDEBAR
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            TOOLBAR
            Item { Layout.fillHeight: true }
        }
    }
}
)";

// Whether `stage` has the main window's `piece`: each stage of the window adds one piece to the one before.
bool reached(const QByteArray &stage, const char *piece)
{
    const QByteArrayList stages{"imports", "background", "sidebar", "toolbar"};
    return stages.contains(stage) && stages.indexOf(stage) >= stages.indexOf(piece);
}

QByteArray windowFor(const QByteArray &stage)
{
    if (!reached(stage, "imports"))
        return plainWindow;
    QByteArray window = mainImports + emptyMainWindow;
    window.replace("BACKGROUND", reached(stage, "background") ? "VellAtmosphere { anchors.fill: parent }" : "");
    window.replace("SIDEBAR",
        reached(stage, "sidebar")
            ? "VellSidebar { app: window.app; Layout.fillHeight: true; Layout.preferredWidth: 233 }"
            : "");
    window.replace("TOOLBAR",
        reached(stage, "toolbar") ? "MainToolbar { Layout.fillWidth: true; appState: window.app.state }" : "");
    return window;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray stage = argc > 1 ? QByteArray(argv[1]) : QByteArray("application");
    const bool withModels = stage != "application";
    const bool drawsText = reached(stage, "sidebar"); // the sidebar brings the first text
    QApplication application(argc, argv);
    LumarinApp::nameTheApplication();
    NetworkConfiguration::fromEnvironment().install();
    if (withModels) {
        LumarinScreens::readFontsAhead();
        LumarinScreens::selectStyle();
    }
    std::optional<LumarinApp> app;
    QQmlApplicationEngine engine;
    if (withModels)
        LumarinScreens::prepareEngine(engine);
    // The stage's window is a file, so it compiles on the loader thread while the models are made, as the
    // application's window does.
    QTemporaryDir folder;
    QFile document(folder.filePath(u"Window.qml"_s));
    if (!document.open(QIODevice::WriteOnly) || document.write(windowFor(stage)) < 0 || !document.flush())
        return 1;
    const QUrl address = QUrl::fromLocalFile(document.fileName());
    const auto compiling = LumarinScreens::startCompiling(engine, address);
    if (withModels) {
        app.emplace();
        // The stages without text open the faces as any start-up does; the window's own sizes are its cost.
        if (drawsText)
            LumarinScreens::openFirstFrameFonts();
        else
            LumarinScreens::openFontFaces();
    }
    QQmlComponent component(&engine, address);
    QVariantMap properties;
    if (reached(stage, "imports")) // the main window's shell requires the application object
        properties.insert(u"app"_s, QVariant::fromValue(&*app));
    auto *window = qobject_cast<QQuickWindow *>(component.createWithInitialProperties(properties));
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    quitAfterFirstFrame(*window);
    return QGuiApplication::exec();
}
