// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QList>
#include <QUrl>

#include <memory>

class LumarinApp;
class QQmlApplicationEngine;
class QQmlComponent;
class QQmlEngine;
class QQuickWindow;

// Sets up QML engines the way the application does, so the window, the screen tests and the gallery
// all load the same thing.
namespace LumarinScreens {

// Starts reading the desktop's fonts on a worker, so the first text on screen need not wait for it;
// called before the models and screens load.
void readFontsAhead();
// Opens each weight of the application font once at its default size, so later text finds the faces
// and their layout tables read.
void openFontFaces();
// The sizes and weights of the house typeface that the window's first frame draws in: its sidebar,
// toolbar and page heading.
QList<QFont> firstFrameFonts();
// Opens each of those once, so the window's first text finds its faces, their layout tables and a font
// engine for each size ready. Worth doing while the window compiles.
void openFirstFrameFonts();
// Selects the house Controls style (the Basic style with the house tooltip) and the house typeface;
// before any QML is loaded.
void selectStyle();
// Finds the static "Lumarin" module, and draws the icon set's symbols and the window's background.
void prepareEngine(QQmlEngine &engine);
// The main window's QML document.
QUrl mainWindowDocument();
// Starts compiling a document and its imports on the engine's loader thread and returns at once, so this
// thread can make the models and open the fonts meanwhile; loading the document later waits only for
// what is left. Keep the component until then.
[[nodiscard]] std::unique_ptr<QQmlComponent> startCompiling(QQmlEngine &engine, const QUrl &document);
// Loads the main window over `app` into a prepared engine; null when it could not be made.
QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine, LumarinApp &app);

} // namespace LumarinScreens
