// SPDX-License-Identifier: MIT
#include "app/lumarinapp.h"
#include "demodata.h"
#include "downloads/apppackagekind.h"
#include "fakegithub.h"
#include "github/account/githubkeychain.h"
#include "platform/userdefaults.h"
#include "privatekeyring.h"
#include "recordingworkspace.h"
#include "skilllayouts.h"
#include "testchecks.h"
#include "ui/desktop.h"
#include "ui/lumarinscreens.h"
#include "ui/symbolicons.h"
#include "ui/windowsizing.h"

#include <QClipboard>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <cmath>
#include <functional>

// Drives the application's real main window against a fake GitHub and a workspace that records
// calls, then checks what the QML objects show and what the models and files hold. Before each
// test init() makes a new app; the test sets its starting state, loadMain() builds an engine and
// window over it, and helpers find QML objects by name so that their signals can be emitted or
// real key and mouse events sent. Home folder, fake GitHub and workspace are shared by the whole
// run, so tests take back what they saved, installed or switched. cleanup() then drops the window
// before the app.
Q_IMPORT_QML_PLUGIN(LumarinPlugin)

using namespace Qt::StringLiterals;

// How long a wait on work against the fake GitHub (a search, an inspection, a review, an install, a
// download) may last before the work counts as stuck: far longer than it takes on a loaded machine,
// where the 5 seconds QTRY_VERIFY allows by default can run out. The waits still end with the work.
constexpr int operationTimeout = 30'000;

// Qt Test runs the private slots in the order they are declared. A slot with a `_data` partner
// runs once per row, with init() and cleanup() around each row, so a row starts with a new app but
// with the same home folder as the rows before it.
class TestScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Makes the app without a window. Tests use the gap before loadMain() to choose the page, save
    // items or install skills, so the window finds that state when it loads.
    void init() { m_app = std::make_unique<LumarinApp>(m_workspace); }
    // The screens go before the models they show.
    void cleanup()
    {
        m_engine.reset();
        m_app.reset();
    }
    void firstLaunchFrame_data();
    void firstLaunchFrame();
    void everySymbolNameResolves();
    void mainWindowLoadsEveryPageWithoutErrors();
    void firstFrameFontsAreOpenedAhead();
    void commandsNavigateLikeTheSidebar();
    void settingsNamesADevelopmentBuild();
    void sidebarMenuAndHeadingNameEachPageAlike_data();
    void sidebarMenuAndHeadingNameEachPageAlike();
    void trayRowReopensTheClosedWindowOnItsPage();
    void trayCountsSavedSkillsOnly();
    void catalogLoadsOncePerVisitAndFollowsItsControls();
    void remoteMarkupShowsAsPlainText();
    void inspectInstallAndRemoveThroughTheSheets();
    void anInspectionDoneBeforeTheSheetsIsReviewed();
    void checkReviewAndUpdateThroughTheUpdatesPage();
    void restoreAProjectThroughTheUpdatesPage();
    void returnInSearch_data();
    void returnInSearch();
    void searchFieldSwapsHintAndClearButton();
    void categoryResetsOutsideTheSkillPages();
    void libraryShowsSectionsOrTheEmptyCard();
    void otherSkillsAreListedAndFilteredWithoutRemove();
    void repositoryDetailsLabelsAndActions();
    void bookmarksOnCardsSaveWithoutOpening();
    void sheetsTakeRealClicks();
    void tabMovesThroughControlsWithAVisibleRing_data();
    void tabMovesThroughControlsWithAVisibleRing();
    void showcaseCardsShowTheOwnersAvatar();
    void picturesDrawOrShowTheirFallbackThroughSheets();
    void onlyWebAddressesReachTheBrowser_data();
    void onlyWebAddressesReachTheBrowser();
    void landingShortcuts_data();
    void landingShortcuts();
    void skillDetailsCopyTheCommandOfOneSkillAtATime();
    void connectShowsTheCodeThenTheIdentityThenSignsOut();
    void downloadAPackageThroughTheReleaseSheet();
    void wordsFollowTheAppsPlatform_data();
    void wordsFollowTheAppsPlatform();
    void networkActivityListsEveryRequest();
    void returnEnterAndSpacePressTheFocusedButton_data();
    void returnEnterAndSpacePressTheFocusedButton();
    void sheetsFitTheSmallestWindow_data();
    void sheetsFitTheSmallestWindow();
    void heroSubtitleReadsAtFourAndAHalfToOne_data();
    void heroSubtitleReadsAtFourAndAHalfToOne();
    void inspectorNotesGoWhileItsFooterChanges();
    void inspectorListFiltersAndTakesTheKeyboard();

private:
    // The main window over `app`, shown and active; warnings from QML are collected in m_warnings.
    QQuickWindow *loadMain(LumarinApp &app);
    // Every object under the window once: QObject children, and the visual children that repeaters
    // and popups hang elsewhere. `each` answers false to leave an object's own children out.
    void visit(const std::function<bool(QObject *)> &each) const
    {
        // Goes breadth first from the only root object, so of several objects with one name the
        // one nearest the window comes first.
        QList<QObject *> queue{m_engine->rootObjects().first()};
        // An item is often both a QObject child and a visual child of its parent. The set keeps it
        // from being handed to `each` twice.
        QSet<QObject *> seen;
        while (!queue.isEmpty()) {
            QObject *object = queue.takeFirst();
            if (seen.contains(object))
                continue;
            seen.insert(object);
            // Skips the object's own children only; what is already in the queue is still visited.
            if (!each(object))
                continue;
            queue += object->children();
            // Items made by a repeater or shown in a popup may have a QObject parent elsewhere, so
            // the visual children are followed as well.
            if (auto *item = qobject_cast<QQuickItem *>(object)) {
                for (QQuickItem *child : item->childItems())
                    queue.append(child);
            }
        }
    }
    // An object by name anywhere under the window.
    QObject *find(const QString &name) const
    {
        QObject *found = nullptr;
        // visit() cannot be stopped from inside. After the first match the callback answers false,
        // so the queue drains without growing, and the test of `found` keeps a later object of the
        // same name from replacing it.
        visit([&](QObject *object) {
            if (!found && object->objectName() == name)
                found = object;
            return !found;
        });
        // Callers chain property() onto the result, so the warning names the missing object before
        // a null pointer gets there.
        if (!found)
            qWarning("no object named %s", qPrintable(name));
        return found;
    }
    // Clicks the inspector's row for the skill at `path`, once the list has made it.
    void chooseSkill(const QString &path) const
    {
        QObject *row = nullptr;
        // The assignment is part of the retried condition, so the row is looked up anew on each
        // try until the list has made it.
        QTRY_VERIFY((row = findQuietly(u"skill-"_s + path)));
        QMetaObject::invokeMethod(row, "clicked");
    }
    // The same walk as find() without the warning, for retry loops in which the object is expected
    // to be missing at first.
    QObject *findQuietly(const QString &name) const
    {
        QObject *found = nullptr;
        visit([&](QObject *object) {
            if (!found && object->objectName() == name)
                found = object;
            return !found;
        });
        return found;
    }
    // The searches the fake server has received since its requests were last cleared, which is why
    // tests clear them just before the action they count.
    [[nodiscard]] QList<FakeRequest> searches() const { return m_github.requestsTo(u"/search/repositories"_s); }
    // Serves `repository` as OWNER/NAME and installs its one skill for Codex through the inspector's
    // controller, reviewed and acknowledged; false when it does not install.
    [[nodiscard]] bool installServed(LumarinApp &app, const QString &name, const FakeGitRepository &repository)
    {
        m_github.serveRepository(name, repository);
        SkillInstallController &installer = *app.installer();
        // No path or agent is chosen here: the inspection selects the repository's only skill
        // itself, and Codex is the agent chosen by default.
        installer.startInspect(name);
        HELPER_TRY_VERIFY_WITH_TIMEOUT(installer.scan().has_value(), operationTimeout);
        // Tests install this way before loadMain(), when no sheet exists yet to start the review,
        // so it is started by hand. The install needs both a finished review and the
        // acknowledgement.
        installer.startReview();
        HELPER_TRY_VERIFY_WITH_TIMEOUT(installer.contentReview()->finished(), operationTimeout);
        installer.setApprovedRisk(true);
        installer.startInstall();
        HELPER_TRY_VERIFY_WITH_TIMEOUT(installer.installed(), operationTimeout);
        // The controller keeps this flag without a window; left on, the inspector would open over
        // the window loaded next.
        installer.setShowingInspector(false);
        return true;
    }

    // Members are destroyed in reverse order, so the scratch home goes last, after the engine, the
    // app and the fake server that work in it.
    QTemporaryDir m_home;
    FakeGitHub m_github;
    // Kept for the whole run, since the fake GitHub goes on serving the demo's repositories to
    // test after test.
    QList<std::shared_ptr<FakeGitRepository>> m_repositories;
    // Declared before the app, which is constructed over it and reports its copy and open calls to
    // it.
    RecordingWorkspace m_workspace;
    std::unique_ptr<LumarinApp> m_app;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // What QML reported since the last loadMain(). Many tests end by requiring it to be empty,
    // which turns a broken binding into a failure even where the checked values are right.
    QStringList m_warnings;
};

// Runs once, after QTEST_MAIN has made the application object but before init() makes the first
// app. The environment is therefore changed before any app reads its settings or looks for skills.
void TestScreens::initTestCase()
{
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, QFile::encodeName(m_home.path()));
    // The controls' style has to be chosen before the first QML that uses them is loaded, and it
    // then holds for the whole process.
    LumarinScreens::selectStyle();
    QVERIFY(m_github.start());
    m_repositories = DemoData::populate(m_github);
}

// Builds a new engine and window over `app` and waits until both the window and its sheets are
// ready. Gives null when the window does not load, which callers check with QVERIFY before going
// on.
QQuickWindow *TestScreens::loadMain(LumarinApp &app)
{
    m_warnings.clear();
    // Assigning the new engine destroys the old one together with its window, so pointers to QML
    // objects from an earlier call must not be kept.
    m_engine = std::make_unique<QQmlApplicationEngine>();
    LumarinScreens::prepareEngine(*m_engine);
    // Connected before the window loads, so that warnings from creating the QML are collected
    // along with those from later bindings.
    connect(m_engine.get(), &QQmlEngine::warnings, this, [this](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors)
            m_warnings.append(error.toString());
    });
    QQuickWindow *window = LumarinScreens::loadMainWindow(*m_engine, app);
    // The helpers take the first root object to be the window, so exactly one is required.
    if (!window || m_engine->rootObjects().size() != 1)
        return nullptr;
    window->requestActivate();
    // Reported as a warning and not a failure: tests that only emit signals can pass without
    // focus, and for tests that send keys the message explains what fails next.
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the main window did not become active");
    // The sheets and the tray panel are made once the first frame is out.
    if (!QTest::qWaitFor([window] { return window->property("loaded").toBool(); }))
        qWarning("the main window never made its sheets");
    // Gives the events queued while the sheets were made a moment to be handled before the test
    // begins.
    QTest::qWait(20);
    return window;
}

void TestScreens::firstLaunchFrame_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("frame"); // null: the window keeps its size
    // The height is 875 less 23 above and below, which is 829, and the top is 25 + 23 = 48. The
    // width of 1225 is centred: (1440 - 1225) / 2 = 107.5, rounded to 108.
    QTest::newRow("1440 by 875") << QRect(0, 25, 1440, 875) << QRect(108, 48, 1225, 829);
    // With room to spare the frame stops growing at 1225 by 862 and is centred: (2880 - 862) / 2 =
    // 1009 from the top.
    QTest::newRow("a very large screen") << QRect(0, 0, 5120, 2880) << QRect(1948, 1009, 1225, 862);
    QTest::newRow("930 by 800 is too narrow") << QRect(0, 0, 930, 800) << QRect();
    // The last size that still gives a frame: 706 - 660 leaves 23 above and below, and 935 - 890
    // leaves 45, half of which rounds to 23 at the left. The row before it, 5 narrower, gives
    // none.
    QTest::newRow("exactly the minimum after margins") << QRect(0, 0, 935, 706) << QRect(23, 23, 890, 660);
}

void TestScreens::firstLaunchFrame()
{
    QFETCH(QRect, available);
    QFETCH(QRect, frame);
    // No frame at all becomes the null rectangle, which is how the rows write "too narrow".
    QCOMPARE(WindowSizing::firstLaunchFrame(available).value_or(QRect()), frame);
}

