// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Lengths as a reader counts them: one user-perceived character may be several code units (an
// accented letter written with a combining mark, an emoji with modifiers).
namespace Graphemes {

[[nodiscard]] qsizetype count(const QString &text);
// The text up to and including its first `limit` user-perceived characters.
[[nodiscard]] QString left(const QString &text, qsizetype limit);

} // namespace Graphemes
