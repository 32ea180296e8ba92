// SPDX-License-Identifier: MIT
#include "apprelease.h"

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

bool AppReleaseAsset::supported() const
{
    static const QStringList types{u"dmg"_s, u"zip"_s, u"pkg"_s};
    return types.contains(fileType()) && size >= 1 && size <= maxSize;
}

QString AppReleaseAsset::sizeText() const
{
    return QLocale().formattedDataSize(size, 1, QLocale::DataSizeSIFormat);
}

QString AppReleaseAsset::subtitle() const
{
    const bool sha256 = digest && digest->startsWith(u"sha256:"_s);
    return sizeText() % u" · "_s % fileType().toUpper()
        % (sha256 ? u" · SHA-256 available"_s : u" · no SHA-256 provided"_s);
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

QList<AppReleaseAsset> AppReleaseInspection::candidates() const
{
    QList<AppReleaseAsset> supported;
    for (const AppReleaseAsset &asset : release.assets) {
        if (asset.supported())
            supported.append(asset);
    }
    return supported;
}

QVariantList AppReleaseInspection::candidateList() const
{
    QVariantList list;
    for (const AppReleaseAsset &asset : candidates())
        list.append(QVariant::fromValue(asset));
    return list;
}
