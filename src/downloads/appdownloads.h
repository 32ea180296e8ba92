// SPDX-License-Identifier: MIT
#pragma once

#include "downloads/appchecksumfile.h"
#include "downloads/appdownloaderror.h"
#include "downloads/apprelease.h"
#include "platform/appplatform.h"
#include "platform/cancellation.h"
#include "platform/expected.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// A package saved in the download folder after every check passed.
struct AppSavedPackage {
    QString name;   // the asset's name, or an alternate one when a file already had it
    QString path;   // in the download folder
    QString sha256; // of the saved bytes, as 64 lower-case hexadecimal digits
    AppPackageKind kind;
    QString note;          // "Downloaded to …", in the words of the platform it was saved for
    QStringList checks;    // each check that applied, in the sheet's words
    QString warning;       // an AppImage unsigned where the repository signed before; empty otherwise
    QString signingKey;    // the fingerprint of the key that signed an AppImage; empty when unsigned
    QString recordFailure; // why the record of downloaded apps could not take it; empty when it did

    // A DEB or RPM, which the desktop's software installer opens.
    [[nodiscard]] bool opensInInstaller() const { return kind.family == AppPackageKind::Family::SystemPackage; }
};

// How a download is kept and what the user has already accepted.
struct AppDownloadOptions {
    std::optional<QString> recordPath; // the record of downloaded apps to check against and add to
    bool acceptChanged = false;        // the user saw the file changed under the same tag and wants it
    QString replacing;                 // an update: the recorded app saved at this path becomes the new one

    // Lumarin's own GnuPG home, beside the record: AppImage signatures are checked there.
    [[nodiscard]] QString gnupgHome() const;
};

// The operations of app downloads, which the release sheet's controller and the terminal share. A
// package is never mounted, unpacked or run, and never replaces an existing file.
namespace AppDownloads {

inline constexpr qint64 metadataLimit = 2'500'000;

// The desktop's download folder + "/Lumarin". Nothing is created here.
[[nodiscard]] QString defaultRoot();
// A repository's latest stable release and the packages it offers for `platform` on `host`. An
// empty token means signed out.
[[nodiscard]] QCoro::Task<Expected<AppReleaseInspection, AppDownloadError>> inspectLatest(
    QString repository, AppPlatform platform, AppHost host, QString token);
// Downloads `asset` of the inspected release and saves it in `downloadRoot` only after checking its
// origin, size, SHA-256 (GitHub's, else the release's checksum file's) and format, judged for the
// platform it was inspected for. With a record, a file that changed under the same tag is refused
// unless the user accepted it, and the saved package is recorded. Once `cancellation` is cancelled,
// nothing more is checked or saved.
[[nodiscard]] QCoro::Task<Expected<AppSavedPackage, AppDownloadError>> download(AppReleaseAsset asset,
    AppReleaseInspection inspection, QString downloadRoot, Cancellation cancellation = nullptr,
    AppDownloadOptions options = {});
// What a checksum file of the release proves: "The release's checksum file lists this file's SHA-256. …"
[[nodiscard]] QString checksumFileText(AppChecksumFile::Algorithm algorithm);
// "GitHub reports this file was built by …" for the file with this SHA-256 in the repository's
// releases, once GitHub has said so; else empty. It never changes a download's outcome.
[[nodiscard]] QCoro::Task<QString> buildReport(QString repository, QString sha256, QString token);

} // namespace AppDownloads
