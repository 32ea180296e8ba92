// SPDX-License-Identifier: MIT
#include "fakegithub.h"
#include "github/githubcatalogmodel.h"
#include "github/githubdirectsession.h"
#include "manualclock.h"
#include "testchecks.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The host and path that overrides match on. Both skills searches share them, so which search an
// override hits depends on the order in which requests go out, not on the query.
const QString api = u"api.github.com"_s;
const QString searchPath = u"/search/repositories"_s;
// The two queries the skills catalog sends when the search text is empty, in sending order. They
// serve both as keys for the fake server's results and as the expected `q` values.
const QString firstSkills = u"topic:agent-skills"_s;
const QString secondSkills = u"topic:claude-skills"_s;
const QString rateLimitedText
    = u"GitHub has temporarily limited searches. Try again after its rate limit resets or connect your account."_s;

// `count` repositories with ids from `firstId`; stars rise with the id unless `stars` says otherwise.
QList<QJsonObject> repositories(qint64 firstId, int count, const QList<qint64> &stars = {})
{
    QList<QJsonObject> list;
    for (int i = 0; i < count; ++i) {
        const qint64 id = firstId + i;
        // `stars` may be shorter than `count`: from the first missing index on, the star count
        // falls back to the id, so an empty list makes stars equal ids.
        list.append(FakeGitHub::repository(id, u"owner/repo-%1"_s.arg(id), stars.value(i, id)));
    }
    return list;
}

// The ids from `first` to `last`, counting down when `last` is the smaller.
QList<qint64> span(qint64 first, qint64 last)
{
    QList<qint64> list;
    const qint64 step = first <= last ? 1 : -1;
    // The loop stops one step beyond `last`, which makes both ends inclusive in either direction.
    // span(60, 37) counts down until it meets 36 and gives 24 ids; equal ends give one id.
    for (qint64 id = first; id != last + step; id += step)
        list.append(id);
    return list;
}

// Keeps the order of `repos`, so comparing the result checks the sequence of the rows as well as
// their presence.
QList<qint64> ids(const QList<GitHubRepo> &repos)
{
    QList<qint64> list;
    for (const GitHubRepo &repo : repos)
        list.append(repo.id);
    return list;
}

} // namespace

class TestGitHubCatalogModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other tests and skips them all if it fails, so no test
    // waits on a server that didn't start.
    void initTestCase() { QVERIFY(m_github.start()); }
    void init();
    void cleanup();

    void queriesForEachKind_data();
    void queriesForEachKind();
    void cutsTheQueryByUserPerceivedCharacters();

    void mergesDeduplicatesAndDropsArchived();
    void laterPagesSkipRepositoriesAlreadyShown();
    void starsOrdersOnlyTheNewBatch();
    void hasMore_data();
    void hasMore();
    void oneFailedSearchShowsThePartialText();
    void failedPageKeepsTheListForARetry();
    void oneFailedSearchAndNoItemsShowsTheFailure();

    void debounceFiresOnceAfterTheLastKeystroke();
    void identicalReloadIsThrottled();
    void longQueryIsCutBeforeSearching();
    void sortChangeWhilePageTwoLoadsLeavesNoTrace();
    void latePagesLandOnlyInTheListThatAskedForThem_data();
    void latePagesLandOnlyInTheListThatAskedForThem();
    void aPageWithAFailedSearchIsAskedForAgain();
    void aRefusedSearchHoldsBackNeitherItselfNorTheOther_data();
    void aRefusedSearchHoldsBackNeitherItselfNorTheOther();
    void destroyingTheModelMidFetchIsSafe();

private:
    // Refreshes the skills catalog and waits for its first page; false when it is still loading.
    [[nodiscard]] bool loadFirstPage(GitHubCatalogModel &model, const QString &query = {})
    {
        model.refresh(GitHubContentKind::Skills, query, false);
        HELPER_TRY_VERIFY(!model.status()->busy());
        return true;
    }
    [[nodiscard]] QList<FakeRequest> searches() const { return m_github.requestsTo(searchPath); }

    // The order of these members matters: the API is built on the clock, and the model on both.
    // C++ destroys members in reverse, so the model goes first and the server last.
    FakeGitHub m_github;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<GitHubAPI> m_api;
    std::unique_ptr<GitHubCatalogModel> m_model;
};

