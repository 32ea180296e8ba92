// SPDX-License-Identifier: MIT
#pragma once

#include "downloads/apprelease.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A release's checksum file, read for the one asset it is asked about: SHA256SUMS, SHA512SUMS,
// checksums.txt, NAME.sha256 and NAME.sha512, in the GNU form ("DIGEST  NAME", "DIGEST *NAME") and
// the BSD one ("SHA256 (NAME) = DIGEST"). A file of NAME.sha256's kind may hold the digest alone.
namespace AppChecksumFile {

// Far above any real release's list; a larger one is not fetched.
inline constexpr qint64 sizeLimit = 1'000'000;

enum class Algorithm { Sha256, Sha512 };

struct Listed {
    Algorithm algorithm = Algorithm::Sha256;
    QString hex; // lower case
    bool operator==(const Listed &) const = default;
};

struct Finding {
    std::optional<Listed> listed; // none: the file doesn't name the asset
    bool conflicting = false;     // it names the asset with two different digests
};

// The release's checksum assets that could name `assetName`, the asset's own file first.
[[nodiscard]] QList<AppReleaseAsset> candidates(const QList<AppReleaseAsset> &assets, const QString &assetName);
// What the checksum file `fileName` with these bytes lists for `assetName`.
[[nodiscard]] Finding lookUp(const QByteArray &bytes, const QString &fileName, const QString &assetName);
// "SHA-256" or "SHA-512".
[[nodiscard]] QString label(Algorithm algorithm);

} // namespace AppChecksumFile
