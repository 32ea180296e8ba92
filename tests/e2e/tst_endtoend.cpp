// SPDX-License-Identifier: MIT
#include "automatedlumarin.h"
#include "demodata.h"
#include "fakegithub.h"
#include "privatekeyring.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Control;

namespace {

[[nodiscard]] bool waitForFile(const QString &path, bool exists)
{
    return QTest::qWaitFor([&] { return QFileInfo::exists(path) == exists; }, 30'000);
}

} // namespace

// The real `lumarin` window, started as a user would start it, against the fake GitHub with a scratch
// home folder, driven through its controls: what the user sees, what lands on disk, and what survives
// a restart.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup() { m_lumarin.reset(); }

    void browseCatalogsWithPagingAndSorting();
    void searchTextReachesGitHub();
    void rateLimitedSearchShowsItsMessage();
    void libraryAndLastPageSurviveARestart();
    void installForTwoAgentsRestartAndRemove();
    void downloadAPackageIntoTheDownloadFolder();
    void signInSurvivesARestartUntilSignOut();

private:
    // Starts a fresh window over the same home folder; false leaves the reason in m_lumarin->lastError().
    [[nodiscard]] bool launch();
    [[nodiscard]] QString home() const { return m_root->path() + u"/home"_s; }
    [[nodiscard]] QString opened() const;
    [[nodiscard]] QList<FakeRequest> searches() const { return m_github.requestsTo(u"/search/repositories"_s); }
    [[nodiscard]] bool searched(const QString &key, const QString &value) const;
    [[nodiscard]] QByteArray failure() const { return m_lumarin ? m_lumarin->lastError() : QByteArray("no window"); }

    FakeGitHub m_github;
    QList<std::shared_ptr<FakeGitRepository>> m_repositories;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<AutomatedLumarin> m_lumarin;
};

#define DO(step) QVERIFY2(step, failure().constData())

void TestEndToEnd::initTestCase()
{
    QVERIFY(m_github.start());
    m_repositories = DemoData::populate(m_github);
}