// Every symbol name a screen or a record uses maps to an SVG that ships in the resources.
void TestScreens::everySymbolNameResolves()
{
    QStringList names;
    // Finds a literal written straight after `name:` or `symbol:`. The match is case-sensitive, so
    // `objectName:` is passed over, and a name chosen by an expression, as in `symbol: on ? "a" :
    // "b"`, is not collected.
    const QRegularExpression quoted(uR"re((?:name|symbol)\s*:\s*"([a-z0-9.]+)")re"_s);
    QDirIterator screens(u":/Lumarin"_s, {u"*.qml"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (screens.hasNext()) {
        QFile file(screens.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        for (const QRegularExpressionMatch &match : quoted.globalMatch(QString::fromUtf8(file.readAll())))
            names.append(match.captured(1));
    }
    // The names below come from tables in C++ and not from the screens, so the search through the
    // QML would miss them.
    for (VellPage page : VellPages::all)
        names.append(VellPages::symbol(page));
    for (AppPlatform platform : {AppPlatform::Linux, AppPlatform::MacOS}) {
        for (const AppPackageKind &kind : AppPackageKinds::forPlatform(platform))
            names.append(kind.symbol);
    }
    for (SkillTarget target : SkillTargets::all)
        names.append(SkillTargets::symbol(target));
    for (const SkillItem &skill : SampleCatalog::skills())
        names.append(skill.symbol);
    // Keeps the test from passing on next to nothing: were the resource folder empty or the
    // pattern no longer matching, the loop below would have little to check. Repeated names count
    // each time.
    QVERIFY(names.size() > 40);

    for (const QString &name : std::as_const(names)) {
        // Two separate things can go wrong: a name without an entry in the mapping, and an entry
        // whose file is not in the resources.
        const std::optional<QString> resource = SymbolIcons::resourceFor(name);
        QVERIFY2(resource, qPrintable(u"no icon for "_s + name));
        QVERIFY2(QFile::exists(*resource), qPrintable(*resource));
    }
}

// Has no expectations about content: it opens the pages and three sheets one after another and
// relies on the warnings collected by loadMain() to show a faulty binding.
void TestScreens::mainWindowLoadsEveryPageWithoutErrors()
{
    LumarinApp &app = *m_app;
    QVERIFY(loadMain(app));

    for (VellPage page : VellPages::all) {
        app.state()->setPage(page);
        // The wait lets the page be created and its bindings run before the next one replaces it;
        // without it, warnings from its QML might not come up.
        QTest::qWait(50);
    }
    // Each sheet, opened over the last page.
    app.state()->setShowAccount(true);
    QTest::qWait(50);
    app.state()->setShowAccount(false);
    app.state()->setSelected(SampleCatalog::skills().first());
    QTest::qWait(50);
    app.state()->setSelected(std::nullopt);
    // Filled in by hand instead of decoded from JSON, with the fields the sheet shows; the others
    // keep their default values.
    GitHubRepo repo;
    repo.id = 1;
    repo.name = u"Maccy"_s;
    repo.full_name = u"p0deje/Maccy"_s;
    repo.html_url = u"https://github.com/p0deje/Maccy"_s;
    repo.updated_at = u"2026-12-01T10:00:00Z"_s;
    repo.topics = QStringList{u"macos-app"_s};
    repo.owner.login = u"p0deje"_s;
    app.state()->setSelectedRepo(repo);
    QTest::qWait(50);
    app.state()->setSelectedRepo(std::nullopt);
    // The collected warnings are the failure message too, one to a line, so the QML file at fault
    // can be read from the test's output.
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
}

// The fonts opened while the window compiles are the ones its sidebar, toolbar and page heading draw
// in; a size or weight changed in the screens and not in that list would be set up in the first frame.
void TestScreens::firstFrameFontsAreOpenedAhead()
{
    LumarinApp &app = *m_app;
    QQuickWindow *window = loadMain(app);
    QVERIFY(window);
    const QList<QFont> opened = LumarinScreens::firstFrameFonts();
    // Compares family, pixel size and weight. Two fonts that differ in something else, italics for
    // instance, count as the same here.
    const auto isOpened = [&opened](const QFont &font) {
        return std::any_of(opened.cbegin(), opened.cend(), [&font](const QFont &ahead) {
            return ahead.family() == font.family() && ahead.pixelSize() == font.pixelSize()
                && ahead.weight() == font.weight();
        });
    };
    // Every visible text outside the page, which is made after the first frame; false when any is drawn
    // in a font not opened ahead, each of them named in a warning.
    const std::function<bool(QQuickItem *)> check = [&](QQuickItem *item) {
        // Stops at a hidden item or at the page itself, so nothing beneath either of them is
        // looked at.
        if (!item->isVisible() || item->objectName() == u"page"_s)
            return true;
        bool ahead = true;
        // Recognised by the names of Qt Quick's internal C++ classes, so types derived from them
        // in QML are found as well.
        if (item->inherits("QQuickText") || item->inherits("QQuickTextInput")) {
            const QFont font = item->property("font").value<QFont>();
            if (!isOpened(font)) {
                qWarning("not opened ahead: %d px, weight %d: %s", font.pixelSize(), font.weight(),
                    qPrintable(item->property("text").toString()));
                ahead = false;
            }
        }
        // check(child) stands before `ahead` on purpose. The other way round, the first miss would
        // end the walk through the siblings, and only one font would be named in the warnings
        // instead of all of them.
        for (QQuickItem *child : item->childItems())
            ahead = check(child) && ahead;
        return ahead;
    };
    for (VellPage page : {VellPage::Home, VellPage::Discover}) { // the heading shows on every page but the first
        app.state()->setPage(page);
        QTest::qWait(20);
        QVERIFY2(check(window->contentItem()),
            qPrintable(u"a text on "_s + VellPages::rawValue(page)
                + u" is drawn in a font not opened ahead (see the warnings)"_s));
    }
}

// Sends the shortcuts as real key events to the window, so this covers the key handling as well as
// the navigation behind it.
void TestScreens::commandsNavigateLikeTheSidebar()
{
    LumarinApp &app = *m_app;
    app.state()->setPage(VellPage::Home);
    QQuickWindow *window = loadMain(app);
    QVERIFY(window);
    // The history is compared with its length here, as it need not start empty.
    const qsizetype before = app.state()->navigationHistory().size();

    QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier); // already there: no history entry
    QCOMPARE(app.state()->navigationHistory().size(), before);
    QTest::keyClick(window, Qt::Key_4, Qt::ControlModifier);
    QCOMPARE(app.state()->page(), VellPage::Saved);
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(app.state()->page(), VellPage::Settings);
    // Two entries for three shortcuts: Ctrl+4 and Ctrl+comma each changed the page, and Ctrl+1 was
    // pressed on the page it leads to.
    QCOMPARE(app.state()->navigationHistory().size(), before + 2);
    QVERIFY(app.state()->canGoBack());
    // The page is written to the settings as it changes, not when the app quits.
    QCOMPARE(UserDefaults::standard().string(u"lastPage"_s), VellPages::rawValue(VellPage::Settings));

    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    // Focus may arrive through the event loop, so it is waited for. The null test comes first
    // because a window can be without a focus item.
    QTRY_VERIFY(window->activeFocusItem() && window->activeFocusItem()->inherits("QQuickTextInput"));
    QVERIFY(!app.state()->showSearch());

    // With a sheet up, page commands leave the page behind it alone.
    app.state()->setShowAccount(true);
    QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(app.state()->page(), VellPage::Settings);
    app.state()->setShowAccount(false);
    // The same key again, now that the sheet is closed, shows that it was the sheet that held the
    // command back.
    QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(app.state()->page(), VellPage::Discover);
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
}

void TestScreens::settingsNamesADevelopmentBuild()
{
    LumarinApp &app = *m_app;
    app.state()->setPage(VellPage::Settings);
    QVERIFY(loadMain(app));
    QObject *line = nullptr;
    // The page is made after the window's first frame, so the line may not exist right away; hence
    // the quiet lookup, repeated until it does.
    QTRY_VERIFY((line = findQuietly(u"versionLine"_s)));
    // Only the package's build, made with LUMARIN_PACKAGED, calls itself anything else.
    const QString version = QCoreApplication::applicationVersion().section(u'.', 0, 1);
    // The page shows the first two parts of the version only: "1.4.2" would read "Version 1.4".
    QCOMPARE(line->property("text").toString(), u"Version %1 · Development build"_s.arg(version));
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
}

void TestScreens::sidebarMenuAndHeadingNameEachPageAlike_data()
{
    QTest::addColumn<VellPage>("page");
    // One row for each entry of the page table, so a page added there is tested without a change
    // here.
    for (const VellPages::Info &info : VellPages::table)
        QTest::newRow(info.title.toUtf8().constData()) << info.page;
}

// Checks four places against one table entry: the sidebar row, the heading, the menu command and
// the shortcut. A title or symbol typed a second time in the QML would come apart from the table
// and fail here.
void TestScreens::sidebarMenuAndHeadingNameEachPageAlike()
{
    QFETCH(VellPage, page);
    const VellPages::Info &info = VellPages::info(page);
    LumarinApp &app = *m_app;
    app.state()->setPage(page);
    QQuickWindow *window = loadMain(app);
    QVERIFY(window);

    // The sidebar's row for the page.
    QObject *sidebar = find(u"sidebar"_s);
    QVERIFY(sidebar);
    // Climbs the visual parents, because a row made by a repeater is not necessarily a QObject
    // child of the sidebar.
    const auto inSidebar = [sidebar](QQuickItem *item) {
        for (; item; item = item->parentItem()) {
            if (item == sidebar)
                return true;
        }
        return false;
    };
    QList<QObject *> rows;
    visit([&](QObject *object) {
        auto *item = qobject_cast<QQuickItem *>(object);
        // An item without a `page` property reads as 0, which may equal the number of a real page.
        // The tests for `symbol` and for being in the sidebar leave only real rows.
        if (item && item->property("page").toInt() == int(page) && item->property("symbol").isValid()
            && inSidebar(item))
            rows.append(item);
        return true;
    });
    // More than one row would mean two entries leading to one page, none that the page cannot be
    // reached from the sidebar.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->property("title").toString(), info.title.toString());
    QCOMPARE(rows.first()->property("symbol").toString(), info.symbol.toString());
    QVERIFY(rows.first()->property("selected").toBool());

    // The heading above it; the first page has none.
    auto *title = qobject_cast<QQuickItem *>(find(u"pageTitle"_s));
    QVERIFY(title);
    QCOMPARE(title->isVisible(), page != VellPage::Home);
    if (page != VellPage::Home) {
        QCOMPARE(title->property("text").toString(), info.title.toString());
        QCOMPARE(find(u"pageSubtitle"_s)->property("text").toString(), info.subtitle.toString());
    }

    // The menu's command, with the shortcut that works while the menu is closed.
    QMetaObject::invokeMethod(find(u"appMenuButton"_s), "clicked");
    QTRY_VERIFY(findQuietly(u"appMenu"_s));
    QStringList commands;
    // Looks the command up by its shortcut and then compares the title, so a shortcut given to the
    // wrong command shows up as a wrong or a second title.
    visit([&](QObject *object) {
        if (object->property("hint").toString() == info.shortcut.toString())
            commands.append(object->property("text").toString());
        return true;
    });
    QCOMPARE(commands, QStringList{info.title.toString()});
    QMetaObject::invokeMethod(find(u"appMenu"_s), "close");
    // Goes to some other page first. Without that the shortcut would lead to the page already
    // showing, and the check would pass even if the key did nothing.
    app.state()->setPage(page == VellPage::Home ? VellPage::Settings : VellPage::Home);
    QTest::keySequence(window, QKeySequence(info.shortcut.toString()));
    QCOMPARE(app.state()->page(), page);
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
}

void TestScreens::trayRowReopensTheClosedWindowOnItsPage()
{
    LumarinApp &app = *m_app;
    app.state()->setPage(VellPage::Apps);
    QQuickWindow *window = loadMain(app);
    QVERIFY(window);
    // Closing only hides the window here: the engine and its objects live on, which is why find()
    // still works below.
    window->close();
    QVERIFY(!window->isVisible());

    // The tray's rows carry the page's number in their names, unlike the sidebar's, which are
    // found by their properties.
    QObject *row = find(u"menuRow"_s + QString::number(int(VellPage::Saved)));
    QVERIFY(row);
    QMetaObject::invokeMethod(row, "clicked");
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(app.state()->page(), VellPage::Saved);
    QCOMPARE(app.state()->navigationHistory().last(), VellPage::Saved);
    QVERIFY(app.state()->canGoBack()); // the history from before the window closed is kept

    // The panel's plain open action leads to the first page whatever page the window was on.
    QMetaObject::invokeMethod(find(u"openLumarin"_s), "clicked");
    QCOMPARE(app.state()->page(), VellPage::Home);
}

void TestScreens::trayCountsSavedSkillsOnly()
{
    LumarinApp &app = *m_app;
    // Two skills and three repositories, so that the three figures checked below have different
    // sources: 2 for the tray, 2 + 3 = 5 for the library badge.
    for (const SkillItem &skill : SampleCatalog::skills().mid(0, 2))
        app.state()->toggleSave(skill.id);
    // The three records share the number 1 and differ in their names. That the badge counts them
    // as three shows that saved repositories are told apart by name.
    for (const QString &name : {u"a/one"_s, u"b/two"_s, u"c/three"_s}) {
        const std::optional<GitHubRepo> repo = GitHubRepo::fromJson(FakeGitHub::repository(1, name));
        QVERIFY2(repo, qPrintable(name));
        app.state()->toggleRepoSave(*repo);
    }
    QVERIFY(loadMain(app));
    QCOMPARE(find(u"savedFigure"_s)->property("value").toString(), u"2"_s);
    QCOMPARE(find(u"discoverFigure"_s)->property("value").toString(), QString::number(SampleCatalog::skills().size()));
    QCOMPARE(find(u"libraryBadge"_s)->property("text").toString(), u"5"_s);
    // Toggling a second time takes the items out again, so later tests that count saved items
    // start from an empty library.
    for (const SkillItem &skill : SampleCatalog::skills().mid(0, 2))
        app.state()->toggleSave(skill.id);
    for (const QString &name : {u"a/one"_s, u"b/two"_s, u"c/three"_s}) {
        const std::optional<GitHubRepo> repo = GitHubRepo::fromJson(FakeGitHub::repository(1, name));
        QVERIFY2(repo, qPrintable(name));
        app.state()->toggleRepoSave(*repo);
    }
}

void TestScreens::catalogLoadsOncePerVisitAndFollowsItsControls()
{
    LumarinApp &app = *m_app;
    app.state()->setPage(VellPage::Home);
    QVERIFY(loadMain(app));
    // Cleared after the window has loaded, so that only what the visit to Apps sends is counted.
    m_github.clearRequests();

    app.state()->setPage(VellPage::Apps);
    QTRY_VERIFY_WITH_TIMEOUT(
        find(u"showMore"_s) && find(u"showMore"_s)->property("visible").toBool(), operationTimeout);
    // Leaves time for a repeated request to arrive; checking at once could miss it.
    QTest::qWait(300);
    QStringList queries; // each search of the apps kind at most once (an earlier test may have cached one)
    for (const FakeRequest &request : searches())
        queries.append(request.query.queryItemValue(u"q"_s));
    // Putting the queries into a set drops repeats, so equal sizes mean that no query was sent
    // twice.
    QCOMPARE(QSet<QString>(queries.begin(), queries.end()).size(), queries.size());
    QVERIFY(!find(u"emptyState"_s)->property("visible").toBool());

    m_github.clearRequests();
    // Emits the button's signal instead of clicking it, so the button need not be scrolled into
    // view.
    QMetaObject::invokeMethod(find(u"showMore"_s), "clicked");
    // Only the search whose first page was full is asked for its second.
    QTRY_COMPARE_WITH_TIMEOUT(searches().size(), 1, operationTimeout);
    QCOMPARE(searches().first().query.queryItemValue(u"page"_s), u"2"_s);
    // The demo's apps fit in two pages.
    QTRY_VERIFY_WITH_TIMEOUT(!find(u"showMore"_s)->property("visible").toBool(), operationTimeout);

    m_github.clearRequests();
    // Two changes with no event loop between them, as quick typing would give. One refresh sends
    // two searches, so a refresh for "cl" as well would make four.
    app.state()->setSearch(u"cl"_s);
    app.state()->setSearch(u"clipboard"_s);
    QTRY_COMPARE_WITH_TIMEOUT(searches().size(), 2, operationTimeout); // typing settles into one refresh
    // The count of two could also be reached on the way to four. Waiting on and counting again
    // shows that nothing followed.
    QTest::qWait(800);
    QCOMPARE(searches().size(), 2);
    QVERIFY(searches().first().query.queryItemValue(u"q"_s).contains(u"clipboard"_s));
    QTRY_VERIFY_WITH_TIMEOUT(find(u"emptyState"_s)->property("visible").toBool(), operationTimeout);

    app.state()->setSearch({}); // answered from the search cache
    QTRY_VERIFY_WITH_TIMEOUT(find(u"showMore"_s)->property("visible").toBool(), 3000);
    m_github.clearRequests();
    // Searched for inside the sort button, since other menus may have a `choices` of their own.
    QObject *sortMenu = find(u"sortButton"_s)->findChild<QObject *>(u"choices"_s);
    QMetaObject::invokeMethod(sortMenu, "open");
    QQuickItem *stars = nullptr;
    QMetaObject::invokeMethod(sortMenu, "itemAt", Q_RETURN_ARG(QQuickItem *, stars), Q_ARG(int, 1));
    QVERIFY(stars);
    // The entry was fetched by its position, so its text is checked before it is used; reordering
    // the menu fails here and not in the sort check further down.
    QCOMPARE(stars->property("text").toString(), u"Stars"_s);
    QMetaObject::invokeMethod(stars, "triggered");
    QTRY_COMPARE_WITH_TIMEOUT(searches().size(), 2, operationTimeout);
    QCOMPARE(searches().first().query.queryItemValue(u"sort"_s), u"stars"_s);
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
}

// A description is outside input: markup in it is shown as typed, never rendered (an <img> would even
// make the window fetch an address of the author's choosing).
void TestScreens::remoteMarkupShowsAsPlainText()
{
    const QString markup = u"<b>Bold</b> <img src=\"https://evil.example/pixel.png\">"_s;
    QJsonObject repo = FakeGitHub::repository(4242, u"mallory/markup"_s);
    repo[u"description"_s] = markup;
    // Answers the searches with this one repository, whatever they ask for, so the markup is
    // certain to be on the page.
    m_github.override(u"api.github.com"_s, u"/search/repositories"_s,
        FakeReply::json(
            QJsonObject{{u"total_count"_s, 1}, {u"incomplete_results"_s, false}, {u"items"_s, QJsonArray{repo}}}));
    LumarinApp &app = *m_app;
    app.state()->setPage(VellPage::Home);
    QQuickWindow *window = loadMain(app);
    QVERIFY(window);
    app.state()->setPage(VellPage::Apps);
    app.state()->setSearch(u"markup"_s); // a query no earlier search has cached

    QList<QQuickItem *> shown;
    // Collects the items anew on every try, because cards may be replaced while the search settles
    // and pointers from an earlier try may be stale.
    QTRY_VERIFY([&] {
        shown.clear();
        QList<QQuickItem *> queue{window->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            queue += item->childItems();
            // A card may have a `text` property too. Asking for `textFormat` keeps just the items
            // that render the string.
            if (item->property("text").toString() == markup && item->property("textFormat").isValid())
                shown.append(item);
        }
        return !shown.isEmpty();
    }());
    // The default format, automatic, renders a string that looks like markup, so plain text has to
    // be set on each item that shows a remote string.
    for (QQuickItem *text : std::as_const(shown))
        QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
    // The fake server is shared by the whole run; left in place, this reply would answer the
    // searches of later tests.
    m_github.clearOverrides();
}

// The path a user walks: inspect, choose a skill, choose agents, acknowledge, install, see the note,
// find the skill under Updates, remove it after confirming.
void TestScreens::inspectInstallAndRemoveThroughTheSheets()
{
    LumarinApp &app = *m_app;
    app.state()->setPage(VellPage::Home);
    QVERIFY(loadMain(app));
    SkillInstallController &installer = *app.installer();

    installer.startInspect(u"anthropics/skills"_s);
    QTRY_VERIFY_WITH_TIMEOUT(installer.scan().has_value(), operationTimeout);
    // The sheet exists from loadMain() on, so this button can be held for the whole test while
    // skills and agents change.
    QObject *install = find(u"installButton"_s);
    chooseSkill(u"skills/pdf-tools"_s);
    QCOMPARE(installer.selectedPath(), u"skills/pdf-tools"_s);

    QMetaObject::invokeMethod(find(u"target-Claude Code"_s), "clicked");
    QMetaObject::invokeMethod(find(u"target-Codex"_s), "clicked"); // chosen by default: now off
    // Comparing the whole set shows both clicks at once: Claude Code came on and Codex went off.
    QCOMPARE(installer.selectedTargets(), QSet<SkillTarget>{SkillTarget::Claude});
    QCOMPARE(find(u"destinations"_s)->property("text").toString(), u"~/.claude/skills/pdf-tools"_s);
    // A skill and an agent are chosen, but nothing is acknowledged yet and the review may still be
    // running.
    QVERIFY(!install->property("enabled").toBool());

    QObject *acknowledge = find(u"acknowledge"_s);
    // Setting `checked` from C++ does not send the `toggled` signal a press by the user does, so
    // the signal is emitted by hand for the sheet to pass the change on.
    acknowledge->setProperty("checked", true);
    QMetaObject::invokeMethod(acknowledge, "toggled");
    QVERIFY(installer.approvedRisk());
    // The review was started by choosing the skill and cannot have ended without the event loop,
    // so the acknowledgement alone must not enable Install.
    QVERIFY(!install->property("enabled").toBool());
    // Install waits for the content review the sheet started when the skill was chosen.
    QTRY_VERIFY_WITH_TIMEOUT(!installer.contentReview()->status()->busy(), operationTimeout);
    QVERIFY2(installer.contentReview()->finished(), qPrintable(installer.contentReview()->status()->error()));
    QVERIFY(install->property("enabled").toBool());
    // Another skill takes the acknowledgement back.
    chooseSkill(u"skills/frontend-design"_s);
    QVERIFY(!installer.approvedRisk());
    QVERIFY(!install->property("enabled").toBool());
    // The review and the acknowledgement both belong to one skill, so coming back to the first one
    // asks for both again.
    chooseSkill(u"skills/pdf-tools"_s);
    acknowledge->setProperty("checked", true);
    QMetaObject::invokeMethod(acknowledge, "toggled");
    QTRY_VERIFY_WITH_TIMEOUT(!installer.contentReview()->status()->busy(), operationTimeout);
    QVERIFY(install->property("enabled").toBool());

    QMetaObject::invokeMethod(install, "clicked");
    // The install starts within the click itself. That makes the wait on the next line a real one,
    // as it cannot pass before the work has begun.
    QVERIFY(installer.status()->busy());
    QTRY_VERIFY_WITH_TIMEOUT(!installer.status()->busy(), operationTimeout);
    QCOMPARE(installer.status()->error(), QString());
    QCOMPARE(installer.status()->note(), u"Installed pdf-tools for Claude Code. No downloaded code was executed."_s);
    // The sheet has to show the controller's own note, compared here in full on the line above.
    QCOMPARE(find(u"inspectorNote"_s)->property("text").toString(), installer.status()->note());
    QVERIFY(QFileInfo::exists(m_home.path() + u"/.claude/skills/pdf-tools/SKILL.md"_s));
    QVERIFY(installer.showingInspector()); // the sheet stays until the user closes it
    // and its story is over: Done closes it, and the same install is not offered again
    QObject *close = find(u"closeInspector"_s);
    QCOMPARE(close->property("text").toString(), u"Done"_s);
    QVERIFY(!install->property("visible").toBool());
    QMetaObject::invokeMethod(close, "clicked");
    QVERIFY(!installer.showingInspector());

    app.state()->setPage(VellPage::Updates);
    QTRY_VERIFY(find(u"installed-0"_s));
    QVERIFY(!find(u"installedEmpty"_s)->property("visible").toBool());
    // Looked for inside the row, because each installed skill has a `remove` of its own.
    QMetaObject::invokeMethod(find(u"installed-0"_s)->findChild<QObject *>(u"remove"_s), "clicked");
    // The first click only asks. The files stay until the confirmation is clicked, which is what
    // the two separate steps here show.
    QTRY_VERIFY(find(u"removeConfirmation"_s)->property("visible").toBool());
    QCOMPARE(find(u"removalTitle"_s)->property("text").toString(), u"Remove pdf-tools?"_s);
    QMetaObject::invokeMethod(find(u"confirmRemoval"_s), "clicked");
    QTRY_VERIFY(!find(u"removeConfirmation"_s)->property("visible").toBool());
    QVERIFY(!app.updater()->pendingRemoval());
    QCOMPARE(find(u"installedMessage"_s)->property("text").toString(), u"Removed pdf-tools from Claude Code."_s);
    // The skill's whole folder has to be gone, not just its SKILL.md.
    QVERIFY(!QFileInfo::exists(m_home.path() + u"/.claude/skills/pdf-tools"_s));
    QTRY_VERIFY(find(u"installedEmpty"_s)->property("visible").toBool());
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
}

// The sheets are made after the window's first frame. An inspection that has chosen its skill by then,
// as after a card clicked at once on a slow machine, is reviewed all the same, or Install stays disabled.
void TestScreens::anInspectionDoneBeforeTheSheetsIsReviewed()
{
    LumarinApp &app = *m_app;
    SkillInstallController &installer = *app.installer();
    // Started before loadMain(), so there is no sheet yet to react to the chosen skill.
    installer.startInspect(u"anthropics/skills"_s);
    QTRY_VERIFY_WITH_TIMEOUT(installer.scan().has_value() && !installer.status()->busy(), operationTimeout);
    // Fixes the starting point: the scan is over and no review was started or done. Otherwise the
    // check after loading would prove nothing about the sheets.
    QVERIFY(!installer.contentReview()->status()->busy() && !installer.contentReview()->done());

    app.state()->setPage(VellPage::Home);
    QVERIFY(loadMain(app));
    QTRY_VERIFY_WITH_TIMEOUT(!installer.contentReview()->status()->busy(), operationTimeout);
    // Not busy would also be true of a review that was never started, so it has to be finished as
    // well.
    QVERIFY2(installer.contentReview()->finished(), qPrintable(installer.contentReview()->status()->error()));
    QObject *acknowledge = find(u"acknowledge"_s);
    acknowledge->setProperty("checked", true);
    QMetaObject::invokeMethod(acknowledge, "toggled");
    QVERIFY(find(u"installButton"_s)->property("enabled").toBool());
    installer.setShowingInspector(false);
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
}

// A repository that gains a commit after the install: check, see the pill and the count, review the
// update in its sheet, acknowledge, update.
void TestScreens::checkReviewAndUpdateThroughTheUpdatesPage()
{
    FakeGitRepository repository;
    repository.addFile(u"notes/SKILL.md"_s, "---\nname: notes-kit\ndescription: Take notes\n---\nWrite tidy notes.\n");
    repository.commit();
    LumarinApp &app = *m_app;
    // Installed before the second commit, so the installed copy is one commit behind what the fake
    // GitHub then serves.
    QVERIFY(installServed(app, u"octo/notes"_s, repository));
    repository.addFile(
        u"notes/SKILL.md"_s, "---\nname: notes-kit\ndescription: Take notes\n---\nWrite tidy notes daily.\n");
    // The same repository object goes on being served, so the commit is visible upstream without
    // serving it again.
    repository.commit();

    app.state()->setPage(VellPage::Updates);
    QVERIFY(loadMain(app));
    QTRY_VERIFY(find(u"installed-0"_s));
    // A pointer into the present row. It is good until the update rewrites the record; after that
    // the pill is looked up again.
    QObject *pill = find(u"installed-0"_s)->findChild<QObject *>(u"updateStatus"_s);
    QVERIFY(!pill->property("visible").toBool()); // nothing checked yet
    QMetaObject::invokeMethod(find(u"checkForUpdates"_s), "clicked");
    // The pill appears when the check has an answer, so its visibility doubles as the end of the
    // check.
    QTRY_VERIFY_WITH_TIMEOUT(pill->property("visible").toBool(), operationTimeout);
    QCOMPARE(pill->findChild<QObject *>(u"updateStatusText"_s)->property("text").toString(), u"Update available"_s);
    QTRY_COMPARE(find(u"updatesBadge"_s)->property("text").toString(), u"1"_s);

    QMetaObject::invokeMethod(find(u"installed-0"_s)->findChild<QObject *>(u"update"_s), "clicked");
    SkillUpdateReviewController &updater = *app.updateReview();
    // Both are needed: the comparison with the installed copy and the review of the new files.
    // Either one alone can be there first.
    QTRY_VERIFY_WITH_TIMEOUT(updater.review() && updater.contentReview()->done(), operationTimeout);
    QVERIFY(updater.showingReview());
    QObject *update = find(u"updateButton"_s);
    // The review is done at this point, so the missing acknowledgement is what holds the button
    // back.
    QVERIFY(!update->property("enabled").toBool());
    QObject *acknowledge = find(u"acknowledgeUpdate"_s);
    acknowledge->setProperty("checked", true);
    QMetaObject::invokeMethod(acknowledge, "toggled");
    QVERIFY(update->property("enabled").toBool());
    QMetaObject::invokeMethod(update, "clicked");
    // Unlike the inspector after an install, this sheet closes by itself, and the result is read
    // from the message on the page.
    QTRY_VERIFY_WITH_TIMEOUT(!updater.showingReview(), operationTimeout);
    QCOMPARE(find(u"updateMessage"_s)->property("text").toString(),
        u"Updated notes-kit for Codex to "_s + repository.head().left(12) + u". No downloaded code was executed."_s);
    // The rewritten record makes the row anew.
    QTRY_COMPARE(find(u"updateStatusText"_s)->property("text").toString(), u"Up to date"_s);
    // The pill around the number is hidden when there is nothing to update, so its parent is
    // looked at and not the text.
    QVERIFY(!qobject_cast<QQuickItem *>(find(u"updatesBadge"_s))->parentItem()->isVisible());
    QVERIFY(QFile(m_home.path() + u"/.agents/skills/notes-kit/SKILL.md"_s).size() > 0);

    // Leaves the shared home without installed skills. remove() answers with a failure or with
    // nothing, so an empty result is the good one; first() is enough because this test installed a
    // single skill.
    const std::optional<SkillFailure> removal
        = app.installedSkills()->remove(app.installedSkills()->installed().first());
    QVERIFY2(!removal, qPrintable(removal ? removal->description() : QString()));
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
}

// A teammate's clone holding only the lock: its skills show as missing, and Restore puts them back
// once the review is acknowledged.
void TestScreens::restoreAProjectThroughTheUpdatesPage()
{
    FakeGitRepository repository;
    // SKILL.md lies at the top of the repository here, not in a folder of its own as in the other
    // installs.
    repository.addFile(u"SKILL.md"_s, "---\nname: house-style\ndescription: Write like us\n---\nShort words.\n");
    repository.commit();
    m_github.serveRepository(u"octo/house-style"_s, repository);
    LumarinApp &app = *m_app;
    const QString project = m_home.path() + u"/code/site"_s;
    const QString clone = m_home.path() + u"/code/site-clone"_s;
    QVERIFY(QDir().mkpath(project) && QDir().mkpath(clone));
    SkillInstallController &installer = *app.installer();
    // Set before the inspection, so that the install goes into the project and writes the lock
    // there.
    installer.setDestination(project);
    installer.startInspect(u"octo/house-style"_s);
    QTRY_VERIFY_WITH_TIMEOUT(installer.scan().has_value(), operationTimeout);
    installer.startReview();
    QTRY_VERIFY_WITH_TIMEOUT(installer.contentReview()->finished(), operationTimeout);
    installer.setApprovedRisk(true);
    installer.startInstall();
    // Waits for the note and not for the end of the work: an install that failed would leave the
    // note empty and run into the timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!installer.status()->note().isEmpty(), operationTimeout);
    installer.setShowingInspector(false);
    installer.setDestination({});
    // Copies the lock alone. The clone then names a skill whose files it does not hold, which is
    // the state to restore from.
    QVERIFY(QFile::copy(project + u"/lumarin.lock.json"_s, clone + u"/lumarin.lock.json"_s));
    app.projects()->addFolder(QUrl::fromLocalFile(clone));

    app.state()->setPage(VellPage::Updates);
    QVERIFY(loadMain(app));
    QTRY_VERIFY(find(u"locked-0"_s));
    // The state's text is on the first item inside the pill, hence the second findChild(). A
    // QVariant is compared with a string here, so a missing property would not match either.
    QCOMPARE(find(u"locked-0"_s)->findChild<QObject *>(u"lockState"_s)->findChild<QQuickItem *>()->property("text"),
        u"Missing here"_s);
    QMetaObject::invokeMethod(find(u"restoreProject"_s), "clicked");
    QTRY_VERIFY_WITH_TIMEOUT(app.projects()->restoreReady(), operationTimeout);
    QObject *restore = find(u"restoreButton"_s);
    // The review is ready, so this shows that the acknowledgement is still asked for.
    QVERIFY(!restore->property("enabled").toBool());
    QObject *acknowledge = find(u"acknowledgeRestore"_s);
    acknowledge->setProperty("checked", true);
    QMetaObject::invokeMethod(acknowledge, "toggled");
    QVERIFY(restore->property("enabled").toBool());
    QMetaObject::invokeMethod(restore, "clicked");
    QTRY_VERIFY_WITH_TIMEOUT(
        app.projects()->status()->note().startsWith(u"Installed house-style for Codex"_s), operationTimeout);
    // The clone had no such folder, so the file can only come from the restore.
    QVERIFY(QFileInfo::exists(clone + u"/.agents/skills/house-style/SKILL.md"_s));
    // Looked up from the window again on every try, since the row may have been made anew once the
    // folder was read again.
    QTRY_COMPARE(find(u"locked-0"_s)->findChild<QObject *>(u"lockState"_s)->findChild<QQuickItem *>()->property("text"),
        u"Installed"_s);
    app.projects()->setShowingReview(false);
    // Takes the clone off the list, so that later visits to the Updates page do not show it.
    app.projects()->removeFolder(clone);
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
}

void TestScreens::showcaseCardsShowTheOwnersAvatar()
{
    LumarinApp &app = *m_app;
    app.state()->setPage(VellPage::Home);
    QQuickWindow *window = loadMain(app);
    QVERIFY(window);
    // Each showcase card asks for its publisher's avatar (RoundedImage shows it once it arrives).
    QStringList asked;
    // Follows visual children only, which is enough here: the cards are drawn inside the window's
    // content and not in a popup.
    QList<QQuickItem *> queue{window->contentItem()};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        queue += item->childItems();
        if (item->objectName() == u"ownerAvatar"_s)
            asked.append(item->property("source").toUrl().toString());
    }
    // Sorted because the walk's order follows the item tree, so a change in layout does not
    // matter, while a fourth or a missing avatar does.
    asked.sort();
    QCOMPARE(asked,
        QStringList({u"https://avatars.githubusercontent.com/flameshot-org"_s,
            u"https://avatars.githubusercontent.com/keepassxreboot"_s,
            u"https://avatars.githubusercontent.com/localsend"_s}));
}

// Saved repositories whose owners' pictures arrive at once, late, or never: each tile shows its
// picture once it has really drawn and the symbol until then, and a sheet opened and closed over them
// leaves every one as it was. The owners are this test's own, so no picture comes from a cache.
void TestScreens::picturesDrawOrShowTheirFallbackThroughSheets()
{
    LumarinApp &app = *m_app;
    const QString avatars = u"avatars.githubusercontent.com"_s;
    // This reply is held until releaseHeldReplies() is called, so the test itself decides when the
    // picture arrives.
    m_github.override(avatars, u"/u/late-pictures"_s, FakeGitHub::avatar(u"/u/late-pictures"_s).heldBack());
    // A reply of 404 stands for the picture that never comes, so the symbol has to stay for good.
    m_github.override(avatars, u"/u/lost-pictures"_s, FakeReply::raw(404, "Not Found", "text/plain"));
    const QStringList owners{u"prompt-pictures"_s, u"late-pictures"_s, u"lost-pictures"_s};
    QList<GitHubRepo> saved;
    for (const QString &owner : owners) {
        // The first argument counts up from 900 as the list grows, giving the three records 900,
        // 901 and 902.
        saved.append(*GitHubRepo::fromJson(FakeGitHub::repository(900 + saved.size(), owner + u"/tool"_s, 10, {})));
        app.state()->toggleRepoSave(saved.last());
    }
    app.state()->setPage(VellPage::Saved);
    QQuickWindow *window = loadMain(app);
    QVERIFY(window);

    // Each owner's tile: whether its picture is drawn, whether the symbol shows, and the colour
    // the window shows inside the tile, off the picture's figure.
    struct Tile {
        bool painted;
        bool fallback;
        QColor colour;
    };
    // Takes one grab of the window and reads all tiles from it, so the colours belong to one
    // moment. It is called again for each look, as pictures arrive in between.
    const auto tiles = [&] {
        const QImage frame = window->grabWindow();
        QMap<QString, Tile> found;
        visit([&](QObject *object) {
            auto *picture = qobject_cast<QQuickItem *>(object);
            if (!picture || object->objectName() != u"repoAvatar"_s)
                return true;
            // The owner is the last part of the address: a path ending in /u/late-pictures gives
            // "late-pictures", which is the key of the result.
            const QString owner = picture->property("source").toUrl().path().section(u'/', -1);
            // A point 15 percent in from the top left corner, where the picture shows its ground
            // colour.
            const QPointF inside = picture->mapToScene(QPointF(picture->width() * 0.15, picture->height() * 0.15));
            auto *fallback = picture->parentItem()->findChild<QQuickItem *>(u"artworkFallback"_s);
            // The grabbed image is measured in device pixels and the item in logical ones. At a
            // ratio of 2 the point (10, 20) is read at (20, 40).
            found.insert(owner,
                {picture->property("painted").toBool(), fallback->isVisible(),
                    frame.pixelColor((inside * frame.devicePixelRatio()).toPoint())});
            return false;
        });
        return found;
    };
    // Allows for small shifts from scaling and rounding. Differences of 10, 5 and 5 add up to 20
    // and count as the same colour, while 10, 10 and 10 do not.
    const auto close = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 24;
    };
    // Three signs have to agree: the picture's own claim, the symbol, and the colour really on
    // screen. An owner without a tile fails either way, since the empty Tile has neither a picture
    // nor a symbol.
    const auto expect = [&](const QString &owner, bool drawn) {
        const Tile tile = tiles().value(owner);
        return tile.painted == drawn && tile.fallback == !drawn
            && close(tile.colour, FakeGitHub::avatarColour(owner)) == drawn;
    };

    QTRY_VERIFY_WITH_TIMEOUT(expect(u"prompt-pictures"_s, true), operationTimeout);
    // Makes sure the request is out before the tile is checked; otherwise the symbol might be
    // showing only because nothing had been asked for yet.
    QTRY_VERIFY_WITH_TIMEOUT(!m_github.requestsTo(u"/u/late-pictures"_s).isEmpty(), operationTimeout);
    QVERIFY(expect(u"late-pictures"_s, false));
    m_github.releaseHeldReplies();
    QTRY_VERIFY_WITH_TIMEOUT(expect(u"late-pictures"_s, true), operationTimeout);
    QVERIFY(expect(u"lost-pictures"_s, false));

    app.state()->setSelectedRepo(saved.first());
    // Waits until the sheet is fully open, so that the window has really been drawn with it over
    // the tiles.
    QTRY_VERIFY(find(u"repoDetails"_s)->property("opened").toBool());
    app.state()->setSelectedRepo(std::nullopt);
    QTRY_VERIFY(!find(u"repoDetails"_s)->property("visible").toBool());
    // A little longer than the closing takes, to let the page draw itself again before its colours
    // are read.
    QTest::qWait(100);
    for (const QString &owner : owners)
        QVERIFY2(expect(owner, owner != u"lost-pictures"_s), qPrintable(owner));

    // Takes the three out of the library again, since later tests compare what it holds.
    for (const GitHubRepo &repo : saved)
        app.state()->toggleRepoSave(repo);
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
}

