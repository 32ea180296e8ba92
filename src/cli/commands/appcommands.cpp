// SPDX-License-Identifier: MIT
#include "appcommands.h"

#include "cli/gadgetjson.h"
#include "cli/terminaltext.h"
#include "downloads/appdownloadrecord.h"
#include "downloads/appdownloads.h"
#include "downloads/appupdates.h"
#include "github/githubreplycache.h"

#include <QDateTime>
#include <QJsonArray>

#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;
using CommandLine::Invocation;
using TerminalText::clean;

QCoro::Task<std::optional<AppReleaseInspection>> AppCommands::findRelease(Invocation invocation)
{
    QCoro::Task<Expected<AppReleaseInspection, AppDownloadError>> inspecting = AppDownloads::inspectLatest(
        invocation.arguments.first(), m_context.platformOf(invocation), AppHost::thisComputer(), token());
    const Expected<AppReleaseInspection, AppDownloadError> inspection = co_await inspecting;
    if (!inspection) {
        fail(inspection.error().description());
        co_return std::nullopt;
    }
    co_return *inspection;
}

QCoro::Task<int> AppCommands::inspect(Invocation invocation)
{
    const std::optional<AppReleaseInspection> inspection = co_await findRelease(invocation);
    if (!inspection)
        co_return CommandLine::Failure;
    const std::optional<qint64> preferred = inspection->preferred();
    // GitHub's report on the package offered first, by the SHA-256 the release advertises for it.
    QString provenance;
    if (const std::optional<AppReleaseAsset> offered = inspection->candidateAsset(preferred);
        offered && offered->hasSha256()) {
        QCoro::Task<QString> report
            = AppDownloads::buildReport(inspection->repository, offered->digest->mid(7).toLower(), token());
        provenance = co_await report;
    }
    if (invocation.json) {
        QJsonObject json = GadgetJson::toJson(QVariant::fromValue(*inspection)).toObject();
        json.insert(u"preferred"_s, preferred ? QJsonValue(*preferred) : QJsonValue());
        if (!provenance.isEmpty())
            json.insert(u"provenance"_s, provenance);
        print(json);
        co_return CommandLine::Success;
    }
    m_out << clean(inspection->repository) << "  " << clean(inspection->release.title()) << " ("
          << clean(inspection->release.tag_name) << ")" << (inspection->release.immutable ? "  Immutable release" : "")
          << "\n"
          << clean(inspection->release.html_url) << "\n\n";
    for (const AppPackage &package : inspection->candidates()) {
        const bool offered = preferred == package.id();
        m_out << (offered ? "* " : "  ") << clean(package.name()) << "  " << clean(package.subtitle()) << "\n";
    }
    if (!provenance.isEmpty())
        m_out << "\n" << clean(provenance) << "\n";
    co_return CommandLine::Success;
}

std::optional<AppReleaseAsset> AppCommands::chosenAsset(
    const Invocation &invocation, const AppReleaseInspection &inspection)
{
    std::optional<qint64> chosen = inspection.preferred();
    if (invocation.isSet(u"asset"_s)) {
        const QString name = invocation.value(u"asset"_s);
        const QList<AppPackage> candidates = inspection.candidates();
        const auto package = std::ranges::find(candidates, name, &AppPackage::name);
        if (package == candidates.end()) {
            fail(u"No package “%1” in the latest release."_s.arg(name));
            return std::nullopt;
        }
        chosen = package->id();
    }
    const std::optional<AppReleaseAsset> asset = inspection.candidateAsset(chosen);
    if (!asset)
        fail(u"No package in the latest release is built for this computer's processor. Name one with --asset."_s);
    return asset;
}

QCoro::Task<int> AppCommands::download(Invocation invocation)
{
    const std::optional<AppReleaseInspection> inspection = co_await findRelease(invocation);
    if (!inspection)
        co_return CommandLine::Failure;
    const std::optional<AppReleaseAsset> asset = chosenAsset(invocation, *inspection);
    if (!asset)
        co_return CommandLine::Failure;
    m_err << "Downloading " << clean(asset->name) << " (" << asset->sizeText() << ")…" << Qt::endl;
    const AppDownloadOptions options{AppDownloadRecord::defaultPath(), invocation.isSet(u"accept-changed"_s), {}};
    QCoro::Task<Expected<AppSavedPackage, AppDownloadError>> downloading
        = AppDownloads::download(*asset, *inspection, AppDownloads::defaultRoot(), m_context.cancellation(), options);
    const Expected<AppSavedPackage, AppDownloadError> result = co_await downloading;
    if (!result)
        co_return refused(result.error());
    // The saved file is told at once; GitHub's build report on it follows when GitHub answers.
    tellSaved(invocation, *result);
    QCoro::Task<QString> report = AppDownloads::buildReport(inspection->repository, result->sha256, token());
    const QString provenance = co_await report;
    co_return tellReport(invocation, *result, provenance);
}

int AppCommands::refused(const AppDownloadError &error)
{
    if (error.kind() == AppDownloadError::Kind::Changed)
        return fail(error.description() + u" Nothing was saved; download it anyway with --accept-changed."_s);
    return fail(error.description());
}

