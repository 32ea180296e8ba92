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
    // Tells what a saved download proved, or why it was refused ("--accept-changed" for a changed file).
    int saved(const CommandLine::Invocation &invocation, const Expected<AppSavedPackage, AppDownloadError> &saved,
        const QString &provenance);
    // The latest release, for --platform or the "Apps for" setting; none after printing why not.
    QCoro::Task<std::optional<AppReleaseInspection>> findRelease(CommandLine::Invocation invocation);
    // The package named with --asset, else the one offered first; none after printing why not.
    std::optional<AppReleaseAsset> chosenAsset(
        const CommandLine::Invocation &invocation, const AppReleaseInspection &inspection);
};
