// SPDX-License-Identifier: MIT
#include "appupdates.h"

#include "downloads/apppackagekind.h"
#include "downloads/apppackagesecurity.h"
#include "downloads/elfsections.h"
#include "github/githubreplycache.h"
#include "github/githubskilltransport.h"
#include "platform/applicationsupport.h"
#include "platform/net/inflight.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QtConcurrent>

#include <algorithm>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 updateInformationLimit = 4096;

QString latestPath(const QString &repository)
{
    return u"repos/"_s + repository + u"/releases/latest"_s;
}

// The members AppRelease::fromJson reads, kept beside the reply's ETag.
QJsonValue keptRelease(const QJsonValue &value)
{
    static const QStringList releaseKeys{
        u"tag_name"_s, u"name"_s, u"html_url"_s, u"published_at"_s, u"prerelease"_s, u"draft"_s, u"immutable"_s};
    static const QStringList assetKeys{
        u"id"_s, u"name"_s, u"size"_s, u"content_type"_s, u"browser_download_url"_s, u"digest"_s};
    const QJsonObject release = value.toObject();
    QJsonObject kept;
    for (const QString &key : releaseKeys) {
        if (release.contains(key))
            kept.insert(key, release.value(key));
    }
    QJsonArray assets;
    for (const QJsonValue asset : release.value(u"assets"_s).toArray()) {
        QJsonObject keptAsset;
        for (const QString &key : assetKeys) {
            if (asset.toObject().contains(key))
                keptAsset.insert(key, asset.toObject().value(key));
        }
        assets.append(keptAsset);
    }
    kept.insert(u"assets"_s, assets);
    return kept;
}

AppPlatform platformOf(const DownloadedApp &app)
{
    const QList<AppPackageKind> &linux = AppPackageKinds::forPlatform(AppPlatform::Linux);
    return std::ranges::any_of(linux, [&app](const AppPackageKind &kind) { return kind.id == app.kind; })
        ? AppPlatform::Linux
        : AppPlatform::MacOS;
}

// Missing, Changed here, or nothing to say yet. The saved file is read, never run.
std::optional<AppUpdateStatus::State> localState(const DownloadedApp &app)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(app.path).constData(), &info) != 0)
        return AppUpdateStatus::State::Missing;
    if (!S_ISREG(info.st_mode) || info.st_size != app.size)
        return AppUpdateStatus::State::ChangedHere;
    const AppPackageSecurity::PackageFacts facts = AppPackageSecurity::examine(app.path, app.kind, true);
    if (!facts.sha256 || *facts.sha256 != app.sha256)
        return AppUpdateStatus::State::ChangedHere;
    return std::nullopt;
}

std::optional<QRegularExpression> patternFor(const DownloadedApp &app)
{
    if (app.kind != u"appimage"_s)
        return std::nullopt;
    return AppUpdates::updatePattern(AppUpdates::updateInformation(app.path), app.repository);
}

AppUpdateStatus judged(const DownloadedApp &app, const AppRelease &release)
{
    AppUpdateStatus status{app, AppUpdateStatus::State::UpToDate, {}, {}, {}};
    if (release.tag_name == app.tag || release.prerelease || release.draft)
        return status;
    if (const std::optional<AppReleaseAsset> next = AppUpdates::successor(app, release, patternFor(app))) {
        status.state = AppUpdateStatus::State::UpdateAvailable;
        status.latestTag = release.tag_name;
        status.latestAsset = next->name;
    }
    return status;
}

QString failureText(const GitHubFailure &failure)
{
    switch (failure.kind) {
    case GitHubFailure::Kind::Status:
        return failure.status == 404 ? u"The repository has no published release."_s
                                     : u"GitHub answered with status %1."_s.arg(failure.status);
    case GitHubFailure::Kind::TooLarge:
        return u"Release metadata exceeds limits."_s;
    case GitHubFailure::Kind::Transport:
    case GitHubFailure::Kind::Malformed:
        return failure.detail;
    default:
        return u"GitHub did not answer."_s;
    }
}

