// SPDX-License-Identifier: MIT
#include "awaittask.h"
#include "fakegithub.h"
#include "github/account/githubaccount.h"
#include "github/account/githubkeychain.h"
#include "manualclock.h"
#include "platform/secretstore.h"
#include "platform/userdefaults.h"
#include "privatekeyring.h"
#include "recordingworkspace.h"
#include "testchecks.h"

#include <QDBusConnection>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Drives GitHubAccount through device sign-in, polling, identity loading and sign-out, with a fake
// GitHub server, a manual clock, a recording workspace and the Secret Service keyring around it.
// The sign-in tests queue replies with override(), build an account, run startLogin() and then
// compare its status, code, profile and stored token with what the server and workspace recorded.
// Replies have to be queued before the account is built when the keyring holds a token, because
// construction then starts an identity request. Server, clock and workspace outlive a single test,
// so init() clears the state that would leak into the next one.
const QString deviceCodePath = u"/login/device/code"_s;
const QString tokenPath = u"/login/oauth/access_token"_s;
const QString verification = u"https://github.com/login/device"_s;

// Entries in changes replace defaults of the same key, since QJsonObject::insert overwrites:
// passing expires_in 0 swaps out 900 and keeps the other three fields. There is no interval among
// the defaults, so a test that depends on one has to add it.
QJsonObject deviceCode(const QJsonObject &changes = {})
{
    QJsonObject reply{{u"device_code"_s, u"dev-123"_s}, {u"user_code"_s, u"WDJB-MJHT"_s},
        {u"verification_uri"_s, verification}, {u"expires_in"_s, 900}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        reply.insert(it.key(), it.value());
    return reply;
}

// The error field carries the outcome, not the HTTP status. Callers pass 400 in some rows and keep
// 200 in others to show that both are read the same way.
FakeReply poll(const QString &error, int status = 200)
{
    return FakeReply::json(QJsonObject{{u"error"_s, error}}, status);
}

FakeReply identity()
{
    return FakeReply::json(QJsonObject{{u"id"_s, 1}, {u"login"_s, u"octocat"_s}, {u"name"_s, u"The Octocat"_s},
        {u"avatar_url"_s, u"https://avatars.githubusercontent.com/u/1"_s},
        {u"html_url"_s, u"https://github.com/octocat"_s}});
}

// The cast truncates towards zero, so 5999 ms would count as 5. Expected waits are therefore
// compared as whole seconds.
QList<qint64> seconds(const QList<std::chrono::milliseconds> &sleeps)
{
    QList<qint64> list;
    for (const auto sleep : sleeps)
        list.append(std::chrono::duration_cast<std::chrono::seconds>(sleep).count());
    return list;
}

} // namespace

// Qt Test runs the private slots in declaration order. A slot ending in _data fills the table for
// the slot of the same name, and init() and cleanup() then surround each of its rows.
class TestGitHubAccount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void keychainRoundTrip();
    void signsInWithTheDeviceFlow();
    void pollingHonoursIntervalAndSlowDown_data();
    void pollingHonoursIntervalAndSlowDown();
    void failures_data();
    void failures();
    void refusedVerificationAddressCopiesAndOpensNothing_data();
    void refusedVerificationAddressCopiesAndOpensNothing();
    void expiredCodeStillShowsCopiesAndOpens();
    void blankClientIdLeavesARunningSignInAlone();
    void signOutWhileWaitingClearsEverything();
    void newerSignInIsNotMarkedIdleByTheOlder();
    void failedIdentityKeepsTheToken_data();
    void failedIdentityKeepsTheToken();
    void signOutCancelsAnIdentityReload();
    void clientIdIsStoredButTheBundledOneWins();

