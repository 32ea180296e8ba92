// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// Texts from GitHub, a repository or a stored file reach the user's terminal only through here, so a
// description cannot clear the screen, recolour the output, set the clipboard (OSC 52) or reverse
// the text that follows it.
namespace TerminalText {

// Control characters (C0, DEL, C1) and invisible format characters (bidirectional controls,
// zero-width characters, tags) written out as escapes: "\x1b", "\u202e", "\U000e0041".
[[nodiscard]] QString clean(const QString &text);

// JSON text with the same characters written as JSON's own \u escapes; the document means the same.
[[nodiscard]] QByteArray escapeJson(const QByteArray &json);

} // namespace TerminalText
