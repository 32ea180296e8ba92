// SPDX-License-Identifier: MIT
#pragma once

#include "downloads/appdownloaderror.h"
#include "downloads/apprelease.h"
#include "platform/appplatform.h"
#include "platform/cancellation.h"
#include "platform/expected.h"

#include <QCoroTask>
#include <QString>

// A package saved in the download folder after every check passed.
struct AppSavedPackage {
    QString name;   // the asset's name, or an alternate one when a file already had it
    QString path;   // in the download folder
    QString sha256; // of the saved bytes, as 64 lower-case hexadecimal digits
    AppPackageKind kind;
    QString note; // "Downloaded to …", in the words of the platform it was saved for

    // A DEB or RPM, which the desktop's software installer opens.
    [[nodiscard]] bool opensInInstaller() const { return kind.family == AppPackageKind::Family::SystemPackage; }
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
// origin, size, SHA-256 and format, judged for the platform it was inspected for. Once
// `cancellation` is cancelled, nothing more is checked or saved.
[[nodiscard]] QCoro::Task<Expected<AppSavedPackage, AppDownloadError>> download(
    AppReleaseAsset asset, AppReleaseInspection inspection, QString downloadRoot, Cancellation cancellation = nullptr);
// "GitHub reports this file was built by …" for the file with this SHA-256 in the repository's
// releases, once GitHub has said so; else empty. It never changes a download's outcome.
[[nodiscard]] QCoro::Task<QString> buildReport(QString repository, QString sha256, QString token);

} // namespace AppDownloads