private:
    // std::nullopt stands for having no bundled client ID, while a present string takes precedence
    // over the stored one even when it is empty. Accounts made within one test share m_defaults,
    // which is how a setting passes from one to the next.
    std::unique_ptr<GitHubAccount> makeAccount(std::optional<QString> bundled = u"Iv1.test"_s)
    {
        return std::make_unique<GitHubAccount>(*m_defaults, m_workspace, m_clock, bundled);
    }
    // Starts a sign-in and waits for it to end, successful or not; false when it is still running.
    [[nodiscard]] bool signIn(GitHubAccount &account)
    {
        // The status has to be busy by the time startLogin() returns. Otherwise the wait below
        // would end at once, before the sign-in had done anything.
        account.startLogin();
        // The limit is real time, whereas the pauses between polls go through m_clock. That is why
        // a row with 5 + 5 + 10 + 15 = 35 seconds of waiting still fits into 10 seconds.
        HELPER_TRY_VERIFY_WITH_TIMEOUT(!account.status()->busy(), 10'000);
        return true;
    }

    FakeGitHub m_github;
    // Declared before m_defaults because members are destroyed in reverse order: the settings
    // object goes first, then the directory that holds its file.
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<UserDefaults> m_defaults;
    ManualClock m_clock;
    RecordingWorkspace m_workspace;
};

void TestGitHubAccount::initTestCase()
{
    // Has to come before anything touches the keychain: the tests overwrite and remove the stored
    // GitHub token, which in an ordinary keyring would be the user's own entry.
    REQUIRE_PRIVATE_KEYRING();
    QVERIFY2(QDBusConnection::sessionBus().isConnected(),
        "needs a session bus with a Secret Service: run the tests through scripts/test");
    QVERIFY(m_github.start());
}

void TestGitHubAccount::init()
{
    // A token left over from an interrupted run would make the next account start loading an
    // identity, so the entry goes before any account exists.
    GitHubKeychain::remove();
    // A new directory means empty settings, so a client ID stored by one test cannot be read by
    // another.
    m_config = std::make_unique<QTemporaryDir>();
    m_defaults = std::make_unique<UserDefaults>(m_config->filePath(u"Lumarin.conf"_s));
    m_workspace.calls.clear();
    m_github.clearOverrides();
    m_github.clearRequests();
}

void TestGitHubAccount::cleanup()
{
    // No further init() follows the last test, so this is what keeps its token from staying in the
    // keyring. It also runs when a check has ended the test early.
    GitHubKeychain::remove();
}

void TestGitHubAccount::keychainRoundTrip()
{
    QCOMPARE(GitHubKeychain::read(), std::nullopt);
    QVERIFY(GitHubKeychain::save(u"gho_first"_s));
    QCOMPARE(GitHubKeychain::read(), u"gho_first"_s);
    // The second save must replace the first token, and the check mark takes non-ASCII text
    // through the conversion to bytes and back.
    QVERIFY(GitHubKeychain::save(u"gho_second ✓"_s));
    QCOMPARE(GitHubKeychain::read(), u"gho_second ✓"_s);
    GitHubKeychain::remove();
    // The second call finds nothing left to delete and must do no harm.
    GitHubKeychain::remove();
    QCOMPARE(GitHubKeychain::read(), std::nullopt);

    // Written through SecretStore directly, since save() is given text and could not produce these
    // bytes. 0xff and 0xfe never occur in UTF-8, so read() has to report no token instead of a
    // garbled one.
    QVERIFY(SecretStore::store(QString::fromLatin1(GitHubKeychain::service),
        QString::fromLatin1(GitHubKeychain::account), u"test"_s, QByteArray("\xff\xfe broken")));
    QCOMPARE(GitHubKeychain::read(), std::nullopt);
}

