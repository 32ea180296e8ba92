// SPDX-License-Identifier: MIT
#include "appchecksumfile.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace AppChecksumFile {

namespace {

const QStringList listNames{u"sha256sums"_s, u"sha256sums.txt"_s, u"sha512sums"_s, u"sha512sums.txt"_s,
    u"checksums.txt"_s, u"checksums.sha256"_s};

bool ownFile(const QString &fileName, const QString &assetName)
{
    return fileName == assetName + u".sha256"_s || fileName == assetName + u".sha512"_s;
}

std::optional<Algorithm> algorithmOfLength(qsizetype length)
{
    if (length == 64)
        return Algorithm::Sha256;
    if (length == 128)
        return Algorithm::Sha512;
    return std::nullopt;
}

// A listed name stands for the asset when it is the asset's name, with at most "./" or GNU's "*"
// (binary mode) before it; a path into another folder names another file.
bool namesAsset(QString listed, const QString &assetName)
{
    if (listed.startsWith(u'*'))
        listed.remove(0, 1);
    if (listed.startsWith(u"./"_s))
        listed.remove(0, 2);
    return listed == assetName;
}

} // namespace

QList<AppReleaseAsset> candidates(const QList<AppReleaseAsset> &assets, const QString &assetName)
{
    QList<AppReleaseAsset> own;
    QList<AppReleaseAsset> lists;
    for (const AppReleaseAsset &asset : assets) {
        if (asset.size <= 0 || asset.size > sizeLimit)
            continue;
        if (ownFile(asset.name, assetName))
            own.append(asset);
        else if (listNames.contains(asset.name.toLower()))
            lists.append(asset);
    }
    return own + lists;
}

Finding lookUp(const QByteArray &bytes, const QString &fileName, const QString &assetName)
{
    static const QRegularExpression gnu(uR"(^([0-9A-Fa-f]+) [ *](.+)$)"_s);
    static const QRegularExpression bsd(uR"(^(SHA256|SHA512) \((.+)\) = ([0-9A-Fa-f]+)$)"_s);
    static const QRegularExpression bare(uR"(^([0-9A-Fa-f]+)$)"_s);
    const QString text = QString::fromUtf8(bytes);
    QList<Listed> found;
    const auto note = [&found](const QString &hex, std::optional<Algorithm> algorithm) {
        if (algorithm && algorithmOfLength(hex.size()) == algorithm)
            found.append(Listed{*algorithm, hex.toLower()});
    };
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (const QRegularExpressionMatch match = bsd.match(line); match.hasMatch()) {
            if (namesAsset(match.captured(2), assetName))
                note(match.captured(3), match.captured(1) == u"SHA256"_s ? Algorithm::Sha256 : Algorithm::Sha512);
        } else if (const QRegularExpressionMatch match = gnu.match(line); match.hasMatch()) {
            if (namesAsset(match.captured(2), assetName))
                note(match.captured(1), algorithmOfLength(match.captured(1).size()));
        } else if (const QRegularExpressionMatch match = bare.match(line);
                   match.hasMatch() && ownFile(fileName, assetName)) {
            note(match.captured(1), algorithmOfLength(match.captured(1).size()));
        }
    }
    // SHA-256 is preferred where both are listed; two different digests of one kind disagree.
    Finding finding;
    const auto sha256 = std::ranges::find(found, Algorithm::Sha256, &Listed::algorithm);
    if (found.isEmpty())
        return finding;
    finding.listed = sha256 != found.end() ? *sha256 : found.first();
    finding.conflicting = std::ranges::any_of(found, [&finding](const Listed &other) {
        return other.algorithm == finding.listed->algorithm && other.hex != finding.listed->hex;
    });
    return finding;
}

QString label(Algorithm algorithm)
{
    return algorithm == Algorithm::Sha256 ? u"SHA-256"_s : u"SHA-512"_s;
}

} // namespace AppChecksumFile
