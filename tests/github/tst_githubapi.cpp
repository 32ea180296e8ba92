// SPDX-License-Identifier: MIT
#include "awaittask.h"
#include "fakegithub.h"
#include "github/githubapi.h"
#include "github/githubdirectsession.h"
#include "manualclock.h"
#include "testchecks.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Checks the repository search of GitHubAPI against a fake GitHub server: the request it sends,
// the 240-second result cache, the error texts and cancellation. Tests mostly go through search(),
// which waits for the asynchronous searchRepos(), and then look at the recorded request or at
// searchCount(), where an unchanged number means that the cache answered. A new GitHubAPI in
// init() gives each test an empty cache, while the server and the clock are shared, so tests rely
// on time differences and not on absolute time.
const QString searchPath = u"/search/repositories"_s;
const QString api = u"api.github.com"_s;

} // namespace

class TestGitHubAPI : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void sendsTheSearchRequest();
    void searchTextIsSentLiterally_data();
    void searchTextIsSentLiterally();
    void sortLabelsChooseTheSortItem_data();
    void sortLabelsChooseTheSortItem();
    void tokenIsSentOnlyWhenPresent();
    void repeatedSearchIsAnsweredFromTheCache();
    void forceSkipsTheCacheLookupButStores();
    void expiredEntryIsFetchedAgain();
    void upkeepDropsExpiredEntriesFirst();
    void upkeepEmptiesAFullCache();
    void failures_data();
    void failures();
    void cancelledSearchReportsCancellationAndCachesNothing();

private:
    // Blocks until the task has finished, so a test that has to act while a search is running
    // calls searchRepos() itself.
    GitHubSearchResult search(const QString &query, int page = 1, const QString &sort = u"Best match"_s,
        const QString &token = {}, bool force = false)
    {
        return awaitTask(m_api->searchRepos(query, page, sort, token, force));
    }
    // Counts requests that reached the server since the last clearRequests(), including those
    // answered with an error.
    [[nodiscard]] qsizetype searchCount() const { return m_github.requestsTo(searchPath).size(); }

    FakeGitHub m_github;
    ManualClock m_clock;
    std::unique_ptr<GitHubAPI> m_api;
};

void TestGitHubAPI::initTestCase()
{
    QVERIFY(m_github.start());
    // These two repositories are why total_count is expected to be 2 later on. Other queries, such
    // as "q", have no results set and still succeed.
    m_github.setSearchResults(u"topic:agent-skills"_s,
        {FakeGitHub::repository(1, u"anthropics/skills"_s, 500), FakeGitHub::repository(2, u"openai/skills"_s, 900)});
}

void TestGitHubAPI::init()
{
    // The cache belongs to the instance. With a shared one, a search from an earlier test could
    // answer this one and no request would be recorded.
    m_api = std::make_unique<GitHubAPI>(GitHubDirectSession::session(), m_clock);
    m_github.clearRequests();
    m_github.clearOverrides();
}

void TestGitHubAPI::sendsTheSearchRequest()
{
    const GitHubSearchResult result = search(u"topic:agent-skills"_s, 3);
    // error() is read only if there is one, because the message argument may be evaluated even
    // when the check passes.
    QVERIFY2(result.hasValue(), qPrintable(result.hasValue() ? QString() : result.error().description()));

    const FakeRequest request = m_github.requests().constLast();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.host, api);
    QCOMPARE(request.path, searchPath);
    // The whole query is compared, which also shows that "Best match" adds no sort item.
    QCOMPARE(request.query.toString(QUrl::FullyDecoded), u"q=topic:agent-skills&per_page=24&page=3"_s);
    QCOMPARE(request.header("Accept"), QByteArray("application/vnd.github+json"));
    QCOMPARE(request.header("X-GitHub-Api-Version"), QByteArray("2022-11-28"));
    QCOMPARE(request.header("User-Agent"), QByteArray("Lumarin/0.2"));
    QVERIFY(m_github.refusedHosts().isEmpty());
}

