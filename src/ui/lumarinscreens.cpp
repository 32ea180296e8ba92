#include "lumarinscreens.h"

#include "app/lumarinapp.h"
#include "atmosphereimages.h"
#include "symbolicons.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTextLayout>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumarinStylePlugin)

using namespace Qt::StringLiterals;

namespace LumarinScreens {

void readFontsAhead()
{
    QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });
}

void openFontFaces()
{
    for (const QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
        QFont font = QGuiApplication::font();
        font.setWeight(weight);
        QTextLayout layout(u"Lumarin"_s, font); // shaping reads the face's layout tables as well
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
    }
}

void selectStyle()
{
    QQuickStyle::setStyle(u"LumarinStyle"_s);
    QGuiApplication::setFont(QFont(u"Inter"_s, 10)); // falls back to the desktop's face where Inter is missing
}

void prepareEngine(QQmlEngine &engine)
{
    engine.addImportPath(u"qrc:/"_s); // the static "Lumarin" module lives at qrc:/Lumarin
    engine.addImageProvider(u"symbol"_s, new SymbolIcons);
    engine.addImageProvider(u"atmosphere"_s, new AtmosphereImages);
}

QUrl mainWindowDocument()
{
    return QUrl(u"qrc:/Lumarin/Main.qml"_s);
}

std::unique_ptr<QQmlComponent> startCompiling(QQmlEngine &engine, const QUrl &document)
{
    return std::make_unique<QQmlComponent>(&engine, document, QQmlComponent::Asynchronous);
}

QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine, LumarinApp &app)
{
    engine.setInitialProperties({{u"app"_s, QVariant::fromValue(&app)}});
    engine.load(mainWindowDocument());
    return engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
}

} // namespace LumarinScreens