void TestScreens::downloadAPackageThroughTheReleaseSheet()
{
    LumarinApp &app = *m_app;
    QVERIFY(loadMain(app));
    AppDownloadCenter &downloads = *app.downloads();
    // Begins with a repository that has no release, to see the sheet after a failure before it
    // shows a real one.
    downloads.startInspect(u"jordanbaird/Nothing"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!downloads.status()->busy(), operationTimeout);
    QVERIFY(find(u"noRelease"_s)->property("visible").toBool());
    QCOMPARE(find(u"releaseSheet"_s)->property("subtitle").toString(), QString()); // no loading line after a failure

    // Fixes processor and package system, so the file chosen below does not depend on the machine
    // that runs the test. For x86-64 with dpkg that is the Debian package for amd64.
    downloads.setHost({AppProcessor::X86_64, PackageSystem::Dpkg});
    downloads.startInspect(u"flameshot-org/flameshot"_s);
    QTRY_VERIFY_WITH_TIMEOUT(downloads.inspection().has_value(), operationTimeout);
    QCOMPARE(downloads.selectedAsset()->name, u"flameshot-12.1.0-1.debian-12.amd64.deb"_s);
    QObject *download = find(u"downloadButton"_s);
    QVERIFY(download->property("enabled").toBool());
    QMetaObject::invokeMethod(download, "clicked");
    // Busy straight after the click, so the wait on the next line cannot pass before the download
    // has begun.
    QVERIFY(downloads.status()->busy());
    QTRY_VERIFY_WITH_TIMEOUT(!downloads.status()->busy(), operationTimeout);
    QCOMPARE(downloads.status()->error(), QString());
    const QString saved = m_home.path() + u"/Downloads/Lumarin/flameshot-12.1.0-1.debian-12.amd64.deb"_s;
    QVERIFY(QFileInfo::exists(saved));
    // The button to show the file takes the place of the download button, so the same package is
    // not offered a second time.
    QTRY_VERIFY(find(u"revealDownload"_s)->property("visible").toBool());
    QVERIFY(!download->property("visible").toBool());
    QCOMPARE(find(u"releaseNote"_s)->property("text").toString(), downloads.status()->note());
    // A DEB goes to the software installer only when the user asks.
    QVERIFY(!m_workspace.calls.contains(u"open "_s + QUrl::fromLocalFile(saved).toString()));
    QMetaObject::invokeMethod(find(u"openDownload"_s), "clicked");
    // The recording workspace writes an open as "open " and the address, so the last entry shows
    // both the action and the file.
    QCOMPARE(m_workspace.calls.last(), u"open "_s + QUrl::fromLocalFile(saved).toString());

    // Escape closes the release sheet like every other sheet.
    QQuickWindow *window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!downloads.showingRelease());
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
}