void TestGitHubCatalogModel::init()
{
    m_clock = std::make_unique<ManualClock>();
    m_api = std::make_unique<GitHubAPI>(GitHubDirectSession::session(), *m_clock);
    m_model = std::make_unique<GitHubCatalogModel>(*m_api, *m_clock);
    // Both default searches find nothing until a test says otherwise, so a test that fills only
    // one of them gets an empty but successful answer from the other. Results set for other query
    // texts are not reset here.
    m_github.setSearchResults(firstSkills, {});
    m_github.setSearchResults(secondSkills, {});
    // Tests compare absolute request counts, so the log has to start empty.
    m_github.clearRequests();
    m_github.clearOverrides();
    // An empty function removes the delay rule of an earlier test, and the next call does the same
    // for refusals. Left in place, such a rule would alter the answers of tests that don't expect
    // it.
    m_github.delaySearches({});
    m_github.refuseSearches({});
}

void TestGitHubCatalogModel::cleanup()
{
    // The model has to go before the next init(), which replaces the clock and then the API.
    // Without this line the old model would still exist while the objects it was built on are
    // destroyed.
    m_model.reset();
}

void TestGitHubCatalogModel::queriesForEachKind_data()
{
    QTest::addColumn<GitHubContentKind>("kind");
    QTest::addColumn<AppPlatform>("platform");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("queries");
    const auto linux = AppPlatform::Linux;
    const auto mac = AppPlatform::MacOS;
    QTest::newRow("skills, no text") << GitHubContentKind::Skills << linux << u""_s
                                     << QStringList{firstSkills, secondSkills};
    QTest::newRow("skills, only spaces and a line break")
        << GitHubContentKind::Skills << mac << u"   \n"_s << QStringList{firstSkills, secondSkills};
    QTest::newRow("skills, text trimmed")
        << GitHubContentKind::Skills << linux << u" notes "_s
        << QStringList{u"notes topic:agent-skills"_s, u"notes skill in:name,description"_s};
    QTest::newRow("Linux apps, no text") << GitHubContentKind::Apps << linux << u""_s
                                         << QStringList{u"topic:linux-app"_s, u"topic:appimage"_s};
    QTest::newRow("Linux apps, text") << GitHubContentKind::Apps << linux << u" clipboard "_s
                                      << QStringList{
                                             u"clipboard topic:linux"_s, u"clipboard linux in:name,description"_s};
    QTest::newRow("Mac apps, no text") << GitHubContentKind::Apps << mac << u""_s
                                       << QStringList{u"topic:macos-app"_s, u"topic:menu-bar-app"_s};
    QTest::newRow("Mac apps, text") << GitHubContentKind::Apps << mac << u"clipboard"_s
                                    << QStringList{
                                           u"clipboard topic:macos"_s, u"clipboard macos in:name,description"_s};
}

void TestGitHubCatalogModel::queriesForEachKind()
{
    QFETCH(GitHubContentKind, kind);
    QFETCH(AppPlatform, platform);
    QFETCH(QString, text);
    QFETCH(QStringList, queries);
    QCOMPARE(GitHubContentKinds::queries(kind, text, platform), queries);
}

void TestGitHubCatalogModel::cutsTheQueryByUserPerceivedCharacters()
{
    // The limit is 120 characters: a longer text is cut to it, and one of exactly 120 comes back
    // whole.
    QCOMPARE(GitHubCatalogModel::cutQuery(QString(300, u'a')), QString(120, u'a'));
    QCOMPARE(GitHubCatalogModel::cutQuery(QString(120, u'a')), QString(120, u'a'));
    // "é" written as e + combining acute accent is one character of two code units.
    const QString accented = u"e\u0301"_s;
    // 130 characters here are 260 code units, and the result keeps 120 characters in 240 units. A
    // cut at 120 code units would leave only 60 of them.
    QCOMPARE(GitHubCatalogModel::cutQuery(accented.repeated(130)), accented.repeated(120));
}

