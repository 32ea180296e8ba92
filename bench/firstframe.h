// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QQuickWindow>

#include <cstdio>

// Prints "first frame" once the window's first frame is out and quits, the line bench_startup waits for.
inline void quitAfterFirstFrame(QQuickWindow &window)
{
    QObject::connect(&window, &QQuickWindow::frameSwapped, qApp, [] {
        std::puts("first frame");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}