void TestGitHubAPI::searchTextIsSentLiterally_data()
{
    QTest::addColumn<QString>("text");
    // %41 is the escape for "A", so the percent sign itself has to be sent as %25; otherwise the
    // server would read "100A".
    QTest::newRow("percent escape look-alike") << u"100%41 topic:agent-skills"_s;
    // A plus sign means a space in a form query, so it has to travel as %2B.
    QTest::newRow("plus signs") << u"c++ topic:agent-skills"_s;
    // Unescaped, the ampersand would end the search text and add a second page parameter.
    QTest::newRow("ampersand and equals") << u"a&page=9 b=c"_s;
    // An unescaped # would start the URL fragment and cut off the rest of the query.
    QTest::newRow("hash and non-ASCII") << u"#tag café"_s;
}

void TestGitHubAPI::searchTextIsSentLiterally()
{
    QFETCH(QString, text);
    QVERIFY(search(text).hasValue());
    const FakeRequest request = m_github.requests().constLast();
    // Decoded the way a server decodes a form query, the text arrives exactly as typed.
    QByteArray sent;
    // Works on the raw request target because QUrlQuery does not turn a plus sign into a space, as
    // a form decoder does.
    for (const QByteArray &item : request.target.mid(request.target.indexOf('?') + 1).split('&')) {
        if (item.startsWith("q="))
            sent = item.mid(2);
    }
    // Plus signs become spaces before the percent escapes are decoded. The other way round, a %2B
    // would first turn into "+" and then wrongly into a space.
    QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(sent.replace('+', ' '))), text);
    QCOMPARE(request.query.queryItemValue(u"page"_s), u"1"_s);
}

void TestGitHubAPI::sortLabelsChooseTheSortItem_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("sortItem");
    // A null sortItem means that no sort parameter is expected, which the test tells apart with
    // isNull().
    QTest::newRow("Best match") << u"Best match"_s << QString();
    QTest::newRow("Stars") << u"Stars"_s << u"stars"_s;
    QTest::newRow("Recently updated") << u"Recently updated"_s << u"updated"_s;
    // Labels are matched with their case, so an unknown spelling falls back to an unsorted
    // request.
    QTest::newRow("stars in lower case") << u"stars"_s << QString();
}

void TestGitHubAPI::sortLabelsChooseTheSortItem()
{
    QFETCH(QString, label);
    QFETCH(QString, sortItem);
    QVERIFY(search(u"topic:agent-skills"_s, 1, label).hasValue());
    const QUrlQuery query = m_github.requests().constLast().query;
    QCOMPARE(query.hasQueryItem(u"sort"_s), !sortItem.isNull());
    QCOMPARE(query.queryItemValue(u"sort"_s), sortItem);
    QVERIFY(!query.hasQueryItem(u"order"_s));
}

void TestGitHubAPI::tokenIsSentOnlyWhenPresent()
{
    QVERIFY(search(u"topic:agent-skills"_s, 1, u"Best match"_s, QString()).hasValue());
    QVERIFY(!m_github.requests().constLast().hasHeader("Authorization"));
    // Page 2 has not been searched yet, so this request reaches the server whatever part the token
    // plays in the cache.
    QVERIFY(search(u"topic:agent-skills"_s, 2, u"Best match"_s, u"gho_secret"_s).hasValue());
    QCOMPARE(m_github.requests().constLast().header("Authorization"), QByteArray("Bearer gho_secret"));
}

void TestGitHubAPI::repeatedSearchIsAnsweredFromTheCache()
{
    const GitHubSearchResult first = search(u"topic:agent-skills"_s);
    QVERIFY2(first, failureText(first).constData());
    const GitHubSearchResult second = search(u"topic:agent-skills"_s);
    QVERIFY2(second, failureText(second).constData());
    QCOMPARE(searchCount(), 1);
    QCOMPARE(second->items, first->items);
    QCOMPARE(second->total_count, 2);

    // Page and sort order are both part of what identifies an entry, so these two searches miss: 1
    // + 2 = 3 requests.
    QVERIFY(search(u"topic:agent-skills"_s, 2).hasValue());
    QVERIFY(search(u"topic:agent-skills"_s, 1, u"Stars"_s).hasValue());
    QCOMPARE(searchCount(), 3);
}

