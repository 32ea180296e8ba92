// SPDX-License-Identifier: MIT
#include "apprelease.h"

#include "downloads/apppackagesecurity.h"
#include "platform/jsonfields.h"

#include <QJsonArray>
#include <QLocale>

using namespace Qt::StringLiterals;

std::optional<AppReleaseAsset> AppReleaseAsset::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    JsonFields in(value.toObject());
    AppReleaseAsset asset{in.required<qint64>(u"id"), in.required<QString>(u"name"), in.required<qint64>(u"size"),
        in.required<QString>(u"content_type"), in.required<QString>(u"browser_download_url"),
        in.optional<QString>(u"digest")};
    if (!in.ok())
        return std::nullopt;
    return asset;
}

QString AppReleaseAsset::fileType() const
{
    const QString last = name.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    return dot < 0 ? QString() : last.mid(dot + 1).toLower();
}

std::optional<AppPackageKind> AppReleaseAsset::kind(AppPlatform platform) const
{
    return AppPackageKinds::match(name, platform);
}

bool AppReleaseAsset::supported(AppPlatform platform) const
{
    return kind(platform) && size >= 1 && size <= maxSize;
}

bool AppReleaseAsset::hasSha256() const
{
    return digest && digest->startsWith(u"sha256:"_s);
}

QString AppReleaseAsset::sizeText() const
{
    return QLocale().formattedDataSize(size, 1, QLocale::DataSizeSIFormat);
}

QString AppReleaseAsset::subtitle() const
{
    return sizeText() % u" · "_s % fileType().toUpper()
        % (hasSha256() ? u" · SHA-256 available"_s : u" · no SHA-256 provided"_s);
}

std::optional<AppRelease> AppRelease::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    JsonFields in(value.toObject());
    AppRelease release;
    release.tag_name = in.required<QString>(u"tag_name");
    release.name = in.optional<QString>(u"name");
    release.html_url = in.required<QString>(u"html_url");
    release.published_at = in.optional<QString>(u"published_at");
    release.prerelease = in.required<bool>(u"prerelease");
    release.draft = in.required<bool>(u"draft");
    release.immutable = in.optional<bool>(u"immutable").value_or(false);
    const QJsonValue assets = value.toObject().value(u"assets"_s);
    if (!in.ok() || !assets.isArray())
        return std::nullopt;
    for (const QJsonValue item : assets.toArray()) {
        std::optional<AppReleaseAsset> asset = AppReleaseAsset::fromJson(item);
        if (!asset)
            return std::nullopt;
        release.assets.append(*std::move(asset));
    }
    return release;
}

QString AppPackage::subtitle() const
{
    if (platform == AppPlatform::MacOS)
        return asset.subtitle();
    QString text = asset.sizeText() % u" · "_s % kind.label;
    const QString processorText = AppPackageKinds::processorLabel(processor);
    if (forOtherProcessor)
        text += u" · for "_s % processorText % u", not this computer"_s;
    else if (!processorText.isEmpty())
        text += u" · "_s % processorText;
    return text % (asset.hasSha256() ? u" · SHA-256 available"_s : u" · no SHA-256 provided"_s);
}

bool AppPackage::opensInInstaller() const
{
    return kind.family == AppPackageKind::Family::SystemPackage;
}

QList<AppPackage> AppReleaseInspection::candidates() const
{
    QList<AppPackage> packages;
    for (const AppReleaseAsset &asset : release.assets) {
        const std::optional<AppPackageKind> kind = asset.kind(platform);
        if (!kind || !asset.supported(platform))
            continue;
        const AppProcessor processor
            = platform == AppPlatform::Linux ? AppPackageKinds::processor(asset.name) : AppProcessor::Unknown;
        packages.append({asset, *kind, platform, processor, !AppPackageKinds::runsOn(processor, host.processor)});
    }
    return packages;
}

std::optional<qint64> AppReleaseInspection::preferred() const
{
    const QList<AppPackage> packages = candidates();
    if (platform == AppPlatform::MacOS)
        return packages.isEmpty() ? std::nullopt : std::optional(packages.first().id());
    // Named for this processor (or for any) beats a name that doesn't say; then the kind; then the order.
    const auto rank = [this](const AppPackage &package) {
        return std::pair(package.processor == AppProcessor::Unknown ? 1 : 0,
            AppPackageKinds::preference(package.kind, host.packageSystem));
    };
    std::optional<AppPackage> best;
    for (const AppPackage &package : packages) {
        const bool offerable = !package.forOtherProcessor && AppPackageSecurity::safeFileName(package.name());
        if (offerable && (!best || rank(package) < rank(*best)))
            best = package;
    }
    return best ? std::optional(best->id()) : std::nullopt;
}

std::optional<AppReleaseAsset> AppReleaseInspection::candidateAsset(std::optional<qint64> id) const
{
    if (!id)
        return std::nullopt;
    for (const AppPackage &package : candidates()) {
        if (package.id() == *id)
            return package.asset;
    }
    return std::nullopt;
}

QVariantList AppReleaseInspection::candidateList() const
{
    QVariantList list;
    for (const AppPackage &package : candidates())
        list.append(QVariant::fromValue(package));
    return list;
}
