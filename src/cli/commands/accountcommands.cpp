// SPDX-License-Identifier: MIT
#include "accountcommands.h"

#include "app/lumarinapp.h"
#include "cli/gadgetjson.h"
#include "cli/terminaltext.h"
#include "github/githubratelimit.h"

#include <QCoroSignal>
#include <QJsonObject>

using namespace Qt::StringLiterals;
using CommandLine::Invocation;
using TerminalText::clean;

namespace {

// Suspends until `busy` reads false, re-checking each time `changed` fires.
template<typename Model, typename Signal>
QCoro::Task<> whileBusy(Model *model, bool (Model::*busy)() const, Signal changed)
{
    while ((model->*busy)())
        co_await qCoro(model, changed);
}

QJsonObject rateLimitsJson(const GitHubRateLimit &budget)
{
    QJsonObject limits;
    for (const QString &resource : {u"core"_s, u"search"_s}) {
        if (const std::optional<RateLimitFigures> figures = budget.figures(resource))
            limits.insert(resource,
                QJsonObject{{u"limit"_s, figures->limit}, {u"remaining"_s, figures->remaining},
                    {u"reset"_s, figures->reset.toUTC().toString(Qt::ISODate)}});
    }
    return limits;
}

} // namespace

QCoro::Task<int> AccountCommands::status(Invocation invocation)
{
    GitHubAccount *account = m_app.account();
    co_await account->reloadIdentity();
    const std::optional<GitHubIdentity> &profile = account->profile();
    GitHubRateLimit &budget = GitHubRateLimit::instance();
    co_await budget.refresh(token());
    if (invocation.json) {
        print(QJsonObject{{u"signedIn"_s, profile.has_value()},
            {u"profile"_s, profile ? GadgetJson::toJson(*profile) : QJsonValue()},
            {u"rateLimits"_s, rateLimitsJson(budget)}});
    } else {
        if (profile)
            m_out << "Signed in to GitHub as " << clean(profile->displayName()) << " (@" << clean(profile->login)
                  << ").\n";
        else
            m_out << "Not signed in to GitHub.\n";
        for (const QString &line : {budget.coreText(), budget.searchText()}) {
            if (!line.isEmpty())
                m_out << line << "\n";
        }
    }
    if (!profile && !account->status()->error().isEmpty())
        co_return fail(account->status()->error());
    co_return CommandLine::Success;
}

QCoro::Task<int> AccountCommands::login(Invocation invocation)
{
    GitHubAccount *account = m_app.account();
    if (invocation.isSet(u"client-id"_s))
        account->setClientID(invocation.value(u"client-id"_s));
    account->startLogin();
    co_await whileBusy(account->status(), &OperationStatus::busy, &OperationStatus::busyChanged);
    if (!account->profile())
        co_return fail(account->status()->error().isEmpty() ? u"Please reconnect your GitHub account."_s
                                                            : account->status()->error());
    co_return co_await status(invocation);
}

int AccountCommands::logout(const Invocation &invocation)
{
    m_app.account()->signOut();
    if (invocation.json)
        print(QJsonObject{{u"signedIn"_s, false}});
    else
        m_out << "Signed out of GitHub.\n";
    return CommandLine::Success;
}
