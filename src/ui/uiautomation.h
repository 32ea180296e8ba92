// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QObject>

class QLocalServer;
class QLocalSocket;
class QQuickItem;
class QQuickWindow;

// Lets an end-to-end test drive the running window through its real controls. It listens on the
// local socket named by LUMARIN_AUTOMATION_SOCKET (owner-only) and answers one JSON object per line.
// A control is chosen by "name" (its objectName), "text" (its text), "within" (the objectName of an
// ancestor) and "index" (the n-th visible match); requests:
//   {"op":"click", …}                     scrolls the control into view and clicks its centre
//   {"op":"state", …, "property":"…"}     found, area (in the window), enabled, text, checked and
//                                         the named property
//   {"op":"count", …}                     how many visible controls match
//   {"op":"key", "sequence":"Ctrl+1"}     one key combination to the window
//   {"op":"type", "text":"…"}             printable ASCII, key by key, to the focused control
// Clicks and keys go through the window's normal input path, as the desktop would deliver them.
// The hook exists only in builds configured with -DLUMARIN_AUTOMATION=ON (the test builds).
class UiAutomation : public QObject
{
public:
    // Starts listening when LUMARIN_AUTOMATION_SOCKET is set; the hook lives as long as the window.
    static void listenIfAsked(QQuickWindow &window);

private:
    explicit UiAutomation(QQuickWindow &window);
    void serve(QLocalSocket *client);
    [[nodiscard]] QJsonObject answer(const QJsonObject &request);
    [[nodiscard]] QList<QQuickItem *> matches(const QJsonObject &selector) const;
    [[nodiscard]] QJsonObject click(QQuickItem &item);
    [[nodiscard]] QJsonObject state(QQuickItem *item, const QString &property) const;

    QQuickWindow &m_window;
    QLocalServer *m_server;
};
