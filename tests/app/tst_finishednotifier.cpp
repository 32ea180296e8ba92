// SPDX-License-Identifier: MIT
// Long work that ends while the window is in the background is told through the desktop's notification
// service: here a stand-in for that service on the test's session bus records what it is asked to show.

#include "app/finishednotifier.h"
#include "app/lumarinstate.h"
#include "downloads/appdownloadcenter.h"
#include "platform/desktopnotifications.h"
#include "platform/userdefaults.h"
#include "skills/install/skillinstallcontroller.h"
#include "skills/local/installedskillstore.h"
#include "skills/update/projectskillscontroller.h"
#include "skills/update/skillupdatecontroller.h"
#include "skills/update/skillupdatereviewcontroller.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {
// The desktop's notification service as far as Lumarin uses it, on a connection of its own.
class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One recorded Notify call. Notify() fills it by position, so the members have to keep the
    // order used there; two strings swapped would still compile.
    struct Shown {
        QString appName;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    // Opens a second, named connection to the session bus, apart from the sessionBus() connection
    // handed to DesktopNotifications in init(). Calls and signals thus travel between two peers,
    // as they do with a real desktop.
    FakeNotificationService()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"fake-notifications"_s))
    {
    }
    ~FakeNotificationService() override
    {
        // The name is given up before the connection goes. disconnectFromBus() drops Qt's entry
        // for the named connection, but the link itself closes only when m_bus, which still refers
        // to it, is destroyed.
        m_bus.unregisterService(DesktopNotifications::service);
        QDBusConnection::disconnectFromBus(m_bus.name());
    }

    // Returns false when either step fails, for instance because another peer owns the name on
    // this bus.
    bool listen()
    {
        // The object is registered before the name, so whoever finds the service also finds its
        // object. ExportAllSlots makes Notify() callable over the bus, under the interface named
        // in Q_CLASSINFO.
        return m_bus.registerObject(DesktopNotifications::path, this, QDBusConnection::ExportAllSlots)
            && m_bus.registerService(DesktopNotifications::service);
    }
    // Plays the desktop's side of the talk. The C++ types in the list decide the D-Bus signature,
    // so an id has to go in as uint: the tests write 101u, since a plain 101 would be sent as a
    // signed number.
    void emitSignal(const QString &name, const QVariantList &arguments)
    {
        QDBusMessage signal
            = QDBusMessage::createSignal(DesktopNotifications::path, DesktopNotifications::interface, name);
        signal.setArguments(arguments);
        m_bus.send(signal);
    }

    // Calls in the order they arrived. The next id is worked out from its size, so clearing it
    // also restarts the ids.
    QList<Shown> shown;

public Q_SLOTS:
    // The slot's name and its parameter types, in this order, are what a caller on the bus
    // addresses (susssasa{sv}i). The two unused parameters therefore have to stay.
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
        const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        Q_UNUSED(replacesId)
        Q_UNUSED(timeout)
        shown.append({appName, icon, summary, body, actions, hints});
        // Counted after the append: the first notification gets 100 + 1 = 101, the second 102. The
        // tests count on 101 when they send signals about the one they caused.
        return uint(100 + shown.size());
    }

private:
    QDBusConnection m_bus;
};
} // namespace

// Each test emits a controller's finished signal by hand and reads from the fake service whether
// and how the notifier told of it. For the way back, the service emits the desktop's signals, and
// the test looks at openRequested and the state's page. The objects are rebuilt for each test
// function and data row; the folder and the service last for the whole run.
class TestFinishedNotifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void notifiesWhileWindowInactive_data();
    void notifiesWhileWindowInactive();
    void silentWhileWindowActive();
    void silentWhenTurnedOff();
    void closedOrForeignNotificationsOpenNothing();

private:
    // Emits what a controller emits when its work ends: `operation` names which.
    void finish(const QString &operation, const QString &error, const QString &note);
    void click(uint id, const QString &action = u"default"_s);

    // Members are destroyed in reverse order, so each object below goes before those it was given
    // pointers or references to. A new member belongs after whatever it uses.
    QTemporaryDir m_folder;
    FakeNotificationService m_service;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<LumarinState> m_state;
    std::unique_ptr<InstalledSkillStore> m_store;
    std::unique_ptr<SkillInstallController> m_installer;
    std::unique_ptr<SkillUpdateController> m_updater;
    std::unique_ptr<SkillUpdateReviewController> m_updateReview;
    std::unique_ptr<ProjectSkillsController> m_projects;
    std::unique_ptr<AppDownloadCenter> m_downloads;
    std::unique_ptr<QWindow> m_window;
    std::unique_ptr<DesktopNotifications> m_notifications;
    std::unique_ptr<FinishedNotifier> m_notifier;
};

void TestFinishedNotifier::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // If another service held the name, the notifications would go there and the list of shown
    // ones would stay empty. A failure here keeps Qt Test from running the test functions at all.
    QVERIFY2(m_service.listen(), "the test's session bus has a notification service already");
}

