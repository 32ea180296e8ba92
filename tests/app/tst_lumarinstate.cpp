// SPDX-License-Identifier: MIT
#include "app/lumarinstate.h"
#include "platform/userdefaults.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// moc cannot read raw string literals that span lines, so the JSON fixtures are plain literals.
const QByteArray repoJson = "{\"id\":1,\"name\":\"skills\",\"full_name\":\"anthropics/skills\","
                            "\"html_url\":\"https://github.com/anthropics/skills\",\"stargazers_count\":5,"
                            "\"forks_count\":1,\"updated_at\":\"2024-05-01T12:00:00Z\","
                            "\"owner\":{\"login\":\"anthropics\"}}";

// The record above, decoded; none if it no longer decodes.
std::optional<GitHubRepo> sampleRepo()
{
    // Text that does not parse gives an empty object, so a slip in the fixture shows up as none.
    // Tests that dereference the result check it first.
    return GitHubRepo::fromJson(QJsonDocument::fromJson(repoJson).object());
}

// Keeps the order of the list, so comparing the ids checks the sorting as well as the selection.
QStringList ids(const QList<SkillItem> &skills)
{
    QStringList list;
    for (const SkillItem &skill : skills)
        list.append(skill.id);
    return list;
}

} // namespace

// Drives LumarinState through its public setters and compares both what it reports and what it
// leaves in the settings. A restart is played by opening the same file through another
// UserDefaults and building another state from it. Each test function and data row gets a folder
// of its own, so nothing saved in one is seen in the next.
class TestLumarinState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void restoresLastPage_data();
    void restoresLastPage();
    void restoredPageStartsAFreshHistory();
    void historyDropsForwardEntries();
    void historyEndsDoNothing();
    void samePageAddsNoEntryButIsSaved();
    void historyMovesSaveTheLastPage();

    void repoSavedTwiceLeavesAnEmptyObject();
    void repoWithSameNameIsRemovedNotReplaced();
    void savedReposSurviveRestart();
    void damagedSavedReposStartEmptyAndStayStored_data();
    void damagedSavedReposStartEmptyAndStayStored();
    void savedSkillsSurviveRestart();
    void savedSkillsOfAnotherKindStartEmpty();

    void visible_data();
    void visible();

    void sheetsStackInTheOrderTheyOpen();

private:
    // Each call opens a new object on the same file. What a test reads through it must have been
    // stored already, while the state under test is still alive.
    [[nodiscard]] std::unique_ptr<UserDefaults> openDefaults() const
    {
        return std::make_unique<UserDefaults>(m_dir->filePath(u"Lumarin.conf"_s));
    }
    // Declared before the settings so that it is destroyed after them: QTemporaryDir deletes the
    // folder with its files when it goes.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
};

// The folder is new and holds no settings file. The "missing" row and
// samePageAddsNoEntryButIsSaved() depend on finding no stored page.
void TestLumarinState::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_defaults = openDefaults();
}

void TestLumarinState::cleanup()
{
    // Same order as in the destructor: the settings are let go before their file is deleted.
    m_defaults.reset();
    m_dir.reset();
}

// Pages are stored by their displayed text, not by the enum's name, and the two cross over:
// "Skills" is VellPage::Discover, while "Discover" is VellPage::Home. Text that differs in case,
// unknown text and values of another type all lead to Home.
void TestLumarinState::restoresLastPage_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<VellPage>("page");
    QTest::newRow("missing") << QVariant() << VellPage::Home;
    QTest::newRow("My Library") << QVariant(u"My Library"_s) << VellPage::Saved;
    QTest::newRow("Skills is the discover page") << QVariant(u"Skills"_s) << VellPage::Discover;
    QTest::newRow("Discover is the home page") << QVariant(u"Discover"_s) << VellPage::Home;
    QTest::newRow("wrong letter case") << QVariant(u"settings"_s) << VellPage::Home;
    QTest::newRow("names no page") << QVariant(u"Dashboard"_s) << VellPage::Home;
    QTest::newRow("binary data") << QVariant(QByteArray("Apps")) << VellPage::Home;
    QTest::newRow("list") << QVariant(QStringList{u"Apps"_s, u"Updates"_s}) << VellPage::Home;
}

