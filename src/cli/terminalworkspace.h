// SPDX-License-Identifier: MIT
#pragma once

#include "platform/workspace.h"

#include <QTextStream>

// The desktop as a terminal sees it: addresses and codes are printed for the person at the keyboard
// (on standard error, so --json output stays clean). The browser is opened only where a graphical
// session exists; there is no clipboard to fill.
class TerminalWorkspace : public Workspace
{
public:
    explicit TerminalWorkspace(QTextStream &messages);

    void openUrl(const QUrl &url) override;
    void revealFile(const QString &path) override;
    void copyText(const QString &text) override;

    [[nodiscard]] static bool hasDisplay();

private:
    QTextStream &m_messages;
};