void TestFinishedNotifier::init()
{
    // Brings the next id back to 101.
    m_service.shown.clear();
    // Settings stored by an earlier round, such as the page or the notifier's switch, must not
    // reach this one, so the file goes before a new UserDefaults is opened on it.
    QFile::remove(m_folder.filePath(u"Lumarin.conf"_s));
    m_defaults = std::make_unique<UserDefaults>(m_folder.filePath(u"Lumarin.conf"_s));
    m_state = std::make_unique<LumarinState>(*m_defaults);
    m_store = std::make_unique<InstalledSkillStore>(m_folder.filePath(u"manifest.json"_s));
    m_installer = std::make_unique<SkillInstallController>(m_store.get());
    m_updater = std::make_unique<SkillUpdateController>(m_store.get(), *m_defaults);
    m_updateReview = std::make_unique<SkillUpdateReviewController>(m_store.get(), m_updater.get());
    m_projects = std::make_unique<ProjectSkillsController>(m_store.get(), *m_defaults);
    m_downloads = std::make_unique<AppDownloadCenter>(m_folder.filePath(u"Downloads"_s));
    m_window = std::make_unique<QWindow>();
    // The two names are expected back in each notification: the first as the application's name,
    // the second as both the icon and the desktop-entry hint.
    m_notifications
        = std::make_unique<DesktopNotifications>(QDBusConnection::sessionBus(), u"Lumarin"_s, u"com.lumarin.Lumarin"_s);
    m_notifier = std::make_unique<FinishedNotifier>(m_state.get(), *m_defaults);
    // finish() emits on these same five objects. A further kind of work needs its controller here
    // and a branch there.
    m_notifier->watch(m_installer.get(), m_updater.get(), m_updateReview.get(), m_projects.get(), m_downloads.get());
    m_notifier->start(m_window.get(), m_notifications.get());
}

void TestFinishedNotifier::cleanup()
{
    // The notifier goes first because it holds what start() gave it: pointers to the window and to
    // the notifications. Qt Test calls this after a failed row as well.
    m_notifier.reset();
    m_notifications.reset();
    m_window.reset();
}

// Qt's signals are public functions, so they can be emitted from outside and no real download or
// installation runs. The two texts are passed on unchanged, except for "check", whose signal
// carries none. QFAIL leaves only this helper, not the test function that called it.
void TestFinishedNotifier::finish(const QString &operation, const QString &error, const QString &note)
{
    if (operation == u"download")
        Q_EMIT m_downloads->downloadFinished(error, note);
    else if (operation == u"install")
        Q_EMIT m_installer->installFinished(error, note);
    else if (operation == u"update")
        Q_EMIT m_updateReview->updateFinished(error, note);
    else if (operation == u"restore")
        Q_EMIT m_projects->restoreFinished(error, note);
    else if (operation == u"check")
        Q_EMIT m_updater->checkFinished();
    else
        QFAIL("no such operation");
}

void TestFinishedNotifier::click(uint id, const QString &action)
{
    // The signal names the notification by its id and the chosen action by its key, here the key
    // expected first in the notification's actions.
    m_service.emitSignal(u"ActionInvoked"_s, {id, action});
}

// A row holds the operation, the two texts of its signal, then the title, the text and the page
// expected from it. With an error the title tells of a failure and the text is the error; without
// one the text is the note.
void TestFinishedNotifier::notifiesWhileWindowInactive_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("body");
    QTest::addColumn<VellPage>("page");
    const QString saved = u"Saved Ghostty-1.2.0-x86_64.AppImage to Downloads."_s;
    QTest::newRow("download saved") << u"download"_s << QString() << saved << u"Download finished"_s << saved
                                    << VellPage::Apps;
    QTest::newRow("download refused") << u"download"_s << u"The file's SHA-256 does not match the release."_s
                                      << QString() << u"Download failed"_s
                                      << u"The file's SHA-256 does not match the release."_s << VellPage::Apps;
    QTest::newRow("install") << u"install"_s << QString() << u"Installed “pdf” for Claude Code."_s
                             << u"Skill installed"_s << u"Installed “pdf” for Claude Code."_s << VellPage::Updates;
    QTest::newRow("install failed") << u"install"_s << u"GitHub could not be reached."_s << QString()
                                    << u"Installation failed"_s << u"GitHub could not be reached."_s
                                    << VellPage::Updates;
    QTest::newRow("update") << u"update"_s << QString() << u"Updated “pdf” to a1b2c3d."_s << u"Skill updated"_s
                            << u"Updated “pdf” to a1b2c3d."_s << VellPage::Updates;
    // Both texts are set, as when one skill was restored and another refused. The error wins: the
    // title says failed, and the note "docx" is not shown.
    QTest::newRow("restore, one refused")
        << u"restore"_s << u"pdf: the folder was changed by hand."_s << u"docx"_s << u"Restore failed"_s
        << u"pdf: the folder was changed by hand."_s << VellPage::Updates;
    // The signal brings no text, so the title has to say it all and the body stays empty.
    QTest::newRow("check") << u"check"_s << QString() << QString() << u"Your skills are up to date"_s << QString()
                           << VellPage::Updates;
}