void TestLumarinState::restoresLastPage()
{
    QFETCH(QVariant, stored);
    QFETCH(VellPage, page);
    // An invalid QVariant means that the key is left out altogether, as on a first start.
    if (stored.isValid())
        m_defaults->setRawValue(u"lastPage"_s, stored);
    // Built after the write, because the stored page is read when the state is constructed.
    const LumarinState state(*m_defaults);
    QCOMPARE(state.page(), page);
}

void TestLumarinState::restoredPageStartsAFreshHistory()
{
    m_defaults->setString(u"lastPage"_s, u"My Library"_s);
    LumarinState state(*m_defaults);
    QCOMPARE(state.page(), VellPage::Saved);
    // The restored page gets no entry: the history holds Home alone although Saved is showing.
    QCOMPARE(state.navigationHistory(), QList<VellPage>{VellPage::Home});
    QVERIFY(!state.canGoBack());

    state.setPage(VellPage::Apps);
    // Apps was added behind Home, giving Home, Apps. Going back therefore lands on Home and not on
    // Saved, the page that was on screen before.
    state.goBack();
    QCOMPARE(state.page(), VellPage::Home);
}

// Three entries (Home, Apps, Saved) with two steps back leave the index at 0. Opening Settings
// from there cuts off Apps and Saved and adds itself, so the history is Home, Settings and the
// index 1.
void TestLumarinState::historyDropsForwardEntries()
{
    LumarinState state(*m_defaults);
    state.setPage(VellPage::Apps);
    state.setPage(VellPage::Saved);
    state.goBack();
    state.goBack();
    QCOMPARE(state.page(), VellPage::Home);
    QVERIFY(state.canGoForward());

    state.setPage(VellPage::Settings);
    QCOMPARE(state.navigationHistory(), (QList<VellPage>{VellPage::Home, VellPage::Settings}));
    QCOMPARE(state.navigationIndex(), 1);
    QVERIFY(!state.canGoForward());
}

// A step past either end changes nothing and emits nothing, so callers need not ask canGoBack() or
// canGoForward() first.
void TestLumarinState::historyEndsDoNothing()
{
    LumarinState state(*m_defaults);
    QSignalSpy changes(&state, &LumarinState::pageChanged);
    state.goBack();
    state.goForward();
    QCOMPARE(changes.count(), 0);

    state.setPage(VellPage::Apps);
    // Now there is an entry behind, but the index already stands on the newest one, so forward
    // still has nowhere to go.
    state.goForward();
    QCOMPARE(state.page(), VellPage::Apps);
    QCOMPARE(state.navigationIndex(), 1);
}

void TestLumarinState::samePageAddsNoEntryButIsSaved()
{
    LumarinState state(*m_defaults);
    QSignalSpy changes(&state, &LumarinState::pageChanged);
    // Building the state must not write the page itself; otherwise the value read at the end would
    // say nothing about setPage().
    QVERIFY(!m_defaults->contains(u"lastPage"_s));
    // Home is already current: no new entry and no signal, but the page is still stored, under
    // Home's text "Discover".
    state.setPage(VellPage::Home);
    QCOMPARE(state.navigationHistory().size(), 1);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(openDefaults()->string(u"lastPage"_s), u"Discover"_s);
}

