// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

// Return and Enter press the focused button in every window of the application, as Space does: pill
// and round buttons, cards, tiles, menu rows and links alike. Check boxes keep Space alone.
class KeyboardActivation : public QObject
{
    Q_OBJECT

public:
    // Watches every window of the running application from now on; once is enough.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