void TestGitHubAccount::signsInWithTheDeviceFlow()
{
    m_github.override(u"github.com"_s, deviceCodePath, FakeReply::json(deviceCode()));
    // Replies queued for the same path are used up in order: the first poll is told to wait and
    // the second receives the token.
    m_github.override(u"github.com"_s, tokenPath, poll(u"authorization_pending"_s));
    m_github.override(u"github.com"_s, tokenPath, FakeReply::json(QJsonObject{{u"access_token"_s, u"gho_secret"_s}}));
    m_github.override(u"api.github.com"_s, u"/user"_s, identity());
    const auto account = makeAccount();
    QSignalSpy codes(account.get(), &GitHubAccount::codeChanged);
    QVERIFY(signIn(*account));

    QCOMPARE(account->status()->error(), QString());
    QVERIFY(account->profile());
    QCOMPARE(account->profile()->login, u"octocat"_s);
    QCOMPARE(account->profile()->displayName(), u"The Octocat"_s);
    QCOMPARE(account->code(), QString());
    QCOMPARE(account->verificationURL(), QString());
    QCOMPARE(codes.count(), 2); // shown, then cleared
    QCOMPARE(account->token(), u"gho_secret"_s);
    // The order counts: the code is on the clipboard before the browser page opens.
    QCOMPARE(m_workspace.calls, (QStringList{u"copy WDJB-MJHT"_s, u"open "_s + verification}));

    const FakeRequest start = m_github.requestsTo(deviceCodePath).first();
    QCOMPARE(start.method, QByteArray("POST"));
    // Compared byte for byte, so the order of the parameters and the escaping of the colon in
    // read:user as %3A are both fixed.
    QCOMPARE(start.body, QByteArray("client_id=Iv1.test&scope=read%3Auser"));
    // Without this header GitHub answers the device flow with form-encoded text, which the JSON
    // parsing could not read.
    QCOMPARE(start.header("Accept"), QByteArray("application/json"));
    QCOMPARE(start.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QVERIFY(!start.hasHeader("Authorization"));
    QCOMPARE(m_github.requestsTo(tokenPath).first().body,
        QByteArray("client_id=Iv1.test&device_code=dev-123&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%"
                   "3Adevice_code"));
    const FakeRequest user = m_github.requestsTo(u"/user"_s).first();
    QCOMPARE(user.header("Authorization"), QByteArray("Bearer gho_secret"));
    QCOMPARE(user.header("User-Agent"), QByteArray("Lumarin/0.2"));

    // The token lives in the keyring only: no file the application can write holds it.
    for (const QString &root : {QDir::homePath(), m_config->path()}) {
        // QDir::Hidden is needed to descend into dot directories such as .config, where
        // applications usually keep their settings.
        QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            // Paths containing "keyrings" are left out because GNOME Keyring keeps its own files
            // there. Files of 10 MB or more, and those that cannot be opened, are not searched.
            if (file.size() < 10'000'000 && file.open(QIODevice::ReadOnly) && !files.filePath().contains(u"keyrings"_s))
                QVERIFY2(!file.readAll().contains("gho_secret"), qPrintable(files.filePath()));
        }
    }
}

void TestGitHubAccount::pollingHonoursIntervalAndSlowDown_data()
{
    QTest::addColumn<QJsonValue>("interval");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QList<qint64>>("waits");
    // Undefined means that the reply has no interval field at all. One pending reply and the final
    // token make two polls, each after the default 5 seconds.
    QTest::newRow("no interval") << QJsonValue(QJsonValue::Undefined) << QStringList{u"authorization_pending"_s}
                                 << QList<qint64>{5, 5};
    // Zero does not lead to polling without a pause; the wait is still 5 seconds.
    QTest::newRow("interval 0") << QJsonValue(0) << QStringList() << QList<qint64>{5};
    QTest::newRow("interval 5") << QJsonValue(5) << QStringList() << QList<qint64>{5};
    QTest::newRow("interval 8") << QJsonValue(8) << QStringList{u"authorization_pending"_s} << QList<qint64>{8, 8};
    // Traced: 5 before the pending reply and 5 before the first slow_down, which raises the
    // interval to 10; the second slow_down raises it to 15 for the poll that gets the token.
    QTest::newRow("slow down twice adds up")
        << QJsonValue(5) << QStringList{u"authorization_pending"_s, u"slow_down"_s, u"slow_down"_s}
        << QList<qint64>{5, 5, 10, 15};
}