void TestGitHubAPI::forceSkipsTheCacheLookupButStores()
{
    QVERIFY(search(u"topic:agent-skills"_s).hasValue());
    // A fresh entry exists, yet force goes past it, which brings the count to 2.
    QVERIFY(search(u"topic:agent-skills"_s, 1, u"Best match"_s, {}, true).hasValue());
    QCOMPARE(searchCount(), 2);
    // One second short of the 240 seconds at which an entry expires, so the plain search below
    // adds no request.
    m_clock.advance(239s);
    QVERIFY(search(u"topic:agent-skills"_s).hasValue());
    QCOMPARE(searchCount(), 2);
}

void TestGitHubAPI::expiredEntryIsFetchedAgain()
{
    QVERIFY(search(u"topic:agent-skills"_s).hasValue());
    // The limit itself counts as expired: an entry aged exactly 240 seconds is fetched again.
    m_clock.advance(240s);
    QVERIFY(search(u"topic:agent-skills"_s).hasValue());
    QCOMPARE(searchCount(), 2);
}

void TestGitHubAPI::upkeepDropsExpiredEntriesFirst()
{
    // Different page numbers make 63 separate entries out of one query.
    for (int page = 1; page <= 63; ++page)
        QVERIFY(search(u"q"_s, page).hasValue());
    m_clock.advance(200s);
    QVERIFY(search(u"fresh"_s).hasValue()); // the 64th entry, stored 200 s after the others
    m_clock.advance(60s);                   // the first 63 have expired, "fresh" has not
    // Storing this result triggers the upkeep with 64 entries held. The 63 that are 260 seconds
    // old go first, which makes room, so "fresh" at 60 seconds survives. Checking for a full cache
    // before dropping them would have emptied it entirely.
    QVERIFY(search(u"another"_s).hasValue());
    m_github.clearRequests();

    QVERIFY(search(u"fresh"_s).hasValue());
    QCOMPARE(searchCount(), 0);
}

void TestGitHubAPI::upkeepEmptiesAFullCache()
{
    // The clock stands still here, so none of the 64 entries has expired and dropping old ones
    // frees no room.
    for (int page = 1; page <= 64; ++page)
        QVERIFY(search(u"q"_s, page).hasValue());
    // With the cache full, all entries are discarded and this result is then stored, so it is the
    // one left afterwards.
    QVERIFY(search(u"the 65th"_s).hasValue());
    m_github.clearRequests();

    QVERIFY(search(u"the 65th"_s).hasValue());
    QCOMPARE(searchCount(), 0);
    // Page 1 went with the rest and has to be fetched again.
    QVERIFY(search(u"q"_s, 1).hasValue());
    QCOMPARE(searchCount(), 1);
}

