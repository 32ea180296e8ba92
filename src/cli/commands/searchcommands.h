// SPDX-License-Identifier: MIT
#pragma once

#include "cli/commands/commandcontext.h"

#include <QCoroTask>

// "search skills|apps": the catalog's pages, turned by the same search the window's catalog uses.
class SearchCommands : public CommandGroup
{
public:
    using CommandGroup::CommandGroup;

    QCoro::Task<int> search(CommandLine::Invocation invocation);
};
