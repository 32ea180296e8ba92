// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// The manual page and the shell completions, written from the same command table as --help, so a new
// command or option appears in all of them at once.
namespace CommandDocs {

// lumarin(1) in man(7) markup.
[[nodiscard]] QString manualPage(const QString &version);
// A completion script for "bash", "zsh" or "fish"; none for another shell.
[[nodiscard]] std::optional<QString> completion(const QString &shell);

} // namespace CommandDocs