void TestScreens::wordsFollowTheAppsPlatform_data()
{
    QTest::addColumn<AppPlatform>("platform");
    QTest::newRow("Linux") << AppPlatform::Linux;
    QTest::newRow("macOS") << AppPlatform::MacOS;
}

// Every text the window can show, on every page and in every sheet, names no Mac facility while the
// apps are for Linux; the Mac words come back under the macOS setting.
void TestScreens::wordsFollowTheAppsPlatform()
{
    QFETCH(AppPlatform, platform);
    LumarinApp &app = *m_app;
    // Set before the window loads, so that texts built only once already follow the platform.
    app.state()->setAppsFor(platform);
    // Runs at the end of the test however it ends, also when a QVERIFY returns early. Later tests
    // expect the Linux texts.
    const auto restore = qScopeGuard([&app] { app.state()->setAppsFor(AppPlatform::Linux); });
    QVERIFY(loadMain(app));
    QStringList texts;
    // Adds to `texts` what the window holds at this moment. It is called after each change,
    // because pages are replaced and sheets change their words while they work. Hidden objects are
    // read too.
    const auto gather = [this, &texts] {
        visit([&texts](QObject *object) {
            if (object->objectName() == u"appsForSetting"_s)
                return false; // the setting itself names both systems
            for (const char *name : {"text", "title", "subtitle", "detail", "headline", "message", "placeholderText"}) {
                // An object without the property gives an invalid value, and some have a property
                // of that name with another type; only real strings are kept.
                if (const QVariant value = object->property(name); value.typeId() == QMetaType::QString)
                    texts.append(value.toString());
            }
            return true;
        });
    };
    for (VellPage page : VellPages::all) {
        app.state()->setPage(page);
        QTest::qWait(50);
        gather();
    }
    app.state()->setShowAccount(true);
    QTest::qWait(50);
    gather();
    app.state()->setShowAccount(false);
    app.state()->setSelectedRepo(GitHubRepo::fromJson(
        FakeGitHub::repository(10, u"localsend/localsend"_s, 10, {{u"topics"_s, QJsonArray{u"linux-app"_s}}})));
    QTest::qWait(50);
    gather();
    app.state()->setSelectedRepo(std::nullopt);
    AppDownloadCenter &downloads = *app.downloads();
    // A repository that offers a package for the platform under test, so that the download further
    // down has something to choose.
    downloads.startInspect(platform == AppPlatform::Linux ? u"localsend/localsend"_s : u"p0deje/Maccy"_s);
    gather(); // while it looks
    QTRY_VERIFY_WITH_TIMEOUT(!downloads.status()->busy(), operationTimeout);
    QVERIFY2(downloads.inspection(), qPrintable(downloads.status()->error()));
    gather();
    downloads.startDownload();
    QTRY_VERIFY_WITH_TIMEOUT(!downloads.status()->busy(), operationTimeout);
    QVERIFY2(!downloads.status()->note().isEmpty(), qPrintable(downloads.status()->error()));
    gather();
    // The texts of a failed inspection are words too, so that state is gathered as well.
    downloads.startInspect(u"keepassxreboot/Nothing"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!downloads.status()->busy(), operationTimeout);
    gather();
    downloads.setShowingRelease(false);

    // The last alternative wants "Mac" as a whole word: "a Mac app" matches and the app name
    // "Maccy" does not, which lets repository names through.
    static const QRegularExpression macWords(
        u"Gatekeeper|notari[sz]|quarantine|Finder|Keychain|this Mac|Mac apps|macOS|\\bMac\\b"_s);
    const QStringList named = texts.filter(macWords);
    if (platform == AppPlatform::Linux) {
        QVERIFY2(named.isEmpty(), qPrintable(named.join(u'\n')));
        // The filter alone would also pass if nothing had been gathered. Two texts that must be
        // there show that the pages were really read.
        QVERIFY(texts.contains(u"for AI & Linux"_s));
        QVERIFY(texts.contains(u"Discover Linux apps"_s));
    } else {
        // Under macOS the same filter has to find the Mac words, which shows that it can find them
        // at all.
        QVERIFY(named.contains(u"for AI & macOS"_s));
        QVERIFY(named.contains(u"Discover Mac apps"_s));
    }
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
}

