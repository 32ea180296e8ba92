// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// One file attached to a GitHub release.
struct AppReleaseAsset {
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(qint64 size MEMBER size FINAL)
    Q_PROPERTY(QString fileType READ fileType FINAL)
    Q_PROPERTY(QString sizeText READ sizeText FINAL)
    Q_PROPERTY(QString subtitle READ subtitle FINAL)

public:
    static constexpr qint64 maxSize = 350'000'000;

    qint64 id = 0;
    QString name;
    qint64 size = 0;
    QString content_type; // shown only, never decides anything
    QString browser_download_url;
    std::optional<QString> digest; // such as "sha256:" + 64 hex digits

    [[nodiscard]] static std::optional<AppReleaseAsset> fromJson(const QJsonValue &value);
    // The lower-cased extension of the name's last component; empty without one.
    [[nodiscard]] QString fileType() const;
    // A DMG, ZIP or PKG of 1 to 350,000,000 bytes.
    [[nodiscard]] bool supported() const;
    // The size in decimal units (1 kB = 1000 bytes).
    [[nodiscard]] QString sizeText() const;
    [[nodiscard]] QString subtitle() const;

    bool operator==(const AppReleaseAsset &) const = default;
};

// A repository's latest release.
struct AppRelease {
    Q_GADGET
    Q_PROPERTY(QString tag_name MEMBER tag_name FINAL)
    Q_PROPERTY(QString title READ title FINAL)
    Q_PROPERTY(QString html_url MEMBER html_url FINAL)

public:
    QString tag_name;
    std::optional<QString> name;
    QString html_url;
    std::optional<QString> published_at;
    bool prerelease = false;
    bool draft = false;
    QList<AppReleaseAsset> assets;

    [[nodiscard]] static std::optional<AppRelease> fromJson(const QJsonValue &value);
    [[nodiscard]] QString title() const { return name.value_or(tag_name); }

    bool operator==(const AppRelease &) const = default;
};

// The inspected release of a repository and the packages it offers.
struct AppReleaseInspection {
    Q_GADGET
    Q_PROPERTY(QString repository MEMBER repository FINAL)
    Q_PROPERTY(AppRelease release MEMBER release FINAL)
    Q_PROPERTY(QVariantList candidates READ candidateList FINAL)

public:
    QString repository;
    AppRelease release;

    // The supported assets, in the release's order.
    [[nodiscard]] QList<AppReleaseAsset> candidates() const;

    bool operator==(const AppReleaseInspection &) const = default;

private:
    [[nodiscard]] QVariantList candidateList() const;
};

Q_DECLARE_METATYPE(AppReleaseAsset)
Q_DECLARE_METATYPE(AppRelease)
Q_DECLARE_METATYPE(AppReleaseInspection)
