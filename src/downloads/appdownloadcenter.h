// SPDX-License-Identifier: MIT
#pragma once

#include "downloads/appdownloads.h"
#include "downloads/apprelease.h"
#include "downloads/recordedapplistmodel.h"
#include "github/githubtokensource.h"
#include "platform/appplatform.h"
#include "platform/cancellation.h"
#include "platform/operationstatus.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <optional>

class Workspace;

// The release sheet: the latest stable release of a repository, the packages it offers for the chosen
// platform (Linux: AppImage, DEB, RPM and archives; macOS: DMG, ZIP and PKG), the one chosen, and the
// outcome of downloading it, through the app-download operations. A saved DEB or RPM is handed to the
// desktop's software installer only when the user opens it.
class AppDownloadCenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool showingRelease READ showingRelease WRITE setShowingRelease NOTIFY showingReleaseChanged FINAL)
    Q_PROPERTY(QVariant inspection READ inspectionValue NOTIFY inspectionChanged FINAL)
    Q_PROPERTY(QVariant selectedAssetID READ selectedAssetIDValue WRITE setSelectedAssetIDValue NOTIFY
            selectedAssetIDChanged FINAL)
    Q_PROPERTY(QVariant selectedAsset READ selectedAssetValue NOTIFY selectedAssetIDChanged FINAL)
    // The running inspection or download and its outcome.
    Q_PROPERTY(OperationStatus *status READ status CONSTANT FINAL)
    Q_PROPERTY(QUrl revealURL READ revealURL NOTIFY revealURLChanged FINAL)
    Q_PROPERTY(QStringList downloadHistory READ downloadHistory NOTIFY downloadHistoryChanged FINAL)
    Q_PROPERTY(AppPlatforms::AppPlatform platform READ platform WRITE setPlatform NOTIFY platformChanged FINAL)
    // "GitHub reports this file was built by …", once GitHub has said so for the saved file; else empty.
    Q_PROPERTY(QString provenance READ provenance NOTIFY provenanceChanged FINAL)
    // The saved file is a DEB or RPM, which the desktop's software installer opens.
    Q_PROPERTY(bool savedOpensInInstaller READ savedOpensInInstaller NOTIFY revealURLChanged FINAL)
    // Each check that applied to the saved file, in the sheet's words: GitHub's digest, the release's
    // checksum file, the AppImage's signature and key, an immutable release.
    Q_PROPERTY(QStringList checks READ checks NOTIFY checksChanged FINAL)
    // "This release's file changed since you downloaded it on …"; the sheet asks before saving it.
    Q_PROPERTY(QString changedWarning READ changedWarning NOTIFY checksChanged FINAL)
    // The recorded downloads, for the Updates page.
    Q_PROPERTY(RecordedAppListModel *apps READ apps CONSTANT FINAL)