// The menu's "Network activity" lists this run's requests (pictures included), all to GitHub's hosts.
void TestScreens::networkActivityListsEveryRequest()
{
    LumarinApp &app = *m_app;
    app.state()->setPage(VellPage::Home);
    QQuickWindow *window = loadMain(app);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(app.requestLog()->count() > 0, operationTimeout); // the showcase's avatars
    QTest::keySequence(window, QKeySequence(u"Ctrl+Shift+N"_s));
    QTRY_VERIFY(app.state()->property("showNetworkActivity").toBool());
    QObject *list = find(u"requestList"_s);
    QVERIFY(list);
    // Both numbers are read again on each try, since pictures may still be arriving while the list
    // is open.
    QTRY_COMPARE(list->property("count").toInt(), app.requestLog()->count());
    static const QStringList hosts{u"api.github.com"_s, u"github.com"_s, u"avatars.githubusercontent.com"_s,
        u"objects.githubusercontent.com"_s, u"release-assets.githubusercontent.com"_s, u"codeload.github.com"_s};
    // Looks at the log itself and not at the list's rows, of which only the visible ones need
    // exist. An unexpected host is named in the failure.
    for (const GitHubRequestRecord &record : app.requestLog()->records())
        QVERIFY2(hosts.contains(record.host), qPrintable(record.host));
    // The check above would pass on a log of API calls alone; this one requires that pictures are
    // recorded too.
    QVERIFY(std::ranges::any_of(app.requestLog()->records(),
        [](const GitHubRequestRecord &record) { return record.host == u"avatars.githubusercontent.com"_s; }));
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!app.state()->property("showNetworkActivity").toBool());
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
}

