// SPDX-License-Identifier: MIT
#pragma once

#include "platform/workspace.h"

#include <QGuiApplication>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The desktop for the screens: every browser, file manager and clipboard request goes through the
// application's Workspace, the same interface the models use.
class Desktop : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Desktop(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    // Whether the browser may be asked to open `url`: https with no white space, and with `host`, an
    // address on that host only. Screens show a link only when it holds.
    Q_INVOKABLE bool isWebAddress(const QString &url, const QString &host = {}) const;
    // Opens a web address in the browser; anything else is refused here, whichever screen asks.
    Q_INVOKABLE void openUrl(const QString &url);
    Q_INVOKABLE void revealFile(const QString &path) { Workspace::system().revealFile(path); }
    Q_INVOKABLE void revealFileUrl(const QUrl &url) { Workspace::system().revealFile(url.toLocalFile()); }
    Q_INVOKABLE void copyText(const QString &text) { Workspace::system().copyText(text); }
    Q_INVOKABLE void keepRunningWithoutWindows(bool keep) { QGuiApplication::setQuitOnLastWindowClosed(!keep); }
};
