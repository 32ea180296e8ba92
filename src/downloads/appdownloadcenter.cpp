// SPDX-License-Identifier: MIT
#include "appdownloadcenter.h"

#include "downloads/apppackagesecurity.h"
#include "github/boundedbody.h"
#include "github/replywait.h"
#include "github/githubattestations.h"
#include "github/githubdirectsession.h"
#include "github/githubnames.h"
#include "github/githubjson.h"
#include "github/githubreply.h"
#include "github/githubrequests.h"
#include "github/releasetransfer.h"
#include "platform/digest.h"
#include "platform/homepath.h"
#include "platform/text.h"
#include "platform/workspace.h"
#include "platform/xattrs.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace {

// "App-1.0-1A2B3C4D-E.tar.gz": the name with ten characters of a new UUID before its package suffix,
// which keeps its own letter case on Linux (".AppImage") and is lower-cased for a Mac.
QString alternateName(const QString &name, const AppPackageKind &kind, AppPlatform platform)
{
    const qsizetype stem = name.size() - kind.suffix.size();
    const QString suffix = platform == AppPlatform::MacOS ? kind.suffix : name.mid(stem);
    return name.left(stem) % u'-' % upperCaseUuid().left(10) % suffix;
}

// What a download refuses and how it says so, in the words of the platform the packages are for.
struct PlatformWords {
    QString noPackages;
    QString wrongFormat;
    QString notMarked;
};

const PlatformWords &wordsFor(AppPlatform platform)
{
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
    if (segments.size() < 2 || !segments.first().isEmpty())
        return false;
    QStringList decoded;
    for (const QString &segment : segments.sliced(1)) {
        const QString text = QUrl::fromPercentEncoding(segment.toUtf8());
        if (text.isEmpty() || text == u"."_s || text == u".."_s || text.contains(u'/') || text.contains(u'\\'))
            return false;
        decoded.append(text);
    }
    const QString path = u'/' + decoded.join(u'/');
    return path.startsWith(u"/"_s + repository + u"/releases/download/"_s);
}

} // namespace

AppDownloadCenter::AppDownloadCenter(std::optional<QString> downloadRoot, QObject *parent)
    : QObject(parent)
    , m_downloadRoot(
          downloadRoot.value_or(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + u"/Lumarin"_s))
    , m_workspace(&Workspace::system())
{
}

QCoro::Task<> AppDownloadCenter::inspect(QString repository, QString token)
{
    setInspection(std::nullopt);
    setSelectedAssetID(std::nullopt);
    setNote({});
    setError({});
    setRevealURL({});
    setProvenance({});
    ++m_generation;
    setBusy(true);
    setShowingRelease(true);

    QPointer<AppDownloadCenter> self(this);
    m_token = token;
    const std::optional<QString> failure = co_await fetchRelease(repository, token);
    if (!self)
        co_return;
    if (failure)
        setError(*failure);
    setBusy(false);
}

