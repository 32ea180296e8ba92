// SPDX-License-Identifier: MIT
#include "fakegithub.h"
#include "github/boundedbody.h"
#include "github/githubdirectsession.h"
#include "github/githubreply.h"
#include "github/githubrequestlog.h"
#include "github/replywait.h"

#include <QAbstractItemModelTester>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestGitHubDirectSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_github.start()); }

    void approvedDeviceURL_data();
    void approvedDeviceURL();
    void approvedAPIURL_data();
    void approvedAPIURL();
    void redirectIsTheFinalReply();
    void stalledReplyTimesOut();
    void requestsAreLoggedAndTheOldestGoesFirst();

private:
    FakeGitHub m_github;
};

void TestGitHubDirectSession::approvedDeviceURL_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("approved");
    QTest::newRow("the verification page") << u"https://github.com/login/device"_s << true;
    QTest::newRow("trailing slash") << u"https://github.com/login/device/"_s << false;
    QTest::newRow("empty query") << u"https://github.com/login/device?"_s << false;
    QTest::newRow("query") << u"https://github.com/login/device?user_code=ABCD"_s << false;
    QTest::newRow("empty fragment") << u"https://github.com/login/device#"_s << false;
    QTest::newRow("fragment") << u"https://github.com/login/device#x"_s << false;
    QTest::newRow("port 443") << u"https://github.com:443/login/device"_s << false;
    QTest::newRow("empty port") << u"https://github.com:/login/device"_s << false;
    QTest::newRow("user name") << u"https://user@github.com/login/device"_s << false;
    QTest::newRow("user and password") << u"https://user:secret@github.com/login/device"_s << false;
    QTest::newRow("http") << u"http://github.com/login/device"_s << false;
    QTest::newRow("scheme in capitals") << u"HTTPS://github.com/login/device"_s << false;
    QTest::newRow("host in capitals") << u"https://GitHub.com/login/device"_s << false;
    QTest::newRow("subdomain") << u"https://evil.github.com/login/device"_s << false;
    QTest::newRow("look-alike host") << u"https://github.com.evil.example/login/device"_s << false;
    QTest::newRow("path in capitals") << u"https://github.com/login/Device"_s << false;
    QTest::newRow("dot segments") << u"https://github.com/login/../login/device"_s << false;
    QTest::newRow("no scheme") << u"//github.com/login/device"_s << false;
    QTest::newRow("empty") << u""_s << false;
    QTest::newRow("space in host") << u"https://git hub.com/login/device"_s << false;
}

void TestGitHubDirectSession::approvedDeviceURL()
{
    QFETCH(QString, text);
    QFETCH(bool, approved);
    const std::optional<QUrl> url = GitHubDirectSession::approvedDeviceURL(text);
    QCOMPARE(url.has_value(), approved);
    if (approved)
        QCOMPARE(url->toString(), text);
}

void TestGitHubDirectSession::approvedAPIURL_data()
{
    QTest::addColumn<QUrl>("address");
    QTest::addColumn<bool>("approved");
    QTest::newRow("search with query") << QUrl(
        u"https://api.github.com/search/repositories?q=topic:agent-skills&per_page=24&page=1"_s)
                                       << true;
    QTest::newRow("identity") << QUrl(u"https://api.github.com/user"_s) << true;
    QTest::newRow("root") << QUrl(u"https://api.github.com/"_s) << true;
    QTest::newRow("explicit port") << QUrl(u"https://api.github.com:443/user"_s) << false;
    QTest::newRow("fragment") << QUrl(u"https://api.github.com/user#me"_s) << false;
    QTest::newRow("empty fragment") << QUrl(u"https://api.github.com/user#"_s) << false;
    QTest::newRow("user name") << QUrl(u"https://me@api.github.com/user"_s) << false;
    QTest::newRow("http") << QUrl(u"http://api.github.com/user"_s) << false;
    QTest::newRow("other host") << QUrl(u"https://github.com/user"_s) << false;
    QTest::newRow("subdomain") << QUrl(u"https://x.api.github.com/user"_s) << false;
    QTest::newRow("invalid") << QUrl() << false;
}