void TestScreens::returnEnterAndSpacePressTheFocusedButton_data()
{
    // A pill button, a category tile and a card, each pressed by each key.
    QTest::addColumn<VellPage>("page");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    const QList<std::pair<const char *, int>> keys{
        {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Space", Qt::Key_Space}};
    // Three keys times three controls make nine rows. The key's name is part of each row's name to
    // keep them apart.
    for (const auto &[name, key] : keys) {
        QTest::addRow("account pill, %s", name) << VellPage::Settings << u"accountButton"_s << key;
        QTest::addRow("category tile, %s", name) << VellPage::Home << u"category-Design"_s << key;
        QTest::addRow("skill card, %s", name) << VellPage::Home << u"skillCard-"_s << key;
    }
}

void TestScreens::returnEnterAndSpacePressTheFocusedButton()
{
    QFETCH(VellPage, page);
    QFETCH(QString, control);
    QFETCH(int, key);
    LumarinApp &app = *m_app;
    app.state()->setPage(page);
    QQuickWindow *window = loadMain(app);
    QVERIFY(window);
    QQuickItem *button = nullptr;
    visit([&](QObject *object) {
        // Compares the beginning of the name, so "skillCard-" takes the first card whichever skill
        // it shows, while the full names of the others still match themselves.
        if (!button && object->objectName().startsWith(control))
            button = qobject_cast<QQuickItem *>(object);
        return !button;
    });
    QVERIFY(button);
    // Gives focus with Tab as the reason, as if the user had moved there by keyboard, without
    // depending on how many stops come before the control.
    button->forceActiveFocus(Qt::TabFocusReason);
    QTRY_VERIFY(button->hasActiveFocus());
    QTest::keyClick(window, Qt::Key(key));
    // Each control has its own effect, so each is checked by the state it changes: the account
    // sheet, the category or the selected skill.
    if (control == u"accountButton"_s)
        QTRY_VERIFY(app.state()->showAccount());
    else if (control.startsWith(u"category"_s))
        QTRY_COMPARE(app.state()->category(), u"Design"_s);
    else
        QTRY_VERIFY(app.state()->selected());
    app.state()->setShowAccount(false);
    app.state()->setSelected(std::nullopt);
}

// Only Apps keeps its page, having results of its own to search; from the other three pages tried
// here, Return leads to Skills.
void TestScreens::returnInSearch_data()
{
    QTest::addColumn<VellPage>("from");
    QTest::addColumn<VellPage>("to");
    QTest::newRow("Discover goes to Skills") << VellPage::Home << VellPage::Discover;
    QTest::newRow("Apps stays") << VellPage::Apps << VellPage::Apps;
    QTest::newRow("My Library goes to Skills") << VellPage::Saved << VellPage::Discover;
    QTest::newRow("Settings goes to Skills") << VellPage::Settings << VellPage::Discover;
}

void TestScreens::returnInSearch()
{
    QFETCH(VellPage, from);
    QFETCH(VellPage, to);
    LumarinApp &app = *m_app;
    app.state()->setPage(from);
    QQuickWindow *window = loadMain(app);
    QVERIFY(window);
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    // The field has to hold the focus before anything is typed, or the first letters would go
    // elsewhere.
    QTRY_VERIFY(window->activeFocusItem() && window->activeFocusItem()->inherits("QQuickTextInput"));
    for (const char key : {'p', 'd', 'f'})
        QTest::keyClick(window, key);
    QCOMPARE(app.state()->search(), u"pdf"_s); // typing changes the search at once
    QTest::keyClick(window, Qt::Key_Return);
    QCOMPARE(app.state()->page(), to);
    // The search belongs to the state and not to the window, so it is emptied for what follows.
    app.state()->setSearch({});
}

void TestScreens::searchFieldSwapsHintAndClearButton()
{
    LumarinApp &app = *m_app;
    QVERIFY(loadMain(app));
    QVERIFY(find(u"searchHint"_s)->property("visible").toBool());
    QVERIFY(!find(u"clearSearch"_s)->property("visible").toBool());
    // Sets the search from the state's side and reads it in the field; the clear button below goes
    // the opposite way, from the field to the state.
    app.state()->setSearch(u"design"_s);
    QCOMPARE(find(u"searchField"_s)->property("text").toString(), u"design"_s);
    QVERIFY(!find(u"searchHint"_s)->property("visible").toBool());
    QMetaObject::invokeMethod(find(u"clearSearch"_s), "clicked");
    QCOMPARE(app.state()->search(), QString());
    QVERIFY(find(u"searchHint"_s)->property("visible").toBool());
}

void TestScreens::categoryResetsOutsideTheSkillPages()
{
    LumarinApp &app = *m_app;
    app.state()->setPage(VellPage::Discover);
    QVERIFY(loadMain(app));
    // Chosen on the skills page, carried to Home and back, then dropped on Apps: the category
    // outlives a trip between the two pages that show skills.
    app.state()->setCategory(u"Design"_s);
    app.state()->setPage(VellPage::Home);
    QCOMPARE(app.state()->category(), u"Design"_s);
    app.state()->setPage(VellPage::Discover);
    QCOMPARE(app.state()->category(), u"Design"_s);
    app.state()->setPage(VellPage::Apps);
    QCOMPARE(app.state()->category(), u"All"_s);
}

void TestScreens::otherSkillsAreListedAndFilteredWithoutRemove()
{
    // Written straight into the agent's folder, so Lumarin holds no record of having installed it.
    const QString folder = m_home.filePath(u".claude/skills/hand-made"_s);
    QVERIFY(QDir().mkpath(folder));
    QFile skill(folder + u"/SKILL.md"_s);
    QVERIFY(skill.open(QIODevice::WriteOnly));
    skill.write("---\nname: hand-made\ndescription: Written by hand\n---\n");
    skill.close();
    // Removes the folder even when a check fails, so the skill does not turn up in later tests.
    const auto removeFolder = qScopeGuard([&folder] { QDir(folder).removeRecursively(); });

    LumarinApp &app = *m_app;
    // The app was made in init(), before the folder existed, so it has to look again.
    app.installedSkills()->reload();
    app.state()->setPage(VellPage::Updates);
    QVERIFY(loadMain(app));
    QTRY_VERIFY(find(u"otherSkills"_s)->property("visible").toBool());
    QObject *row = find(u"other-0"_s);
    QVERIFY(row && row->property("visible").toBool());
    QVERIFY(!row->findChild<QObject *>(u"remove"_s)); // never removable
    // The row is hidden and not destroyed, so the pointer taken above stays good through the three
    // searches.
    app.state()->setSearch(u"nothing like it"_s);
    QTRY_VERIFY(!row->property("visible").toBool());
    // Capitals find a name in small letters, so the filter ignores case.
    app.state()->setSearch(u"HAND"_s);
    QTRY_VERIFY(row->property("visible").toBool());
    app.state()->setSearch({});
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
}

void TestScreens::libraryShowsSectionsOrTheEmptyCard()
{
    LumarinApp &app = *m_app;
    const SkillItem skill = SampleCatalog::skills().first();
    app.state()->toggleSave(skill.id);
    // Set before the window loads: the library starts with a saved item and a search that excludes
    // it, and has to treat that as empty.
    app.state()->setSearch(u"no skill is called this"_s);
    app.state()->setPage(VellPage::Saved);
    QVERIFY(loadMain(app));
    QVERIFY(find(u"libraryEmpty"_s)->property("visible").toBool()); // the saved skill does not match
    QCOMPARE(find(u"libraryBadge"_s)->property("text").toString(), u"1"_s);

    app.state()->setSearch({});
    QTRY_VERIFY(find(u"savedSkillsHeading"_s)->property("visible").toBool());
    QVERIFY(!find(u"savedReposHeading"_s)->property("visible").toBool());
    QVERIFY(!find(u"libraryEmpty"_s)->property("visible").toBool());
    // One saved skill keeps its column's width at the left instead of stretching across the page.
    auto *heading = qobject_cast<QQuickItem *>(find(u"savedSkillsHeading"_s));
    auto *grid = qobject_cast<QQuickItem *>(find(u"savedSkillsGrid"_s));
    QTRY_VERIFY(grid->width() > 0);
    QCOMPARE(grid->x(), heading->x());
    // With one card the grid has to stay under half the width of the heading's parent, so that the
    // card does not stretch over the page.
    QVERIFY2(grid->width() < heading->parentItem()->width() / 2, qPrintable(QString::number(grid->width())));

    // Saved in an order that is neither alphabetical nor the one expected, so the list must have
    // been sorted to pass.
    for (const QString &name : {u"octo/beta"_s, u"octo/Zed"_s, u"octo/alpha"_s}) {
        const std::optional<GitHubRepo> repo = GitHubRepo::fromJson(FakeGitHub::repository(1, name));
        QVERIFY2(repo, qPrintable(name));
        app.state()->toggleRepoSave(*repo);
    }
    QTRY_VERIFY(find(u"savedReposHeading"_s)->property("visible").toBool());
    QStringList order;
    // The order is read from the model the page hands to its cards, reached through the parent of
    // the empty card, and not from where cards happen to be drawn.
    const auto *shown = find(u"libraryEmpty"_s)->parent()->property("repos").value<GitHubRepoListModel *>();
    QVERIFY(shown);
    for (const GitHubRepo &repo : shown->repos())
        order.append(repo.name);
    // Capitals come first: "Zed" stands before "alpha" because Z has a lower character code than
    // a.
    QCOMPARE(order, (QStringList{u"Zed"_s, u"alpha"_s, u"beta"_s}));

    // The second toggles empty the library again for the tests that follow.
    app.state()->toggleSave(skill.id);
    for (const QString &name : {u"octo/beta"_s, u"octo/Zed"_s, u"octo/alpha"_s}) {
        const std::optional<GitHubRepo> repo = GitHubRepo::fromJson(FakeGitHub::repository(1, name));
        QVERIFY2(repo, qPrintable(name));
        app.state()->toggleRepoSave(*repo);
    }
}

void TestScreens::repositoryDetailsLabelsAndActions()
{
    LumarinApp &app = *m_app;
    QVERIFY(loadMain(app));
    // NOASSERTION means that GitHub found no licence it could name. It must not appear as a pill,
    // so only the language and the advice to inspect are left.
    QJsonObject json = FakeGitHub::repository(
        9, u"anthropics/skills"_s, 10, {{u"license"_s, QJsonObject{{u"spdx_id"_s, u"NOASSERTION"_s}}}});
    // With the field removed, the sheet has to fall back on its general sentence instead of
    // showing an empty line.
    json.remove(u"description"_s);
    app.state()->setSelectedRepo(GitHubRepo::fromJson(json));
    QTRY_VERIFY(find(u"repoPills"_s));
    QCOMPARE(find(u"repoDescription"_s)->property("text").toString(), u"An open-source project hosted on GitHub."_s);
    // The prominent button's label is white on the lavender fill of the light scheme.
    QCOMPARE(find(u"openGitHub"_s)->property("labelColor").value<QColor>(), QColor(Qt::white));
    QStringList pills;
    for (const QVariant &pill : find(u"repoDetails"_s)->property("pills").toList())
        pills.append(pill.toString());
    QCOMPARE(pills, (QStringList{u"Swift"_s, u"Inspect before installing"_s}));

    QObject *save = find(u"saveRepo"_s);
    QMetaObject::invokeMethod(save, "clicked");
    QCOMPARE(save->property("text").toString(), u"Saved"_s);
    QVERIFY(app.state()->isRepoSaved(u"anthropics/skills"_s));
    // The second click undoes the first, so this leaves nothing saved and shows that the label
    // follows in both directions.
    QMetaObject::invokeMethod(save, "clicked");
    QCOMPARE(save->property("text").toString(), u"Save"_s);

    QMetaObject::invokeMethod(find(u"inspectRepo"_s), "clicked");
    QVERIFY(!app.state()->selectedRepo()); // the details sheet goes first
    QVERIFY(app.installer()->showingInspector());
    QTRY_VERIFY_WITH_TIMEOUT(app.installer()->scan().has_value(), operationTimeout);
    // Shows that the inspector was given the repository of the sheet that has just closed.
    QCOMPARE(app.installer()->scan()->repository, u"anthropics/skills"_s);
    app.installer()->setShowingInspector(false);

    // An app goes to its release, not to the skill inspector.
    app.state()->setSelectedRepo(GitHubRepo::fromJson(
        FakeGitHub::repository(10, u"flameshot-org/flameshot"_s, 10, {{u"topics"_s, QJsonArray{u"linux-app"_s}}})));
    // The topic "linux-app" makes this an app, so the same button changes its words and leads to
    // the release sheet.
    QTRY_COMPARE(find(u"inspectRepo"_s)->property("text").toString(), u"Inspect release"_s);
    QMetaObject::invokeMethod(find(u"inspectRepo"_s), "clicked");
    QVERIFY(!app.state()->selectedRepo());
    QVERIFY(app.downloads()->showingRelease());
    QVERIFY(!app.installer()->showingInspector());
    QTRY_VERIFY_WITH_TIMEOUT(app.downloads()->inspection().has_value(), operationTimeout);
    app.downloads()->setShowingRelease(false);
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
}

void TestScreens::skillDetailsCopyTheCommandOfOneSkillAtATime()
{
    LumarinApp &app = *m_app;
    QVERIFY(loadMain(app));
    const SkillItem first = SampleCatalog::skills().at(0);
    const SkillItem second = SampleCatalog::skills().at(1);

    // The sheet stays open while the selection changes underneath it, which is the case in which a
    // "copied" label could be left over from the skill before.
    app.state()->setSelected(first);
    QTRY_VERIFY(find(u"skillDetails"_s)->property("visible").toBool());
    QObject *copy = find(u"copyCommand"_s);
    QCOMPARE(copy->property("text").toString(), u"Copy install command"_s);
    QMetaObject::invokeMethod(copy, "clicked");
    QCOMPARE(QGuiApplication::clipboard()->text(), first.command());
    QCOMPARE(copy->property("text").toString(), u"Command copied"_s);

    // The clipboard still holds the first skill's command at this point, so the label has to offer
    // copying again.
    app.state()->setSelected(second);
    QCOMPARE(copy->property("text").toString(), u"Copy install command"_s);
    QMetaObject::invokeMethod(copy, "clicked");
    QCOMPARE(QGuiApplication::clipboard()->text(), second.command());
    // Going back does not bring "Command copied" back: the label belongs to the latest copy and is
    // reset with each change of skill.
    app.state()->setSelected(first);
    QCOMPARE(copy->property("text").toString(), u"Copy install command"_s);

    QMetaObject::invokeMethod(find(u"inspectSkill"_s), "clicked");
    QVERIFY(!app.state()->selected()); // the details sheet goes before the inspection
    QVERIFY(app.installer()->showingInspector());
    QTRY_VERIFY_WITH_TIMEOUT(!app.installer()->status()->busy(), operationTimeout);
    app.installer()->setShowingInspector(false);
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
}

void TestScreens::connectShowsTheCodeThenTheIdentityThenSignsOut()
{
    // Needed before anything else, because the next line removes the stored GitHub token and the
    // test goes on to store one.
    REQUIRE_PRIVATE_KEYRING();
    GitHubKeychain::remove();
    LumarinApp &app = *m_app;
    app.state()->setPage(VellPage::Settings);
    QVERIFY(loadMain(app));
    QCOMPARE(find(u"accountButton"_s)->property("text").toString(), u"Connect GitHub"_s);
    app.state()->setShowAccount(true);
    app.account()->setClientID(u"Iv1.screens"_s);
    // Emptied so that the whole list can be compared below, not just its last entries.
    m_workspace.calls.clear();

    QMetaObject::invokeMethod(find(u"connectGitHub"_s), "clicked");
    QTRY_COMPARE_WITH_TIMEOUT(find(u"deviceCode"_s)->property("text").toString(), u"WDJB-MJHT"_s, operationTimeout);
    QCOMPARE(find(u"connectGitHub"_s)->property("text").toString(), u"Connecting…"_s);
    // The order counts: the code is on the clipboard before the browser opens the page that asks
    // for it.
    QCOMPARE(m_workspace.calls, (QStringList{u"copy WDJB-MJHT"_s, u"open https://github.com/login/device"_s}));

    // The profile is there once the poll has been answered and the user looked up, so it marks the
    // end of the whole sign-in.
    QTRY_VERIFY_WITH_TIMEOUT(app.account()->profile().has_value(), operationTimeout); // one poll, five seconds on
    QTRY_COMPARE(find(u"identityLogin"_s)->property("text").toString(), u"@octocat"_s);
    QCOMPARE(find(u"accountButton"_s)->property("text").toString(), u"Manage account"_s);

    QMetaObject::invokeMethod(find(u"signOut"_s), "clicked");
    // Checked straight after the click: signing out clears the profile at once, and the next line
    // shows that the stored token is gone as well.
    QVERIFY(!app.account()->profile());
    QCOMPARE(GitHubKeychain::read(), std::nullopt);
    QCOMPARE(find(u"accountButton"_s)->property("text").toString(), u"Connect GitHub"_s);
    app.account()->setClientID({});
}

void TestScreens::bookmarksOnCardsSaveWithoutOpening()
{
    LumarinApp &app = *m_app;
    const SkillItem skill = SampleCatalog::skills().first();
    // One skill and one repository, so both kinds of card are on the page with one bookmark
    // control each.
    app.state()->toggleSave(skill.id);
    const std::optional<GitHubRepo> repo = GitHubRepo::fromJson(FakeGitHub::repository(3, u"octo/Clipper"_s));
    QVERIFY(repo);
    app.state()->toggleRepoSave(*repo);
    app.state()->setPage(VellPage::Saved);
    QVERIFY(loadMain(app));

    QObject *bookmark = find(u"bookmark"_s); // the repository card's
    // Its tooltip says what pressing it will do now.
    QCOMPARE(QQmlProperty::read(bookmark, u"ToolTip.text"_s, qmlContext(bookmark)).toString(),
        u"Remove repository from My Library"_s);
    QMetaObject::invokeMethod(bookmark, "clicked");
    QVERIFY(!app.state()->isRepoSaved(u"octo/Clipper"_s));
    // The bookmark lies on a card that opens when pressed. An empty selection shows that the press
    // did not reach the card as well.
    QVERIFY(!app.state()->selectedRepo());

    QMetaObject::invokeMethod(find(u"saveTile"_s), "clicked");
    QVERIFY(!app.state()->isSaved(skill.id));
    QVERIFY(!app.state()->selected());
    // Both items are gone now, so the page changes to its empty card without being visited again.
    QTRY_VERIFY(find(u"libraryEmpty"_s)->property("visible").toBool());
}

void TestScreens::landingShortcuts_data()
{
    QTest::addColumn<QString>("control"); // a category tile, or a section header's "View all"
    QTest::addColumn<VellPage>("page");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("mode");
    // The one tile here that is a category of the featured skills: it keeps its own name as the
    // category and switches to Featured. Those that lead to the GitHub list or to Apps reset the
    // category to "All".
    QTest::newRow("Development") << u"category-Development"_s << VellPage::Discover << u"Development"_s
                                 << u"Featured"_s;
    QTest::newRow("Data") << u"category-Data"_s << VellPage::Discover << u"All"_s << u"GitHub"_s;
    QTest::newRow("AI Agents") << u"category-AI Agents"_s << VellPage::Discover << u"All"_s << u"GitHub"_s;
    QTest::newRow("All Categories") << u"category-All Categories"_s << VellPage::Discover << u"All"_s << u"GitHub"_s;
    QTest::newRow("Utilities") << u"category-Utilities"_s << VellPage::Apps << u"All"_s << u"GitHub"_s;
    QTest::newRow("View all skills") << u"featuredHeader"_s << VellPage::Discover << u"All"_s << u"Featured"_s;
    QTest::newRow("View all apps") << u"appsHeader"_s << VellPage::Apps << u"All"_s << u"GitHub"_s;
}

void TestScreens::landingShortcuts()
{
    QFETCH(QString, control);
    QFETCH(VellPage, page);
    QFETCH(QString, category);
    QFETCH(QString, mode);
    LumarinApp &app = *m_app;
    app.state()->setPage(VellPage::Home);
    // Starts from a mode and a category that the shortcut has to change. With "Design" set
    // beforehand, a row that expects "All" passes only if the category was really reset.
    app.state()->setSkillsMode(u"GitHub"_s);
    app.state()->setCategory(u"Design"_s);
    QVERIFY(loadMain(app));
    QObject *target = find(control);
    QVERIFY(target);
    // A tile is pressed as a whole, while a section header passes on the press of its link through
    // a signal of its own.
    QMetaObject::invokeMethod(target, control.startsWith(u"category-"_s) ? "clicked" : "viewAll");
    QCOMPARE(app.state()->page(), page);
    QCOMPARE(app.state()->category(), category);
    QCOMPARE(app.state()->skillsMode(), mode);
    if (page == VellPage::Discover && mode == u"Featured"_s) {
        // The picker names its choice when closed: "All categories", though its menu says "All".
        QObject *picker = find(u"categoryPicker"_s);
        QVERIFY(picker);
        QTRY_COMPARE(
            picker->property("currentLabel").toString(), category == u"All"_s ? u"All categories"_s : category);
    }
    // The mode outlives the page, so it is put back to the one the other rows begin with.
    app.state()->setSkillsMode(u"GitHub"_s);
}

// A real pointer click reaches the controls of a sheet made after the first frame.
void TestScreens::sheetsTakeRealClicks()
{
    LumarinApp &app = *m_app;
    app.state()->setPage(VellPage::Home);
    QQuickWindow *window = loadMain(app);
    QVERIFY(window);
    app.installer()->startInspect(u"anthropics/skills"_s);
    QTRY_VERIFY_WITH_TIMEOUT(app.installer()->scan().has_value(), operationTimeout);
    auto *toggle = qobject_cast<QQuickItem *>(find(u"target-Claude Code"_s));
    QVERIFY(toggle);
    // The click goes where the toggle is drawn once its row has been laid out.
    QVERIFY(QQuickTest::qWaitForPolish(window));
    // The middle of the toggle in window coordinates, which is what mouseClick() expects.
    const QPoint centre = toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint();
    // A real event, unlike the emitted signals elsewhere: it fails if the sheet's overlay or
    // another item lies over the toggle and takes the press.
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    QTRY_VERIFY(app.installer()->selectedTargets().contains(SkillTarget::Claude));
    app.installer()->setShowingInspector(false);
}

// Tab walks a screen's controls; the one that has the focus shows its ring, and only that one.
void TestScreens::tabMovesThroughControlsWithAVisibleRing_data()
{
    // `presses` is how often Tab is sent, and `reaches` names controls that must have held the
    // focus along the way, in whatever order.
    QTest::addColumn<VellPage>("page");
    QTest::addColumn<bool>("inspector");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QStringList>("reaches");
    // Six sidebar rows, the account card, back, search, menu and the page's three.
    QTest::newRow("Settings") << VellPage::Settings << false << 14 << QStringList{u"searchField"_s, u"appMenuButton"_s};
    QTest::newRow("Discover") << VellPage::Home << false << 34
                              << QStringList{u"category-AI Agents"_s, u"category-Utilities"_s, u"viewAll"_s};
    // Here the walk is inside an open sheet, so its stops are the sheet's own controls and not
    // those of the page behind it.
    QTest::newRow("the inspector") << VellPage::Home << true << 12
                                   << QStringList{u"target-Codex"_s, u"target-Claude Code"_s, u"target-Cursor"_s,
                                          u"acknowledge"_s};
}

void TestScreens::tabMovesThroughControlsWithAVisibleRing()
{
    QFETCH(VellPage, page);
    QFETCH(bool, inspector);
    QFETCH(int, presses);
    QFETCH(QStringList, reaches);
    LumarinApp &app = *m_app;
    app.state()->setPage(VellPage::Discover); // so that Back is there to reach, whatever page was last
    // Comes after a visit to another page, so there is one entry to go back to when this page
    // shows.
    app.state()->setPage(page);
    QQuickWindow *window = loadMain(app);
    QVERIFY(window);
    if (inspector) {
        app.installer()->startInspect(u"anthropics/skills"_s);
        // A finished scan is not enough: the rows and the acknowledgement take part in the walk
        // only when the sheet is no longer busy.
        QTRY_VERIFY_WITH_TIMEOUT(
            app.installer()->scan().has_value() && !app.installer()->status()->busy(), operationTimeout);
        QTRY_VERIFY(find(u"acknowledge"_s)->property("visible").toBool());
    }
    const auto visibleRings = [window] {
        QList<QQuickItem *> rings;
        QList<QQuickItem *> queue{window->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            queue += item->childItems();
            // QML adds a suffix to the class name of a type of its own, giving something like
            // FocusRing_QMLTYPE_12, so only the beginning is compared.
            if (QByteArray(item->metaObject()->className()).startsWith("FocusRing") && item->isVisible())
                rings.append(item);
        }
        return rings;
    };
    // Without any key pressed there must be no ring, or the count of one below could come from a
    // ring that is always there.
    QVERIFY(visibleRings().isEmpty());
    QStringList reached;
    for (int press = 0; press < presses; ++press) {
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem *focused = window->activeFocusItem();
        QVERIFY(focused);
        reached.append(focused->objectName());
        const QList<QQuickItem *> rings = visibleRings();
        // None would leave the keyboard user without a sign of where the focus is, and two would
        // leave it open which control has it.
        QVERIFY2(
            rings.size() == 1, qPrintable(focused->objectName() + u" shows rings: "_s + QString::number(rings.size())));
        // The field is drawn within a wider capsule, and the ring belongs to that capsule; it is
        // not a child of the field, so it is recognised by its name.
        if (focused->objectName() == u"searchField"_s) // the capsule around the field wears it
            QCOMPARE(rings.first()->objectName(), u"searchRing"_s);
        else
            QVERIFY2(focused->isAncestorOf(rings.first()), qPrintable(focused->objectName()));
        // and the page or sheet has scrolled it into view
        const QRectF shown = focused->mapRectToScene(QRectF(QPointF(), focused->size()));
        QTRY_VERIFY2(QRectF(QPointF(), window->size()).contains(shown.center()), qPrintable(focused->objectName()));
    }
    // A missed control is reported together with the full list of stops, which shows where the
    // walk went instead.
    for (const QString &name : reaches)
        QVERIFY2(reached.contains(name), qPrintable(name + u" not reached: "_s + reached.join(u", "_s)));
    if (inspector)
        app.installer()->setShowingInspector(false);
}

void TestScreens::onlyWebAddressesReachTheBrowser_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("opens");
    // Without a host given, any https address will do; with one given, as in the last rows, the
    // host has to be that one.
    QTest::newRow("a release page") << u"https://github.com/o/r/releases/tag/v1"_s << QString() << true;
    QTest::newRow("another https host") << u"https://example.org/x"_s << QString() << true;
    QTest::newRow("plain http") << u"http://github.com/o/r"_s << QString() << false;
    QTest::newRow("a local file") << u"file:///etc/passwd"_s << QString() << false;
    QTest::newRow("a space inside") << u"https://github.com/o/r x"_s << QString() << false;
    // Unusual characters that are hard to see or take no room: an address containing them is
    // turned down, as one with a plain space is.
    QTest::newRow("a no-break space") << u"https://github.com/o/r\u00a0x"_s << QString() << false;
    QTest::newRow("a line separator") << u"https://github.com/o\u2028r"_s << QString() << false;
    QTest::newRow("a byte order mark") << u"https://github.com/o\ufeffr"_s << QString() << false;
    QTest::newRow("the compare page on GitHub") << u"https://github.com/o/r/compare/a...b"_s << u"github.com"_s << true;
    QTest::newRow("another host where GitHub is asked") << u"https://example.org/o/r"_s << u"github.com"_s << false;
    // Begins with "github.com" but belongs to example.org, so comparing only the beginning of the
    // host would let it through.
    QTest::newRow("a look-alike host") << u"https://github.com.example.org/o"_s << u"github.com"_s << false;
    QTest::newRow("the host with nothing after it") << u"https://github.com/"_s << u"github.com"_s << false;
}

void TestScreens::onlyWebAddressesReachTheBrowser()
{
    QFETCH(QString, url);
    QFETCH(QString, host);
    QFETCH(bool, opens);
    // Tests the decision alone, so no window is loaded and nothing is opened.
    QCOMPARE(Desktop().isWebAddress(url, host), opens);
}

// At the smallest window every sheet fits, its body scrolls, and its main action stays in view.
void TestScreens::sheetsFitTheSmallestWindow_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("action");
    QTest::newRow("inspector") << u"inspector"_s << u"installButton"_s;
    QTest::newRow("update") << u"update"_s << u"updateButton"_s;
    QTest::newRow("release") << u"release"_s << u"downloadButton"_s;
    QTest::newRow("repository details") << u"repository"_s << u"openGitHub"_s;
    QTest::newRow("skill details") << u"skill"_s << u"viewGitHub"_s;
    QTest::newRow("account") << u"account"_s << u"connectGitHub"_s;
}

