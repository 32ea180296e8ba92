// SPDX-License-Identifier: MIT
#pragma once

#include "cli/commandline.h"
#include "github/githubtokensource.h"
#include "platform/appplatform.h"
#include "platform/cancellation.h"
#include "skills/core/skillscope.h"

#include <QJsonValue>
#include <QTextStream>

class LumarinApp;

// What every command of one terminal run shares: the application, the two streams (what the user
// asked to see on `out`; progress, notes and failures on `err`), the token, and Ctrl+C.
class CommandContext
{
public:
    CommandContext(LumarinApp &app, QTextStream &out, QTextStream &err);

    // Marks an operation that Ctrl+C may stop while it lives.
    class Running
    {
    public:
        explicit Running(CommandContext &context)
            : m_flag(context.m_running)
        {
            m_flag = true;
        }
        ~Running() { m_flag = false; }
        Running(const Running &) = delete;
        Running &operator=(const Running &) = delete;

    private:
        bool &m_flag;
    };

    [[nodiscard]] LumarinApp &app() const { return m_app; }
    [[nodiscard]] QTextStream &out() const { return m_out; }
    [[nodiscard]] QTextStream &err() const { return m_err; }
    // The signed-in token, read from the account each time it is asked; empty while signed out. The
    // first time no keyring can be reached, says so on standard error.
    [[nodiscard]] QString token();
    [[nodiscard]] const Cancellation &cancellation() const { return m_cancellation; }
    [[nodiscard]] bool cancelled() const { return m_cancellation->isCancelled(); }
    // Ctrl+C: the running operation stops at its next safe point and changes nothing. False when
    // nothing is running that could stop cleanly.
    bool interrupt();

    // Tells the failure on standard error, in the very words the window shows.
    int fail(const QString &message);
    // The result of a command run with --json.
    void print(const QJsonValue &json);

    // --platform, else the "Apps for" setting.
    [[nodiscard]] AppPlatform platformOf(const CommandLine::Invocation &invocation) const;
    // The user's own skills, or the project's named with --project.
    [[nodiscard]] static SkillScope scopeOf(const CommandLine::Invocation &invocation);

private:
    LumarinApp &m_app;
    QTextStream &m_out;
    QTextStream &m_err;
    GitHubTokenSource m_token;
    Cancellation m_cancellation = CancellationToken::create();
    bool m_running = false;
    bool m_toldKeyringUnavailable = false;
};

// A JSON document on `stream`, escaped so that a terminal shows it and never obeys it.
void printJson(QTextStream &stream, const QJsonValue &json);

// The ground a group of commands stands on: the run's context, and short names for what every
// command uses.
class CommandGroup
{
public:
    explicit CommandGroup(CommandContext &context)
        : m_context(context)
        , m_app(context.app())
        , m_out(context.out())
        , m_err(context.err())
    {
    }

protected:
    int fail(const QString &message) { return m_context.fail(message); }
    void print(const QJsonValue &json) { m_context.print(json); }
    [[nodiscard]] QString token() const { return m_context.token(); }

    CommandContext &m_context;
    LumarinApp &m_app;
    QTextStream &m_out;
    QTextStream &m_err;
};
