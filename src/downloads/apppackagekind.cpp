// SPDX-License-Identifier: MIT
#include "apppackagekind.h"

#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Family = AppPackageKind::Family;

// A word of a file name: letters and digits bounded by anything else, so "x86_64" in
// "app_1.0_x86_64.rpm" is found and "mac" in "machine" is not.
QRegularExpression word(const QString &alternatives)
{
    // The group makes both bounds apply to every alternative, not just the first and last. The
    // bounds know only lower-case letters, so names must be lower-cased first. The order of
    // alternatives doesn't matter: on "armv7l", "armv7" fails at the closing bound and the next
    // spelling is tried.
    return QRegularExpression(u"(?<![a-z0-9])(?:"_s + alternatives + u")(?![a-z0-9])"_s);
}

bool namesWord(const QString &lowerName, const QString &alternatives)
{
    return word(alternatives).match(lowerName).hasMatch();
}

// All spellings of one processor belong in one row, because processor() takes a match in a second
// row as a contradiction.
struct ProcessorSpelling {
    AppProcessor processor;
    QString spellings;
};

const QList<ProcessorSpelling> &processorSpellings()
{
    static const QList<ProcessorSpelling> spellings{
        {AppProcessor::X86_64, u"x86_64|x86-64|amd64|x64"_s},
        {AppProcessor::Aarch64, u"aarch64|arm64|arm-64"_s},
        {AppProcessor::Armv7, u"armv7|armv7l|armv7hl|armhf"_s},
        {AppProcessor::I686, u"i386|i686"_s},
        {AppProcessor::Other,
            u"ppc64el|ppc64le|ppc64|powerpc|riscv64|s390x|loong64|loongarch64|armel|armv6|armv6l|mips64el|mipsel"_s},
        {AppProcessor::Any, u"noarch|all"_s},
    };
    return spellings;
}

} // namespace

AppHost AppHost::thisComputer()
{
    // The keys are Qt's names for the architectures, which differ from those in package names: Qt
    // says "arm64" where a package may say "aarch64". An architecture not listed becomes Unknown.
    static const QMap<QString, AppProcessor> processors{{u"x86_64"_s, AppProcessor::X86_64},
        {u"arm64"_s, AppProcessor::Aarch64}, {u"arm"_s, AppProcessor::Armv7}, {u"i386"_s, AppProcessor::I686}};
    AppHost host;
    host.processor = processors.value(QSysInfo::currentCpuArchitecture(), AppProcessor::Unknown);
    // dpkg is looked for first, so a computer with both databases counts as Dpkg.
    if (QFileInfo::exists(u"/var/lib/dpkg/status"_s))
        host.packageSystem = PackageSystem::Dpkg;
    else if (QFileInfo(u"/var/lib/rpm"_s).isDir() || QFileInfo(u"/usr/lib/sysimage/rpm"_s).isDir())
        host.packageSystem = PackageSystem::Rpm;
    return host;
}

// The lists live as long as the program, so callers may keep the reference. No suffix in a list is
// the end of another in the same list, which is why match finds at most one kind whatever the
// order.
const QList<AppPackageKind> &AppPackageKinds::forPlatform(AppPlatform platform)
{
    static const QList<AppPackageKind> mac{
        {u"dmg"_s, u"DMG"_s, u".dmg"_s, Family::DiskImage, u"opticaldiscdrive"_s},
        {u"zip"_s, u"ZIP"_s, u".zip"_s, Family::Archive, u"archivebox"_s},
        {u"pkg"_s, u"PKG"_s, u".pkg"_s, Family::Installer, u"shippingbox"_s},
    };
    static const QList<AppPackageKind> linux{
        {u"appimage"_s, u"AppImage"_s, u".appimage"_s, Family::AppImage, u"app"_s},
        {u"deb"_s, u"DEB"_s, u".deb"_s, Family::SystemPackage, u"shippingbox"_s},
        {u"rpm"_s, u"RPM"_s, u".rpm"_s, Family::SystemPackage, u"shippingbox"_s},
        {u"tar.gz"_s, u"TAR.GZ"_s, u".tar.gz"_s, Family::Archive, u"archivebox"_s},
        {u"tgz"_s, u"TGZ"_s, u".tgz"_s, Family::Archive, u"archivebox"_s},
        {u"tar.xz"_s, u"TAR.XZ"_s, u".tar.xz"_s, Family::Archive, u"archivebox"_s},
        {u"tar.zst"_s, u"TAR.ZST"_s, u".tar.zst"_s, Family::Archive, u"archivebox"_s},
        {u"zip"_s, u"ZIP"_s, u".zip"_s, Family::Archive, u"archivebox"_s},
    };
    // Every platform other than macOS gets the Linux list.
    return platform == AppPlatform::MacOS ? mac : linux;
}

