// SPDX-License-Identifier: MIT
#include "commandcontext.h"

#include "app/lumarinapp.h"
#include "cli/terminaltext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;
using CommandLine::Command;
using CommandLine::Invocation;

CommandContext::CommandContext(LumarinApp &app, QTextStream &out, QTextStream &err)
    : m_app(app)
    , m_out(out)
    , m_err(err)
    , m_token(app.tokenSource())
{
}

QString CommandContext::token()
{
    const QString token = m_token();
    const QString unavailable = m_app.account()->keyringUnavailable();
    if (token.isEmpty() && !unavailable.isEmpty() && !std::exchange(m_toldKeyringUnavailable, true))
        m_err << u"Not signed in: no keyring is available (%1)."_s.arg(TerminalText::clean(unavailable)) << Qt::endl;
    return token;
}

bool CommandContext::interrupt()
{
    if (!m_running)
        return false;
    m_cancellation->cancel();
    return true;
}

int CommandContext::fail(const QString &message)
{
    m_err << TerminalText::clean(message) << Qt::endl;
    return CommandLine::Failure;
}

void CommandContext::print(const QJsonValue &json)
{
    printJson(m_out, json);
}

AppPlatform CommandContext::platformOf(const Invocation &invocation) const
{
    return AppPlatforms::fromKey(invocation.value(u"platform"_s).toLower()).value_or(m_app.state()->appsFor());
}

SkillScope CommandContext::scopeOf(const Invocation &invocation)
{
    if (invocation.command == Command::SkillRestore)
        return SkillScope::ofProject(invocation.isSet(u"project"_s) ? invocation.value(u"project"_s) : u"."_s);
    return invocation.isSet(u"project"_s) ? SkillScope::ofProject(invocation.value(u"project"_s)) : SkillScope::user();
}

void printJson(QTextStream &stream, const QJsonValue &json)
{
    stream << TerminalText::escapeJson(
        (json.isArray() ? QJsonDocument(json.toArray()) : QJsonDocument(json.toObject())).toJson());
    stream.flush();
}
