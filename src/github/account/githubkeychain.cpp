// SPDX-License-Identifier: MIT
#include "githubkeychain.h"

#include "platform/text.h"

#include "platform/secretstore.h"

using namespace Qt::StringLiterals;

namespace GitHubKeychain {

bool save(const QString &token)
{
    remove();
    return SecretStore::store(
        QString::fromLatin1(service), QString::fromLatin1(account), u"Lumarin GitHub sign-in"_s, token.toUtf8());
}

std::optional<QString> read(QString *unavailable)
{
    const std::optional<QByteArray> bytes
        = SecretStore::lookup(QString::fromLatin1(service), QString::fromLatin1(account), unavailable);
    if (!bytes)
        return std::nullopt;
    return strictUtf8(*bytes);
}

void remove()
{
    SecretStore::clear(QString::fromLatin1(service), QString::fromLatin1(account));
}

} // namespace GitHubKeychain
