// SPDX-License-Identifier: MIT
#include "githubratelimit.h"

#include "github/boundedbody.h"
#include "github/githubdirectsession.h"
#include "github/githubjson.h"
#include "github/githubreply.h"
#include "github/githubrequests.h"
#include "github/replywait.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

std::optional<int> header(const QNetworkReply &reply, const char *name)
{
    bool number = false;
    const int value = reply.rawHeader(name).toInt(&number);
    return number && value >= 0 ? std::optional(value) : std::nullopt;
}

} // namespace

GitHubRateLimit &GitHubRateLimit::instance()
{
    static GitHubRateLimit *const budget = [] {
        auto *made = new GitHubRateLimit;
        if (QCoreApplication *application = QCoreApplication::instance())
            made->moveToThread(application->thread());
        return made;
    }();
    return *budget;
}

void GitHubRateLimit::observe(const QNetworkReply &reply)
{
    if (reply.url().host() != u"api.github.com"_s)
        return;
    const std::optional<int> limit = header(reply, "X-RateLimit-Limit");
    const std::optional<int> remaining = header(reply, "X-RateLimit-Remaining");
    bool number = false;
    const qint64 reset = reply.rawHeader("X-RateLimit-Reset").toLongLong(&number);
    if (!limit || !remaining || !number)
        return;
    const QString resource = QString::fromLatin1(reply.rawHeader("X-RateLimit-Resource"));
    set(resource.isEmpty() ? u"core"_s : resource, {*limit, *remaining, QDateTime::fromSecsSinceEpoch(reset)});
}

bool GitHubRateLimit::plausible(const RateLimitFigures &figures)
{
    // GitHub's allowances reset within the hour; a reset days away, or a count past the limit, is not GitHub's.
    const QDateTime now = QDateTime::currentDateTime();
    return figures.limit > 0 && figures.remaining >= 0 && figures.remaining <= figures.limit && figures.reset.isValid()
        && figures.reset < now.addDays(1);
}

void GitHubRateLimit::set(const QString &resource, const RateLimitFigures &figures)
{
    if (!plausible(figures) || (m_figures.value(resource) == figures && m_figures.contains(resource)))
        return;
    m_figures.insert(resource, figures);
    Q_EMIT changed();
}

std::optional<RateLimitFigures> GitHubRateLimit::figures(const QString &resource) const
{
    const auto found = m_figures.constFind(resource);
    if (found == m_figures.cend())
        return std::nullopt;
    // Past its reset time, the allowance is whole again.
    if (found->reset <= QDateTime::currentDateTime())
        return RateLimitFigures{found->limit, found->limit, found->reset};
    return *found;
}

QCoro::Task<bool> GitHubRateLimit::refresh(QString token)
{
    const QNetworkRequest request
        = GitHubRequests::api(QUrl(u"https://api.github.com/rate_limit"_s), token, "Lumarin/0.3", 16'000, false);
    std::unique_ptr<QNetworkReply> reply(GitHubDirectSession::session().get(request));
    ReplyWait wait(*reply);
    BoundedBody body(*reply, 100'000, wait);
    co_await wait.ended();
    const GitHubReply answer = GitHubReply::read(*reply, body);
    if (answer.status != 200)
        co_return false;
    const auto json = GitHubJson::parse(answer.body);
    if (!json)
        co_return false;
    const QJsonObject resources = json->toObject().value(u"resources"_s).toObject();
    for (const QString &resource : {u"core"_s, u"search"_s}) {
        const QJsonObject figures = resources.value(resource).toObject();
        const auto whole = [&figures](const QString &key) {
            const QJsonValue value = figures.value(key);
            return value.isDouble() && value.toDouble() == double(value.toInteger()) ? std::optional(value.toInteger())
                                                                                     : std::nullopt;
        };
        const auto limit = whole(u"limit"_s);
        const auto remaining = whole(u"remaining"_s);
        const auto reset = whole(u"reset"_s);
        if (limit && remaining && reset && *limit <= std::numeric_limits<int>::max())
            set(resource,
                {int(*limit), int(qBound<qint64>(-1, *remaining, *limit + 1)), QDateTime::fromSecsSinceEpoch(*reset)});
    }
    co_return true;
}

bool GitHubRateLimit::low() const
{
    const std::optional<RateLimitFigures> core = figures(u"core"_s);
    return core && core->remaining * 10 < core->limit;
}

QString GitHubRateLimit::timeText(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    return local.date() == QDate::currentDate() ? local.toString(u"HH:mm"_s) : local.toString(u"d MMM HH:mm"_s);
}

QString GitHubRateLimit::text(const QString &resource) const
{
    const std::optional<RateLimitFigures> known = figures(resource);
    if (!known)
        return {};
    const QString what = resource == u"search"_s ? u"GitHub searches"_s : u"GitHub requests"_s;
    return u"%1: %2 of %3 left, resets at %4"_s.arg(
        what, QLocale().toString(known->remaining), QLocale().toString(known->limit), timeText(known->reset));
}

QString GitHubRateLimit::shortfall(qsizetype requests, bool signedIn) const
{
    const std::optional<RateLimitFigures> core = figures(u"core"_s);
    if (!core || requests <= core->remaining)
        return {};
    const QString advice
        = signedIn ? u"Try again after then."_s : u"Sign in to GitHub to raise the limit to 5,000 requests an hour."_s;
    const QString need
        = requests == 1 ? u"1 GitHub request"_s : u"%1 GitHub requests"_s.arg(QLocale().toString(requests));
    const QString left
        = core->remaining == 1 ? u"1 is left"_s : u"%1 are left"_s.arg(QLocale().toString(core->remaining));
    return u"This needs about %1, and %2 until %3. %4"_s.arg(need, left, timeText(core->reset), advice);
}

QString GitHubRateLimit::exhaustedText(const QString &resource) const
{
    const std::optional<RateLimitFigures> known = figures(resource);
    if (!known || known->remaining > 0)
        return {};
    return u"GitHub's request limit is used up until %1. Sign in to GitHub, or try again then."_s.arg(
        timeText(known->reset));
}

void GitHubRateLimit::clear()
{
    m_figures.clear();
    Q_EMIT changed();
}