void TestGitHubAccount::pollingHonoursIntervalAndSlowDown()
{
    QFETCH(QJsonValue, interval);
    QFETCH(QStringList, replies);
    QFETCH(QList<qint64>, waits);
    QJsonObject code = deviceCode();
    if (!interval.isUndefined())
        code.insert(u"interval"_s, interval);
    m_github.override(u"github.com"_s, deviceCodePath, FakeReply::json(code));
    // The token reply is queued after these, as it ends the polling and would leave later replies
    // unused.
    for (const QString &reply : replies)
        m_github.override(u"github.com"_s, tokenPath, poll(reply, 400)); // pending keeps polling on any status
    m_github.override(u"github.com"_s, tokenPath, FakeReply::json(QJsonObject{{u"access_token"_s, u"gho_x"_s}}));
    m_github.override(u"api.github.com"_s, u"/user"_s, identity());

    // The clock is shared by all tests and keeps its list of sleeps, so only those recorded from
    // here on belong to this row.
    const qsizetype before = m_clock.sleeps().size();
    const auto account = makeAccount();
    QVERIFY(signIn(*account));
    QCOMPARE(account->status()->error(), QString());
    QCOMPARE(seconds(m_clock.sleeps().mid(before)), waits);
}

void TestGitHubAccount::failures_data()
{
    // start answers the device code request and polled the token request. Rows whose start already
    // fails pass an empty FakeReply, because the flow ends before it polls.
    QTest::addColumn<FakeReply>("start");
    QTest::addColumn<FakeReply>("polled");
    QTest::addColumn<QString>("error");
    const FakeReply started = FakeReply::json(deviceCode());

    QTest::newRow("device flow not enabled")
        << FakeReply::json(QJsonObject{{u"error"_s, u"device_flow_disabled"_s}}, 400) << FakeReply()
        << u"GitHub could not start device sign-in. Verify the OAuth app has device flow enabled."_s;
    // A redirect ends with the same message as an error status.
    QTest::newRow("device code redirected")
        << FakeReply::redirect(u"https://github.com/elsewhere"_s) << FakeReply()
        << u"GitHub could not start device sign-in. Verify the OAuth app has device flow enabled."_s;
    QTest::newRow("device code not JSON") << FakeReply::notJson() << FakeReply() << u"illegal value"_s;
    QTest::newRow("device code missing user_code")
        << FakeReply::json(QJsonObject{{u"device_code"_s, u"d"_s}}) << FakeReply()
        << u"The data couldn't be read because it isn't in the correct format."_s;
    // With neither a token nor an error in the reply, a fallback text is shown in place of an
    // error code.
    QTest::newRow("empty token reply") << started << FakeReply::json(QJsonObject{}) << u"Authorization was declined."_s;
    QTest::newRow("access denied") << started << poll(u"access_denied"_s, 400) << u"access_denied"_s;
    QTest::newRow("expired token") << started << poll(u"expired_token"_s) << u"expired_token"_s;
    QTest::newRow("token reply not JSON") << started << FakeReply::serverErrorPage() << u"illegal value"_s;
}

void TestGitHubAccount::failures()
{
    QFETCH(FakeReply, start);
    QFETCH(FakeReply, polled);
    QFETCH(QString, error);
    m_github.override(u"github.com"_s, deviceCodePath, start);
    m_github.override(u"github.com"_s, tokenPath, polled);
    const auto account = makeAccount();
    QVERIFY(signIn(*account));
    // The table holds fragments such as "illegal value" next to full sentences, hence contains()
    // and not equality.
    QVERIFY2(account->status()->error().contains(error), qPrintable(account->status()->error()));
    // init() emptied the keyring, so a token found here could only have been stored by the failed
    // sign-in.
    QCOMPARE(account->token(), std::nullopt);
    QVERIFY(!account->profile());
}

void TestGitHubAccount::refusedVerificationAddressCopiesAndOpensNothing_data()
{
    QTest::addColumn<QString>("address");
    // The rows depart from the accepted address in one respect each. Even an explicit port 443,
    // which leads to the same server, is refused.
    QTest::newRow("query") << u"https://github.com/login/device?code=x"_s;
    QTest::newRow("port") << u"https://github.com:443/login/device"_s;
    QTest::newRow("other host") << u"https://evil.example/login/device"_s;
    QTest::newRow("http") << u"http://github.com/login/device"_s;
}

