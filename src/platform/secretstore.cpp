// SPDX-License-Identifier: MIT
#include "secretstore.h"

#include "platform/logging.h"

#include <libsecret/secret.h>

#include <memory>

namespace SecretStore {

namespace {

const SecretSchema *schema()
{
    static const SecretSchema lumarinSchema = {
        "com.lumarin.Secret",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SecretSchemaAttributeType(0)},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &lumarinSchema;
}

struct ErrorDeleter {
    void operator()(GError *error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorDeleter>;

} // namespace

bool store(const QString &service, const QString &account, const QString &label, const QByteArray &secret)
{
    SecretValue *value = secret_value_new(secret.constData(), secret.size(), "application/octet-stream");
    GError *rawError = nullptr;
    const gboolean stored = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT,
        label.toUtf8().constData(), value, nullptr, &rawError, "service", service.toUtf8().constData(), "account",
        account.toUtf8().constData(), nullptr);
    const Error error(rawError);
    secret_value_unref(value);
    if (error)
        qCDebug(lcPlatform, "the keyring refused to store: %s", error->message);
    return stored && !error;
}

std::optional<QByteArray> lookup(const QString &service, const QString &account, QString *unavailable)
{
    GError *rawError = nullptr;
    SecretValue *value = secret_password_lookup_binary_sync(schema(), nullptr, &rawError, "service",
        service.toUtf8().constData(), "account", account.toUtf8().constData(), nullptr);
    const Error error(rawError);
    // The caller tells the user, once and only where the token was needed; a log line here would
    // greet every command run without a keyring.
    if (error)
        qCDebug(lcPlatform, "the keyring could not be read: %s", error->message);
    if (unavailable)
        *unavailable = error ? QString::fromUtf8(error->message) : QString();
    if (!value || error)
        return std::nullopt;
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    QByteArray secret(bytes, qsizetype(length));
    secret_value_unref(value);
    return secret;
}

void clear(const QString &service, const QString &account)
{
    GError *rawError = nullptr;
    secret_password_clear_sync(schema(), nullptr, &rawError, "service", service.toUtf8().constData(), "account",
        account.toUtf8().constData(), nullptr);
    const Error error(rawError);
    if (error)
        qCDebug(lcPlatform, "the keyring could not forget the token: %s", error->message);
}

} // namespace SecretStore
