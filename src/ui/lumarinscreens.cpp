// SPDX-License-Identifier: MIT
#include "lumarinscreens.h"

#include "app/lumarinapp.h"
#include "atmosphereimages.h"
#include "github/githubrequests.h"
#include "keyboardactivation.h"
#include "symbolicons.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTextLayout>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>

#include <utility>

Q_IMPORT_QML_PLUGIN(LumarinStylePlugin)

using namespace Qt::StringLiterals;

namespace {

// Sets up the font's engine and shapes a word, which reads the face's layout tables as well.
void openFont(const QFont &font)
{
    QTextLayout layout(u"Lumarin"_s, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}

} // namespace

namespace {

// The screens' own network sessions, one per loading thread, each reporting to the request log.
class PictureSessions : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager *create(QObject *parent) override { return GitHubRequests::createPictureSession(parent); }
};

} // namespace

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
        openFont(font);
    }
}

QList<QFont> firstFrameFonts()
{
    // Pixel size and weight, as the sidebar, the toolbar and the page heading set them.
    constexpr std::pair<int, QFont::Weight> styles[]
        = {{10, QFont::Normal}, {11, QFont::Normal}, {11, QFont::DemiBold}, {12, QFont::DemiBold}, {13, QFont::Normal},
            {14, QFont::Normal}, {14, QFont::Medium}, {14, QFont::DemiBold}, {23, QFont::Bold}, {29, QFont::DemiBold}};
    QList<QFont> fonts;
    for (const auto &[pixels, weight] : styles) {
        QFont font = QGuiApplication::font();
        font.setPixelSize(pixels);
        font.setWeight(weight);
        fonts.append(font);
    }
    return fonts;
}

void openFirstFrameFonts()
{
    for (const QFont &font : firstFrameFonts())
        openFont(font);
}

void selectStyle()
{
    QQuickStyle::setStyle(u"LumarinStyle"_s);
    KeyboardActivation::install();
    QGuiApplication::setFont(QFont(u"Inter"_s, 10)); // falls back to the desktop's face where Inter is missing
}

void prepareEngine(QQmlEngine &engine)
{
    engine.addImportPath(u"qrc:/"_s); // the static "Lumarin" module lives at qrc:/Lumarin
    engine.addImageProvider(u"symbol"_s, new SymbolIcons);
    engine.addImageProvider(u"atmosphere"_s, new AtmosphereImages);
    // Pictures from the network (avatars) go into the request log like every other request.
    static PictureSessions pictureSessions;
    engine.setNetworkAccessManagerFactory(&pictureSessions);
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
