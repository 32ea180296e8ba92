// SPDX-License-Identifier: MIT
#include "appdownloadcenter.h"

#include "downloads/apppackagesecurity.h"
#include "github/boundedbody.h"
#include "github/githubdirectsession.h"
#include "github/githubnames.h"
#include "github/githubjson.h"
#include "github/githubreply.h"
#include "github/githubrequests.h"
#include "github/releasetransfer.h"
#include "platform/digest.h"
#include "platform/text.h"
#include "platform/xattrs.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace {

QString alternateName(const AppReleaseAsset &asset)
{
    const qsizetype dot = asset.name.lastIndexOf(u'.');
    const QString stem = dot < 0 ? asset.name : asset.name.left(dot);
    return stem % u'-' % upperCaseUuid().left(10) % u'.' % asset.fileType();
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
{
}

QCoro::Task<> AppDownloadCenter::inspect(QString repository, QString token)
{
    setInspection(std::nullopt);
    setSelectedAssetID(std::nullopt);
    setNote({});
    setError({});
    setRevealURL({});
    setBusy(true);
    setShowingRelease(true);

    QPointer<AppDownloadCenter> self(this);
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
    BoundedBody body(*reply, metadataLimit);
    QPointer<AppDownloadCenter> self(this);
    co_await qCoro(reply.get()).waitForFinished();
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
    const AppReleaseInspection inspection{repository, *release};
    const QList<AppReleaseAsset> candidates = inspection.candidates();
    if (candidates.isEmpty())
        co_return u"No DMG, ZIP, or PKG assets available in this release."_s;
    setInspection(inspection);
    setSelectedAssetID(candidates.first().id);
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

    QPointer<AppDownloadCenter> self(this);
    const std::optional<QString> failure = co_await downloadAsset(*asset, m_inspection->repository);
    if (!self)
        co_return;
    if (failure)
        setError(*failure);
    setBusy(false);
}

QCoro::Task<std::optional<QString>> AppDownloadCenter::downloadAsset(AppReleaseAsset asset, QString repository)
{
    if (!asset.supported() || !AppPackageSecurity::safeFileName(asset.name))
        co_return u"Invalid release filename or file size."_s;
    const QUrl url(asset.browser_download_url, QUrl::StrictMode);
    if (!onReleasePath(url, repository))
        co_return u"This asset is not hosted at the expected GitHub release path."_s;

    QPointer<AppDownloadCenter> self(this);
    const ReleaseTransfer transfer = co_await ReleaseTransfer::fetch(url, asset.size);
    if (!self)
        co_return std::nullopt;
    // The temporary file is removed with `transfer` on every way out, unless it was saved.
    if (transfer.transportError)
        co_return *transfer.transportError;
    if (transfer.status != 200)
        co_return u"The release download failed."_s;
    if (transfer.exceededSize || !transfer.file || transfer.file->size() != asset.size)
        co_return u"The downloaded file does not match GitHub's advertised size."_s;

    const QString path = transfer.file->fileName();
    const bool wantsHash = asset.digest && asset.digest->startsWith(u"sha256:"_s);
    const QString expected = wantsHash ? asset.digest->mid(7).toLower() : QString();
    if (wantsHash && expected.size() != 64)
        co_return u"Invalid release checksum."_s;

    // Hashing a package of hundreds of megabytes happens off the main thread; the window stays live.
    // (The future is made outside the co_await: GCC 12 frees temporaries of a co_await expression early.)
    const QFuture<AppPackageSecurity::PackageFacts> examination
        = QtConcurrent::run(AppPackageSecurity::examine, path, asset.fileType(), wantsHash);
    const AppPackageSecurity::PackageFacts facts = co_await examination;
    if (!self)
        co_return std::nullopt;
    if (wantsHash) {
        if (facts.readFailed)
            co_return u"Unable to verify checksum."_s;
        if (!facts.sha256)
            co_return u"Couldn't read the downloaded package."_s;
        if (*facts.sha256 != expected)
            co_return u"Release SHA-256 checksum mismatch."_s;
    }
    if (!facts.signatureMatches)
        co_return u"Package contents do not match the advertised ZIP, DMG or PKG format."_s;

    const Fd folder = AppPackageSecurity::secureDirectory(m_downloadRoot);
    if (!folder)
        co_return u"Downloads folder is inaccessible or contains an unsafe symbolic link."_s;

    // The saved file carries the marks before it appears under its name; a package that can't keep
    // them is never saved.
    const QString origin = url.toString(QUrl::FullyEncoded);
    const QString suffix = QFileInfo(path).fileName();
    const auto mark = [&origin, &suffix](int fd) { return Xattrs::markDownloaded(fd, origin, suffix); };
    QString savedName = asset.name;
    AppPackageSecurity::Saved saved = AppPackageSecurity::saveExclusively(path, savedName, folder.get(), mark);
    if (saved == AppPackageSecurity::Saved::NameTaken) {
        savedName = alternateName(asset);
        saved = AppPackageSecurity::saveExclusively(path, savedName, folder.get(), mark);
    }
    if (saved == AppPackageSecurity::Saved::NotMarked)
        co_return u"Could not preserve macOS quarantine protections. File discarded."_s;
    if (saved != AppPackageSecurity::Saved::Done)
        co_return u"Unable to save download safely without replacing an existing file."_s;
    transfer.file->setAutoRemove(false); // it has a new name now; nothing is left to delete
    recordSaved(savedName);
    co_return std::nullopt;
}

void AppDownloadCenter::recordSaved(const QString &name)
{
    const QString saved = QDir::cleanPath(m_downloadRoot) + u'/' + name;
    setRevealURL(QUrl::fromLocalFile(saved));
    m_downloadHistory.prepend(saved);
    if (m_downloadHistory.size() > historyLimit)
        m_downloadHistory.resize(historyLimit);
    Q_EMIT downloadHistoryChanged();
    setNote(u"Downloaded to ~/Downloads/Lumarin. macOS will check the package when you open it. Lumarin did not "
            u"install or execute anything."_s);
}

std::optional<AppReleaseAsset> AppDownloadCenter::selectedAsset() const
{
    if (!m_inspection || !m_selectedAssetID)
        return std::nullopt;
    for (const AppReleaseAsset &asset : m_inspection->candidates()) {
        if (asset.id == *m_selectedAssetID)
            return asset;
    }
    return std::nullopt;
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
