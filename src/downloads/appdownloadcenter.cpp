// SPDX-License-Identifier: MIT
#include "appdownloadcenter.h"

#include "downloads/appdownloadrecord.h"
#include "platform/workspace.h"

#include <QPointer>

using namespace Qt::StringLiterals;

AppDownloadCenter::AppDownloadCenter(std::optional<QString> downloadRoot, QObject *parent)
    : QObject(parent)
    , m_downloadRoot(downloadRoot.value_or(AppDownloads::defaultRoot()))
    , m_status(new OperationStatus(this))
    , m_workspace(&Workspace::system())
    , m_recordPath(AppDownloadRecord::defaultPath())
    , m_apps(new RecordedAppListModel(m_recordPath, this))
{
}

void AppDownloadCenter::setRecordPath(const QString &path)
{
    m_recordPath = path;
    delete m_apps;
    m_apps = new RecordedAppListModel(m_recordPath, this);
}

void AppDownloadCenter::setChecks(const QStringList &checks, const QString &changedWarning)
{
    if (checks == m_checks && changedWarning == m_changedWarning)
        return;
    m_checks = checks;
    m_changedWarning = changedWarning;
    Q_EMIT checksChanged();
}

AppDownloadCenter::~AppDownloadCenter()
{
    m_lifetime->cancel();
}

QCoro::Task<> AppDownloadCenter::inspect(QString repository)
{
    setInspection(std::nullopt);
    setSelectedAssetID(std::nullopt);
    setRevealURL({});
    setProvenance({});
    setChecks({}, {});
    ++m_generation;
    m_status->start();
    setShowingRelease(true);

    QPointer<AppDownloadCenter> self(this);
    m_token = m_tokenSource();
    QCoro::Task<Expected<AppReleaseInspection, AppDownloadError>> inspecting
        = AppDownloads::inspectLatest(repository, m_platform, m_host, m_token);
    const Expected<AppReleaseInspection, AppDownloadError> inspection = co_await inspecting;
    if (!self)
        co_return;
    if (inspection) {
        setInspection(*inspection);
        setSelectedAssetID(inspection->preferred());
        m_status->succeed();
    } else {
        m_status->fail(inspection.error().description());
    }
}

QCoro::Task<> AppDownloadCenter::download()
{
    const std::optional<AppReleaseAsset> asset = selectedAsset();
    if (!asset || !m_inspection)
        co_return;
    m_status->start();
    setRevealURL({});
    setProvenance({});
    setChecks({}, {});
    ++m_generation;

    QPointer<AppDownloadCenter> self(this);
    const AppDownloadOptions options{m_recordPath, std::exchange(m_acceptChanged, false), {}};
    QCoro::Task<Expected<AppSavedPackage, AppDownloadError>> downloading
        = AppDownloads::download(*asset, *m_inspection, m_downloadRoot, m_lifetime, options);
    const Expected<AppSavedPackage, AppDownloadError> saved = co_await downloading;
    if (!self)
        co_return;
    if (!saved) {
        // A file changed under its tag is a question for the user, not a failure.
        if (saved.error().kind() == AppDownloadError::Kind::Changed) {
            setChecks({}, saved.error().description());
            m_status->stop();
        } else {
            m_status->fail(saved.error().description());
            Q_EMIT downloadFinished(m_status->error(), {});
        }
        co_return;
    }
    setChecks(saved->checks, {});
    m_apps->reload();
    m_savedSha256 = saved->sha256;
    recordSaved(*saved);
    QString note = saved->note;
    for (const QString &addition : {saved->warning, saved->recordFailure}) {
        if (!addition.isEmpty())
            note += u' ' + addition;
    }
    m_status->succeed(note);
    Q_EMIT downloadFinished({}, m_status->note());
}

QCoro::Task<> AppDownloadCenter::downloadAndReport()
{
    QPointer<AppDownloadCenter> self(this);
    co_await download();
    if (self && m_status->error().isEmpty() && !m_revealURL.isEmpty())
        co_await lookUpProvenance(m_savedSha256, m_token);
}

QCoro::Task<> AppDownloadCenter::lookUpProvenance(QString sha256, QString token)
{
    if (!m_inspection)
        co_return;
    const quint64 generation = m_generation;
    QPointer<AppDownloadCenter> self(this);
    QCoro::Task<QString> lookup = AppDownloads::buildReport(m_inspection->repository, sha256, token);
    const QString report = co_await lookup;
    if (!self || generation != m_generation)
        co_return;
    setProvenance(report);
}

void AppDownloadCenter::openSavedPackage()
{
    if (m_savedOpensInInstaller && m_revealURL.isLocalFile())
        m_workspace->openUrl(m_revealURL);
}

void AppDownloadCenter::recordSaved(const AppSavedPackage &saved)
{
    m_savedOpensInInstaller = saved.opensInInstaller();
    setRevealURL(QUrl::fromLocalFile(saved.path));
    m_downloadHistory.prepend(saved.path);
    if (m_downloadHistory.size() > historyLimit)
        m_downloadHistory.resize(historyLimit);
    Q_EMIT downloadHistoryChanged();
}

std::optional<AppReleaseAsset> AppDownloadCenter::selectedAsset() const
{
    return m_inspection ? m_inspection->candidateAsset(m_selectedAssetID) : std::nullopt;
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
