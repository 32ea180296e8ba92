// SPDX-License-Identifier: MIT
#include "terminalworkspace.h"

#include "cli/terminaltext.h"

#include <QProcess>
#include <QProcessEnvironment>

using namespace Qt::StringLiterals;

// Keeps a reference, so the stream must outlive this object.
TerminalWorkspace::TerminalWorkspace(QTextStream &messages)
    : m_messages(messages)
{
}

bool TerminalWorkspace::hasDisplay()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Either variable is enough, and one set to an empty value counts as unset.
    return !environment.value(u"DISPLAY"_s).isEmpty() || !environment.value(u"WAYLAND_DISPLAY"_s).isEmpty();
}

void TerminalWorkspace::openUrl(const QUrl &url)
{
    // Printed before the browser is tried and whether or not it starts, so a session without a
    // display still gets the address.
    m_messages << "Open " << TerminalText::clean(url.toString()) << " in your browser to continue." << Qt::endl;
    // The address goes to xdg-open as one argument, never through a shell.
    if (hasDisplay())
        QProcess::startDetached(u"xdg-open"_s, {url.toString(QUrl::FullyEncoded)});
}

void TerminalWorkspace::revealFile(const QString &path)
{
    m_messages << TerminalText::clean(path) << Qt::endl;
}

void TerminalWorkspace::copyText(const QString &text)
{
    // Any text passed here is introduced as a one-time code.
    m_messages << "Your one-time code: " << TerminalText::clean(text) << Qt::endl;
}
