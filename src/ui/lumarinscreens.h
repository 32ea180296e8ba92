#pragma once

class LumarinApp;
class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;

// Sets up QML engines the way the application does, so the window, the screen tests and the gallery
// all load the same thing.
namespace LumarinScreens {

// Starts reading the desktop's fonts on a worker, so the first text on screen need not wait for it;
// called before the models and screens load.
void readFontsAhead();
// Selects the house Controls style (the Basic style with the house tooltip); before any QML is loaded.
void selectStyle();
// Finds the static "Lumarin" module, and draws the icon set's symbols and the window's background.
void prepareEngine(QQmlEngine &engine);
// Loads the main window over `app` into a prepared engine; null when it could not be made.
QQuickWindow *loadMainWindow(QQmlApplicationEngine &engine, LumarinApp &app);

} // namespace LumarinScreens