void AppCommands::tellSaved(const Invocation &invocation, const AppSavedPackage &saved)
{
    if (!saved.recordFailure.isEmpty())
        m_err << clean(saved.recordFailure) << Qt::endl;
    if (!saved.warning.isEmpty())
        m_err << "Warning: " << clean(saved.warning) << Qt::endl;
    if (invocation.json)
        return;
    m_out << clean(saved.note) << "\n" << clean(saved.path) << "\n";
    for (const QString &check : saved.checks)
        m_out << clean(check) << "\n";
    m_out.flush();
}

int AppCommands::tellReport(const Invocation &invocation, const AppSavedPackage &saved, const QString &provenance)
{
    if (invocation.json) {
        QJsonObject json{
            {u"note"_s, saved.note}, {u"file"_s, saved.path}, {u"checks"_s, QJsonArray::fromStringList(saved.checks)}};
        if (!saved.warning.isEmpty())
            json.insert(u"warning"_s, saved.warning);
        if (!provenance.isEmpty())
            json.insert(u"provenance"_s, provenance);
        print(json);
    } else if (!provenance.isEmpty()) {
        m_out << clean(provenance) << "\n";
        m_out.flush();
    }
    return CommandLine::Success;
}

int AppCommands::list(const Invocation &invocation)
{
    const Expected<AppRecordContents, QString> record = AppDownloadRecord().read();
    if (!record)
        return fail(record.error());
    if (invocation.json) {
        QJsonArray apps;
        for (const DownloadedApp &app : record->apps)
            apps.append(app.toJson());
        print(apps);
        return CommandLine::Success;
    }
    if (record->apps.isEmpty())
        m_err << "Lumarin has recorded no downloaded app." << Qt::endl;
    for (const DownloadedApp &app : record->apps)
        m_out << clean(app.name()) << "  " << clean(app.repository) << " " << clean(app.tag) << "  "
              << app.downloadedAt.toLocalTime().toString(u"yyyy-MM-dd"_s) << "\n  " << clean(app.path) << "\n";
    m_out.flush();
    return CommandLine::Success;
}

QCoro::Task<int> AppCommands::check(Invocation invocation)
{
    const Expected<AppRecordContents, QString> record = AppDownloadRecord().read();
    if (!record)
        co_return fail(record.error());
    QList<DownloadedApp> apps = record->apps;
    if (!invocation.arguments.isEmpty()) {
        const QString repository = invocation.arguments.first();
        apps.removeIf([&repository](const DownloadedApp &app) {
            return app.repository.compare(repository, Qt::CaseInsensitive) != 0;
        });
        if (apps.isEmpty())
            co_return fail(u"Lumarin has recorded no app downloaded from %1."_s.arg(repository));
    }
    GitHubReplyCache cache(AppUpdates::cachePath());
    QCoro::Task<QList<AppUpdateStatus>> checking = AppUpdates::check(apps, token(), &cache);
    const QList<AppUpdateStatus> statuses = co_await checking;
    cache.save();
    if (invocation.json) {
        QJsonArray json;
        for (const AppUpdateStatus &status : statuses)
            json.append(QJsonObject{{u"name"_s, status.app.name()}, {u"repository"_s, status.app.repository},
                {u"tag"_s, status.app.tag}, {u"state"_s, status.stateText()}, {u"latestTag"_s, status.latestTag},
                {u"latestAsset"_s, status.latestAsset}, {u"failure"_s, status.failure}});
        print(json);
        co_return CommandLine::Success;
    }
    for (const AppUpdateStatus &status : statuses) {
        m_out << clean(status.app.name()) << "  " << clean(status.app.repository) << " " << clean(status.app.tag)
              << "  " << status.stateText();
        if (status.state == AppUpdateStatus::State::UpdateAvailable)
            m_out << ": " << clean(status.latestAsset) << " (" << clean(status.latestTag) << ")";
        if (!status.failure.isEmpty())
            m_out << ": " << clean(status.failure);
        m_out << "\n";
    }
    m_out.flush();
    co_return CommandLine::Success;
}

QCoro::Task<int> AppCommands::update(Invocation invocation)
{
    const AppDownloadRecord record;
    const Expected<AppRecordContents, QString> contents = record.read();
    if (!contents)
        co_return fail(contents.error());
    const std::optional<DownloadedApp> app = contents->find(invocation.arguments.first());
    if (!app)
        co_return fail(u"No recorded app, or more than one, is named “%1”. “lumarin app list” shows them."_s.arg(
            invocation.arguments.first()));
    m_err << "Updating " << clean(app->name()) << "…" << Qt::endl;
    QCoro::Task<Expected<AppSavedPackage, AppDownloadError>> updating = AppUpdates::update(
        *app, record.path(), token(), invocation.isSet(u"accept-changed"_s), m_context.cancellation());
    const Expected<AppSavedPackage, AppDownloadError> result = co_await updating;
    if (!result)
        co_return refused(result.error());
    m_err << "The old file stays at " << clean(app->path) << "." << Qt::endl;
    tellSaved(invocation, *result);
    co_return tellReport(invocation, *result, {});
}

int AppCommands::repairRecord(const Invocation &invocation)
{
    const Expected<QString, QString> aside = AppDownloadRecord().repair(QDateTime::currentDateTime());
    if (!aside)
        return fail(aside.error());
    const QString note
        = u"The unreadable record of downloaded apps was kept at %1; a new one was started."_s.arg(*aside);
    if (invocation.json)
        print(QJsonObject{{u"note"_s, note}});
    else
        m_out << clean(note) << "\n";
    return CommandLine::Success;
}