void TestScreens::sheetsFitTheSmallestWindow()
{
    QFETCH(QString, sheet);
    QFETCH(QString, action);
    LumarinApp &app = *m_app;
    // Done before the window loads, because the row needs a skill that is installed at one commit
    // while the repository is already at the next.
    if (sheet == u"update"_s) { // an installed skill with a newer commit upstream
        FakeGitRepository repository;
        repository.addFile(u"tall/SKILL.md"_s, "---\nname: tall-kit\ndescription: Tall\n---\nOne.\n");
        repository.commit();
        QVERIFY(installServed(app, u"octo/tall"_s, repository));
        repository.addFile(u"tall/SKILL.md"_s, "---\nname: tall-kit\ndescription: Tall\n---\nTwo.\n");
        repository.commit();
    }
    app.state()->setPage(VellPage::Home);
    QQuickWindow *window = loadMain(app);
    QVERIFY(window);
    window->resize(window->minimumSize());
    // Waited for because a resize takes effect through the window system. The numbers also fix
    // what the smallest size is.
    QTRY_COMPARE(window->size(), QSize(890, 660));

    if (sheet == u"inspector"_s) {
        app.installer()->startInspect(u"anthropics/skills"_s);
        QTRY_VERIFY_WITH_TIMEOUT(app.installer()->scan().has_value(), operationTimeout);
    } else if (sheet == u"update"_s) {
        const QList<ManagedSkill> installed = app.installedSkills()->installedIn(SkillScope::user());
        // Looked up by name, so that another installed skill would not be taken for it.
        const auto tall = std::ranges::find_if(
            installed, [](const ManagedSkill &skill) { return skill.skillName == u"tall-kit"_s; });
        QVERIFY(tall != installed.end());
        app.updateReview()->startReview(tall->id);
        QTRY_VERIFY_WITH_TIMEOUT(
            app.updateReview()->review() && app.updateReview()->contentReview()->done(), operationTimeout);
    } else if (sheet == u"release"_s) {
        app.downloads()->startInspect(u"localsend/localsend"_s);
        QTRY_VERIFY_WITH_TIMEOUT(app.downloads()->inspection().has_value(), operationTimeout);
    } else if (sheet == u"repository"_s) {
        app.state()->setSelectedRepo(*GitHubRepo::fromJson(FakeGitHub::repository(7, u"localsend/localsend"_s)));
    } else if (sheet == u"skill"_s) {
        app.state()->setSelected(SampleCatalog::skills().first());
    } else {
        app.state()->setShowAccount(true);
    }

    // Found by name before it is shown: the sheets exist from loadMain() on, so the button is
    // there and becomes visible when the sheet opens.
    auto *button = qobject_cast<QQuickItem *>(find(action));
    QVERIFY(button);
    QTRY_VERIFY(button->isVisible());
    const QRectF inWindow(QPointF(), window->size());
    // Climbs from the button to the item that carries the whole sheet. It is recognised by the
    // name of Qt's internal class, of which there is no public header.
    QQuickItem *popup = button;
    while (popup->parentItem() && !QByteArray(popup->metaObject()->className()).startsWith("QQuickPopupItem"))
        popup = popup->parentItem();
    // A sheet fits itself to the window once it has drawn its first frame; its layout follows.
    QTRY_VERIFY(popup->parent()->property("fitted").toBool());
    QVERIFY(QQuickTest::qWaitForPolish(window));
    // All rectangles are taken in window coordinates, so they can be compared directly. The sheet
    // lies within the window and the button within the sheet, so the button is in view without
    // scrolling.
    const QRectF sheetRect = popup->mapRectToScene(QRectF(QPointF(), popup->size()));
    QVERIFY2(inWindow.contains(sheetRect), qPrintable(sheet));
    QVERIFY2(sheetRect.contains(button->mapRectToScene(QRectF(QPointF(), button->size()))), qPrintable(action));
    // The body holds the rest and scrolls to it when it is taller than the room left.
    QQuickItem *body = nullptr;
    // Starts from the sheet found above and not from the window, because the other sheets have a
    // body of the same name.
    for (QList<QQuickItem *> queue{popup}; !queue.isEmpty() && !body;) {
        QQuickItem *item = queue.takeFirst();
        queue += item->childItems();
        if (item->objectName() == u"sheetBody"_s)
            body = item;
    }
    QVERIFY(body);
    // The body's frame has to stay inside the sheet; what is too tall for it scrolls within that
    // frame and does not push the button out.
    QVERIFY(sheetRect.contains(body->mapRectToScene(QRectF(QPointF(), body->size()))));

    // Closes all the sheets, whichever row was run, so the branches above need no clean-up of
    // their own.
    app.installer()->setShowingInspector(false);
    app.updateReview()->setShowingReview(false);
    app.downloads()->setShowingRelease(false);
    app.state()->setSelectedRepo(std::nullopt);
    app.state()->setSelected(std::nullopt);
    app.state()->setShowAccount(false);
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
}

