// SPDX-License-Identifier: MIT
#include "appdownloads.h"

#include "downloads/appchecksumfile.h"
#include "downloads/appdownloadrecord.h"
#include "downloads/appimagesignature.h"
#include "downloads/apppackagesecurity.h"
#include "github/boundedbody.h"
#include "github/githubattestations.h"
#include "github/githubdirectsession.h"
#include "github/githubjson.h"
#include "github/githubnames.h"
#include "github/githubreply.h"
#include "github/githubrequests.h"
#include "github/releasetransfer.h"
#include "github/replywait.h"
#include "platform/homepath.h"
#include "platform/regularfile.h"
#include "platform/text.h"
#include "platform/xattrs.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

// Finds a repository's latest stable release and brings one of its packages into the download
// folder without opening it. inspectLatest() yields the inspection that download() takes together
// with the chosen asset. download() then fetches to a temporary file, checks size, checksum,
// format, signature and earlier downloads, and only after that gives the file its name and records
// it. The record is read once at the start, and that copy serves the later checks. buildReport()
// stands apart and looks up provenance by SHA-256. The GnuPG folder lies beside the record, so it
// exists only for downloads that keep one.
QString AppDownloadOptions::gnupgHome() const
{
    return recordPath ? QFileInfo(*recordPath).absolutePath() + u"/gnupg"_s : QString();
}

