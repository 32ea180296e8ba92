// SPDX-License-Identifier: MIT
#include "app/samplecatalog.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks the built-in catalog's entries against texts written out in the data rows: install
// command, address, category and agents. The tests with rows look an entry up by its id and then
// compare, so a change to one of these entries has to be repeated here. The others hold rules for
// whole lists or for equality. No state is kept between the functions, so their order does not
// matter.
class TestSampleCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void installCommandNamesTheSkillById_data();
    void installCommandNamesTheSkillById();
    void realEntries_data();
    void realEntries();
    void everyItemHasAParsableGitHubAddress();
    void itemsAreEqualByIdAlone();
};

void TestSampleCatalog::installCommandNamesTheSkillById_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("command");
    QTest::newRow("find-skills") << u"find-skills"_s << u"npx skills add vercel-labs/skills --skill find-skills"_s;
    QTest::newRow("design, not its display name")
        << u"design"_s << u"npx skills add rshankras/claude-code-apple-skills --skill design"_s;
}

void TestSampleCatalog::installCommandNamesTheSkillById()
{
    QFETCH(QString, id);
    QFETCH(QString, command);
    const auto &skills = SampleCatalog::skills();
    const auto it = std::find_if(skills.begin(), skills.end(), [&](const SkillItem &s) { return s.id == id; });
    // An id no longer in the catalog fails here, before the end iterator could be dereferenced.
    QVERIFY(it != skills.end());
    QCOMPARE(it->command(), command);
}

// A few entries as a user meets them: where Explore goes, which category, which agents.
void TestSampleCatalog::realEntries_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("github");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("agents");
    QTest::newRow("frontend-design") << u"frontend-design"_s << u"https://github.com/anthropics/skills"_s << u"Design"_s
                                     << QStringList{u"Codex"_s, u"Claude"_s, u"Cursor"_s};
    QTest::newRow("skill-creator") << u"skill-creator"_s << u"https://github.com/openai/skills"_s << u"Development"_s
                                   << QStringList{u"Codex"_s};
    QTest::newRow("agent-browser") << u"agent-browser"_s << u"https://github.com/vercel-labs/agent-browser"_s
                                   << u"Automation"_s << QStringList{u"Claude"_s, u"Codex"_s};
}

void TestSampleCatalog::realEntries()
{
    QFETCH(QString, id);
    QFETCH(QString, github);
    QFETCH(QString, category);
    QFETCH(QStringList, agents);
    const auto &skills = SampleCatalog::skills();
    const auto it = std::find_if(skills.begin(), skills.end(), [&](const SkillItem &s) { return s.id == id; });
    QVERIFY(it != skills.end());
    QCOMPARE(it->github(), QUrl(github));
    QCOMPARE(it->category, category);
    // The lists are compared in order: "Codex", "Claude" is not equal to "Claude", "Codex", and
    // the rows contain both orders.
    QCOMPARE(it->agents, agents);
}

void TestSampleCatalog::everyItemHasAParsableGitHubAddress()
{
    for (const SkillItem &skill : SampleCatalog::skills()) {
        // The id is given as the message because a failure inside the loop would not tell which
        // entry it was.
        QVERIFY2(skill.github().isValid(), qPrintable(skill.id));
        QCOMPARE(skill.github().host(), u"github.com"_s);
    }
    for (const AppPlatform platform : {AppPlatform::Linux, AppPlatform::MacOS}) {
        // section() takes what follows the first slash, so "owner/App" gives "App". It has to
        // equal the title, apart from letter case.
        for (const ShowcaseApp &app : ShowcaseApp::picks(platform))
            QCOMPARE(app.repository.section(u'/', 1).toLower(), app.title.toLower());
    }
}

void TestSampleCatalog::itemsAreEqualByIdAlone()
{
    SkillItem copy = SampleCatalog::skills().first();
    copy.summary = u"Something else entirely."_s;
    QCOMPARE(copy, SampleCatalog::skills().first());
    // Items that compare equal must also hash alike, or a hash container could hold the same skill
    // twice.
    QCOMPARE(qHash(copy), qHash(SampleCatalog::skills().first()));
    QVERIFY(!(SampleCatalog::skills().at(0) == SampleCatalog::skills().at(1)));
}

QTEST_GUILESS_MAIN(TestSampleCatalog)
#include "tst_samplecatalog.moc"
