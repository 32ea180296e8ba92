// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <optional>

// The signed-in GitHub user.
struct GitHubIdentity {
    Q_GADGET
    Q_PROPERTY(QString login MEMBER login FINAL)
    Q_PROPERTY(QString displayName READ displayName FINAL)
    Q_PROPERTY(QUrl avatar READ avatar FINAL)
    Q_PROPERTY(QString html_url MEMBER html_url FINAL)

public:
    std::optional<qint64> id;
    QString login;
    std::optional<QString> name;
    std::optional<QString> avatar_url;
    QString html_url;

    [[nodiscard]] static std::optional<GitHubIdentity> fromJson(const QJsonValue &value);
    // The name when GitHub has one, else the login.
    [[nodiscard]] QString displayName() const { return name.value_or(login); }
    // Empty when there is no avatar address or it does not parse.
    [[nodiscard]] QUrl avatar() const;

    bool operator==(const GitHubIdentity &) const = default;
};

Q_DECLARE_METATYPE(GitHubIdentity)