namespace AppDownloads {

namespace {

// "App-1.0-1A2B3C4D-E.tar.gz": the name with ten characters of a new UUID before its package suffix,
// which keeps its own letter case on Linux (".AppImage") and is lower-cased for a Mac.
QString alternateName(const QString &name, const AppPackageKind &kind, AppPlatform platform)
{
    // For "App-1.0.tar.gz" with the suffix ".tar.gz" the stem is 14 - 7 = 7 characters, "App-1.0".
    // The ten UUID characters are its first eight digits, a hyphen and one digit more. The name
    // must end in the kind's suffix, whatever its case, for this arithmetic to hold.
    const qsizetype stem = name.size() - kind.suffix.size();
    const QString suffix = platform == AppPlatform::MacOS ? kind.suffix : name.mid(stem);
    return name.left(stem) % u'-' % upperCaseUuid().left(10) % suffix;
}

// What a download refuses and how it says so, in the words of the platform the packages are for.
struct PlatformWords {
    // Said by readRelease() when the release has no candidate for the platform.
    QString noPackages;
    // Said when the bytes are not of the format that the name promises.
    QString wrongFormat;
    // Said when the marks of origin couldn't be set on the file, which is then not saved.
    QString notMarked;
};

const PlatformWords &wordsFor(AppPlatform platform)
{
    // Built once and kept for the life of the program, so the returned reference stays valid.
    static const PlatformWords mac{u"No DMG, ZIP, or PKG assets available in this release."_s,
        u"Package contents do not match the advertised ZIP, DMG or PKG format."_s,
        u"Could not preserve macOS quarantine protections. File discarded."_s};
    static const PlatformWords linux{u"No AppImage, DEB, RPM, or Linux archive assets available in this release."_s,
        u"Package contents do not match the advertised AppImage, DEB, RPM or archive format."_s,
        u"Could not mark the downloaded file as coming from the internet. File discarded."_s};
    return platform == AppPlatform::MacOS ? mac : linux;
}

// Judges the path the request will really send: every segment as the server decodes it. A "." or ".."
// segment (plain or percent-encoded), an empty one or an encoded slash could walk the request out of
// this repository's releases, so any of them refuses the address.
bool onReleasePath(const QUrl &url, const QString &repository)
{
    if (!url.isValid() || url.scheme() != u"https"_s || url.host() != u"github.com"_s)
        return false;
    const QStringList segments = url.path(QUrl::FullyEncoded).split(u'/');
    // The path starts with a slash, so the first piece of the split is empty and is left out
    // below; anything else is no absolute path.
    if (segments.size() < 2 || !segments.first().isEmpty())
        return false;
    QStringList decoded;
    for (const QString &segment : segments.sliced(1)) {
        // Decoded after the split, so that an encoded slash shows up inside a segment.
        // "v1%2F..%2Fx" is one segment here and decodes to "v1/../x", which is refused; decoding
        // first would have hidden where it came from.
        const QString text = QUrl::fromPercentEncoding(segment.toUtf8());
        if (text.isEmpty() || text == u"."_s || text == u".."_s || text.contains(u'/') || text.contains(u'\\'))
            return false;
        decoded.append(text);
    }
    const QString path = u'/' + decoded.join(u'/');
    // The slash after the repository matters: for "owner/app" a path under "owner/app2" must not
    // pass.
    return path.startsWith(u"/"_s + repository + u"/releases/download/"_s);
}

QString savedNote(AppPlatform platform, const QString &downloadRoot)
{
    if (platform == AppPlatform::MacOS)
        return u"Downloaded to ~/Downloads/Lumarin. macOS will check the package when you open it. Lumarin did "
               u"not install or execute anything."_s;
    return u"Downloaded to %1 and marked as coming from GitHub. Lumarin did not install or execute anything."_s.arg(
        homeRelativePath(QDir::cleanPath(downloadRoot)));
}

// The tests go from the transport to the content: the body is parsed only when the answer arrived
// whole and with status 200. Failures to connect or to parse are platform errors, while a release
// that can't serve this platform is a release error.
Expected<AppReleaseInspection, AppDownloadError> readRelease(
    const GitHubReply &answer, const QString &repository, AppPlatform platform, const AppHost &host)
{
    if (answer.transportError)
        return Unexpected(AppDownloadError::platform(*answer.transportError));
    if (answer.status != 200)
        return Unexpected(AppDownloadError::release(
            u"No published GitHub release was found. The repository may provide only source code."_s));
    if (answer.exceeded)
        return Unexpected(AppDownloadError::release(u"Release metadata exceeds limits."_s));
    const auto json = GitHubJson::parse(answer.body);
    if (!json)
        return Unexpected(AppDownloadError::platform(json.error()));
    const std::optional<AppRelease> release = AppRelease::fromJson(*json);
    if (!release)
        return Unexpected(AppDownloadError::platform(GitHubJson::unexpectedShapeText()));
    if (release->prerelease || release->draft)
        return Unexpected(AppDownloadError::release(u"Only stable published releases can be downloaded."_s));
    // The candidates depend on the platform and the host, so they are asked of the finished
    // inspection, and one without any is never returned.
    const AppReleaseInspection inspection{repository, *release, platform, host};
    if (inspection.candidates().isEmpty())
        return Unexpected(AppDownloadError::release(wordsFor(platform).noPackages));
    return inspection;
}

// Moves the checked temporary file into the download folder under the asset's name, or an alternate
// one when a file already has it, never over an existing file.
Expected<QString, AppDownloadError> saveInFolder(const QString &path, const QUrl &url, const AppReleaseAsset &asset,
    const AppPackageKind &kind, AppPlatform platform, const QString &downloadRoot)
{
    // The folder stays open for the whole function, and both attempts save through this descriptor
    // rather than by looking the path up again.
    const Fd folder = AppPackageSecurity::secureDirectory(downloadRoot);
    if (!folder)
        return Unexpected(
            AppDownloadError::destination(u"Downloads folder is inaccessible or contains an unsafe symbolic link."_s));

    // The saved file carries the marks before it appears under its name; a package that can't keep
    // them is never saved.
    const QString origin = url.toString(QUrl::FullyEncoded);
    // The temporary file's own name goes into the mark.
    const QString suffix = QFileInfo(path).fileName();
    const auto mark = [&origin, &suffix](int fd) { return Xattrs::markDownloaded(fd, origin, suffix); };
    QString savedName = asset.name;
    AppPackageSecurity::Saved saved = AppPackageSecurity::saveExclusively(path, savedName, folder.get(), mark);
    // One retry only. The alternate name carries new random characters, so a second clash is
    // reported as a failure rather than tried again.
    if (saved == AppPackageSecurity::Saved::NameTaken) {
        savedName = alternateName(asset.name, kind, platform);
        saved = AppPackageSecurity::saveExclusively(path, savedName, folder.get(), mark);
    }
    // Both attempts end here, so this also covers a mark that failed under the alternate name.
    if (saved == AppPackageSecurity::Saved::NotMarked)
        return Unexpected(AppDownloadError::destination(wordsFor(platform).notMarked));
    if (saved != AppPackageSecurity::Saved::Done)
        return Unexpected(
            AppDownloadError::destination(u"Unable to save download safely without replacing an existing file."_s));
    return savedName;
}

// The checksum the release's own checksum file lists for an asset GitHub advertised no digest for.
struct ListedChecksum {
    std::optional<AppChecksumFile::Listed> listed; // none: no checksum file names the asset
    // Kept for the message when the checksum turns out to differ; empty when nothing is listed.
    QString fileName;
};

// Fetches the release's checksum files that could name the asset, bounded and from the release's own
// download path, until one does. A file that names it with two digests, or that can't be fetched,
// refuses the download: the check it offers would be skipped.
QCoro::Task<Expected<ListedChecksum, AppDownloadError>> checksumFromRelease(
    AppReleaseAsset asset, AppReleaseInspection inspection)
{
    // The first file that names the asset decides and the rest aren't fetched; a file that doesn't
    // name it passes the search on to the next.
    for (const AppReleaseAsset &file : AppChecksumFile::candidates(inspection.release.assets, asset.name)) {
        const QUrl url(file.browser_download_url, QUrl::StrictMode);
        if (!onReleasePath(url, inspection.repository))
            continue;
        const QString unavailable
            = u"The release's checksum file “%1” couldn't be fetched. Nothing was saved."_s.arg(file.name);
        QCoro::Task<ReleaseTransfer> fetching = ReleaseTransfer::fetch(url, file.size);
        const ReleaseTransfer transfer = co_await fetching;
        if (transfer.transportError)
            co_return Unexpected(AppDownloadError::platform(*transfer.transportError));
        // The size must be exactly the one the release states: a list cut short could lack the
        // asset's line and look as if it never named it.
        if (transfer.status != 200 || transfer.exceededSize || !transfer.file || transfer.file->size() != file.size)
            co_return Unexpected(AppDownloadError::package(unavailable));
        const std::optional<QByteArray> bytes
            = RegularFile::read(transfer.file->fileName(), AppChecksumFile::sizeLimit);
        if (!bytes)
            co_return Unexpected(AppDownloadError::package(unavailable));
        const AppChecksumFile::Finding finding = AppChecksumFile::lookUp(*bytes, file.name, asset.name);
        if (finding.conflicting)
            co_return Unexpected(AppDownloadError::package(
                u"The release's checksum file “%1” lists two different checksums for this file. Nothing was saved."_s
                    .arg(file.name)));
        if (finding.listed)
            co_return ListedChecksum{finding.listed, file.name};
    }
    // Every file was read and none names the asset. That is no error: the download goes on without
    // a listed checksum.
    co_return ListedChecksum{};
}

QString listedSha256(const ListedChecksum &listed, const AppSavedPackage &saved)
{
    // A SHA-512 list proved the same bytes whose SHA-256 was taken.
    return listed.listed ? saved.sha256 : QString();
}

QString changedText(const DownloadedApp &before, const QString &now)
{
    return u"This release's file changed since you downloaded it on %1: SHA-256 was %2, now %3."_s.arg(
        before.downloadedAt.toLocalTime().toString(u"yyyy-MM-dd"_s), before.sha256, now);
}

// Tells in words what has already been proved; it checks nothing itself. The caller must have
// compared the digests first, as download() does.
QStringList checksApplied(const AppReleaseInspection &inspection, bool advertised, const ListedChecksum &listed)
{
    QStringList checks;
    if (advertised)
        checks.append(u"GitHub's SHA-256 digest for this file matches."_s);
    if (listed.listed)
        checks.append(checksumFileText(listed.listed->algorithm));
    if (inspection.release.immutable)
        checks.append(u"GitHub marks this release immutable: its tag and files can no longer be changed."_s);
    return checks;
}

DownloadedApp recordOf(const AppSavedPackage &saved, const AppReleaseAsset &asset,
    const AppReleaseInspection &inspection, const QString &advertisedSha256)
{
    const AppProcessor processor = AppPackageKinds::processor(asset.name);
    // asset.size can stand for the saved file's size because download() refuses a transfer of any
    // other length. A name that tells no processor is recorded as empty.
    return DownloadedApp{inspection.repository, inspection.release.tag_name, asset.name, saved.kind.id,
        processor == AppProcessor::Unknown ? QString() : AppPackageKinds::processorLabel(processor), advertisedSha256,
        saved.sha256, asset.size, saved.path, QDateTime::currentDateTimeUtc(), saved.checks, saved.signingKey};
}

// A signature that doesn't verify, or one by another key than the one that first signed this
// repository's AppImages, refuses the download.
std::optional<QString> signatureRefusal(
    const AppImageSignature::Verdict &signature, const AppRecordContents &recorded, const QString &repository)
{
    if (signature.state == AppImageSignature::Verdict::State::Invalid)
        return signature.failure + u" Nothing was saved."_s;
    // value() gives an empty string for a repository without a key, so the first verified
    // signature is accepted and its key becomes the one kept.
    const QString kept = recorded.signingKeys.value(repository);
    if (signature.state == AppImageSignature::Verdict::State::Verified && !kept.isEmpty()
        && kept != signature.fingerprint)
        return u"This AppImage is signed with the key %1, not with the key %2 that signed %3's AppImages before. "
               u"Nothing was saved."_s.arg(signature.fingerprint, kept, repository);
    // An AppImage without a signature also gets here; describeSignature() adds a warning when the
    // repository has a kept key.
    return std::nullopt;
}

void describeSignature(AppSavedPackage &saved, const AppImageSignature::Verdict &signature,
    const AppRecordContents &recorded, const QString &repository)
{
    // `recorded` was read before this download was added, so an empty value still means that this
    // is the first signed AppImage from the repository.
    const QString kept = recorded.signingKeys.value(repository);
    if (signature.state == AppImageSignature::Verdict::State::Verified)
        saved.checks.append(kept.isEmpty()
                ? u"The AppImage's signature verifies with the key it carries, %1. Lumarin keeps this key for %2: "
                  u"a later AppImage signed with another key is refused."_s.arg(signature.fingerprint, repository)
                : u"The AppImage is signed with %1, the key that signed %2's AppImages before."_s.arg(
                    signature.fingerprint, repository));
    else if (saved.kind.id == u"appimage"_s && !kept.isEmpty())
        saved.warning = u"This AppImage is not signed, though %1 signed its AppImages before with the key %2."_s.arg(
            repository, kept);
}

} // namespace

QString checksumFileText(AppChecksumFile::Algorithm algorithm)
{
    return u"The release's checksum file lists this file's %1. This shows the file is the one the release "
           u"lists, not who built it."_s.arg(AppChecksumFile::label(algorithm));
}

QString defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + u"/Lumarin"_s;
}