void TestGitHubAccount::refusedVerificationAddressCopiesAndOpensNothing()
{
    QFETCH(QString, address);
    m_github.override(u"github.com"_s, deviceCodePath, FakeReply::json(deviceCode({{u"verification_uri"_s, address}})));
    const auto account = makeAccount();
    QVERIFY(signIn(*account));
    QCOMPARE(
        account->status()->error(), u"GitHub returned an unexpected authorization address. Sign-in was blocked."_s);
    QVERIFY(m_workspace.calls.isEmpty());
    QCOMPARE(account->code(), QString());
    // The address is checked before polling starts, so a refused sign-in makes no token request at
    // all.
    QVERIFY(m_github.requestsTo(tokenPath).isEmpty());
}

// A lifetime of 0 separates two steps: the code is shown, copied and opened first, and the expiry
// check that follows stops the flow before its first poll.
void TestGitHubAccount::expiredCodeStillShowsCopiesAndOpens()
{
    m_github.override(u"github.com"_s, deviceCodePath, FakeReply::json(deviceCode({{u"expires_in"_s, 0}})));
    const auto account = makeAccount();
    QVERIFY(signIn(*account));
    QCOMPARE(account->status()->error(), u"The GitHub sign-in code expired. Try again."_s);
    QCOMPARE(account->code(), u"WDJB-MJHT"_s); // the last code stays visible
    QCOMPARE(m_workspace.calls.size(), 2);
    QVERIFY(m_github.requestsTo(tokenPath).isEmpty());
}

void TestGitHubAccount::blankClientIdLeavesARunningSignInAlone()
{
    // The delay keeps the first sign-in running while the client ID is changed and the second one
    // is attempted.
    m_github.override(u"github.com"_s, deviceCodePath, FakeReply::json(deviceCode()).slow(300ms));
    const auto account = makeAccount();
    account->startLogin();
    QVERIFY(account->status()->busy());
    // Whitespace alone counts as no client ID, so the next startLogin() reports an error and
    // leaves the running sign-in in place.
    account->setClientID(u"  \n "_s);
    account->startLogin();
    QCOMPARE(account->status()->error(),
        u"GitHub sign-in needs a registered Lumarin OAuth Client ID. Public browsing still works without an account."_s);
    QVERIFY(account->status()->busy());
    // The code can still appear because the first request was not cancelled by the rejected
    // attempt.
    QTRY_COMPARE(account->code(), u"WDJB-MJHT"_s);
    account->signOut();
}

void TestGitHubAccount::signOutWhileWaitingClearsEverything()
{
    // The stored token gives the account an identity to load, so signing out has more to clear
    // than the pending code.
    QVERIFY(GitHubKeychain::save(u"gho_old"_s));
    m_github.override(u"api.github.com"_s, u"/user"_s, identity());
    m_github.override(u"github.com"_s, deviceCodePath, FakeReply::json(deviceCode()));
    // The count of -1 keeps this reply in place for repeated polls, so the sign-in does not end by
    // itself.
    m_github.override(u"github.com"_s, tokenPath, poll(u"authorization_pending"_s), -1);
    const auto account = makeAccount();
    account->startLogin();
    QTRY_VERIFY(m_github.requestsTo(tokenPath).size() >= 2);
    // Attached just before signing out, so that it counts only error changes from then on.
    QSignalSpy errors(account->status(), &OperationStatus::errorChanged);

    account->signOut();
    QVERIFY(!account->status()->busy());
    QCOMPARE(account->code(), QString());
    QCOMPARE(account->verificationURL(), QString());
    QVERIFY(!account->profile());
    QCOMPARE(account->token(), std::nullopt);
    const qsizetype polls = m_github.requestsTo(tokenPath).size();
    // Manual sleeps take no real time, so a polling loop that had survived would send many more
    // requests in these 200 ms.
    QTest::qWait(200);
    QVERIFY(m_github.requestsTo(tokenPath).size() <= polls + 1); // at most the one already in flight
    QCOMPARE(account->status()->error(), QString());
    QCOMPARE(errors.count(), 0);
    QVERIFY(!account->status()->busy());
}

