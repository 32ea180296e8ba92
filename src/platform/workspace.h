// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QUrl>

// What the application asks of the desktop: open an address in the browser, show a file in the file
// manager, copy text, bring the window forward. Models act through this interface, so tests record
// the calls instead of opening a browser.
class Workspace
{
public:
    virtual ~Workspace() = default;
    virtual void openUrl(const QUrl &url) = 0;
    virtual void revealFile(const QString &path) = 0;
    virtual void copyText(const QString &text) = 0;

    // The desktop itself: the default browser, the file manager, the clipboard.
    [[nodiscard]] static Workspace &system();
};
