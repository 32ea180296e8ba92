// SPDX-License-Identifier: MIT
#pragma once

#include "cli/commands/commandcontext.h"

#include <QCoroTask>

// "account status", "account login" and "account logout", on the application's account.
class AccountCommands : public CommandGroup
{
public:
    using CommandGroup::CommandGroup;

    QCoro::Task<int> status(CommandLine::Invocation invocation);
    QCoro::Task<int> login(CommandLine::Invocation invocation);
    int logout(const CommandLine::Invocation &invocation);
};
