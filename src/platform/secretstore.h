// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One secret per (service, account) pair in the desktop's Secret Service (GNOME Keyring, KWallet,
// KeePassXC), in its default collection, which is locked with the session and never synced. Where no
// Secret Service runs, storing fails and looking up finds nothing: there is no plain-text fallback.
namespace SecretStore {

[[nodiscard]] bool store(
    const QString &service, const QString &account, const QString &label, const QByteArray &secret);
// Nothing when there is no such secret or the keyring can't be reached; then `unavailable`, when given,
// says why the keyring couldn't be read (empty when it simply holds no such secret).
[[nodiscard]] std::optional<QByteArray> lookup(
    const QString &service, const QString &account, QString *unavailable = nullptr);
void clear(const QString &service, const QString &account);

} // namespace SecretStore
