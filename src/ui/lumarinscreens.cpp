#include "lumarinscreens.h"

#include "app/lumarinapp.h"
#include "atmosphereimages.h"
#include "symbolicons.h"

#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumarinStylePlugin)

using namespace Qt::StringLiterals;

namespace LumarinScreens {

void readFontsAhead()
{
    QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });
}

void selectStyle()
{
    QQuickStyle::setStyle(u"LumarinStyle"_s);
}

void prepareEngine(QQmlEngine &engine)
{
    engine.addImportPath(u"qrc:/"_s); // the static "Lumarin" module lives at qrc:/Lumarin
    engine.addImageProvider(u"symbol"_s, new SymbolIcons);
    engine.addImageProvider(u"atmosphere"_s, new AtmosphereImages);
}

QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine, LumarinApp &app)
{
    engine.setInitialProperties({{u"app"_s, QVariant::fromValue(&app)}});
    engine.load(QUrl(u"qrc:/Lumarin/Main.qml"_s));
    return engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
}

} // namespace LumarinScreens
