// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The change between two versions of a text file in unified form ("@@ -1,3 +1,4 @@" hunks with three
// lines of context, lines marked " ", "-" or "+"), as reviewers read it on GitHub and in git.
namespace UnifiedDiff {

// Files above this size are listed, not diffed.
inline constexpr qsizetype maxFileBytes = 256'000;
// A diff longer than this is cut at a line end, with a last line saying so.
inline constexpr qsizetype maxDiffBytes = 200'000;

// The hunks, or none when either side is not UTF-8 text (a NUL byte or an invalid sequence) or is too
// large. Two identical texts give an empty diff.
[[nodiscard]] std::optional<QString> between(const QByteArray &before, const QByteArray &after);

} // namespace UnifiedDiff
