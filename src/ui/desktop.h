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

    Q_INVOKABLE void openUrl(const QUrl &url) { Workspace::system().openUrl(url); }
    Q_INVOKABLE void revealFile(const QString &path) { Workspace::system().revealFile(path); }
    Q_INVOKABLE void revealFileUrl(const QUrl &url) { Workspace::system().revealFile(url.toLocalFile()); }
    Q_INVOKABLE void copyText(const QString &text) { Workspace::system().copyText(text); }
    Q_INVOKABLE void keepRunningWithoutWindows(bool keep) { QGuiApplication::setQuitOnLastWindowClosed(!keep); }
};