QCoro::Task<std::optional<QString>> AppDownloadCenter::fetchRelease(QString repository, QString token)
{
    if (!GitHubNames::validRepository(repository))
        co_return u"Invalid GitHub owner/repository."_s;

    const QNetworkRequest request
        = GitHubRequests::api(QUrl(u"https://api.github.com/repos/"_s + repository + u"/releases/latest"_s), token,
            "Lumarin/0.3", 16'000, false);

    std::unique_ptr<QNetworkReply> reply(GitHubDirectSession::session().get(request));
    ReplyWait wait(*reply);
    BoundedBody body(*reply, metadataLimit, wait);
    QPointer<AppDownloadCenter> self(this);
    co_await wait.ended();
    if (!self)
        co_return std::nullopt;

    const GitHubReply answer = GitHubReply::read(*reply, body);
    if (answer.transportError)
        co_return *answer.transportError;
    if (answer.status != 200)
        co_return u"No published GitHub release was found. The repository may provide only source code."_s;
    if (answer.exceeded)
        co_return u"Release metadata exceeds limits."_s;
    const auto json = GitHubJson::parse(answer.body);
    if (!json)
        co_return json.error();
    const std::optional<AppRelease> release = AppRelease::fromJson(*json);
    if (!release)
        co_return GitHubJson::unexpectedShapeText();
    if (release->prerelease || release->draft)
        co_return u"Only stable published releases can be downloaded."_s;
    const AppReleaseInspection inspection{repository, *release, m_platform, m_host};
    if (inspection.candidates().isEmpty())
        co_return wordsFor(m_platform).noPackages;
    setInspection(inspection);
    setSelectedAssetID(inspection.preferred());
    co_return std::nullopt;
}

QCoro::Task<> AppDownloadCenter::download()
{
    const std::optional<AppReleaseAsset> asset = selectedAsset();
    if (!asset || !m_inspection)
        co_return;
    setBusy(true);
    setError({});
    setNote({});
    setRevealURL({});
    setProvenance({});
    ++m_generation;

    QPointer<AppDownloadCenter> self(this);
    const AppReleaseInspection inspection = *m_inspection;
    const Expected<Saved, QString> saved = co_await downloadAsset(*asset, inspection);
    if (!self)
        co_return;
    if (!saved) {
        setError(saved.error());
        setBusy(false);
        co_return;
    }
    m_savedSha256 = saved->sha256;
    recordSaved(saved->name, *asset->kind(inspection.platform), inspection.platform);
    setBusy(false);
}

QCoro::Task<> AppDownloadCenter::downloadAndReport()
{
    QPointer<AppDownloadCenter> self(this);
    co_await download();
    if (self && m_error.isEmpty() && !m_revealURL.isEmpty())
        co_await lookUpProvenance(m_savedSha256, m_token);
}

QCoro::Task<> AppDownloadCenter::lookUpProvenance(QString sha256, QString token)
{
    if (!m_inspection)
        co_return;
    const quint64 generation = m_generation;
    QPointer<AppDownloadCenter> self(this);
    QCoro::Task<std::optional<BuildProvenance>> lookup
        = GitHubAttestations::lookUp(m_inspection->repository, sha256, token);
    const std::optional<BuildProvenance> found = co_await std::move(lookup);
    if (!self || generation != m_generation)
        co_return;
    setProvenance(found ? found->text() : QString());
}

void AppDownloadCenter::openSavedPackage()
{
    if (m_savedOpensInInstaller && m_revealURL.isLocalFile())
        m_workspace->openUrl(m_revealURL);
}

QCoro::Task<Expected<AppDownloadCenter::Saved, QString>> AppDownloadCenter::downloadAsset(
    AppReleaseAsset asset, AppReleaseInspection inspection)
{
    const AppPlatform platform = inspection.platform;
    const std::optional<AppPackageKind> kind = asset.kind(platform);
    if (!kind || !asset.supported(platform) || !AppPackageSecurity::safeFileName(asset.name))
        co_return Unexpected(u"Invalid release filename or file size."_s);
    const QUrl url(asset.browser_download_url, QUrl::StrictMode);
    if (!onReleasePath(url, inspection.repository))
        co_return Unexpected(u"This asset is not hosted at the expected GitHub release path."_s);

    QPointer<AppDownloadCenter> self(this);
    const ReleaseTransfer transfer = co_await ReleaseTransfer::fetch(url, asset.size);
    if (!self)
        co_return Unexpected(QString());
    // The temporary file is removed with `transfer` on every way out, unless it was saved.
    if (transfer.transportError)
        co_return Unexpected(*transfer.transportError);
    if (transfer.status != 200)
        co_return Unexpected(u"The release download failed."_s);
    if (transfer.exceededSize || !transfer.file || transfer.file->size() != asset.size)
        co_return Unexpected(u"The downloaded file does not match GitHub's advertised size."_s);

    const QString path = transfer.file->fileName();
    const bool advertised = asset.hasSha256();
    const QString expected = advertised ? asset.digest->mid(7).toLower() : QString();
    if (advertised && expected.size() != 64)
        co_return Unexpected(u"Invalid release checksum."_s);

    // Hashing a package of hundreds of megabytes happens off the main thread; the window stays live.
    // The hash is taken even when GitHub advertised none: it names the file in the provenance lookup.
    // (The future is made outside the co_await: GCC 12 frees temporaries of a co_await expression early.)
    const QFuture<AppPackageSecurity::PackageFacts> examination
        = QtConcurrent::run(AppPackageSecurity::examine, path, kind->id, true);
    const AppPackageSecurity::PackageFacts facts = co_await examination;
    if (!self)
        co_return Unexpected(QString());
    if (facts.readFailed)
        co_return Unexpected(u"Unable to verify checksum."_s);
    if (!facts.sha256)
        co_return Unexpected(u"Couldn't read the downloaded package."_s);
    if (advertised && *facts.sha256 != expected)
        co_return Unexpected(u"Release SHA-256 checksum mismatch."_s);
    if (!facts.signatureMatches)
        co_return Unexpected(wordsFor(platform).wrongFormat);

    const Fd folder = AppPackageSecurity::secureDirectory(m_downloadRoot);
    if (!folder)
        co_return Unexpected(u"Downloads folder is inaccessible or contains an unsafe symbolic link."_s);

    // The saved file carries the marks before it appears under its name; a package that can't keep
    // them is never saved.
    const QString origin = url.toString(QUrl::FullyEncoded);
    const QString suffix = QFileInfo(path).fileName();
    const auto mark = [&origin, &suffix](int fd) { return Xattrs::markDownloaded(fd, origin, suffix); };
    QString savedName = asset.name;
    AppPackageSecurity::Saved saved = AppPackageSecurity::saveExclusively(path, savedName, folder.get(), mark);
    if (saved == AppPackageSecurity::Saved::NameTaken) {
        savedName = alternateName(asset.name, *kind, platform);
        saved = AppPackageSecurity::saveExclusively(path, savedName, folder.get(), mark);
    }
    if (saved == AppPackageSecurity::Saved::NotMarked)
        co_return Unexpected(wordsFor(platform).notMarked);
    if (saved != AppPackageSecurity::Saved::Done)
        co_return Unexpected(u"Unable to save download safely without replacing an existing file."_s);
    transfer.file->setAutoRemove(false); // it has a new name now; nothing is left to delete
    co_return Saved{savedName, *facts.sha256};
}

void AppDownloadCenter::recordSaved(const QString &name, const AppPackageKind &kind, AppPlatform platform)
{
    const QString saved = QDir::cleanPath(m_downloadRoot) + u'/' + name;
    m_savedOpensInInstaller = kind.family == AppPackageKind::Family::SystemPackage;
    setRevealURL(QUrl::fromLocalFile(saved));
    m_downloadHistory.prepend(saved);
    if (m_downloadHistory.size() > historyLimit)
        m_downloadHistory.resize(historyLimit);
    Q_EMIT downloadHistoryChanged();
    setNote(savedNote(platform));
}

QString AppDownloadCenter::savedNote(AppPlatform platform) const
{
    if (platform == AppPlatform::MacOS)
        return u"Downloaded to ~/Downloads/Lumarin. macOS will check the package when you open it. Lumarin did "
               u"not install or execute anything."_s;
    return u"Downloaded to %1 and marked as coming from GitHub. Lumarin did not install or execute anything."_s.arg(
        homeRelativePath(QDir::cleanPath(m_downloadRoot)));
}

std::optional<AppReleaseAsset> AppDownloadCenter::selectedAsset() const
{
    if (!m_inspection || !m_selectedAssetID)
        return std::nullopt;
    for (const AppPackage &package : m_inspection->candidates()) {
        if (package.id() == *m_selectedAssetID)
            return package.asset;
    }
    return std::nullopt;
}

void AppDownloadCenter::setPlatform(AppPlatform platform)
{
    if (platform == m_platform)
        return;
    m_platform = platform;
    Q_EMIT platformChanged();
}

void AppDownloadCenter::setProvenance(const QString &provenance)
{
    if (provenance == m_provenance)
        return;
    m_provenance = provenance;
    Q_EMIT provenanceChanged();
}

void AppDownloadCenter::setShowingRelease(bool showing)
{
    if (showing == m_showingRelease)
        return;
    m_showingRelease = showing;
    Q_EMIT showingReleaseChanged();
}

void AppDownloadCenter::setInspection(const std::optional<AppReleaseInspection> &inspection)
{
    if (inspection == m_inspection)
        return;
    m_inspection = inspection;
    Q_EMIT inspectionChanged();
    Q_EMIT selectedAssetIDChanged(); // the selected asset is derived from the inspection
}

void AppDownloadCenter::setSelectedAssetID(std::optional<qint64> id)
{
    if (id == m_selectedAssetID)
        return;
    m_selectedAssetID = id;
    Q_EMIT selectedAssetIDChanged();
}

void AppDownloadCenter::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void AppDownloadCenter::setNote(const QString &note)
{
    if (note == m_note)
        return;
    m_note = note;
    Q_EMIT noteChanged();
}

void AppDownloadCenter::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void AppDownloadCenter::setRevealURL(const QUrl &url)
{
    if (url == m_revealURL)
        return;
    m_revealURL = url;
    Q_EMIT revealURLChanged();
}

QVariant AppDownloadCenter::inspectionValue() const
{
    return m_inspection ? QVariant::fromValue(*m_inspection) : QVariant();
}

QVariant AppDownloadCenter::selectedAssetIDValue() const
{
    return m_selectedAssetID ? QVariant(*m_selectedAssetID) : QVariant();
}

void AppDownloadCenter::setSelectedAssetIDValue(const QVariant &value)
{
    setSelectedAssetID(value.isValid() && !value.isNull() ? std::optional(value.toLongLong()) : std::nullopt);
}

QVariant AppDownloadCenter::selectedAssetValue() const
{
    const std::optional<AppReleaseAsset> asset = selectedAsset();
    return asset ? QVariant::fromValue(*asset) : QVariant();
}
