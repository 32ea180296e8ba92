// SPDX-License-Identifier: MIT
#include "appcommands.h"

#include "cli/gadgetjson.h"
#include "cli/terminaltext.h"
#include "downloads/appdownloads.h"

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
    QCoro::Task<Expected<AppSavedPackage, AppDownloadError>> downloading
        = AppDownloads::download(*asset, *inspection, AppDownloads::defaultRoot());
    const Expected<AppSavedPackage, AppDownloadError> saved = co_await downloading;
    if (!saved)
        co_return fail(saved.error().description());

    // The saved file is told at once; GitHub's build report on it follows when GitHub answers.
    if (!invocation.json)
        m_out << clean(saved->note) << "\n" << clean(saved->path) << Qt::endl;
    QCoro::Task<QString> report = AppDownloads::buildReport(inspection->repository, saved->sha256, token());
    const QString provenance = co_await report;
    if (invocation.json) {
        QJsonObject json{{u"note"_s, saved->note}, {u"file"_s, saved->path}};
        if (!provenance.isEmpty())
            json.insert(u"provenance"_s, provenance);
        print(json);
    } else if (!provenance.isEmpty()) {
        m_out << clean(provenance) << "\n";
    }
    co_return CommandLine::Success;
}
