// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// One repository as GitHub's search returns it. Decoding is strict: a missing required member or a
// member of the wrong type fails the whole record. Members GitHub sends beyond these are ignored.
struct GitHubRepo {
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(QString full_name MEMBER full_name FINAL)
    Q_PROPERTY(QString html_url MEMBER html_url FINAL)
    Q_PROPERTY(QString description READ descriptionText FINAL)
    Q_PROPERTY(bool hasDescription READ hasDescription FINAL)
    Q_PROPERTY(qint64 stargazers_count MEMBER stargazers_count FINAL)
    Q_PROPERTY(qint64 forks_count MEMBER forks_count FINAL)
    Q_PROPERTY(QString language READ languageText FINAL)
    Q_PROPERTY(QStringList topics READ topicList FINAL)
    Q_PROPERTY(bool archived READ isArchived FINAL)
    // Tagged as an app rather than a skill collection.
    Q_PROPERTY(bool isApp READ isApp FINAL)
    Q_PROPERTY(QString ownerLogin READ ownerLogin FINAL)
    Q_PROPERTY(QUrl avatar READ avatarUrl FINAL)
    Q_PROPERTY(QString licenseId READ licenseId FINAL)
    Q_PROPERTY(QString prettyStars READ prettyStars FINAL)
    Q_PROPERTY(QString updateText READ currentUpdateText FINAL)

public:
    struct Owner {
        QString login;
        std::optional<QString> avatar_url;
        bool operator==(const Owner &) const = default;
    };
    struct License {
        std::optional<QString> spdx_id;
        bool operator==(const License &) const = default;
    };

    qint64 id = 0;
    QString name;
    QString full_name;
    QString html_url;
    std::optional<QString> description;
    qint64 stargazers_count = 0;
    qint64 forks_count = 0;
    QString updated_at;
    std::optional<QString> language;
    std::optional<QStringList> topics;
    std::optional<bool> archived;
    std::optional<bool> disabled;
    Owner owner;
    std::optional<License> license;

    bool operator==(const GitHubRepo &) const = default;

    [[nodiscard]] static std::optional<GitHubRepo> fromJson(const QJsonValue &value);
    // Absent optional members are left out, not written as null.
    [[nodiscard]] QJsonObject toJson() const;

    [[nodiscard]] std::optional<QUrl> url() const;
    [[nodiscard]] std::optional<QUrl> avatar() const;
    // 999 → "999", 1234 → "1.2k"; there is no step beyond thousands.
    [[nodiscard]] QString prettyStars() const;
    // Whole days since updated_at in the local time zone: "Updated today", "Updated 5d ago", …
    [[nodiscard]] QString updateText(const QDateTime &now) const;

private:
    [[nodiscard]] QString descriptionText() const { return description.value_or(QString()); }
    [[nodiscard]] bool hasDescription() const { return description.has_value(); }
    [[nodiscard]] QString languageText() const { return language.value_or(QString()); }
    [[nodiscard]] QStringList topicList() const { return topics.value_or(QStringList()); }
    [[nodiscard]] bool isArchived() const { return archived.value_or(false); }
    // An app for Linux or a Mac, by the topics its owner gave it.
    [[nodiscard]] bool isApp() const
    {
        const QStringList topics = topicList();
        return topics.contains(QStringLiteral("macos-app")) || topics.contains(QStringLiteral("linux-app"))
            || topics.contains(QStringLiteral("appimage"));
    }
    [[nodiscard]] QString ownerLogin() const { return owner.login; }
    [[nodiscard]] QUrl avatarUrl() const { return avatar().value_or(QUrl()); }
    [[nodiscard]] QString licenseId() const;
    [[nodiscard]] QString currentUpdateText() const { return updateText(QDateTime::currentDateTime()); }
};

Q_DECLARE_METATYPE(GitHubRepo)

// Parses an internet date-time such as 2024-05-01T12:00:00Z or 2024-05-01T14:00:00+02:00; fractional
// seconds and any other shape are refused.
[[nodiscard]] std::optional<QDateTime> parseInternetDateTime(const QString &text);