QString AppPackageKinds::symbol(const QString &id)
{
    // An id on both lists, such as "zip", takes the Linux entry; "dmg" is found only in the second
    // round.
    for (AppPlatform platform : {AppPlatform::Linux, AppPlatform::MacOS}) {
        const QList<AppPackageKind> &kinds = forPlatform(platform);
        if (const auto kind = std::ranges::find(kinds, id, &AppPackageKind::id); kind != kinds.end())
            return kind->symbol;
    }
    return u"archivebox"_s;
}

// On Linux "app-1.0-linux.tar.gz" is an archive that names its system and is offered,
// "app-1.0.tar.gz" is dropped by the last test, and "app-dbgsym.deb" is dropped by the word list
// although its suffix fits.
std::optional<AppPackageKind> AppPackageKinds::match(const QString &name, AppPlatform platform)
{
    // Only the part after the last slash is judged, so a folder called "linux" can't vouch for an
    // archive inside it.
    const QString lower = name.section(u'/', -1).toLower();
    std::optional<AppPackageKind> found;
    for (const AppPackageKind &kind : forPlatform(platform)) {
        // The suffix must end the name, so "app.deb.sha256" matches no kind.
        if (lower.endsWith(kind.suffix))
            found = kind;
    }
    // The word tests below apply to Linux only; for macOS the suffix alone decides.
    if (!found || platform == AppPlatform::MacOS)
        return found;
    // Source code, debugging symbols and checksum lists are never what the user came to install.
    if (namesWord(lower,
            u"source|src|sources|dbg|debug|dbgsym|debuginfo|debugsource|symbols|checksums|"
            u"sha256sums|sha512sums|sha1sums|md5sums"_s))
        return std::nullopt;
    // A zip or a tarball is as often for Windows or a Mac as for Linux; only one that says so counts.
    if (found->family == Family::Archive && !namesWord(lower, u"linux"_s))
        return std::nullopt;
    return found;
}

AppProcessor AppPackageKinds::processor(const QString &name)
{
    const QString lower = name.section(u'/', -1).toLower();
    // Empty until a row matches, which keeps "nothing named yet" apart from every real value.
    std::optional<AppProcessor> named;
    for (const ProcessorSpelling &spelling : processorSpellings()) {
        // Two spellings from one row agree: "app_x86_64_amd64.deb" is still X86_64. "all" is a row
        // too, so "app-all-arm64.deb" names two and ends as Unknown.
        if (!namesWord(lower, spelling.spellings))
            continue;
        if (named)
            return AppProcessor::Unknown; // "x86_64-arm64": which one is it?
        named = spelling.processor;
    }
    return named.value_or(AppProcessor::Unknown);
}

// Unknown gives an empty label. The switch has no default, so a compiler that warns about
// unhandled enumerators points here when one is added.
QString AppPackageKinds::processorLabel(AppProcessor processor)
{
    switch (processor) {
    case AppProcessor::X86_64:
        return u"x86-64"_s;
    case AppProcessor::Aarch64:
        return u"ARM64"_s;
    case AppProcessor::Armv7:
        return u"ARMv7"_s;
    case AppProcessor::I686:
        return u"x86 32-bit"_s;
    case AppProcessor::Any:
        return u"any processor"_s;
    case AppProcessor::Other:
        return u"another processor"_s;
    case AppProcessor::Unknown:
        break;
    }
    return {};
}

bool AppPackageKinds::runsOn(AppProcessor built, AppProcessor host)
{
    // Processors must be equal, with no allowance for compatible ones: an I686 package is refused
    // on an X86_64 host. On an Unknown host only packages built for Unknown or Any pass.
    return built == AppProcessor::Unknown || built == AppProcessor::Any || built == host;
}

int AppPackageKinds::preference(const AppPackageKind &kind, PackageSystem system)
{
    // Tested before the family because DEB and RPM share one. With Dpkg a DEB gets 0, an AppImage
    // 1, a tarball 2 and an RPM 3; with no package system, DEB and RPM both get 3.
    const bool own = (system == PackageSystem::Dpkg && kind.id == u"deb"_s)
        || (system == PackageSystem::Rpm && kind.id == u"rpm"_s);
    if (own)
        return 0;
    switch (kind.family) {
    case Family::AppImage:
        return 1;
    case Family::Archive:
        return 2;
    default:
        return 3; // the other system's package, or a Mac one
    }
}
