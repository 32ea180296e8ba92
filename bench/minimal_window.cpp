// SPDX-License-Identifier: MIT
// The reference for the start-up benchmark: the smallest Qt Quick window, one filled rectangle,
// reporting its first frame the way Lumarin does.
#include "firstframe.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nWindow { width: 1260; height: 860; visible: true; color: \"#f4f6fa\" }", QUrl());
    auto *window = qobject_cast<QQuickWindow *>(component.create());
    if (!window)
        return 1;
    quitAfterFirstFrame(*window);
    return QGuiApplication::exec();
}
