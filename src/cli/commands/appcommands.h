// SPDX-License-Identifier: MIT
#pragma once

#include "cli/commands/commandcontext.h"
#include "downloads/appdownloads.h"
#include "downloads/apprelease.h"

#include <QCoroTask>

#include <optional>

// "app inspect", "app download", and the recorded apps: "app list", "app check", "app update" and
// "app repair-record", through the same operations the release sheet and the Updates page use.
class AppCommands : public CommandGroup
{
public:
    using CommandGroup::CommandGroup;

    QCoro::Task<int> inspect(CommandLine::Invocation invocation);
    QCoro::Task<int> download(CommandLine::Invocation invocation);
    int list(const CommandLine::Invocation &invocation);
    QCoro::Task<int> check(CommandLine::Invocation invocation);
    QCoro::Task<int> update(CommandLine::Invocation invocation);
    int repairRecord(const CommandLine::Invocation &invocation);

private:
    // Tells why a download was refused ("--accept-changed" for a file changed under its tag).
    int refused(const AppDownloadError &error);
    // Tells the saved file and what it proved at once, warnings on standard error.
    void tellSaved(const CommandLine::Invocation &invocation, const AppSavedPackage &saved);
    // GitHub's build report on it once GitHub answered; with --json, the whole result.
    int tellReport(const CommandLine::Invocation &invocation, const AppSavedPackage &saved, const QString &provenance);
    // The latest release, for --platform or the "Apps for" setting; none after printing why not.
    QCoro::Task<std::optional<AppReleaseInspection>> findRelease(CommandLine::Invocation invocation);
    // The package named with --asset, else the one offered first; none after printing why not.
    std::optional<AppReleaseAsset> chosenAsset(
        const CommandLine::Invocation &invocation, const AppReleaseInspection &inspection);
};
