// SPDX-License-Identifier: MIT
#pragma once

#include "cli/commands/commandcontext.h"
#include "downloads/apprelease.h"

#include <QCoroTask>

#include <optional>

// "app inspect" and "app download": a repository's latest release and its packages, through the
// same operations the release sheet uses.
class AppCommands : public CommandGroup
{
public:
    using CommandGroup::CommandGroup;

    QCoro::Task<int> inspect(CommandLine::Invocation invocation);
    QCoro::Task<int> download(CommandLine::Invocation invocation);

private:
    // The latest release, for --platform or the "Apps for" setting; none after printing why not.
    QCoro::Task<std::optional<AppReleaseInspection>> findRelease(CommandLine::Invocation invocation);
    // The package named with --asset, else the one offered first; none after printing why not.
    std::optional<AppReleaseAsset> chosenAsset(
        const CommandLine::Invocation &invocation, const AppReleaseInspection &inspection);
};