void TestEndToEnd::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    m_github.clearOverrides();
    m_github.clearRequests();
    QVERIFY(QDir().mkpath(home()));
    // The device flow's client ID is a developer setting; the demo and this run fill it in beforehand.
    QVERIFY(writeFile(
        m_root->path() + u"/config/Lumarin/Lumarin.conf"_s, "[General]\nGitHubOAuthClientID=Iv1.end-to-end\n"));
    // Opening a browser or a folder ends in xdg-open: this one only writes down what it was asked.
    const QString opener = m_root->path() + u"/bin/xdg-open"_s;
    QVERIFY(writeFile(
        opener, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" + QFile::encodeName(m_root->path()) + "/opened.txt\"\n"));
    QVERIFY(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

bool TestEndToEnd::launch()
{
    m_lumarin.reset();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A real X display (ctest runs this test under xvfb-run): offscreen windows cannot open a browser.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.insert(u"HOME"_s, home());
    environment.insert(u"XDG_CONFIG_HOME"_s, m_root->path() + u"/config"_s);
    environment.insert(u"XDG_DATA_HOME"_s, m_root->path() + u"/data"_s);
    environment.insert(u"XDG_CACHE_HOME"_s, m_root->path() + u"/cache"_s);
    environment.insert(u"PATH"_s, m_root->path() + u"/bin:"_s + environment.value(u"PATH"_s));
    environment.insert(u"https_proxy"_s, u"http://127.0.0.1:%1"_s.arg(m_github.port()));
    environment.insert(u"no_proxy"_s, QString());
    environment.insert(u"LUMARIN_EXTRA_CA_CERTS"_s, m_github.authorityFile());
    m_lumarin = std::make_unique<AutomatedLumarin>(
        QStringLiteral(LUMARIN_BINARY), environment, m_root->path() + u"/automation.sock"_s);
    return m_lumarin->start();
}

QString TestEndToEnd::opened() const
{
    return QString::fromUtf8(readFile(m_root->path() + u"/opened.txt"_s));
}

bool TestEndToEnd::searched(const QString &key, const QString &value) const
{
    const QList<FakeRequest> all = searches();
    return std::ranges::any_of(
        all, [&](const FakeRequest &request) { return request.query.queryItemValue(key) == value; });
}

void TestEndToEnd::browseCatalogsWithPagingAndSorting()
{
    DO(launch());
    AutomatedLumarin &lumarin = *m_lumarin;
    DO(lumarin.click(text(u"Apps"_s, u"sidebar"_s)));
    DO(lumarin.waitUntilShown(named(u"repoCard"_s)));
    QTRY_VERIFY_WITH_TIMEOUT(searched(u"q"_s, u"topic:linux-app"_s), 30000);
    const int firstPage = lumarin.count(named(u"repoCard"_s));
    QVERIFY2(firstPage > 0, failure().constData());

    DO(lumarin.click(named(u"sortButton"_s)));
    DO(lumarin.click(text(u"Stars"_s, u"choices"_s)));
    QTRY_VERIFY_WITH_TIMEOUT(searched(u"sort"_s, u"stars"_s), 30000);
    DO(lumarin.waitUntilShown(text(u"Stars"_s, u"sortButton"_s)));

    DO(lumarin.click(named(u"showMore"_s)));
    QTRY_VERIFY_WITH_TIMEOUT(searched(u"page"_s, u"2"_s), 30000);
    DO(lumarin.waitFor(named(u"repoCard"_s, firstPage), AutomatedLumarin::present));
    for (const FakeRequest &request : searches()) {
        if (request.query.queryItemValue(u"page"_s) == u"2"_s)
            QCOMPARE(request.query.queryItemValue(u"sort"_s), u"stars"_s);
    }

    // The skills catalog is a catalog of its own, with its own queries.
    m_github.clearRequests();
    DO(lumarin.click(text(u"Skills"_s, u"sidebar"_s)));
    QTRY_VERIFY_WITH_TIMEOUT(searched(u"q"_s, u"topic:agent-skills"_s), 30000);
    DO(lumarin.waitFor(named(u"repoCard"_s), AutomatedLumarin::present));
}

void TestEndToEnd::searchTextReachesGitHub()
{
    DO(launch());
    AutomatedLumarin &lumarin = *m_lumarin;
    DO(lumarin.click(text(u"Skills"_s, u"sidebar"_s)));
    DO(lumarin.click(named(u"searchField"_s)));
    DO(lumarin.type(u"pdf"_s));
    DO(lumarin.key(u"Return"_s));
    QTRY_VERIFY_WITH_TIMEOUT(searched(u"q"_s, u"pdf topic:agent-skills"_s), 30000);
    DO(lumarin.waitUntilShown(text(u"pdf-tools"_s)));
}

void TestEndToEnd::rateLimitedSearchShowsItsMessage()
{
    m_github.override(u"api.github.com"_s, u"/search/repositories"_s, FakeReply::rateLimited(), -1);
    DO(launch());
    DO(m_lumarin->click(text(u"Apps"_s, u"sidebar"_s)));
    DO(m_lumarin->waitUntilShown(text(
        u"GitHub has temporarily limited searches. Try again after its rate limit resets or connect your account."_s)));
    QCOMPARE(m_lumarin->count(named(u"repoCard"_s)), 0);
}

void TestEndToEnd::libraryAndLastPageSurviveARestart()
{
    DO(launch());
    AutomatedLumarin &lumarin = *m_lumarin;
    DO(lumarin.click(text(u"Skills"_s, u"sidebar"_s)));
    DO(lumarin.click(text(u"Featured skills"_s)));
    DO(lumarin.click(named(u"saveTile"_s)));
    DO(lumarin.click(text(u"Apps"_s, u"sidebar"_s)));
    DO(lumarin.click(namedWithin(u"bookmark"_s, u"repoCard"_s)));
    DO(lumarin.waitForText(named(u"libraryBadge"_s), u"2"_s));
    DO(lumarin.click(text(u"My Library"_s, u"sidebar"_s)));
    DO(lumarin.waitUntilShown(named(u"savedReposHeading"_s)));
    DO(lumarin.quit());

    DO(launch());
    // Back on My Library, with both finds.
    DO(m_lumarin->waitUntilShown(named(u"savedSkillsHeading"_s)));
    DO(m_lumarin->waitUntilShown(named(u"savedReposHeading"_s)));
    QCOMPARE(m_lumarin->count(named(u"repoCard"_s)), 1);
    QCOMPARE(m_lumarin->state(named(u"libraryBadge"_s)).value(u"text"_s).toString(), u"2"_s);
}

// Installs one skill for Codex and Claude Code, restarts, then removes: the copy edited since is
// refused and stays as it is, the untouched one goes.
void TestEndToEnd::installForTwoAgentsRestartAndRemove()
{
    DO(launch());
    AutomatedLumarin &lumarin = *m_lumarin;
    DO(lumarin.click(text(u"Install"_s, u"skillCard-frontend-design"_s)));
    DO(lumarin.waitFor(named(u"installButton"_s), AutomatedLumarin::present, 30'000));
    DO(lumarin.waitForText(named(u"destinations"_s), u"~/.agents/skills/frontend-design"_s));
    DO(lumarin.click(named(u"target-Claude Code"_s)));
    DO(lumarin.waitForText(
        named(u"destinations"_s), u"~/.claude/skills/frontend-design  •  ~/.agents/skills/frontend-design"_s));
    // Install waits for the content review of the chosen skill, which the user reads before acknowledging.
    DO(lumarin.waitForText(named(u"reviewSummary"_s),
        u"No hidden characters, hidden comments, download-and-run lines or credential paths found."_s));
    QVERIFY(!lumarin.state(named(u"installButton"_s)).value(u"enabled"_s).toBool());
    DO(lumarin.click(named(u"acknowledge"_s)));
    DO(lumarin.waitFor(named(u"installButton"_s), AutomatedLumarin::enabled));
    DO(lumarin.click(named(u"installButton"_s)));
    DO(lumarin.waitUntilNotBusy(named(u"installButton"_s))); // installed, or refused
    QCOMPARE(lumarin.state(named(u"inspectorError"_s)).value(u"text"_s).toString(), QString());
    QCOMPARE(lumarin.state(named(u"inspectorNote"_s)).value(u"text"_s).toString(),
        u"Installed frontend-design for Claude Code, Codex. No downloaded code was executed."_s);
    const QString codex = home() + u"/.agents/skills/frontend-design"_s;
    const QString claude = home() + u"/.claude/skills/frontend-design"_s;
    QVERIFY(QFile::exists(codex + u"/reference/typography.md"_s));
    QVERIFY(QFile::exists(claude + u"/SKILL.md"_s));
    DO(lumarin.key(u"Escape"_s));
    DO(lumarin.quit());

    DO(launch());
    DO(m_lumarin->click(text(u"Updates"_s, u"sidebar"_s)));
    DO(m_lumarin->waitUntilShown(named(u"installed-1"_s)));
    const QString codexRow
        = m_lumarin->state(text(u"~/.agents/skills/frontend-design"_s, u"installed-0"_s)).value(u"found"_s).toBool()
        ? u"installed-0"_s
        : u"installed-1"_s;
    const QString skillFile = codex + u"/SKILL.md"_s;
    const QByteArray edited = readFile(skillFile) + "My own notes.\n";
    QVERIFY(writeFile(skillFile, edited));

    DO(m_lumarin->click(namedWithin(u"remove"_s, codexRow)));
    DO(m_lumarin->click(named(u"confirmRemoval"_s)));
    DO(m_lumarin->waitForText(named(u"installedMessage"_s),
        u"Files have changed since installation. Lumarin won't delete edited files. Review the folder manually."_s));
    QCOMPARE(readFile(skillFile), edited);
    DO(m_lumarin->waitUntilShown(named(u"installed-1"_s)));

    const QString claudeRow = codexRow == u"installed-0"_s ? u"installed-1"_s : u"installed-0"_s;
    DO(m_lumarin->click(namedWithin(u"remove"_s, claudeRow)));
    DO(m_lumarin->click(named(u"confirmRemoval"_s)));
    DO(m_lumarin->waitForText(named(u"installedMessage"_s), u"Removed frontend-design from Claude Code."_s));
    QVERIFY(waitForFile(claude, false));
    QVERIFY(QFile::exists(codex));
}

void TestEndToEnd::downloadAPackageIntoTheDownloadFolder()
{
    DO(launch());
    AutomatedLumarin &lumarin = *m_lumarin;
    const QString name = u"Flameshot-12.1.0.x86_64.AppImage"_s;
    DO(lumarin.click(text(u"Get"_s, u"showcase-Flameshot"_s)));
    // The package chosen for this computer may be another: the AppImage is the user's own choice.
    DO(lumarin.click(named(u"package-"_s + name)));
    DO(lumarin.waitFor(reading(named(u"package-"_s + name), u"chosen"_s), AutomatedLumarin::valueIsTrue));
    DO(lumarin.waitFor(named(u"downloadButton"_s), AutomatedLumarin::enabled));
    DO(lumarin.click(named(u"downloadButton"_s)));
    // Saved or refused. The window gives up on a transfer only after two minutes without a byte, so the
    // wait allows longer.
    DO(lumarin.waitUntilNotBusy(named(u"downloadButton"_s), 150'000));
    QCOMPARE(lumarin.state(named(u"releaseError"_s)).value(u"text"_s).toString(), QString());
    QCOMPARE(lumarin.state(named(u"releaseNote"_s)).value(u"text"_s).toString(),
        u"Downloaded to ~/Downloads/Lumarin and marked as coming from GitHub. Lumarin did not install or execute anything."_s);

    const QString saved = home() + u"/Downloads/Lumarin/"_s + name;
    QCOMPARE(QFileInfo(saved).size(), 2'600'000);
    QVERIFY(!QFileInfo(saved).isExecutable());
    QVERIFY(xattr(saved, "user.com.apple.quarantine").contains(";Lumarin;"));
    QVERIFY(xattr(saved, "user.xdg.origin.url").endsWith(QByteArray("/" + name.toUtf8())));
    QCOMPARE(QDir(home() + u"/Downloads/Lumarin"_s).entryList(QDir::Files | QDir::Hidden), QStringList{name});

    DO(lumarin.click(named(u"revealDownload"_s)));
    QTRY_VERIFY2_WITH_TIMEOUT(opened().contains(u"/Downloads/Lumarin"_s), qPrintable(opened()), 30000);
}

void TestEndToEnd::signInSurvivesARestartUntilSignOut()
{
    REQUIRE_PRIVATE_KEYRING();
    DO(launch());
    DO(m_lumarin->key(u"Ctrl+,"_s));
    DO(m_lumarin->click(named(u"accountButton"_s)));
    DO(m_lumarin->click(named(u"connectGitHub"_s)));
    DO(m_lumarin->waitForText(named(u"deviceCode"_s), u"WDJB-MJHT"_s));
    QTRY_VERIFY2_WITH_TIMEOUT(opened().contains(u"https://github.com/login/device"_s), qPrintable(opened()), 30000);
    // The fake confirms the code on the first poll, which the device flow makes after five seconds.
    DO(m_lumarin->waitForText(named(u"identityLogin"_s), u"@octocat"_s, 30'000));
    DO(m_lumarin->quit());

    DO(launch());
    DO(m_lumarin->click(named(u"accountButton"_s))); // the window reopens on Settings
    DO(m_lumarin->waitForText(named(u"identityLogin"_s), u"@octocat"_s));
    DO(m_lumarin->click(named(u"signOut"_s)));
    DO(m_lumarin->waitUntilShown(named(u"connectGitHub"_s)));
    DO(m_lumarin->quit());

    DO(launch());
    DO(m_lumarin->click(named(u"accountButton"_s)));
    DO(m_lumarin->waitUntilShown(named(u"connectGitHub"_s)));
    QVERIFY(!m_lumarin->state(named(u"identityLogin"_s)).value(u"found"_s).toBool());
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
