// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// The signed-in user's GitHub token, in the desktop's keyring and nowhere else.
namespace GitHubKeychain {

inline constexpr auto service = "com.lumarin.github.oauth";
inline constexpr auto account = "active-user";

// Replaces the stored token (the old one is deleted first, so a failed save leaves none).
[[nodiscard]] bool save(const QString &token);
// The stored token; absent when there is none, the keyring is locked or missing, or the bytes are not
// valid UTF-8.
[[nodiscard]] std::optional<QString> read(QString *unavailable = nullptr);
void remove();

} // namespace GitHubKeychain
