// SPDX-License-Identifier: MIT
#include "appdownloadcenter.h"

#include "platform/workspace.h"

#include <QPointer>

using namespace Qt::StringLiterals;

AppDownloadCenter::AppDownloadCenter(std::optional<QString> downloadRoot, QObject *parent)
    : QObject(parent)
    , m_downloadRoot(downloadRoot.value_or(AppDownloads::defaultRoot()))
    , m_workspace(&Workspace::system())
{
}

AppDownloadCenter::~AppDownloadCenter()
{
    m_lifetime->cancel();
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
    QCoro::Task<Expected<AppReleaseInspection, AppDownloadError>> inspecting
        = AppDownloads::inspectLatest(repository, m_platform, m_host, token);
    const Expected<AppReleaseInspection, AppDownloadError> inspection = co_await inspecting;
    if (!self)
        co_return;
    if (inspection) {
        setInspection(*inspection);
        setSelectedAssetID(inspection->preferred());
    } else {
        setError(inspection.error().description());
    }
    setBusy(false);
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
    QCoro::Task<Expected<AppSavedPackage, AppDownloadError>> downloading
        = AppDownloads::download(*asset, *m_inspection, m_downloadRoot, m_lifetime);
    const Expected<AppSavedPackage, AppDownloadError> saved = co_await downloading;
    if (!self)
        co_return;
    if (!saved) {
        setError(saved.error().description());
        setBusy(false);
        Q_EMIT downloadFinished(m_error, {});
        co_return;
    }
    m_savedSha256 = saved->sha256;
    recordSaved(*saved);
    setBusy(false);
    Q_EMIT downloadFinished({}, m_note);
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
    setNote(saved.note);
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