// The latest release of a repository, answered from the cache when GitHub says "304 Not Modified".
QCoro::Task<Expected<AppRelease, QString>> latestRelease(QString repository, QString token, GitHubReplyCache *cache)
{
    const QString path = latestPath(repository);
    const std::optional<GitHubReplyCache::Entry> cached = cache ? cache->find(path) : std::nullopt;
    QCoro::Task<Expected<GitHubSkillTransport::ConditionalReply, GitHubFailure>> asking
        = GitHubSkillTransport::requestConditional(
            path, token, AppDownloads::metadataLimit, cached ? cached->etag : QByteArray());
    const Expected<GitHubSkillTransport::ConditionalReply, GitHubFailure> reply = co_await asking;
    if (!reply)
        co_return Unexpected(failureText(reply.error()));
    const QJsonValue json = reply->notModified ? cached->value : keptRelease(reply->json);
    const std::optional<AppRelease> release = AppRelease::fromJson(json);
    if (!release)
        co_return Unexpected(u"GitHub's answer about the latest release has an unexpected shape."_s);
    if (!reply->notModified && cache && !reply->etag.isEmpty())
        cache->store(path, reply->etag, json);
    co_return *release;
}

QCoro::Task<QList<AppUpdateStatus>> checkRepository(
    QString repository, QList<DownloadedApp> apps, QString token, GitHubReplyCache *cache)
{
    QCoro::Task<Expected<AppRelease, QString>> asking = latestRelease(repository, token, cache);
    const Expected<AppRelease, QString> release = co_await asking;
    QList<AppUpdateStatus> statuses;
    for (const DownloadedApp &app : std::as_const(apps))
        statuses.append(release ? judged(app, *release)
                                : AppUpdateStatus{app, AppUpdateStatus::State::Failed, {}, {}, release.error()});
    co_return statuses;
}

} // namespace

QString AppUpdateStatus::stateText() const
{
    switch (state) {
    case State::UpToDate:
        return u"Up to date"_s;
    case State::UpdateAvailable:
        return u"Update available"_s;
    case State::ChangedHere:
        return u"Changed here"_s;
    case State::Missing:
        return u"Missing"_s;
    case State::Failed:
        break;
    }
    return u"Check failed"_s;
}

namespace AppUpdates {

QString updateInformation(const QString &path)
{
    const std::optional<QByteArray> bytes = ElfSections::contents(path, ".upd_info", updateInformationLimit);
    if (!bytes)
        return {};
    const qsizetype end = bytes->indexOf('\0');
    return QString::fromUtf8(end < 0 ? *bytes : bytes->left(end)).trimmed();
}

std::optional<QRegularExpression> updatePattern(const QString &information, const QString &repository)
{
    const QStringList fields = information.split(u'|');
    if (fields.size() != 5 || (fields.at(0) != u"gh-releases-zsync"_s && fields.at(0) != u"gh-releases-direct"_s)
        || QString(fields.at(1) + u'/' + fields.at(2)).compare(repository, Qt::CaseInsensitive) != 0
        || fields.at(3) != u"latest"_s || fields.at(4).isEmpty())
        return std::nullopt;
    QString glob = fields.at(4);
    if (glob.endsWith(u".zsync"_s))
        glob.chop(6);
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(glob));
    return pattern.isValid() ? std::optional(pattern) : std::nullopt;
}

QRegularExpression namePattern(const QString &name)
{
    static const QRegularExpression version(uR"([0-9]+(?:\.[0-9]+)*)"_s);
    QString pattern = u"^"_s;
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = version.globalMatch(name); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        pattern += QRegularExpression::escape(name.mid(at, match.capturedStart() - at)) + uR"([0-9]+(?:\.[0-9]+)*)"_s;
        at = match.capturedEnd();
    }
    return QRegularExpression(pattern + QRegularExpression::escape(name.mid(at)) + u'$');
}