QCoro::Task<Expected<AppReleaseInspection, AppDownloadError>> inspectLatest(
    QString repository, AppPlatform platform, AppHost host, QString token)
{
    // Checked before the name is put into the address below, where a stray slash or "?" would ask
    // for something else.
    if (!GitHubNames::validRepository(repository))
        co_return Unexpected(AppDownloadError::release(u"Invalid GitHub owner/repository."_s));

    const QNetworkRequest request
        = GitHubRequests::api(QUrl(u"https://api.github.com/repos/"_s + repository + u"/releases/latest"_s), token,
            "Lumarin/0.3", 16'000, false);
    // Declared before the wait and the body, which both refer to it: locals are destroyed in
    // reverse order, so the reply outlives them.
    std::unique_ptr<QNetworkReply> reply(GitHubDirectSession::session().get(request));
    ReplyWait wait(*reply);
    // Attached before the wait begins, so that metadataLimit holds while the answer comes in and
    // not only once it is complete.
    BoundedBody body(*reply, metadataLimit, wait);
    co_await wait.ended();
    co_return readRelease(GitHubReply::read(*reply, body), repository, platform, host);
}

// The arguments are taken by value because the coroutine goes on after its caller's statement has
// ended; references could dangle at the first co_await. Every refusal returns before
// saveInFolder(), so the download folder gets the file only when all checks have passed.
QCoro::Task<Expected<AppSavedPackage, AppDownloadError>> download(AppReleaseAsset asset,
    AppReleaseInspection inspection, QString downloadRoot, Cancellation cancellation, AppDownloadOptions options)
{
    // Without a cancellation object the download can't be cancelled. The question is asked again
    // after each wait, as the asker may have gone meanwhile.
    const auto cancelled = [&cancellation] { return cancellation && cancellation->isCancelled(); };
    const AppPlatform platform = inspection.platform;
    const std::optional<AppPackageKind> kind = asset.kind(platform);
    // The name later becomes a file name in the download folder, so it is judged before anything
    // is fetched.
    if (!kind || !asset.supported(platform) || !AppPackageSecurity::safeFileName(asset.name))
        co_return Unexpected(AppDownloadError::package(u"Invalid release filename or file size."_s));
    const QUrl url(asset.browser_download_url, QUrl::StrictMode);
    if (!onReleasePath(url, inspection.repository))
        co_return Unexpected(
            AppDownloadError::package(u"This asset is not hosted at the expected GitHub release path."_s));
    // A record that can't be read can't say whether this file changed under its tag, nor take it.
    std::optional<AppDownloadRecord> record;
    AppRecordContents recorded;
    // Read before the network is used, so an unreadable record stops the download before any bytes
    // are spent on it. Without a path there is no record, and `recorded` stays empty.
    if (options.recordPath) {
        record.emplace(*options.recordPath);
        Expected<AppRecordContents, QString> contents = record->read();
        if (!contents)
            co_return Unexpected(AppDownloadError::destination(contents.error()));
        recorded = std::move(contents).value();
    }

    const bool advertised = asset.hasSha256();
    // mid(7) drops as many characters as "sha256:" has, so a digest of 71 characters leaves the 64
    // hexadecimal digits a SHA-256 needs. Lower case is needed because the comparison further down
    // is exact.
    const QString expected = advertised ? asset.digest->mid(7).toLower() : QString();
    if (advertised && expected.size() != 64)
        co_return Unexpected(AppDownloadError::package(u"Invalid release checksum."_s));
    ListedChecksum listed;
    // GitHub's own digest comes first; the release's checksum files are fetched only when there is
    // none.
    if (!advertised) {
        QCoro::Task<Expected<ListedChecksum, AppDownloadError>> looking = checksumFromRelease(asset, inspection);
        Expected<ListedChecksum, AppDownloadError> found = co_await looking;
        if (!found)
            co_return Unexpected(found.error());
        listed = std::move(found).value();
    }
    if (cancelled())
        co_return Unexpected(AppDownloadError::cancelled());

    QCoro::Task<ReleaseTransfer> fetching = ReleaseTransfer::fetch(url, asset.size);
    const ReleaseTransfer transfer = co_await fetching;
    if (cancelled())
        co_return Unexpected(AppDownloadError::cancelled());
    // The temporary file is removed with `transfer` on every way out, unless it was saved.
    if (transfer.transportError)
        co_return Unexpected(AppDownloadError::platform(*transfer.transportError));
    if (transfer.status != 200)
        co_return Unexpected(AppDownloadError::package(u"The release download failed."_s));
    // A file one byte short is refused as firmly as one too long, before the work of hashing it.
    if (transfer.exceededSize || !transfer.file || transfer.file->size() != asset.size)
        co_return Unexpected(
            AppDownloadError::package(u"The downloaded file does not match GitHub's advertised size."_s));

    // Hashing a package of hundreds of megabytes happens off the main thread; the window stays live.
    // The hash is taken even when GitHub advertised none: it names the file in the provenance lookup.
    // (The future is made outside the co_await: GCC 12 frees temporaries of a co_await expression early.)
    const QString path = transfer.file->fileName();
    // SHA-512 is computed only when the checksum file lists one; SHA-256 is needed in every case,
    // for the record and for the comparison with earlier downloads.
    const bool wantsSha512 = listed.listed && listed.listed->algorithm == AppChecksumFile::Algorithm::Sha512;
    // The worker gets only the path. `transfer` owns the temporary file and lives in the
    // coroutine's frame, so the file is still there while the worker reads it.
    const QFuture<AppPackageSecurity::PackageFacts> examination
        = QtConcurrent::run(AppPackageSecurity::examine, path, kind->id, true, wantsSha512);
    const AppPackageSecurity::PackageFacts facts = co_await examination;
    if (cancelled())
        co_return Unexpected(AppDownloadError::cancelled());
    if (facts.readFailed)
        co_return Unexpected(AppDownloadError::platform(u"Unable to verify checksum."_s));
    if (!facts.sha256)
        co_return Unexpected(AppDownloadError::platform(u"Couldn't read the downloaded package."_s));
    if (advertised && *facts.sha256 != expected)
        co_return Unexpected(AppDownloadError::package(u"Release SHA-256 checksum mismatch."_s));
    // The listed value is compared with the hash of its own algorithm; a SHA-512 list says nothing
    // directly about the SHA-256.
    if (listed.listed && (wantsSha512 ? *facts.sha512 : *facts.sha256) != listed.listed->hex)
        co_return Unexpected(AppDownloadError::package(
            u"The release's checksum file “%1” lists another %2 for this file. Nothing was saved."_s.arg(
                listed.fileName, AppChecksumFile::label(listed.listed->algorithm))));
    // This is the signature of the file format, the bytes that tell an archive from a DEB, and not
    // the cryptographic one verified below.
    if (!facts.signatureMatches)
        co_return Unexpected(AppDownloadError::package(wordsFor(platform).wrongFormat));
    AppImageSignature::Verdict signature;
    // Only with a record: the GnuPG folder lies beside it, and it holds the key that a signature
    // is compared with.
    if (record && kind->id == u"appimage"_s) {
        const QFuture<AppImageSignature::Verdict> verifying
            = QtConcurrent::run(AppImageSignature::verify, path, options.gnupgHome());
        signature = co_await verifying;
        // The last question about cancelling. Nothing below waits, so once saving begins it runs
        // through to the record.
        if (cancelled())
            co_return Unexpected(AppDownloadError::cancelled());
    }
    if (const std::optional<QString> refusal = signatureRefusal(signature, recorded, inspection.repository))
        co_return Unexpected(AppDownloadError::package(*refusal));
    // Asked after the other checks, so acceptChanged waives this one alone: a changed file must
    // still match its checksum, format and key.
    if (const std::optional<DownloadedApp> before
        = recorded.changedUnderTag(inspection.repository, inspection.release.tag_name, asset.name, *facts.sha256);
        before && !options.acceptChanged)
        co_return Unexpected(AppDownloadError::changed(changedText(*before, *facts.sha256)));

    const Expected<QString, AppDownloadError> savedName = saveInFolder(path, url, asset, *kind, platform, downloadRoot);
    if (!savedName)
        co_return Unexpected(savedName.error());
    transfer.file->setAutoRemove(false); // it has a new name now; nothing is left to delete
    // Built only from what was proved above. The path uses savedName, which may be the alternate
    // name rather than the asset's.
    AppSavedPackage saved{*savedName, QDir::cleanPath(downloadRoot) + u'/' + *savedName, *facts.sha256, *kind,
        savedNote(platform, downloadRoot), checksApplied(inspection, advertised, listed), {}, signature.fingerprint,
        {}};
    describeSignature(saved, signature, recorded, inspection.repository);
    if (record) {
        // The advertised checksum is GitHub's digest, else the SHA-256 of bytes that a checksum
        // file confirmed, else empty.
        const DownloadedApp app
            = recordOf(saved, asset, inspection, advertised ? expected : listedSha256(listed, saved));
        // The file is already in place, so a record that can't be written doesn't turn the
        // download into a failure; the reason travels with the saved package.
        if (const std::optional<QString> failure = record->recordDownload(app, options.replacing))
            saved.recordFailure = *failure;
    }
    co_return saved;
}

// An empty string means that no provenance was found, so the caller needs no separate error path.
// The hash comes from the caller; nothing is read from disk.
QCoro::Task<QString> buildReport(QString repository, QString sha256, QString token)
{
    QCoro::Task<std::optional<BuildProvenance>> lookup = GitHubAttestations::lookUp(repository, sha256, token);
    const std::optional<BuildProvenance> found = co_await std::move(lookup);
    co_return found ? found->text() : QString();
}

} // namespace AppDownloads
