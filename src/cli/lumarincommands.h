// SPDX-License-Identifier: MIT
#pragma once

#include "cli/commandline.h"
#include "cli/commands/accountcommands.h"
#include "cli/commands/appcommands.h"
#include "cli/commands/commandcontext.h"
#include "cli/commands/projectcommands.h"
#include "cli/commands/searchcommands.h"
#include "cli/commands/skillcommands.h"

#include <QCoroTask>
#include <QObject>
#include <QTextStream>

#include <optional>

class LumarinApp;

// Runs one terminal command: refuses what the records or a project's lock can't allow, then hands
// the command to its group. Results go to `out` (as text or JSON); refusals and failures go to `err`
// in the very words the window shows, and decide the exit code.
class LumarinCommands : public QObject
{
    Q_OBJECT

public:
    LumarinCommands(LumarinApp &app, QTextStream &out, QTextStream &err, QObject *parent = nullptr);

    QCoro::Task<int> run(CommandLine::Invocation invocation);
    // Ctrl+C: a running inspection, review, installation or update stops at its next safe point and
    // changes nothing.
    // False when nothing is running that could stop cleanly.
    bool interrupt() { return m_context.interrupt(); }

private:
    // Why the records or a project's lock don't allow the command; none when they do.
    [[nodiscard]] std::optional<QString> refusal(const CommandLine::Invocation &invocation);
    QCoro::Task<int> dispatch(CommandLine::Invocation invocation);

    LumarinApp &m_app;
    CommandContext m_context;
    SearchCommands m_search{m_context};
    SkillCommands m_skills{m_context};
    ProjectCommands m_projects{m_context};
    AppCommands m_apps{m_context};
    AccountCommands m_account{m_context};
};