// Moving through the history stores the page just as setPage() does, so a restart returns to the
// page last seen. The moves shift only the index: Home, Updates is still the whole list
// afterwards.
void TestLumarinState::historyMovesSaveTheLastPage()
{
    LumarinState state(*m_defaults);
    state.setPage(VellPage::Updates);
    state.goBack();
    QCOMPARE(openDefaults()->string(u"lastPage"_s), u"Discover"_s);
    state.goForward();
    QCOMPARE(openDefaults()->string(u"lastPage"_s), u"Updates"_s);
    QCOMPARE(state.navigationHistory(), (QList<VellPage>{VellPage::Home, VellPage::Updates}));
}

void TestLumarinState::repoSavedTwiceLeavesAnEmptyObject()
{
    const std::optional<GitHubRepo> repo = sampleRepo();
    QVERIFY(repo);
    LumarinState state(*m_defaults);
    state.toggleRepoSave(*repo);
    QVERIFY(state.isRepoSaved(u"anthropics/skills"_s));
    state.toggleRepoSave(*repo);
    QVERIFY(!state.isRepoSaved(u"anthropics/skills"_s));
    // Taking out the last repository writes an empty JSON object and keeps the key, rather than
    // removing it.
    QCOMPARE(openDefaults()->data(u"savedGithubRepos"_s), QByteArray("{}"));
}

void TestLumarinState::repoWithSameNameIsRemovedNotReplaced()
{
    const std::optional<GitHubRepo> repo = sampleRepo();
    QVERIFY(repo);
    LumarinState state(*m_defaults);
    state.toggleRepoSave(*repo);
    // The full name alone decides whether a repository counts as saved. The copy has 999 stars
    // instead of 5 and a new description, yet toggling it removes the stored record.
    GitHubRepo changed = *repo;
    changed.stargazers_count = 999;
    changed.description = u"different"_s;
    state.toggleRepoSave(changed);
    QVERIFY(state.savedRepos().isEmpty());
}

void TestLumarinState::savedReposSurviveRestart()
{
    const std::optional<GitHubRepo> repo = sampleRepo();
    QVERIFY(repo);
    {
        // The block ends the first state before the file is read again, so the second one can know
        // the repository only from the stored bytes.
        LumarinState state(*m_defaults);
        state.toggleRepoSave(*repo);
    }
    const std::optional<QByteArray> saved = openDefaults()->data(u"savedGithubRepos"_s);
    QVERIFY2(saved, "nothing stored under savedGithubRepos");
    const QByteArray stored = *saved;
    // The stored form is checked too: one line of JSON, with the fixture's absent description left
    // out instead of written as null.
    QVERIFY2(!stored.contains('\n'), "written without pretty-printing");
    QVERIFY2(!stored.contains("description"), "absent optional members are omitted");

    const auto reopened = openDefaults();
    const LumarinState restarted(*reopened);
    QCOMPARE(restarted.savedRepos().value(u"anthropics/skills"_s), *repo);
}

// None of these rows may load, not even in part. They fail at different depths: the JSON itself,
// the outer container, a record's members, and one record among several.
void TestLumarinState::damagedSavedReposStartEmptyAndStayStored_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("not JSON") << QByteArray("{\"anthropics/skills\": ");
    // The record is sound, but the repositories are expected in an object keyed by full name, not
    // in an array.
    QTest::newRow("an array") << QByteArray("[" + repoJson + "]");
    QTest::newRow("record missing owner")
        << QByteArray(R"({"a/b":{"id":1,"name":"b","full_name":"a/b","html_url":"https://github.com/a/b",)"
                      R"("stargazers_count":1,"forks_count":1,"updated_at":"2024-05-01T12:00:00Z"}})");
    // The id of x/y is text where a number belongs. One bad record spoils the whole set, so the
    // good one beside it is not loaded either.
    QTest::newRow("one good record and one bad")
        << QByteArray(R"({"anthropics/skills":)" + repoJson + R"(,"x/y":{"id":"seven"}})");
}

