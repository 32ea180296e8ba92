// SPDX-License-Identifier: MIT
#include "keyboardactivation.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

void KeyboardActivation::install()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    QCoreApplication::instance()->installEventFilter(new KeyboardActivation(QCoreApplication::instance()));
}

bool KeyboardActivation::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *window = qobject_cast<QQuickWindow *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!window || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat()
        || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    QQuickItem *focused = window->activeFocusItem();
    // Any Controls button, whatever QML type is built on it.
    if (!focused || !focused->inherits("QQuickAbstractButton") || focused->property("checkable").toBool())
        return false;
    if (focused->isEnabled())
        QMetaObject::invokeMethod(focused, "clicked"); // as a click's release would
    return true;
}