void TestGitHubAccount::newerSignInIsNotMarkedIdleByTheOlder()
{
    m_github.override(u"github.com"_s, deviceCodePath, FakeReply::json(deviceCode()).slow(200ms));
    m_github.override(u"github.com"_s, deviceCodePath, FakeReply::json(deviceCode()).slow(600ms));
    const auto account = makeAccount();
    account->startLogin();
    // Waiting for the first request to arrive makes sure that it takes the 200 ms reply and leaves
    // the 600 ms one to the second sign-in.
    QTRY_COMPARE(m_github.requestsTo(deviceCodePath).size(), 1);
    account->startLogin();
    QTest::qWait(350); // the first request has ended by now, cancelled
    // Here the older sign-in is over and the newer one still awaits its reply. If the older one
    // cleared the busy state as it ended, this check would fail.
    QVERIFY(account->status()->busy());
    QCOMPARE(account->status()->error(), QString());
    account->signOut();
}

void TestGitHubAccount::failedIdentityKeepsTheToken_data()
{
    // All three are handled alike: even 401, which says that the token was not accepted, does not
    // remove it from the keyring.
    QTest::addColumn<int>("status");
    QTest::newRow("401") << 401;
    QTest::newRow("403") << 403;
    QTest::newRow("500") << 500;
}

void TestGitHubAccount::failedIdentityKeepsTheToken()
{
    QFETCH(int, status);
    QVERIFY(GitHubKeychain::save(u"gho_kept"_s));
    m_github.override(u"api.github.com"_s, u"/user"_s, FakeReply::json(QJsonObject{{u"message"_s, u"Bad"_s}}, status));
    const auto account = makeAccount();
    // Construction starts the identity request and returns before it is answered, so the error has
    // to be waited for.
    QTRY_COMPARE(account->status()->error(), u"Please reconnect your GitHub account."_s);
    QVERIFY(!account->profile());
    QCOMPARE(account->token(), u"gho_kept"_s);
}

// An identity reply that arrives after signing out never brings the profile back.
void TestGitHubAccount::signOutCancelsAnIdentityReload()
{
    using namespace std::chrono_literals;
    QVERIFY(GitHubKeychain::save(u"gho_late"_s));
    m_github.override(u"api.github.com"_s, u"/user"_s, identity().slow(400ms));
    const auto account = makeAccount(); // starts reloading the identity
    // Signing out must happen while the reply is still outstanding, so the test first makes sure
    // that the request has reached the server.
    QTRY_COMPARE(m_github.requestsTo(u"/user"_s).size(), 1);
    account->signOut();
    // Twice the 400 ms delay of the reply, so a late answer has had time to arrive before the
    // checks.
    QTest::qWait(800);
    QVERIFY(!account->profile());
    QCOMPARE(account->status()->error(), QString());
    QCOMPARE(account->token(), std::nullopt);
}

void TestGitHubAccount::clientIdIsStoredButTheBundledOneWins()
{
    {
        // The block destroys this account before the others are made, so the ID they report must
        // have come through m_defaults.
        const auto account = makeAccount(std::nullopt);
        QCOMPARE(account->clientID(), QString());
        account->setClientID(u" Iv1.typed "_s);
    }
    // The typed text is stored with its surrounding spaces and is read back the same way.
    QCOMPARE(m_defaults->string(u"GitHubOAuthClientID"_s), u" Iv1.typed "_s);
    QCOMPARE(makeAccount(std::nullopt)->clientID(), u" Iv1.typed "_s);
    QCOMPARE(makeAccount(u""_s)->clientID(), QString()); // present, even empty, wins
    QCOMPARE(makeAccount(u"Iv1.bundled"_s)->clientID(), u"Iv1.bundled"_s);
}

// Provides a QCoreApplication, whose event loop the network replies and D-Bus need, without
// requiring a display.
QTEST_GUILESS_MAIN(TestGitHubAccount)
#include "tst_githubaccount.moc"
