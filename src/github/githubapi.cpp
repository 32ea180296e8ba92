// SPDX-License-Identifier: MIT
#include "githubapi.h"

#include "github/boundedbody.h"
#include "github/githubdirectsession.h"
#include "github/githubjson.h"
#include "github/githubreply.h"
#include "github/githubrequestlog.h"
#include "github/githubrequests.h"
#include "github/replywait.h"
#include "platform/jsonfields.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

QUrl searchAddress(const QString &query, int page, const QString &sort)
{
    // QUrlQuery takes values partly encoded: a literal "%" or "+" would reach GitHub as an escape or a
    // space, so both are encoded first, as a plain query-item builder does.
    QString text = query;
    text.replace(u'%', u"%25"_s).replace(u'+', u"%2B"_s);
    QUrlQuery items;
    items.addQueryItem(u"q"_s, text);
    items.addQueryItem(u"per_page"_s, QString::number(GitHubAPI::pageSize));
    items.addQueryItem(u"page"_s, QString::number(page));
    if (sort == u"Stars"_s)
        items.addQueryItem(u"sort"_s, u"stars"_s);
    else if (sort == u"Recently updated"_s)
        items.addQueryItem(u"sort"_s, u"updated"_s);
    QUrl url(u"https://api.github.com/search/repositories"_s);
    url.setQuery(items);
    return url;
}

GitHubSearchResult readSearchReply(QNetworkReply &reply, BoundedBody &body)
{
    const GitHubReply answer = GitHubReply::read(reply, body);
    if (answer.exceeded)
        return Unexpected(GitHubSearchError::badResponse());
    if (answer.transportError)
        return Unexpected(GitHubSearchError::platform(*answer.transportError));
    if (!answer.isHttp())
        return Unexpected(GitHubSearchError::badResponse());
    if (!answer.isSuccess())
        return Unexpected(GitHubSearchError::http(answer.status, answer.errorMessage()));

    const auto document = GitHubJson::parse(answer.body);
    if (!document)
        return Unexpected(GitHubSearchError::platform(document.error()));
    std::optional<GitHubSearchPage> page = GitHubSearchPage::fromJson(*document);
    if (!page)
        return Unexpected(GitHubSearchError::platform(GitHubJson::unexpectedShapeText()));
    return *std::move(page);
}

} // namespace

std::optional<GitHubSearchPage> GitHubSearchPage::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    JsonFields in(value.toObject());
    GitHubSearchPage page;
    page.total_count = in.required<qint64>(u"total_count");
    page.incomplete_results = in.required<bool>(u"incomplete_results");
    const QJsonValue items = value.toObject().value(u"items"_s);
    if (!in.ok() || !items.isArray())
        return std::nullopt;
    for (const QJsonValue item : items.toArray()) {
        std::optional<GitHubRepo> repo = GitHubRepo::fromJson(item);
        if (!repo)
            return std::nullopt;
        page.items.append(*std::move(repo));
    }
    return page;
}

QString GitHubSearchError::description() const
{
    switch (m_kind) {
    case Kind::Http:
        if (m_status == 403 || m_status == 429)
            return u"GitHub has temporarily limited searches. Try again after its rate limit resets or connect your account."_s;
        return u"GitHub couldn't complete the search: "_s + m_message;
    case Kind::BadResponse:
        return u"GitHub returned an unexpected response."_s;
    case Kind::Platform:
        return m_message;
    case Kind::Cancelled:
        return u"The search was cancelled."_s;
    }
    return {};
}

GitHubAPI::GitHubAPI(QNetworkAccessManager &session, const Clock &clock)
    : m_session(session)
    , m_clock(clock)
{
}

GitHubAPI &GitHubAPI::shared()
{
    static GitHubAPI api(GitHubDirectSession::session(), Clock::system());
    return api;
}

QCoro::Task<GitHubSearchResult> GitHubAPI::searchRepos(
    QString query, int page, QString sort, QString token, bool force, Cancellation cancellation)
{
    const QString key = query % u'|' % QString::number(page) % u'|' % sort;
    if (!force) {
        const auto cached = m_recentSearches.constFind(key);
        if (cached != m_recentSearches.cend() && cached->expiry > m_clock.now()) {
            GitHubRequestLog::instance().record(
                {QDateTime::currentDateTime(), "GET", u"api.github.com"_s, u"/search/repositories"_s, 200, 0, 0, true});
            co_return cached->response;
        }
    }

    const QUrl url = searchAddress(query, page, sort);
    if (!url.isValid() || !GitHubDirectSession::approvedAPIURL(url))
        co_return Unexpected(GitHubSearchError::badResponse());

    std::unique_ptr<QNetworkReply> reply(m_session.get(GitHubRequests::api(url, token, "Lumarin/0.2", 18'000, true)));
    ReplyWait wait(*reply, cancellation);
    BoundedBody body(*reply, replyLimit, wait);
    co_await wait.ended();

    if (cancellation && cancellation->isCancelled())
        co_return Unexpected(GitHubSearchError::cancelled());
    GitHubSearchResult result = readSearchReply(*reply, body);
    if (result)
        store(key, result.value());
    co_return result;
}

void GitHubAPI::store(const QString &key, const GitHubSearchPage &page)
{
    const Clock::TimePoint now = m_clock.now();
    if (m_recentSearches.size() >= cacheUpkeepSize) {
        m_recentSearches.removeIf([now](const auto &entry) { return entry.value().expiry <= now; });
        if (m_recentSearches.size() >= cacheUpkeepSize)
            m_recentSearches.clear();
    }
    m_recentSearches.insert(key, {page, now + cacheLifetime});
}