void TestFinishedNotifier::notifiesWhileWindowInactive()
{
    QFETCH(QString, operation);
    QFETCH(QString, error);
    QFETCH(QString, note);
    QFETCH(QString, summary);
    QFETCH(QString, body);
    QFETCH(VellPage, page);
    // No row expects Settings, so the page found at the end can only come from the click.
    m_state->setPage(VellPage::Settings);

    finish(operation, error, note);
    // The call crosses the bus while the event loop runs, so it has to be waited for.
    QTRY_COMPARE(m_service.shown.size(), 1);
    const FakeNotificationService::Shown &shown = m_service.shown.constFirst();
    QCOMPARE(shown.appName, u"Lumarin"_s);
    QCOMPARE(shown.icon, u"com.lumarin.Lumarin"_s);
    QCOMPARE(shown.summary, summary);
    QCOMPARE(shown.body, body);
    // The notification standard lists actions as key and label in turn. "default" is the key
    // reported when the notification itself is clicked.
    QCOMPARE(shown.actions.value(0), u"default"_s);
    QCOMPARE(shown.hints.value(u"desktop-entry"_s).toString(), u"com.lumarin.Lumarin"_s);

    QSignalSpy opened(m_notifier.get(), &FinishedNotifier::openRequested);
    // The token goes out before the click on the same connection, so it arrives first and
    // openRequested can hand it on.
    m_service.emitSignal(u"ActivationToken"_s, {101u, u"token-from-the-desktop"_s});
    click(101);
    QVERIFY(opened.wait());
    QCOMPARE(opened.constFirst().constFirst().toString(), u"token-from-the-desktop"_s);
    QCOMPARE(m_state->page(), page);
}

void TestFinishedNotifier::silentWhileWindowActive()
{
    m_window->show();
    m_window->requestActivate();
    // Activation is granted by the window system some time after the request; emitting earlier
    // would test an inactive window.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    finish(u"download"_s, {}, u"Saved."_s);
    finish(u"check"_s, {}, {});
    // Another window takes the focus. A notification sent before would arrive before this one.
    QWindow other;
    other.show();
    other.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!m_window->isActive());
    finish(u"update"_s, {}, u"Updated."_s);
    // Silence cannot be waited for, so a notification that must come marks the end. Had the
    // download been told too, it would be first in the list and the update second, and the summary
    // below would not match.
    QTRY_COMPARE(m_service.shown.size(), 1);
    QCOMPARE(m_service.shown.constFirst().summary, u"Skill updated"_s);
}

void TestFinishedNotifier::silentWhenTurnedOff()
{
    QSignalSpy changed(m_notifier.get(), &FinishedNotifier::enabledChanged);
    // With an empty settings file the notifier starts switched on.
    QVERIFY(m_notifier->enabled());
    m_notifier->setEnabled(false);
    QCOMPARE(changed.size(), 1);
    // The choice is kept for the next start.
    QCOMPARE(UserDefaults(m_folder.filePath(u"Lumarin.conf"_s)).boolean(FinishedNotifier::enabledKey), false);
    // Work that ends while the switch is off is dropped, not kept for later: after switching on,
    // only the restore may appear.
    finish(u"install"_s, {}, u"Installed."_s);
    m_notifier->setEnabled(true);
    finish(u"restore"_s, {}, u"Restored."_s);
    QTRY_COMPARE(m_service.shown.size(), 1);
    QCOMPARE(m_service.shown.constFirst().summary, u"Project restored"_s);
}

// A click must be ignored for three reasons in turn: an id the notifier did not get, an action
// other than "default", and a notification that was closed before.
void TestFinishedNotifier::closedOrForeignNotificationsOpenNothing()
{
    m_state->setPage(VellPage::Settings);
    finish(u"download"_s, {}, u"Saved."_s);
    QTRY_COMPARE(m_service.shown.size(), 1);
    QSignalSpy opened(m_notifier.get(), &FinishedNotifier::openRequested);
    click(999); // another application's notification
    click(101, u"snooze"_s);
    m_service.emitSignal(u"NotificationClosed"_s, {101u, 2u});
    // The same id and action open a page in notifiesWhileWindowInactive(); here only the closing
    // signal sent just before makes the difference.
    click(101);
    // Half a second gives the signals time to cross the bus. The page is compared as well, since a
    // click that got through would have moved it from Settings to Apps.
    QVERIFY(!opened.wait(500));
    QCOMPARE(m_state->page(), VellPage::Settings);
}

// The test makes real windows, which need a GUI application object; QTEST_GUILESS_MAIN would not
// provide one.
QTEST_MAIN(TestFinishedNotifier)
#include "tst_finishednotifier.moc"