public:
    static constexpr qsizetype historyLimit = 30;

    // Without a download root, the desktop's download folder + "/Lumarin". Nothing is created here.
    explicit AppDownloadCenter(std::optional<QString> downloadRoot = std::nullopt, QObject *parent = nullptr);
    ~AppDownloadCenter() override;

    [[nodiscard]] QString downloadRoot() const { return m_downloadRoot; }
    [[nodiscard]] bool showingRelease() const { return m_showingRelease; }
    void setShowingRelease(bool showing);
    [[nodiscard]] const std::optional<AppReleaseInspection> &inspection() const { return m_inspection; }
    [[nodiscard]] std::optional<qint64> selectedAssetID() const { return m_selectedAssetID; }
    void setSelectedAssetID(std::optional<qint64> id);
    [[nodiscard]] std::optional<AppReleaseAsset> selectedAsset() const;
    [[nodiscard]] OperationStatus *status() const { return m_status; }
    [[nodiscard]] QUrl revealURL() const { return m_revealURL; }
    [[nodiscard]] QStringList downloadHistory() const { return m_downloadHistory; }
    [[nodiscard]] AppPlatform platform() const { return m_platform; }
    void setPlatform(AppPlatform platform);
    // The processor and package system the Linux packages are chosen for; this computer's by default.
    void setHost(const AppHost &host) { m_host = host; }
    // Where a saved package is opened; the desktop by default.
    void setWorkspace(Workspace &workspace) { m_workspace = &workspace; }
    [[nodiscard]] QString provenance() const { return m_provenance; }
    [[nodiscard]] QStringList checks() const { return m_checks; }
    [[nodiscard]] QString changedWarning() const { return m_changedWarning; }
    [[nodiscard]] RecordedAppListModel *apps() const { return m_apps; }
    // The record of downloaded apps every saved package goes into; Lumarin's own by default.
    void setRecordPath(const QString &path);
    [[nodiscard]] bool savedOpensInInstaller() const { return !m_revealURL.isEmpty() && m_savedOpensInInstaller; }

    // Where the operations' token comes from; signed out until it is given one.
    void setTokenSource(GitHubTokenSource token)
    {
        m_apps->setTokenSource(token);
        m_tokenSource = std::move(token);
    }

    // Opens the release sheet at once and looks up the latest release.
    QCoro::Task<> inspect(QString repository);
    // Downloads and verifies the selected package, then saves it.
    QCoro::Task<> download();
    // The download, then GitHub's build report on the saved file; the report never changes the outcome.
    QCoro::Task<> downloadAndReport();
    // For the screens, which start an operation and watch the properties instead of waiting.
    Q_INVOKABLE void startInspect(const QString &repository) { inspect(repository); }
    Q_INVOKABLE void startDownload() { downloadAndReport(); }
    // After the sheet showed the changed-file warning: downloads the file the release has now.
    Q_INVOKABLE void startAcceptingChanged()
    {
        m_acceptChanged = true;
        downloadAndReport();
    }
    // Hands the saved DEB or RPM to the desktop's default handler, its software installer; nothing else.
    Q_INVOKABLE void openSavedPackage();

Q_SIGNALS:
    void showingReleaseChanged();
    void inspectionChanged();
    void selectedAssetIDChanged();
    void revealURLChanged();
    void downloadHistoryChanged();
    void platformChanged();
    void provenanceChanged();
    void checksChanged();
    // A download ended: its error, or the note saying where the package was saved.
    void downloadFinished(const QString &error, const QString &note);

private:
    // Asks GitHub once whether it keeps a build provenance for the saved file, and shows it.
    QCoro::Task<> lookUpProvenance(QString sha256, QString token);
    void recordSaved(const AppSavedPackage &saved);
    void setProvenance(const QString &provenance);
    void setChecks(const QStringList &checks, const QString &changedWarning);

    void setInspection(const std::optional<AppReleaseInspection> &inspection);
    void setRevealURL(const QUrl &url);
    [[nodiscard]] QVariant inspectionValue() const;
    [[nodiscard]] QVariant selectedAssetIDValue() const;
    void setSelectedAssetIDValue(const QVariant &value);
    [[nodiscard]] QVariant selectedAssetValue() const;

    QString m_downloadRoot;
    bool m_showingRelease = false;
    std::optional<AppReleaseInspection> m_inspection;
    std::optional<qint64> m_selectedAssetID;
    OperationStatus *m_status;
    QUrl m_revealURL;
    QStringList m_downloadHistory;
    AppPlatform m_platform = AppPlatform::Linux;
    AppHost m_host = AppHost::thisComputer();
    Workspace *m_workspace;
    QString m_provenance;
    QString m_savedSha256;
    GitHubTokenSource m_tokenSource = [] { return QString(); };
    QString m_token; // the inspection's, for the provenance lookup after its download
    bool m_savedOpensInInstaller = false;
    QString m_recordPath;
    bool m_acceptChanged = false; // for the one download the user confirmed
    QStringList m_checks;
    QString m_changedWarning;
    RecordedAppListModel *m_apps;
    quint64 m_generation = 0; // every inspection and download starts a new one; late answers are dropped
    // A download in flight checks and saves nothing more once the sheet's controller is gone.
    Cancellation m_lifetime = CancellationToken::create();
};