void TestLumarinState::damagedSavedReposStartEmptyAndStayStored()
{
    QFETCH(QByteArray, stored);
    m_defaults->setData(u"savedGithubRepos"_s, stored);
    const LumarinState state(*m_defaults);
    QVERIFY(state.savedRepos().isEmpty());
    // The stored bytes are unchanged to the last one: a start that cannot read them must not
    // overwrite them with an empty set.
    QCOMPARE(openDefaults()->data(u"savedGithubRepos"_s), stored);
}

void TestLumarinState::savedSkillsSurviveRestart()
{
    {
        LumarinState state(*m_defaults);
        state.toggleSave(u"design"_s);
        state.toggleSave(u"find-skills"_s);
        // The second toggle of the same id takes it out again, so only "design" is left to
        // survive.
        state.toggleSave(u"find-skills"_s);
    }
    const auto reopened = openDefaults();
    const LumarinState restarted(*reopened);
    QCOMPARE(restarted.saved(), QSet<QString>{u"design"_s});
}

void TestLumarinState::savedSkillsOfAnotherKindStartEmpty()
{
    // These raw bytes are not what toggleSave() leaves under the key. The state must start with
    // nothing saved rather than take them for the id "design".
    m_defaults->setData(u"savedSkills"_s, QByteArray("design"));
    const LumarinState state(*m_defaults);
    QVERIFY(state.saved().isEmpty());
}

// The columns are the page, the category, the search text, the ids to save first and the ids
// expected, in the order of the list.
void TestLumarinState::visible_data()
{
    QTest::addColumn<VellPage>("page");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QStringList>("expected");

    // The whole sample catalog in its own order. A skill added there, or moved, has to be followed
    // here.
    const QStringList all{u"frontend-design"_s, u"swiftui-liquid-glass"_s, u"web-design-guidelines"_s,
        u"skill-creator"_s, u"find-skills"_s, u"liquid-glass"_s, u"agent-browser"_s, u"design"_s};
    const QStringList design{
        u"frontend-design"_s, u"swiftui-liquid-glass"_s, u"web-design-guidelines"_s, u"liquid-glass"_s, u"design"_s};

    QTest::newRow("home lists everything") << VellPage::Home << u"All"_s << u""_s << QStringList() << all;
    QTest::newRow("skills page filters by category")
        << VellPage::Discover << u"Design"_s << u""_s << QStringList() << design;
    // Categories are compared letter for letter: "design" is not "Design" and matches nothing.
    QTest::newRow("category is case-sensitive")
        << VellPage::Discover << u"design"_s << u""_s << QStringList() << QStringList();
    // All eight skills are saved in this row and the two after it, so a page that fell back to the
    // library's list would be noticed.
    QTest::newRow("apps lists none") << VellPage::Apps << u"All"_s << u""_s << all << QStringList();
    QTest::newRow("updates lists none") << VellPage::Updates << u"All"_s << u""_s << all << QStringList();
    QTest::newRow("settings lists none") << VellPage::Settings << u"All"_s << u""_s << all << QStringList();
    // Neither skill is in the Design category, yet both are listed. agent-browser is saved first,
    // but skill-creator leads because the catalog's order counts.
    QTest::newRow("library ignores the category, keeps catalog order")
        << VellPage::Saved << u"Design"_s << u""_s << QStringList{u"agent-browser"_s, u"skill-creator"_s}
        << QStringList{u"skill-creator"_s, u"agent-browser"_s};
    QTest::newRow("search matches the owner in any case")
        << VellPage::Home << u"All"_s << u"VERCEL-LABS"_s << QStringList()
        << QStringList{u"web-design-guidelines"_s, u"find-skills"_s, u"agent-browser"_s};
    QTest::newRow("search matches the category")
        << VellPage::Home << u"All"_s << u"automation"_s << QStringList() << QStringList{u"agent-browser"_s};
    // liquid-glass is found although its id lacks "swiftui", so the search covers more than ids.
    // Both filters have to match.
    QTest::newRow("search and category together") << VellPage::Home << u"Design"_s << u"swiftui"_s << QStringList()
                                                  << QStringList{u"swiftui-liquid-glass"_s, u"liquid-glass"_s};
    // Two spaces are looked for as they are and occur nowhere. Trimmed, they would be an empty
    // search and list all eight.
    QTest::newRow("search is not trimmed") << VellPage::Home << u"All"_s << u"  "_s << QStringList() << QStringList();
    // The searched texts are joined with a space between them, so one space is found in each
    // skill.
    QTest::newRow("one space matches joined text") << VellPage::Home << u"All"_s << u" "_s << QStringList() << all;
    QTest::newRow("search within the library")
        << VellPage::Saved << u"All"_s << u"apple"_s << QStringList{u"design"_s, u"find-skills"_s}
        << QStringList{u"design"_s};
}

