// SPDX-License-Identifier: MIT
#include "githubidentity.h"

#include "platform/jsonfields.h"

std::optional<GitHubIdentity> GitHubIdentity::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    JsonFields in(value.toObject());
    GitHubIdentity identity{in.optional<qint64>(u"id"), in.required<QString>(u"login"), in.optional<QString>(u"name"),
        in.optional<QString>(u"avatar_url"), in.required<QString>(u"html_url")};
    if (!in.ok())
        return std::nullopt;
    return identity;
}

QUrl GitHubIdentity::avatar() const
{
    if (!avatar_url)
        return {};
    const QUrl url(*avatar_url, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}