void TestGitHubAPI::failures_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("description");

    const QString rateLimited = u"GitHub has temporarily limited searches. Try again after its rate limit resets or "
                                u"connect your account."_s;
    // Starts from a complete repository and takes out one key, so the missing owner is the sole
    // reason for the failure.
    const QJsonObject withoutOwner = [] {
        QJsonObject repo = FakeGitHub::repository(7, u"a/b"_s);
        repo.remove(u"owner"_s);
        return repo;
    }();
    const QString unreadable = u"The data couldn't be read because it isn't in the correct format."_s;

    QTest::newRow("403 rate limit") << FakeReply::rateLimited(403) << rateLimited;
    QTest::newRow("429 rate limit") << FakeReply::rateLimited(429) << rateLimited;
    // The status alone decides: a 403 is reported as a rate limit whatever its message says.
    QTest::newRow("403 with any message")
        << FakeReply::json(QJsonObject{{u"message"_s, u"Forbidden"_s}}, 403) << rateLimited;
    QTest::newRow("422 with a message") << FakeReply::unprocessable(u"Validation Failed"_s)
                                        << u"GitHub couldn't complete the search: Validation Failed"_s;
    // An HTML page offers no message to quote, so the text falls back to the status code.
    QTest::newRow("500 with an HTML page")
        << FakeReply::serverErrorPage() << u"GitHub couldn't complete the search: HTTP 500"_s;
    QTest::newRow("302 is reported, not followed") << FakeReply::redirect(u"https://api.github.com/search/elsewhere"_s)
                                                   << u"GitHub couldn't complete the search: HTTP 302"_s;
    QTest::newRow("not JSON") << FakeReply::notJson() << u"illegal value"_s;
    // The items list is there, but total_count and incomplete_results are missing, and that is
    // enough to reject the page.
    QTest::newRow("not a search page") << FakeReply::json(QJsonObject{{u"items"_s, QJsonArray()}}) << unreadable;
    QTest::newRow("repository without owner") << FakeReply::json(
        QJsonObject{{u"total_count"_s, 1}, {u"incomplete_results"_s, false}, {u"items"_s, QJsonArray({withoutOwner})}})
                                              << unreadable;
    // An oversized body is handled by status: with an error status the HTTP code is still
    // reported, while with 200 the reply is rejected as unexpected.
    QTest::newRow("oversized error page")
        << FakeReply::raw(500, QByteArray(9'000'000, 'x')) << u"GitHub couldn't complete the search: HTTP 500"_s;
    QTest::newRow("oversized page of results")
        << FakeReply::raw(200, QByteArray(9'000'000, ' ')) << u"GitHub returned an unexpected response."_s;
    // The JSON would be a valid empty page if it arrived whole, so the error comes from the broken
    // connection and not from parsing.
    QTest::newRow("connection reset mid-reply") << FakeReply::json(
        QJsonObject{{u"total_count"_s, 0}, {u"incomplete_results"_s, false},
            {u"items"_s, QJsonArray()}}).resetMidway()
                                                << u"Connection closed"_s;
}

void TestGitHubAPI::failures()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, description);
    // The override serves a single request. After it the server returns its preset results, which
    // lets the second search succeed.
    m_github.override(api, searchPath, reply);

    const GitHubSearchResult failed = search(u"topic:agent-skills"_s);
    QVERIFY(!failed.hasValue());
    QVERIFY2(failed.error().description().contains(description), qPrintable(failed.error().description()));
    QVERIFY(m_github.requestsTo(u"/search/elsewhere"_s).isEmpty());

    // Nothing was cached: the next search goes to GitHub and succeeds.
    QVERIFY(search(u"topic:agent-skills"_s).hasValue());
    QCOMPARE(searchCount(), 2);
}

void TestGitHubAPI::cancelledSearchReportsCancellationAndCachesNothing()
{
    // The long delay keeps the search pending until it is cancelled.
    m_github.override(api, searchPath, FakeReply::json(QJsonObject{}).slow(2000ms));
    const Cancellation cancellation = CancellationToken::create();
    auto pending = m_api->searchRepos(u"topic:agent-skills"_s, 1, u"Best match"_s, {}, false, cancellation);
    // Cancelling before the request had arrived could leave nothing recorded, and the final count
    // of 2 would not hold.
    QTRY_COMPARE(searchCount(), 1);
    cancellation->cancel();
    const GitHubSearchResult result = awaitTask(std::move(pending));
    QVERIFY(!result.hasValue());
    QCOMPARE(result.error().kind(), GitHubSearchError::Kind::Cancelled);

    // The same search again needs a second request, so the cancelled one left no entry behind.
    QVERIFY(search(u"topic:agent-skills"_s).hasValue());
    QCOMPARE(searchCount(), 2);
}

QTEST_GUILESS_MAIN(TestGitHubAPI)
#include "tst_githubapi.moc"