void TestLumarinState::visible()
{
    QFETCH(VellPage, page);
    QFETCH(QString, category);
    QFETCH(QString, search);
    QFETCH(QStringList, saved);
    QFETCH(QStringList, expected);

    LumarinState state(*m_defaults);
    // Checks the model's signals and row counts at each change and reports a breach as a test
    // failure. It has to exist before the changes below for them to be watched.
    QAbstractItemModelTester tester(state.visibleSkills(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (const QString &id : saved)
        state.toggleSave(id);
    state.setPage(page);
    state.setCategory(category);
    state.setSearch(search);
    QCOMPARE(ids(state.visible()), expected);
    // The rows the pages draw follow every change.
    QStringList rows;
    // Reads through the model's own interface, as a view would. A model that fell behind would
    // fail here even when visible() is right.
    for (int row = 0; row < state.visibleSkills()->rowCount(); ++row)
        rows.append(state.visibleSkills()
                        ->data(state.visibleSkills()->index(row), SkillItemListModel::SkillRole)
                        .value<SkillItem>()
                        .id);
    QCOMPARE(rows, expected);
}

// Three flags of the state open three sheets, listed oldest first with the newest on top. From
// RepoDetails, Account, NetworkActivity the middle one is closed, then the oldest, and the last
// goes when its flag is lowered.
void TestLumarinState::sheetsStackInTheOrderTheyOpen()
{
    using Sheet = LumarinSheets::Sheet;
    LumarinState state(*m_defaults);
    LumarinSheets &sheets = *state.sheets();
    QVERIFY(!sheets.anyOpen());
    QCOMPARE(sheets.top(), Sheet::None);

    state.setSelectedRepo(sampleRepo());
    state.setShowAccount(true);
    // Set by name through the property system. A misspelt name would still compile and show up
    // only as a sheet absent from the list compared next.
    state.setProperty("showNetworkActivity", true);
    QCOMPARE(sheets.open(), QList<Sheet>({Sheet::RepoDetails, Sheet::Account, Sheet::NetworkActivity}));
    QCOMPARE(sheets.top(), Sheet::NetworkActivity);

    // Closing by name goes through the sheet's owner, whatever its place in the stack.
    sheets.close(Sheet::Account);
    // Closing has to reach the state as well: a flag still raised would disagree with the stack.
    QVERIFY(!state.showAccount());
    sheets.close(Sheet::RepoDetails);
    // This sheet has no flag; it is open as long as a repository is selected, so closing it clears
    // the selection.
    QCOMPARE(state.selectedRepo(), std::nullopt);
    QCOMPARE(sheets.open(), QList<Sheet>({Sheet::NetworkActivity}));
    sheets.close(Sheet::SkillDetails); // not open: nothing changes
    QCOMPARE(sheets.top(), Sheet::NetworkActivity);

    // An owner lowering its own flag takes its sheet off the stack too.
    state.setProperty("showNetworkActivity", false);
    QVERIFY(!sheets.anyOpen());
}

// Settings, models and signals need only a core application, so the test runs without a display.
QTEST_GUILESS_MAIN(TestLumarinState)
#include "tst_lumarinstate.moc"