void TestGitHubCatalogModel::mergesDeduplicatesAndDropsArchived()
{
    m_github.setSearchResults(firstSkills,
        {FakeGitHub::repository(1, u"a/one"_s), FakeGitHub::repository(2, u"a/archived"_s, 5, {{u"archived"_s, true}}),
            FakeGitHub::repository(3, u"a/three"_s)});
    m_github.setSearchResults(secondSkills,
        {FakeGitHub::repository(3, u"a/three"_s),
            FakeGitHub::repository(4, u"a/disabled"_s, 5, {{u"disabled"_s, true}}),
            FakeGitHub::repository(5, u"a/five"_s)});
    QVERIFY(loadFirstPage(*m_model));

    QCOMPARE(ids(m_model->repos()), (QList<qint64>{1, 3, 5}));
    QCOMPARE(m_model->total(), 6); // each search's total_count, counted twice where they overlap
    QCOMPARE(m_model->status()->error(), QString());
    QCOMPARE(m_model->page(), 1);
    QVERIFY(!m_model->hasMore());
    const QList<FakeRequest> sent = searches();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].query.queryItemValue(u"q"_s, QUrl::FullyDecoded), firstSkills);
    QCOMPARE(sent[1].query.queryItemValue(u"q"_s, QUrl::FullyDecoded), secondSkills);
}

