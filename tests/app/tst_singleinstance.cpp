// SPDX-License-Identifier: MIT
// The real window binary started twice on the test's session bus: the second start brings the first
// forward and leaves, the first answers the desktop's requests, and the terminal works beside it.

#include "app/applicationservice.h"
#include "platform/userdefaults.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs the built program as child processes and watches them from outside: by their output and
// exit code, the name on the bus and the settings file. The first window is started once, and the
// test functions all need it running until cleanupTestCase() ends it. environment() gives every
// child the same folders, so lastPage() reads what that window stored. Its output gathers in one
// buffer over the whole run, so a test has to mark where its own part begins.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void secondStartBringsFirstForward_data();
    void secondStartBringsFirstForward();
    void actionsOpenPages_data();
    void actionsOpenPages();
    void terminalCommandRunsBesideWindow();

private:
    [[nodiscard]] QProcessEnvironment environment() const;
    [[nodiscard]] QString lastPage() const;
    [[nodiscard]] QDBusMessage activateAction(const QString &name);

    // Declared before the process: QProcess kills a child still running when it is destroyed, and
    // the folder is deleted only after that.
    QTemporaryDir m_home;
    QProcess m_first;
    QByteArray m_firstOutput;
};

QProcessEnvironment TestSingleInstance::environment() const
{
    // Starting from the test's own environment keeps the children on the test's session bus. Each
    // folder variable then points to a folder of its own name in m_home, such as
    // m_home/XDG_CONFIG_HOME.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *folder : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(folder), m_home.filePath(QString::fromLatin1(folder)));
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // Lets this category's debug messages through; secondStartBringsFirstForward() searches the
    // output for one line.
    environment.insert(u"QT_LOGGING_RULES"_s, u"lumarin.platform.debug=true"_s);
    // A token inherited from the desktop that started the tests would turn the "from a terminal"
    // row's false into true.
    environment.remove(u"XDG_ACTIVATION_TOKEN"_s);
    environment.remove(u"DESKTOP_STARTUP_ID"_s);
    return environment;
}

// Opens the file anew on each call, since another process writes it. Empty when no page is stored.
QString TestSingleInstance::lastPage() const
{
    const UserDefaults defaults(m_home.filePath(u"XDG_CONFIG_HOME/Lumarin/Lumarin.conf"_s));
    return defaults.string(u"lastPage"_s).value_or(QString());
}

QDBusMessage TestSingleInstance::activateAction(const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(ApplicationService::serviceName, ApplicationService::objectPath,
        u"org.freedesktop.Application"_s, u"ActivateAction"_s);
    // The list of parameters and the map of platform data are empty, but they have to be sent:
    // without them the call would not match the method's signature.
    call << name << QVariantList() << QVariantMap();
    // Waits up to ten seconds for the reply, so a caller can look at the effect right away. A
    // timeout also comes back as an error message.
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10'000);
}

void TestSingleInstance::initTestCase()
{
    QVERIFY(m_home.isValid());
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    QVERIFY2(bus, "the tests run on a session bus of their own");
    // If the name were taken, m_first would itself be a second start and leave at once.
    QVERIFY2(!bus->isServiceRegistered(ApplicationService::serviceName), "another window holds the name");
    m_first.setProcessEnvironment(environment());
    m_first.setProcessChannelMode(QProcess::MergedChannels);
    // Collects the output whenever the event loop runs, errors included, as the channels are
    // merged.
    connect(&m_first, &QProcess::readyRead, this, [this] { m_firstOutput += m_first.readAll(); });
    m_first.start(QStringLiteral(LUMARIN_BINARY), {});
    QVERIFY(m_first.waitForStarted());
    // A started process is not yet ready to be asked; owning the name is the sign that it is. The
    // collected output explains a failure.
    QTRY_VERIFY2_WITH_TIMEOUT(bus->isServiceRegistered(ApplicationService::serviceName), m_firstOutput, 60'000);
}

void TestSingleInstance::cleanupTestCase()
{
    // Asks the window to end and gives it thirty seconds, rather than killing it.
    m_first.terminate();
    QVERIFY(m_first.waitForFinished(30'000));
}

void TestSingleInstance::secondStartBringsFirstForward_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QByteArray>("reported");
    QTest::newRow("from a terminal") << QString() << "(activation token: false, startup id: false)"_ba;
    QTest::newRow("Wayland launcher") << u"XDG_ACTIVATION_TOKEN"_s << "(activation token: true, startup id: false)"_ba;
    QTest::newRow("X11 launcher") << u"DESKTOP_STARTUP_ID"_s << "(activation token: false, startup id: true)"_ba;
}

void TestSingleInstance::secondStartBringsFirstForward()
{
    QFETCH(QString, variable);
    QFETCH(QByteArray, reported);
    // Takes in what is still waiting and notes the end. The search below starts there, so the same
    // line from an earlier row is not counted.
    m_firstOutput += m_first.readAll();
    const qsizetype seen = m_firstOutput.size();

    QProcess second;
    QProcessEnvironment environment = this->environment();
    // Only whether the variable is set shows in the reported text, not its value.
    if (!variable.isEmpty())
        environment.insert(variable, u"launcher-1234_TIME5678"_s);
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(LUMARIN_BINARY), {});
    QVERIFY(second.waitForFinished(60'000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QVERIFY2(second.exitCode() == 0, second.readAllStandardError());

    const QByteArray asked = "asked to come forward " + reported;
    // The second process may be gone before the first one's line has been read, so the event loop
    // has to run until it arrives.
    QTRY_VERIFY2_WITH_TIMEOUT(m_firstOutput.indexOf(asked, seen) >= 0, m_firstOutput, 10'000);
    QCOMPARE(m_first.state(), QProcess::Running);
}

void TestSingleInstance::actionsOpenPages_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("page"); // empty: the action is refused
    QTest::newRow("updates") << u"updates"_s << u"Updates"_s;
    QTest::newRow("library") << u"library"_s << u"My Library"_s;
    QTest::newRow("settings") << u"settings"_s << u"Settings"_s;
    QTest::newRow("skills") << u"skills"_s << u"Skills"_s;
    QTest::newRow("discover") << u"discover"_s << u"Discover"_s;
    QTest::newRow("apps") << u"apps"_s << u"Apps"_s;
    // Action names are not page titles: "updates" is accepted, "Updates" is refused.
    QTest::newRow("page title, not an action") << u"Updates"_s << QString();
    QTest::newRow("unknown") << u"quit"_s << QString();
}

void TestSingleInstance::actionsOpenPages()
{
    QFETCH(QString, action);
    QFETCH(QString, page);
    const QString before = lastPage();
    const QDBusMessage reply = activateAction(action);
    if (page.isEmpty()) {
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), u"org.freedesktop.DBus.Error.InvalidArgs"_s);
        // A refused action must leave the stored page as it was.
        QCOMPARE(lastPage(), before);
        return;
    }
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    // Read without waiting: the page has to be stored before the reply is sent.
    QCOMPARE(lastPage(), page);
}

void TestSingleInstance::terminalCommandRunsBesideWindow()
{
    QProcess terminal;
    terminal.setProcessEnvironment(environment());
    // With arguments the same program works as a terminal command. It has to finish by itself with
    // exit code 0 although a window already holds the name, and that window must keep running.
    terminal.start(QStringLiteral(LUMARIN_BINARY), {u"skill"_s, u"list"_s});
    QVERIFY(terminal.waitForFinished(60'000));
    QVERIFY2(terminal.exitCode() == 0, terminal.readAllStandardError());
    QCOMPARE(m_first.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
