// SPDX-License-Identifier: MIT
#pragma once

#include "downloads/apppackagekind.h"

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
    // The kind of package its name offers on `platform`, or none.
    [[nodiscard]] std::optional<AppPackageKind> kind(AppPlatform platform) const;
    // A package of 1 to 350,000,000 bytes that `platform` accepts (macOS: DMG, ZIP or PKG).
    [[nodiscard]] bool supported(AppPlatform platform) const;
    // The size in decimal units (1 kB = 1000 bytes).
    [[nodiscard]] QString sizeText() const;
    // "12.3 MB · DMG · SHA-256 available"
    [[nodiscard]] QString subtitle() const;
    // "sha256:" and 64 hexadecimal digits were advertised (the prefix in exactly that case).
    [[nodiscard]] bool hasSha256() const;

    bool operator==(const AppReleaseAsset &) const = default;
};

// A repository's latest release.
struct AppRelease {
    Q_GADGET
    Q_PROPERTY(QString tag_name MEMBER tag_name FINAL)
    Q_PROPERTY(QString title READ title FINAL)
    Q_PROPERTY(QString html_url MEMBER html_url FINAL)
    Q_PROPERTY(bool immutable MEMBER immutable FINAL)

public:
    QString tag_name;
    std::optional<QString> name;
    QString html_url;
    std::optional<QString> published_at;
    bool prerelease = false;
    bool draft = false;
    QList<AppReleaseAsset> assets;
    // GitHub marks a release immutable when its tag and assets can no longer be changed.
    bool immutable = false;

    [[nodiscard]] static std::optional<AppRelease> fromJson(const QJsonValue &value);
    [[nodiscard]] QString title() const { return name.value_or(tag_name); }

    bool operator==(const AppRelease &) const = default;
};

// A release asset offered as a package: its kind and, on Linux, the processor it is built for.
struct AppPackage {
    Q_GADGET
    Q_PROPERTY(qint64 id READ id FINAL)
    Q_PROPERTY(QString name READ name FINAL)
    Q_PROPERTY(qint64 size READ size FINAL)
    Q_PROPERTY(QString kind READ kindId FINAL)
    Q_PROPERTY(QString processor READ processorText FINAL)
    Q_PROPERTY(QString subtitle READ subtitle FINAL)
    Q_PROPERTY(bool forOtherProcessor MEMBER forOtherProcessor FINAL)
    Q_PROPERTY(bool opensInInstaller READ opensInInstaller FINAL)

public:
    AppReleaseAsset asset;
    AppPackageKind kind;
    AppPlatform platform = AppPlatform::Linux;
    AppProcessor processor = AppProcessor::Unknown;
    bool forOtherProcessor = false; // never pre-selected

    [[nodiscard]] qint64 id() const { return asset.id; }
    [[nodiscard]] QString name() const { return asset.name; }
    [[nodiscard]] qint64 size() const { return asset.size; }
    [[nodiscard]] QString kindId() const { return kind.id; }
    [[nodiscard]] QString processorText() const { return AppPackageKinds::processorLabel(processor); }
    // macOS: the asset's own subtitle. Linux: "85.2 MB · DEB · x86-64 · SHA-256 available".
    [[nodiscard]] QString subtitle() const;
    // A DEB or RPM, which the desktop hands to its software installer when the user opens it.
    [[nodiscard]] bool opensInInstaller() const;

    bool operator==(const AppPackage &) const = default;
};

// The inspected release of a repository and the packages it offers for one platform and computer.
struct AppReleaseInspection {
    Q_GADGET
    Q_PROPERTY(QString repository MEMBER repository FINAL)
    Q_PROPERTY(AppRelease release MEMBER release FINAL)
    Q_PROPERTY(QVariantList candidates READ candidateList FINAL)

public:
    QString repository;
    AppRelease release;
    AppPlatform platform = AppPlatform::Linux;
    AppHost host;

    // The supported assets, in the release's order.
    [[nodiscard]] QList<AppPackage> candidates() const;
    // The package to offer first. macOS: the first. Linux: one built for this computer's processor,
    // of the kind its package system installs, else an AppImage, else an archive; never one built for
    // another processor or one whose name can't be saved, so there may be none.
    [[nodiscard]] std::optional<qint64> preferred() const;
    // The asset of the candidate with this id; none when no candidate has it.
    [[nodiscard]] std::optional<AppReleaseAsset> candidateAsset(std::optional<qint64> id) const;

    bool operator==(const AppReleaseInspection &) const = default;

private:
    [[nodiscard]] QVariantList candidateList() const;
};

Q_DECLARE_METATYPE(AppReleaseAsset)
Q_DECLARE_METATYPE(AppRelease)
Q_DECLARE_METATYPE(AppPackage)
Q_DECLARE_METATYPE(AppReleaseInspection)