void TestGitHubCatalogModel::laterPagesSkipRepositoriesAlreadyShown()
{
    QAbstractItemModelTester tester(m_model->list(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_github.setSearchResults(firstSkills, repositories(1, 30));
    m_github.setSearchResults(secondSkills, repositories(20, 5)); // 20..24 also come on page 1 of the first
    QVERIFY(loadFirstPage(*m_model));
    QCOMPARE(m_model->repos().size(), 24);
    QVERIFY(m_model->hasMore());

    // "Show more" adds rows below the cards already shown, which stay as they are.
    QSignalSpy inserted(m_model->list(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(m_model->list(), &QAbstractItemModel::modelReset);
    m_model->loadMore(false);
    QTRY_VERIFY(!m_model->status()->busy());
    QCOMPARE(m_model->repos().size(), 30);
    QCOMPARE(m_model->total(), 35);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 24);
    QCOMPARE(inserted.first().at(2).toInt(), 29);
    QCOMPARE(m_model->list()->data(m_model->list()->index(29), GitHubRepoListModel::RepoRole).value<GitHubRepo>(),
        m_model->repos().last());
}

void TestGitHubCatalogModel::starsOrdersOnlyTheNewBatch()
{
    // GitHub sorts each search by itself; the two searches' stars interleave, so only the model's own
    // ordering of each merged batch puts the second search's repository 130 first.
    QList<qint64> firstStars, secondStars;
    for (int i = 0; i < 30; ++i) {
        firstStars.append(1000 + 2 * i);
        secondStars.append(1001 + 2 * i);
    }
    m_github.setSearchResults(firstSkills, repositories(1, 30, firstStars));
    m_github.setSearchResults(secondSkills, repositories(101, 30, secondStars));
    m_model->changeSort(u"Stars"_s);
    QTRY_VERIFY(!m_model->status()->busy());
    m_model->loadMore(false);
    QTRY_VERIFY(!m_model->status()->busy());

    const QList<qint64> shown = ids(m_model->repos());
    QCOMPARE(shown.size(), 60);
    QCOMPARE(shown.mid(0, 4), (QList<qint64>{130, 30, 129, 29}));
    QCOMPARE(shown.mid(46, 2), (QList<qint64>{107, 7})); // page 1 stays as it was
    QCOMPARE(shown.mid(48), (QList<qint64>{106, 6, 105, 5, 104, 4, 103, 3, 102, 2, 101, 1}));
}

void TestGitHubCatalogModel::hasMore_data()
{
    QTest::addColumn<int>("firstCount");
    QTest::addColumn<int>("secondCount");
    QTest::addColumn<bool>("hasMore");
    // A full page is what counts, not the total: 24 results fill the page, so there may be more,
    // although the search reports only 24.
    QTest::newRow("a full page of 24") << 24 << 0 << true;
    // Fullness is judged for each search by itself. Together these bring 46 repositories, more
    // than one page, but neither search filled its own.
    QTest::newRow("23 each") << 23 << 23 << false;
    QTest::newRow("nothing found") << 0 << 0 << false;
}

void TestGitHubCatalogModel::hasMore()
{
    QFETCH(int, firstCount);
    QFETCH(int, secondCount);
    QFETCH(bool, hasMore);
    m_github.setSearchResults(firstSkills, repositories(1, firstCount));
    m_github.setSearchResults(secondSkills, repositories(100, secondCount));
    QVERIFY(loadFirstPage(*m_model));
    QCOMPARE(m_model->hasMore(), hasMore);
    QCOMPARE(m_model->status()->error(), QString());
}

void TestGitHubCatalogModel::oneFailedSearchShowsThePartialText()
{
    m_github.setSearchResults(secondSkills, repositories(1, 3));
    m_github.override(api, searchPath, FakeReply::rateLimited(429));
    QVERIFY(loadFirstPage(*m_model));
    QCOMPARE(m_model->repos().size(), 3);
    QCOMPARE(m_model->status()->error(), u"Some GitHub searches were rate-limited; showing available results."_s);
}

void TestGitHubCatalogModel::failedPageKeepsTheListForARetry()
{
    m_github.setSearchResults(firstSkills, repositories(1, 30));
    QVERIFY(loadFirstPage(*m_model));
    // The second search found nothing, so only the first is asked for page 2.
    m_github.override(api, searchPath, FakeReply::rateLimited(403));
    m_model->loadMore(false);
    QTRY_VERIFY(!m_model->status()->busy());
    QCOMPARE(m_model->status()->error(), rateLimitedText);
    QCOMPARE(m_model->repos().size(), 24);
    QCOMPARE(m_model->page(), 1);
    QVERIFY(m_model->hasMore());

    m_model->loadMore(false);
    QTRY_VERIFY(!m_model->status()->busy());
    QCOMPARE(m_model->status()->error(), QString());
    QCOMPARE(m_model->repos().size(), 30);
    QCOMPARE(searches().constLast().query.queryItemValue(u"page"_s), u"2"_s);
}

void TestGitHubCatalogModel::oneFailedSearchAndNoItemsShowsTheFailure()
{
    m_github.override(api, searchPath, FakeReply::unprocessable(u"Validation Failed"_s));
    QVERIFY(loadFirstPage(*m_model));
    QCOMPARE(m_model->status()->error(), u"GitHub couldn't complete the search: Validation Failed"_s);
    QVERIFY(m_model->repos().isEmpty());
}

void TestGitHubCatalogModel::debounceFiresOnceAfterTheLastKeystroke()
{
    QString typed;
    for (QChar letter : u"hello"_s) {
        typed += letter;
        m_model->schedule(GitHubContentKind::Skills, typed);
        QTest::qWait(100);
    }
    QVERIFY(searches().isEmpty());
    QTRY_COMPARE(searches().size(), 2);
    QTRY_VERIFY(!m_model->status()->busy());
    QTest::qWait(800); // no late refresh from an earlier keystroke
    const QList<FakeRequest> sent = searches();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].query.queryItemValue(u"q"_s, QUrl::FullyDecoded), u"hello topic:agent-skills"_s);
    QCOMPARE(sent[1].query.queryItemValue(u"q"_s, QUrl::FullyDecoded), u"hello skill in:name,description"_s);
}

void TestGitHubCatalogModel::identicalReloadIsThrottled()
{
    m_github.setSearchResults(firstSkills, repositories(1, 3));
    QVERIFY(loadFirstPage(*m_model));
    QCOMPARE(searches().size(), 2);

    m_clock->advance(179s);
    m_model->refresh(GitHubContentKind::Skills, {}, false);
    QVERIFY(!m_model->status()->busy());
    QCOMPARE(m_model->repos().size(), 3);

    m_model->refresh(GitHubContentKind::Skills, {}, true); // the refresh button bypasses both
    QTRY_VERIFY(!m_model->status()->busy());
    QCOMPARE(searches().size(), 4);

    // Past the throttle the list is rebuilt, here from the search cache, which keeps results longer.
    m_clock->advance(181s);
    QSignalSpy rebuilt(m_model.get(), &GitHubCatalogModel::reposChanged);
    QVERIFY(loadFirstPage(*m_model));
    QCOMPARE(rebuilt.count(), 2); // emptied, then filled again
    QCOMPARE(m_model->repos().size(), 3);
    QCOMPARE(searches().size(), 4);
}

void TestGitHubCatalogModel::longQueryIsCutBeforeSearching()
{
    const QString query = QString(300, u'x');
    m_github.setSearchResults(QString(120, u'x') + u" topic:agent-skills"_s, repositories(1, 2));
    QVERIFY(loadFirstPage(*m_model, query));
    QCOMPARE(m_model->repos().size(), 2);
    QCOMPARE(searches().first().query.queryItemValue(u"q"_s, QUrl::FullyDecoded),
        QString(120, u'x') + u" topic:agent-skills"_s);

    QString changed = query;
    changed[199] = u'y';
    m_model->refresh(GitHubContentKind::Skills, changed, false);
    QVERIFY(!m_model->status()->busy());
    QCOMPARE(searches().size(), 2);
}

void TestGitHubCatalogModel::sortChangeWhilePageTwoLoadsLeavesNoTrace()
{
    m_github.setSearchResults(firstSkills, repositories(1, 30));
    QVERIFY(loadFirstPage(*m_model));
    const FakeReply slowPage = FakeReply::json(QJsonObject{{u"total_count"_s, 1}, {u"incomplete_results"_s, false},
        {u"items"_s, QJsonArray({FakeGitHub::repository(999, u"late/one"_s)})}});
    m_github.override(api, searchPath, slowPage.slow(400ms));
    m_model->loadMore(false);
    QTRY_COMPARE(searches().size(), 3);

    QSignalSpy errors(m_model->status(), &OperationStatus::errorChanged);
    m_model->changeSort(u"Stars"_s);
    QTRY_VERIFY(!m_model->status()->busy());
    QTest::qWait(600); // past the moment the slow page would have arrived

    QList<qint64> mostStarredFirst;
    for (qint64 id = 30; id > 6; --id)
        mostStarredFirst.append(id);
    QCOMPARE(ids(m_model->repos()), mostStarredFirst);
    QCOMPARE(m_model->page(), 1);
    QCOMPARE(m_model->status()->error(), QString());
    QVERIFY(!m_model->status()->busy());
    QCOMPARE(errors.count(), 0);
}

// One of page 2's two searches is refused: its results are not skipped, the next "Show more" asks
// for page 2 again, and what the other search already brought is not repeated.
void TestGitHubCatalogModel::aPageWithAFailedSearchIsAskedForAgain()
{
    QList<QJsonObject> first;
    QList<QJsonObject> second;
    for (qint64 id : span(1, 60))
        first.append(FakeGitHub::repository(id, u"a/r%1"_s.arg(id), int(id)));
    for (qint64 id : span(101, 130))
        second.append(FakeGitHub::repository(id, u"a/r%1"_s.arg(id), int(id)));
    m_github.setSearchResults(firstSkills, first);
    m_github.setSearchResults(secondSkills, second);
    QVERIFY(loadFirstPage(*m_model));

    m_github.override(u"api.github.com"_s, searchPath, FakeReply::rateLimited()); // page 2's first search
    m_model->loadMore(false);
    QTRY_VERIFY(!m_model->status()->busy());
    QCOMPARE(m_model->status()->error(), u"Some GitHub searches were rate-limited; showing available results."_s);
    QCOMPARE(ids(m_model->repos()), span(1, 24) + span(101, 130));
    QVERIFY(m_model->hasMore());

    m_model->loadMore(false);
    QTRY_VERIFY(!m_model->status()->busy());
    QCOMPARE(m_model->status()->error(), QString());
    QCOMPARE(ids(m_model->repos()), span(1, 24) + span(101, 130) + span(25, 48));
    QCOMPARE(searches().last().query.queryItemValue(u"page"_s), u"2"_s);
    QVERIFY(m_model->hasMore());
}

void TestGitHubCatalogModel::aRefusedSearchHoldsBackNeitherItselfNorTheOther_data()
{
    // The first skills search finds 1..60 and the second 101..130, starred as their ids; a page asks
    // each for 24. A search whose request has every query item of one `refused` entry is answered with
    // `status` instead, the first `times` such requests when the entry says so, else every one. After
    // the first page "Show more" is pressed `presses` times, each time the model is idle again.
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QList<qint64>>("shown");
    QTest::addColumn<bool>("hasMore");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("requests");
    QTest::addColumn<qint64>("total"); // each search's count, once it has answered

    const QString partialText = u"Some GitHub searches were rate-limited; showing available results."_s;
    const QString first = u"q="_s + firstSkills;
    const QString second = u"q="_s + secondSkills;
    // The first search moves through its three pages alone and brings 1 to 60. The second is tried
    // again at each of the three loads, which makes six requests, and its 30 results never enter
    // the total.
    QTest::newRow("the second search always refused")
        << QStringList{second} << 403 << u"Best match"_s << 2 << span(1, 60) << true << partialText << 6 << qint64(60);
    // The second search answers at the third load with its page 1, next to the first search's last
    // page. The third press then needs one request, for 125 to 130: 2 + 2 + 2 + 1 = 7.
    QTest::newRow("the second search refused on its first two tries")
        << QStringList{second + u"&times=2"_s} << 429 << u"Best match"_s << 3 << span(1, 60) + span(101, 130) << false
        << QString() << 7 << qint64(90);
    // Each search keeps its own place. The second misses page 1, then the first misses page 2
    // while the second catches up; after that both ask for page 2, and the last press fetches only
    // 49 to 60.
    QTest::newRow("the searches refused in turn")
        << QStringList{first + u"&page=2&times=1"_s, second + u"&page=1&times=1"_s} << 403 << u"Best match"_s << 3
        << span(1, 24) + span(101, 124) + span(25, 48) + span(125, 130) + span(49, 60) << false << QString() << 7
        << qint64(90);
    // Each batch is sorted by itself. The first press merges the first search's page 2 with the
    // second's delayed page 1, so 130 to 107 come before 36 to 13 but stay below 60 to 37.
    QTest::newRow("most stars first, the second search refused once")
        << QStringList{second + u"&page=1&times=1"_s} << 429 << u"Stars"_s << 2
        << span(60, 37) + span(130, 107) + span(36, 13) + span(106, 101) + span(12, 1) << false << QString() << 6
        << qint64(90);
    // The entry names no query, so it matches either search; its two uses cover both requests of
    // the first press. The second press repeats page 2 in full.
    QTest::newRow("both searches refused for page 2 once")
        << QStringList{u"page=2&times=2"_s} << 403 << u"Best match"_s << 3
        << span(1, 24) + span(101, 124) + span(25, 48) + span(125, 130) + span(49, 60) << false << QString() << 7
        << qint64(90);
    // The last press asks only the refused search, as the second is finished, and brings nothing.
    // So the error is the failure itself and not the partial text, and five requests are enough.
    QTest::newRow("the first search refused, then failing validation, every time")
        << QStringList{first} << 422 << u"Best match"_s << 2 << span(101, 130) << true
        << u"GitHub couldn't complete the search: Validation Failed"_s << 5 << qint64(30);
}

void TestGitHubCatalogModel::aRefusedSearchHoldsBackNeitherItselfNorTheOther()
{
    QFETCH(QStringList, refused);
    QFETCH(int, status);
    QFETCH(QString, sort);
    QFETCH(int, presses);
    QFETCH(QList<qint64>, shown);
    QFETCH(bool, hasMore);
    QFETCH(QString, error);
    QFETCH(int, requests);
    QFETCH(qint64, total);

    QAbstractItemModelTester tester(m_model->list(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_github.setSearchResults(firstSkills, repositories(1, 60));
    m_github.setSearchResults(secondSkills, repositories(101, 30));
    const FakeReply refusal
        = status == 422 ? FakeReply::unprocessable(u"Validation Failed"_s) : FakeReply::rateLimited(status);
    auto used = std::make_shared<QList<int>>(refused.size(), 0);
    m_github.refuseSearches([refused, refusal, used](const FakeRequest &request) -> std::optional<FakeReply> {
        for (qsizetype i = 0; i < refused.size(); ++i) {
            QUrlQuery entry(refused.at(i));
            const int times = entry.hasQueryItem(u"times"_s) ? entry.queryItemValue(u"times"_s).toInt() : -1;
            entry.removeQueryItem(u"times"_s);
            const auto items = entry.queryItems(QUrl::FullyDecoded);
            const bool matches = std::all_of(items.cbegin(), items.cend(), [&request](const auto &item) {
                return request.query.queryItemValue(item.first, QUrl::FullyDecoded) == item.second;
            });
            if (matches && (times < 0 || (*used)[i] < times)) {
                ++(*used)[i];
                return refusal;
            }
        }
        return std::nullopt;
    });

    m_model->changeSort(sort); // the first page, in that order
    QTRY_VERIFY(!m_model->status()->busy());
    for (int press = 0; press < presses; ++press) {
        const qsizetype sent = searches().size();
        m_model->loadMore(false);
        QTRY_VERIFY(!m_model->status()->busy());
        QVERIFY(searches().size() - sent <= 2);
    }
    QCOMPARE(ids(m_model->repos()), shown);
    QCOMPARE(m_model->hasMore(), hasMore);
    QCOMPARE(m_model->status()->error(), error);
    QCOMPARE(m_model->total(), total);
    // No page is asked for twice once it has come, and nothing until "Show more" is pressed again.
    QTest::qWait(300);
    QCOMPARE(searches().size(), requests);
}

void TestGitHubCatalogModel::latePagesLandOnlyInTheListThatAskedForThem_data()
{
    // Each row starts from page 1 of the skills catalog in best-match order and then acts as the view
    // does: "more" is "Show more", "refresh" the refresh button, "reload" a refresh that changes nothing
    // (the account changing, say), "search:TEXT" a new search and "sort:LABEL" the sort button. Searches
    // whose request has every query item of one `late` entry (an empty value: an item it lacks) are
    // answered well after the others; each step waits until the model is idle or one of those is on its way.
    QTest::addColumn<QStringList>("late");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<qint64>>("shown");
    QTest::addColumn<bool>("hasMore");
    QTest::addColumn<qint64>("total");

    // The first skills search finds 1..60 and the second 101..130, starred as their ids; a page asks
    // each for 24. "x" finds 201..210.
    const QList<qint64> page1 = span(1, 24) + span(101, 124);
    const QList<qint64> page2 = span(25, 48) + span(125, 130);
    const QList<qint64> page3 = span(49, 60);
    // Stars equal ids, so with most stars first the second search's ids lead each batch.
    const QList<qint64> starsPage1 = span(130, 107) + span(60, 37);
    const QList<qint64> starsPage2 = span(106, 101) + span(36, 13);
    const QList<qint64> x = span(201, 210);

    QTest::newRow("late page 2 lands below page 1")
        << QStringList{u"page=2"_s} << QStringList{u"more"_s} << page1 + page2 << true << qint64(90);
    // The second press comes while page 2 is still loading and must not start another fetch; the
    // third comes after it has landed and gets page 3.
    QTest::newRow("Show more again while page 2 is late, then for page 3")
        << QStringList{u"q=%1&page=2"_s.arg(firstSkills)} << QStringList{u"more"_s, u"more"_s, u"more"_s}
        << page1 + page2 + page3 << false << qint64(90);
    // Best-match requests carry no `sort` item, which the empty value matches. Only the old
    // order's page 2 is late, then, and page 2 by stars comes without delay.
    QTest::newRow("sort change while page 2 is late")
        << QStringList{u"page=2&sort="_s} << QStringList{u"more"_s, u"sort:Stars"_s, u"more"_s}
        << starsPage1 + starsPage2 << true << qint64(90);
    QTest::newRow("sort changed back while the new order's page 1 is late")
        << QStringList{u"sort=stars"_s} << QStringList{u"sort:Stars"_s, u"sort:Best match"_s, u"more"_s}
        << page1 + page2 << true << qint64(90);
    QTest::newRow("refresh while page 2 is late, then Show more")
        << QStringList{u"page=2"_s} << QStringList{u"more"_s, u"refresh"_s, u"more"_s} << page1 + page2 << true
        << qint64(90);
    // Pressing for more during a reload starts nothing, so only page 1 is there at the end.
    QTest::newRow("Show more while the refresh's page 1 is late")
        << QStringList{u"page=1"_s} << QStringList{u"refresh"_s, u"more"_s} << page1 << true << qint64(90);
    QTest::newRow("a reload that changes nothing lets late page 2 land")
        << QStringList{u"page=2"_s} << QStringList{u"more"_s, u"reload"_s} << page1 + page2 << true << qint64(90);
    QTest::newRow("new search while page 2 is late")
        << QStringList{u"page=2"_s} << QStringList{u"more"_s, u"search:x"_s} << x << false << qint64(10);
    // Here the first search's page 2 has already been answered when the new search starts. Its
    // repositories 25 to 48 must be dropped along with the late half.
    QTest::newRow("new search between page 2's two searches")
        << QStringList{u"q=%1&page=2"_s.arg(secondSkills)} << QStringList{u"more"_s, u"search:x"_s} << x << false
        << qint64(10);
    QTest::newRow("back to the first search while the new one is late")
        << QStringList{u"q=x topic:agent-skills"_s} << QStringList{u"search:x"_s, u"search:"_s} << page1 << true
        << qint64(90);
}

void TestGitHubCatalogModel::latePagesLandOnlyInTheListThatAskedForThem()
{
    QFETCH(QStringList, late);
    QFETCH(QStringList, steps);
    QFETCH(QList<qint64>, shown);
    QFETCH(bool, hasMore);
    QFETCH(qint64, total);

    QAbstractItemModelTester tester(m_model->list(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_github.setSearchResults(firstSkills, repositories(1, 60));
    m_github.setSearchResults(secondSkills, repositories(101, 30));
    m_github.setSearchResults(u"x topic:agent-skills"_s, repositories(201, 10));
    QVERIFY(loadFirstPage(*m_model));

    static constexpr std::chrono::milliseconds lateness = 300ms;
    const auto isLate = [late](const FakeRequest &request) {
        return std::any_of(late.cbegin(), late.cend(), [&request](const QString &entry) {
            const auto items = QUrlQuery(entry).queryItems(QUrl::FullyDecoded);
            return std::all_of(items.cbegin(), items.cend(), [&request](const auto &item) {
                return request.query.queryItemValue(item.first, QUrl::FullyDecoded) == item.second;
            });
        });
    };
    m_github.delaySearches([isLate](const FakeRequest &request) { return isLate(request) ? lateness : 0ms; });

    QString text; // the search field, which refreshes pass on as the view does
    for (const QString &step : steps) {
        const qsizetype sent = searches().size();
        const QString argument = step.section(u':', 1);
        if (step == u"more"_s) {
            m_model->loadMore(false);
        } else if (step == u"refresh"_s) {
            m_model->refresh(GitHubContentKind::Skills, text, true);
        } else if (step == u"reload"_s) {
            m_model->refresh(GitHubContentKind::Skills, text, false);
        } else if (step.startsWith(u"search:"_s)) {
            text = argument;
            m_model->refresh(GitHubContentKind::Skills, text, false);
        } else if (step.startsWith(u"sort:"_s)) {
            m_model->changeSort(argument);
        } else {
            QFAIL(qPrintable(u"unknown step "_s + step));
        }
        QTRY_VERIFY(!m_model->status()->busy() || (searches().size() > sent && isLate(searches().constLast())));
    }
    QTRY_VERIFY(!m_model->status()->busy());
    QTest::qWait((lateness + 200ms).count()); // whatever is still on its way arrives
    const QList<FakeRequest> sent = searches();
    QVERIFY2(std::any_of(sent.cbegin(), sent.cend(), isLate), "no search was late, so nothing raced");

    // Every row once, in order: a page lost, repeated or from a superseded fetch shows here.
    QCOMPARE(ids(m_model->repos()), shown);
    QCOMPARE(m_model->hasMore(), hasMore);
    QCOMPARE(m_model->total(), total);
    QCOMPARE(m_model->status()->error(), QString());
    QVERIFY(!m_model->status()->busy());
}

void TestGitHubCatalogModel::destroyingTheModelMidFetchIsSafe()
{
    m_github.override(api, searchPath, FakeReply::json(QJsonObject{}).slow(200ms));
    m_model->refresh(GitHubContentKind::Skills, {}, false);
    QTRY_COMPARE(searches().size(), 1);
    m_model.reset();
    QTest::qWait(400);
    QCOMPARE(searches().size(), 1);
}

// Runs the tests with a QCoreApplication, so no display is needed. The include below brings in the
// moc code that a Q_OBJECT class defined in a .cpp file requires.
QTEST_GUILESS_MAIN(TestGitHubCatalogModel)
#include "tst_githubcatalogmodel.moc"
