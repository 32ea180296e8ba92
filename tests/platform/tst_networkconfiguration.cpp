// SPDX-License-Identifier: MIT
#include "awaittask.h"
#include "fakegithub.h"
#include "github/githubdirectsession.h"
#include "platform/networkconfiguration.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks how proxy addresses are parsed and that settings taken from the environment are enough to
// reach GitHub. The end-to-end case starts a local fake GitHub, names it as the proxy and its
// certificate authority as an extra one, and sends a real request through the session the
// application uses. The order matters: variables are set, then read, then installed, and only then
// is the request made.
class TestNetworkConfiguration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesProxyAddresses_data();
    void parsesProxyAddresses();
    void environmentReachesGitHubThroughTheProxy();
};

void TestNetworkConfiguration::parsesProxyAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // The column type is int while QNetworkProxy::port() is a quint16, so the test compares the
    // two by value.
    QTest::newRow("full address") << u"http://127.0.0.1:3128"_s << u"127.0.0.1"_s << 3128;
    QTest::newRow("without scheme") << u"proxy.example:8080"_s << u"proxy.example"_s << 8080;
    QTest::newRow("default port") << u"http://proxy.example"_s << u"proxy.example"_s << 80;
    QTest::newRow("surrounding spaces") << u" http://proxy.example:1 "_s << u"proxy.example"_s << 1;
    // A null host marks a text that must give no proxy; the port of such a row is not compared.
    QTest::newRow("empty") << u""_s << QString() << 0;
    QTest::newRow("socks is not an HTTP proxy") << u"socks5://127.0.0.1:1080"_s << QString() << 0;
    QTest::newRow("no host") << u"http://:8080"_s << QString() << 0;
}

void TestNetworkConfiguration::parsesProxyAddresses()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    const std::optional<QNetworkProxy> proxy = NetworkConfiguration::parseProxy(text);
    QCOMPARE(proxy.has_value(), !host.isNull());
    if (proxy) {
        QCOMPARE(proxy->type(), QNetworkProxy::HttpProxy);
        QCOMPARE(proxy->hostName(), host);
        QCOMPARE(proxy->port(), port);
    }
}

// The offline demo and the end-to-end runs configure the real binary only through its environment.
void TestNetworkConfiguration::environmentReachesGitHubThroughTheProxy()
{
    FakeGitHub github;
    QVERIFY(github.start());
    NetworkConfiguration().install(); // forget what start() installed: only the environment counts now

    // The fake's port is known only once it has started, so the variable can't be set earlier.
    qputenv("https_proxy", u"http://127.0.0.1:%1"_s.arg(github.port()).toLatin1());
    qputenv("LUMARIN_EXTRA_CA_CERTS", QFile::encodeName(github.authorityFile()));
    const NetworkConfiguration configuration = NetworkConfiguration::fromEnvironment();
    QCOMPARE(configuration.extraCaCertificates.size(), 1);
    configuration.install();

    // The caller owns a reply that a network access manager returns, hence the unique_ptr; it must
    // outlive the wait below.
    std::unique_ptr<QNetworkReply> reply(
        GitHubDirectSession::session().get(QNetworkRequest(QUrl(u"https://api.github.com/user"_s))));
    awaitTask(qCoro(reply.get()).waitForFinished());
    // Without an HTTP answer the attribute would be invalid and toInt() would give 0, so 404 shows
    // that a server replied. The request count then shows that it was the fake.
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    QCOMPARE(github.requestsTo(u"/user"_s).size(), 1);
}

QTEST_GUILESS_MAIN(TestNetworkConfiguration)
#include "tst_networkconfiguration.moc"
