// SPDX-License-Identifier: MIT
#pragma once

#include "platform/appplatform.h"

#include <QList>
#include <QString>

#include <optional>

// The processor a package is built for, as its file name tells it.
enum class AppProcessor {
    Unknown, // the name says nothing
    Any,     // "noarch" or "all": built for every processor
    X86_64,
    Aarch64,
    Armv7,
    I686,
    Other, // a processor Lumarin knows by name but doesn't run on, such as ppc64el or riscv64
};

// How the computer installs system packages.
enum class PackageSystem { None, Dpkg, Rpm };

// What a package choice depends on: the processor and the package system of the computer.
struct AppHost {
    AppProcessor processor = AppProcessor::Unknown;
    PackageSystem packageSystem = PackageSystem::None;

    // This computer, from the running kernel and the package databases on disk.
    [[nodiscard]] static AppHost thisComputer();
    bool operator==(const AppHost &) const = default;
};

// One kind of package a platform accepts, recognised by the end of its file name and by its
// leading (or, for a disk image, trailing) bytes.
struct AppPackageKind {
    enum class Family { DiskImage, Installer, SystemPackage, AppImage, Archive };

    QString id;     // "dmg", "appimage", "deb", "tar.gz"…; also the signature the bytes must carry
    QString label;  // "DMG", "AppImage", "DEB", "TAR.GZ"…
    QString suffix; // the lower-cased end of the file name, with its dot
    Family family = Family::Archive;
    QString symbol; // the icon the release sheet shows beside a package of this kind

    bool operator==(const AppPackageKind &) const = default;
};

namespace AppPackageKinds {
// macOS: DMG, ZIP, PKG. Linux: AppImage, DEB, RPM and portable archives.
[[nodiscard]] const QList<AppPackageKind> &forPlatform(AppPlatform platform);
// The symbol of the kind with this id on either platform; an archive's for an id no platform knows.
[[nodiscard]] QString symbol(const QString &id);
// The kind a file name offers on `platform`, or none. On Linux, checksums, signatures, source and
// debug-symbol archives are never packages, and an archive counts only when its name says "linux".
[[nodiscard]] std::optional<AppPackageKind> match(const QString &name, AppPlatform platform);
// The processor a file name names; Unknown when it names none or several.
[[nodiscard]] AppProcessor processor(const QString &name);
[[nodiscard]] QString processorLabel(AppProcessor processor);
// Whether a package for `built` runs on `host`: unknown names are given the benefit of the doubt.
[[nodiscard]] bool runsOn(AppProcessor built, AppProcessor host);
// Lower is better: the computer's own package system first, then AppImage, then archives.
[[nodiscard]] int preference(const AppPackageKind &kind, PackageSystem system);
} // namespace AppPackageKinds