std::optional<AppReleaseAsset> successor(
    const DownloadedApp &app, const AppRelease &release, const std::optional<QRegularExpression> &pattern)
{
    const AppPlatform platform = platformOf(app);
    const QRegularExpression byName = pattern.value_or(namePattern(app.asset));
    for (const AppReleaseAsset &asset : release.assets) {
        const std::optional<AppPackageKind> kind = asset.kind(platform);
        const AppProcessor processor = AppPackageKinds::processor(asset.name);
        const QString processorText
            = processor == AppProcessor::Unknown ? QString() : AppPackageKinds::processorLabel(processor);
        if (kind && kind->id == app.kind && processorText == app.processor && asset.supported(platform)
            && byName.match(asset.name).hasMatch())
            return asset;
    }
    return std::nullopt;
}

QCoro::Task<QList<AppUpdateStatus>> check(QList<DownloadedApp> apps, QString token, GitHubReplyCache *cache)
{
    // The saved files are hashed off the main thread; a missing or changed one needs no request.
    QHash<QString, AppUpdateStatus> found;
    QMap<QString, QList<DownloadedApp>> byRepository;
    const QFuture<QList<std::optional<AppUpdateStatus::State>>> looking = QtConcurrent::run([apps] {
        QList<std::optional<AppUpdateStatus::State>> states;
        for (const DownloadedApp &app : apps)
            states.append(localState(app));
        return states;
    });
    const QList<std::optional<AppUpdateStatus::State>> states = co_await looking;
    for (qsizetype i = 0; i < apps.size(); ++i) {
        if (states.at(i))
            found.insert(apps.at(i).path, AppUpdateStatus{apps.at(i), *states.at(i), {}, {}, {}});
        else
            byRepository[apps.at(i).repository.toLower()].append(apps.at(i));
    }

    const QStringList repositories = byRepository.keys();
    const auto start = [&](qsizetype index) {
        const QList<DownloadedApp> &those = byRepository[repositories.at(index)];
        return checkRepository(those.first().repository, those, token, cache);
    };
    const auto take = [&](qsizetype, QList<AppUpdateStatus> statuses) {
        for (const AppUpdateStatus &status : statuses)
            found.insert(status.app.path, status);
        return true;
    };
    QCoro::Task<bool> checking
        = InFlight::inOrder<QList<AppUpdateStatus>>(repositories.size(), InFlight::maxRequests, start, take);
    co_await checking;

    QList<AppUpdateStatus> statuses;
    for (const DownloadedApp &app : std::as_const(apps))
        statuses.append(found.value(app.path));
    co_return statuses;
}

QCoro::Task<Expected<AppSavedPackage, AppDownloadError>> update(
    DownloadedApp app, QString recordPath, QString token, bool acceptChanged, Cancellation cancellation)
{
    QCoro::Task<Expected<AppReleaseInspection, AppDownloadError>> inspecting
        = AppDownloads::inspectLatest(app.repository, platformOf(app), AppHost::thisComputer(), token);
    const Expected<AppReleaseInspection, AppDownloadError> inspection = co_await inspecting;
    if (!inspection)
        co_return Unexpected(inspection.error());
    if (inspection->release.tag_name == app.tag)
        co_return Unexpected(AppDownloadError::release(app.name() + u" is up to date."_s));
    const std::optional<AppReleaseAsset> next = successor(app, inspection->release, patternFor(app));
    if (!next)
        co_return Unexpected(AppDownloadError::release(
            u"The latest release (%1) has no package of the same kind for this processor."_s.arg(
                inspection->release.tag_name)));
    const AppDownloadOptions options{recordPath, acceptChanged, app.path};
    QCoro::Task<Expected<AppSavedPackage, AppDownloadError>> downloading = AppDownloads::download(
        *next, *inspection, QFileInfo(app.path).absolutePath(), std::move(cancellation), options);
    co_return co_await downloading;
}

QString cachePath()
{
    return ApplicationSupport::folder(ApplicationSupport::lumarin) + u"/app-release-replies.json"_s;
}

} // namespace AppUpdates