void TestGitHubDirectSession::approvedAPIURL()
{
    QFETCH(QUrl, address);
    QFETCH(bool, approved);
    QCOMPARE(GitHubDirectSession::approvedAPIURL(address), approved);
}

void TestGitHubDirectSession::redirectIsTheFinalReply()
{
    m_github.override(u"api.github.com"_s, u"/user"_s, FakeReply::redirect(u"https://api.github.com/elsewhere"_s));
    std::unique_ptr<QNetworkReply> reply(
        GitHubDirectSession::session().get(QNetworkRequest(QUrl(u"https://api.github.com/user"_s))));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());

    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 302);
    QCOMPARE(reply->readAll(), QByteArray("<html><body>Moved</body></html>"));
    QVERIFY(m_github.requestsTo(u"/elsewhere"_s).isEmpty());
    QCOMPARE(m_github.requests().size(), 1);
    QVERIFY(m_github.refusedHosts().isEmpty());
}

// A reply that stops arriving ends in a time-out, not in Qt's "Operation canceled", which would tell
// the user they cancelled something.
void TestGitHubDirectSession::stalledReplyTimesOut()
{
    using namespace std::chrono_literals;
    m_github.override(u"api.github.com"_s, u"/user"_s, FakeReply::json(QJsonObject{}).slow(3s));
    QNetworkRequest request(QUrl(u"https://api.github.com/user"_s));
    request.setTransferTimeout(300);
    std::unique_ptr<QNetworkReply> reply(GitHubDirectSession::session().get(request));
    ReplyWait wait(*reply);
    BoundedBody body(*reply, 1'000, wait);
    QCoro::waitFor(wait.ended());

    const GitHubReply answer = GitHubReply::read(*reply, body);
    QCOMPARE(answer.transportError.value_or(QString()), u"The request timed out."_s);
    QVERIFY(!answer.isHttp());
}

// The network activity: every request of the run, newest last, without the oldest once the log is full.
void TestGitHubDirectSession::requestsAreLoggedAndTheOldestGoesFirst()
{
    GitHubRequestLog &log = GitHubRequestLog::instance();
    QAbstractItemModelTester tester(&log, QAbstractItemModelTester::FailureReportingMode::QtTest);
    while (log.count() < GitHubRequestLog::limit)
        log.record({QDateTime::currentDateTime(), "GET", u"api.github.com"_s,
            u"/repos/octo/tool%1/commits/main"_s.arg(log.count()), 200, 1'840, 85});
    const QString second = log.records().at(1).path;
    QSignalSpy removed(&log, &QAbstractItemModel::rowsRemoved);

    m_github.override(u"api.github.com"_s, u"/user"_s, FakeReply::json(QJsonObject{{u"login"_s, u"octo"_s}}));
    std::unique_ptr<QNetworkReply> reply(
        GitHubDirectSession::session().get(QNetworkRequest(QUrl(u"https://api.github.com/user"_s))));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());

    QTRY_COMPARE(log.records().last().path, u"/user"_s);
    QCOMPARE(log.count(), GitHubRequestLog::limit);
    QCOMPARE(log.records().first().path, second);
    QCOMPARE(removed.count(), 1); // a shown list drops its first row too
    const QModelIndex newest = log.index(log.rowCount() - 1);
    QCOMPARE(newest.data(GitHubRequestLog::AddressRole).toString(), u"api.github.com/user"_s);
    QCOMPARE(newest.data(GitHubRequestLog::StatusRole).toString(), u"200"_s);
    QVERIFY(!log.records().last().signedIn);
}

QTEST_GUILESS_MAIN(TestGitHubDirectSession)
#include "tst_githubdirectsession.moc"