// White text over the hero's painted backdrop: the brightest pixel behind the subtitle, with the text
// itself hidden, must leave a contrast of at least 4.5:1, at the smallest and a common window width.
void TestScreens::heroSubtitleReadsAtFourAndAHalfToOne_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("smallest window") << QSize(890, 660);
    QTest::newRow("1260 by 860") << QSize(1260, 860);
    QTest::newRow("wide window") << QSize(1800, 900);
}

void TestScreens::heroSubtitleReadsAtFourAndAHalfToOne()
{
    QFETCH(QSize, size);
    LumarinApp &app = *m_app;
    app.state()->setPage(VellPage::Home);
    QQuickWindow *window = loadMain(app);
    QVERIFY(window);
    // The backdrop is painted for the window's size, so the pixels behind the text change with it;
    // hence three sizes.
    window->resize(size);
    QTRY_COMPARE(window->size(), size);
    auto *subtitle = qobject_cast<QQuickItem *>(find(u"heroSubtitle"_s));
    QVERIFY(subtitle);
    // Opacity leaves the item in its place in the layout, so the rectangle below is still the one
    // the text covers. Hiding it could let the items around it move in.
    subtitle->setOpacity(0);
    QTest::qWait(200);
    const QImage frame = window->grabWindow();
    const QRect area = subtitle->mapRectToScene(QRectF(QPointF(), subtitle->size())).toRect();
    // Turns one sRGB channel from 0 to 255 into linear light between 0 and 1, which the luminance
    // formula expects. 255 gives 1 and 0 gives 0; values up to 0.04045 use the straight part of
    // the curve.
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // White text is hardest to read where the ground is lightest, so the single brightest pixel
    // decides for the whole area.
    double brightest = 0;
    // bottom() and right() of a QRect are the last row and column inside it, so the comparison
    // includes them.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = frame.pixelColor(QPoint(x, y) * frame.devicePixelRatio());
            // The sum is the relative luminance, in which green weighs most and blue least. The
            // three weights add up to 1, so white comes to 1.
            brightest = std::max(brightest,
                0.2126 * linear(pixel.red()) + 0.7152 * linear(pixel.green()) + 0.0722 * linear(pixel.blue()));
        }
    }
    // White has a luminance of 1, so the upper part is 1 + 0.05. A black ground gives 21:1, and
    // 4.5:1 is reached as long as the brightest pixel stays at or below about 0.183.
    const double contrast = 1.05 / (brightest + 0.05);
    QVERIFY2(contrast >= 4.5, qPrintable(u"contrast %1:1"_s.arg(contrast, 0, 'f', 2)));
}

// The inspector's duplicate notes go in the same frame as the acknowledgement beneath the body, when
// the choice is cleared. Qt 6.4 lays out a layout against rows it has not yet noticed were deleted
// when a layout above resizes it first, as the taller body does here; so the notes' rows must not be
// in a layout.
void TestScreens::inspectorNotesGoWhileItsFooterChanges()
{
    LumarinApp &app = *m_app;
    SkillInstallController &installer = *app.installer();
    app.state()->setPage(VellPage::Home);
    QQuickWindow *window = loadMain(app);
    QVERIFY(window);
    window->resize(QSize(1600, 1200)); // room enough for the body to fill the sheet below its content
    // Cursor also reads the Codex folder: choosing both brings a note.
    installer.setTargetSelected(SkillTarget::Codex, true);
    // Switched on before the inspection starts: the choice of agents holds across it, so the notes
    // are there as soon as a skill is selected.
    installer.setTargetSelected(SkillTarget::Cursor, true);
    installer.startInspect(u"anthropics/skills"_s);
    QTRY_VERIFY_WITH_TIMEOUT(installer.scan().has_value() && !installer.status()->busy(), operationTimeout);
    // Kept so that every round can choose the same skill again after clearing it.
    const QString path = installer.selectedPath();
    // Three rounds, because removing the rows and making them again has to work repeatedly and not
    // just on the first layout.
    for (int round = 0; round < 3; ++round) {
        QVERIFY(!installer.duplicateNotes().isEmpty());
        QTRY_VERIFY(find(u"duplicateNote"_s));
        window->grabWindow(); // polished and drawn as it is
        // Clears the choice, which takes away the notes and the acknowledgement together; the rows
        // themselves are only marked for deletion here.
        installer.setSelectedPath({});
        QVERIFY(installer.duplicateNotes().isEmpty());
        // The rows are deleted before the window lays itself out again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Grabbing makes the window lay itself out and draw now, with the rows already deleted,
        // which is the moment this test is about.
        window->grabWindow();
        // Brings the notes back for the next round, whose first check requires them.
        installer.setSelectedPath(path);
    }
    installer.setShowingInspector(false);
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
}

// A marketplace's skills in the inspector's list, under their plugins: typing in the filter narrows
// the list, Down moves into it, Return chooses, and the chosen skill shows the format's warnings.
void TestScreens::inspectorListFiltersAndTakesTheKeyboard()
{
    FakeGitRepository plugins;
    // Adds several plugins with six skills between them, the number the unfiltered list has to
    // show.
    SkillLayouts::addMarketplace(plugins);
    plugins.commit();
    m_github.serveRepository(u"acme/plugins"_s, plugins);
    LumarinApp &app = *m_app;
    SkillInstallController &installer = *app.installer();
    app.state()->setPage(VellPage::Home);
    QQuickWindow *window = loadMain(app);
    QVERIFY(window);
    installer.startInspect(u"acme/plugins"_s);
    QTRY_VERIFY(installer.scan().has_value() && !installer.status()->busy());
    QObject *list = find(u"skillList"_s);
    QTRY_COMPARE(list->property("count").toInt(), 6);

    auto *filter = qobject_cast<QQuickItem *>(find(u"skillFilter"_s));
    filter->forceActiveFocus(Qt::TabFocusReason);
    // The loop runs over the literal with its closing zero, six characters for five letters, so
    // the zero is skipped and not sent as a key.
    for (const char letter : "react")
        if (letter)
            QTest::keyClick(window, letter);
    QCOMPARE(installer.skills()->filter(), u"react"_s);
    QTRY_COMPARE(list->property("count").toInt(), 1);
    // Moves from the field into the list. The next line checks that the list really took the
    // focus, as Return would otherwise act in the filter.
    QTest::keyClick(window, Qt::Key_Down);
    QVERIFY(qobject_cast<QQuickItem *>(list)->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Return);
    // Return takes the one skill left in the list and passes on its full path, not just the
    // folder's name.
    QCOMPARE(installer.selectedPath(), u"plugins/frontend/skills/react-best-practices"_s);
    QTRY_VERIFY(
        find(u"formatWarnings"_s)
            ->property("text")
            .toString()
            .contains(
                u"Folder name “react-best-practices” differs from the skill's name “vercel-react-best-practices”."_s));

    filter->forceActiveFocus(Qt::TabFocusReason);
    // No skill matches with these letters typed, so the list runs empty and its message takes
    // over.
    for (int press = 0; press < 3; ++press)
        QTest::keyClick(window, 'z');
    QTRY_VERIFY(find(u"noSkillMatches"_s)->property("visible").toBool());
    // The choice stays while the filter hides it.
    QCOMPARE(installer.selectedPath(), u"plugins/frontend/skills/react-best-practices"_s);
    // Cleared on the model and not in the field, after which all six have to come back.
    installer.skills()->setFilter({});
    QTRY_COMPARE(list->property("count").toInt(), 6);
    chooseSkill(u"plugins/python-development/skills/uv-package-manager"_s);
    QCOMPARE(installer.selectedPath(), u"plugins/python-development/skills/uv-package-manager"_s);
    installer.setShowingInspector(false);
    QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
}

// Makes the application object and runs the slots. The class is declared in a .cpp file, so its
// generated meta-object code has to be included below; without it the slots could not be found.
QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
