// SPDX-License-Identifier: MIT
#include "platform/userdefaults.h"
#include "skills/install/skillcandidatelistmodel.h"
#include "skills/local/directorydigest.h"
#include "skills/local/installedskillstore.h"
#include "skills/local/otherskilllistmodel.h"
#include "skills/local/projectlock.h"
#include "skills/local/skillmanifest.h"
#include "skills/source/gitblobhasher.h"
#include "skills/update/installedskilllistmodel.h"
#include "skills/update/projectskillscontroller.h"
#include "testfiles.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Status = InstalledSkillListModel::Status;

namespace {

// Filled by position, in the order of ManagedSkill's fields. Repository, path and directory are
// built from the name, while the id and revision are passed in because the status tests depend on
// them.
ManagedSkill record(const QString &id, const QString &name, const QString &revision)
{
    return {id, u"octo/"_s + name, name, name, revision, u"Claude Code"_s, u"/home/me/.claude/skills/"_s + name,
        QString(64, u'b'), 1, 1.0, std::nullopt, {}};
}

// The installed commit is a separate argument so that a test can give one that differs from the
// record's revision and so make the status stale. The state is taken as given, not worked out from
// the commits.
SkillUpdateStatus statusOf(const ManagedSkill &record, const QString &installedCommit, SkillUpdateStatus::State state)
{
    return {record.id, record.skillName, record.target, record.repository, installedCommit, QString(40, u'f'), state,
        {}, {}};
}

QVariant role(const QAbstractItemModel &model, int row, int role)
{
    return model.data(model.index(row, 0), role);
}

// Values come in row order, so comparing the result checks the model's sorting and filtering as
// well as its data.
QStringList column(const QAbstractItemModel &model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.data(model.index(row, 0), role).toString());
    return values;
}

// Skills as a marketplace, a collection and a root skill give them, in the inspection's name order.
QList<SkillCandidate> inspected()
{
    const auto skill = [](const QString &path, const QString &name, const QString &description) {
        return SkillCandidate{path, name, description, {{u"SKILL.md"_s, QString(40, u'a'), 10}}, {}};
    };
    // Sorting has work to do here: the root skill and "writing" stand apart, and the
    // python-development skills are separated by others. One skill's name differs from its folder,
    // vercel-react-best-practices in react-best-practices, so the two can't be mixed up unnoticed.
    // The accents in the last description are an e followed by a combining mark, for the filter
    // test.
    return {skill(u"plugins/python-development/skills/async-python-patterns"_s, u"async-python-patterns"_s,
                u"Master Python asyncio."_s),
        skill(u"."_s, u"root-helper"_s, u"Helps at the root."_s),
        skill(u"skills/.curated/gh-address-comments"_s, u"gh-address-comments"_s, u"Addresses review comments."_s),
        skill(u"plugins/python-development/skills/uv-package-manager"_s, u"uv-package-manager"_s,
            u"Manages Python projects with uv."_s),
        skill(u"plugins/frontend/skills/react-best-practices"_s, u"vercel-react-best-practices"_s,
            u"React and Next.js performance guidelines."_s),
        skill(u"writing"_s, u"writing"_s, u"Writes prose and re\u0301sume\u0301s."_s)};
}

} // namespace

// Checks the models behind the lists of skills: those found in a repository, those installed,
// others present in agent folders, and a project's copies compared with its lock, plus the
// controller that remembers project folders. Tests that need a store give it a temporary home.
// Where a QAbstractItemModelTester is attached, a change the model announces wrongly fails the
// test, even if the values compared are right.
class TestSkillListModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void installedRowsCarryTheirCurrentStatus();
    void installedRowsFollowTheManifest();
    void installedRowsTakeTheToneOfTheirStatus_data();
    void installedRowsTakeTheToneOfTheirStatus();
    void inspectedSkillsAreGroupedByTheirFoldersParent();
    void inspectedSkillsMatchEveryWordOfTheFilter_data();
    void inspectedSkillsMatchEveryWordOfTheFilter();
    void otherSkillsMatchTheSearchText_data();
    void otherSkillsMatchTheSearchText();
    void otherSkillsAreReadWhenAskedAndRefiltered();
    void projectRowsTellEachCopysState();
    void projectFoldersAreRememberedOnce();
};

// A plugin's skills sit together under its skills/ folder, the repository's own at the top, each
// group by name.
void TestSkillListModels::inspectedSkillsAreGroupedByTheirFoldersParent()
{
    SkillCandidateListModel model;
    // Attached before the candidates are set, so that it also watches the change from empty to
    // filled.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setCandidates(inspected());
    using Role = SkillCandidateListModel::Role;
    // Groups come first and names second: that puts vercel-react-best-practices ahead of
    // async-python-patterns, because plugins/frontend sorts before plugins/python-development.
    QCOMPARE(column(model, Role::NameRole),
        (QStringList{u"root-helper"_s, u"writing"_s, u"vercel-react-best-practices"_s, u"async-python-patterns"_s,
            u"uv-package-manager"_s, u"gh-address-comments"_s}));
    // The group is the folder's parent: plugins/python-development/skills/uv-package-manager gives
    // plugins/python-development/skills. Both "." and "writing" count as the repository root.
    QCOMPARE(column(model, Role::GroupTextRole),
        (QStringList{u"Repository root"_s, u"Repository root"_s, u"plugins/frontend/skills"_s,
            u"plugins/python-development/skills"_s, u"plugins/python-development/skills"_s, u"skills/.curated"_s}));
    // The root skill has no folder name of its own and shows the root's text; other skills show
    // the last part of their path, not their name.
    QCOMPARE(role(model, 0, Role::FolderTextRole).toString(), u"Repository root"_s);
    QCOMPARE(role(model, 2, Role::FolderTextRole).toString(), u"react-best-practices"_s);
    // A row opens a group when its group differs from that of the row above: rows 0, 2, 3 and 5
    // here.
    QStringList opening;
    for (int row = 0; row < model.rowCount(); ++row)
        opening.append(role(model, row, Role::OpensGroupRole).toBool() ? u"heading"_s : QString());
    QCOMPARE(opening, (QStringList{u"heading"_s, {}, u"heading"_s, u"heading"_s, {}, u"heading"_s}));
    model.setFilter(u"uv"_s); // the group's first row is filtered out: the next one carries the heading
    QVERIFY(role(model, 0, Role::OpensGroupRole).toBool());
    model.setFilter({});
    // The filter has to be cleared before rowOfPath is checked: 5 is the row in the full list,
    // where this skill comes last.
    QCOMPARE(model.totalCount(), 6);
    QCOMPARE(model.rowOfPath(u"skills/.curated/gh-address-comments"_s), 5);
}

void TestSkillListModels::inspectedSkillsMatchEveryWordOfTheFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");
    // A filter of spaces has no words in it, so it hides nothing.
    QTest::newRow("nothing typed") << u"  "_s
                                   << QStringList{u"root-helper"_s, u"writing"_s, u"vercel-react-best-practices"_s,
                                          u"async-python-patterns"_s, u"uv-package-manager"_s,
                                          u"gh-address-comments"_s};
    QTest::newRow("part of a name, any case") << u"REACT"_s << QStringList{u"vercel-react-best-practices"_s};
    QTest::newRow("a word of the description") << u"asyncio"_s << QStringList{u"async-python-patterns"_s};
    // Part of a path is enough, and it may end in the middle of a folder's name: "plugins/python"
    // finds the skills under plugins/python-development.
    QTest::newRow("the folder") << u"plugins/python"_s
                                << QStringList{u"async-python-patterns"_s, u"uv-package-manager"_s};
    QTest::newRow("a hidden folder") << u".curated"_s << QStringList{u"gh-address-comments"_s};
    // The words need not be adjacent or in this order. async-python-patterns has "python" but no
    // "uv", so it is left out.
    QTest::newRow("every word, anywhere") << u"python uv"_s << QStringList{u"uv-package-manager"_s};
    // The filter has a capital É as one code point and the description a small e with a combining
    // accent, so both case and Unicode form must be evened out before comparing.
    QTest::newRow("an accent typed as one character, written as two")
        << u"R\u00c9SUM\u00c9"_s << QStringList{u"writing"_s};
    QTest::newRow("no match") << u"kubernetes"_s << QStringList();
}

void TestSkillListModels::inspectedSkillsMatchEveryWordOfTheFilter()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    SkillCandidateListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setCandidates(inspected());
    // Made after the candidates are set, so it counts only the signals the filter causes.
    QSignalSpy counted(&model, &SkillCandidateListModel::countChanged);
    model.setFilter(filter);
    QCOMPARE(column(model, SkillCandidateListModel::NameRole), shown);
    QCOMPARE(model.count(), shown.size());
    QCOMPARE(model.totalCount(), 6);
    // The signal is tied to the number of rows: with all 6 still shown nothing is sent, and
    // otherwise it is sent once, however many rows went.
    QCOMPARE(counted.size(), shown.size() == 6 ? 0 : 1);
    // A new inspection keeps the filter.
    model.setCandidates(inspected().mid(0, 1));
    // The one candidate left is async-python-patterns, the first in inspected(). It is shown only
    // if this row's filter lets it through: "asyncio" gives 1 of 1, "kubernetes" 0 of 1.
    QCOMPARE(model.totalCount(), 1);
    QCOMPARE(model.count(), shown.contains(u"async-python-patterns"_s) ? 1 : 0);
}

// A status found for an earlier install of the record is stale: the row reads as unchecked.
void TestSkillListModels::installedRowsCarryTheirCurrentStatus()
{
    QTemporaryDir home;
    InstalledSkillStore store(home.path());
    const QString now(40, u'a');
    const QList<ManagedSkill> records{record(u"A"_s, u"alpha"_s, now), record(u"B"_s, u"beta"_s, now),
        record(u"C"_s, u"gamma"_s, now), record(u"D"_s, u"delta"_s, now)};
    QCOMPARE(SkillManifest::write(store.manifestPath(), records), std::nullopt);
    // The store was made before the manifest was written and has to read it now, before the model
    // is built on it.
    store.reload();
    InstalledSkillListModel model(&store);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 4);

    // Made after the model is filled, so that only the arrival of the statuses is counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    SkillUpdateStatus unreachable = statusOf(records[2], now, SkillUpdateStatus::State::CouldNotCheck);
    unreachable.failure = u"GitHub returned HTTP 500."_s;
    // beta's status names commit eee… while its record is at aaa…, so it belongs to an earlier
    // install. The other three match their records.
    model.setStatuses({statusOf(records[0], now, SkillUpdateStatus::State::UpdateAvailable),
        statusOf(records[1], QString(40, u'e'), SkillUpdateStatus::State::UpToDate), unreachable,
        statusOf(records[3], now, SkillUpdateStatus::State::EditedHere)});
    // One signal for the whole set of statuses, not one for each row.
    QCOMPARE(changed.count(), 1);

    // In the order of the records, which isn't alphabetical (gamma comes before delta), so the
    // model must keep the manifest's order. beta was given UpToDate but reads as unchecked, with
    // no text, and is marked stale.
    const QList<std::tuple<Status, QString, bool>> expected{{Status::UpdateAvailable, u"Update available"_s, false},
        {Status::Unchecked, QString(), true}, {Status::CouldNotCheck, u"Couldn't check"_s, false},
        {Status::EditedHere, u"Edited here"_s, false}};
    // Its failure, read in a tooltip, names the skill.
    QCOMPARE(role(model, 2, InstalledSkillListModel::StatusDetailRole).toString(),
        u"Couldn't check gamma: GitHub returned HTTP 500."_s);
    for (int row = 0; row < 4; ++row) {
        const auto &[status, text, stale] = expected.at(row);
        QCOMPARE(role(model, row, InstalledSkillListModel::StatusRole).toInt(), int(status));
        QCOMPARE(role(model, row, InstalledSkillListModel::StatusTextRole).toString(), text);
        QCOMPARE(role(model, row, InstalledSkillListModel::StaleRole).toBool(), stale);
        QCOMPARE(role(model, row, InstalledSkillListModel::RecordIdRole).toString(), records.at(row).id);
    }
}

void TestSkillListModels::installedRowsTakeTheToneOfTheirStatus_data()
{
    using State = SkillUpdateStatus::State;
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("stale");
    QTest::addColumn<Tone>("tone");
    QTest::newRow("update available") << State::UpdateAvailable << false << Tone::Accent;
    QTest::newRow("up to date") << State::UpToDate << false << Tone::Positive;
    QTest::newRow("edited here") << State::EditedHere << false << Tone::Caution;
    QTest::newRow("missing") << State::Missing << false << Tone::Caution;
    QTest::newRow("moved upstream") << State::MovedUpstream << false << Tone::Caution;
    QTest::newRow("could not check") << State::CouldNotCheck << false << Tone::Neutral;
    // Differs from the first row only in being stale, and that alone turns Accent into Neutral.
    QTest::newRow("found for an earlier install") << State::UpdateAvailable << true << Tone::Neutral;
}

void TestSkillListModels::installedRowsTakeTheToneOfTheirStatus()
{
    QFETCH(SkillUpdateStatus::State, state);
    QFETCH(bool, stale);
    QFETCH(Tone, tone);
    QTemporaryDir home;
    InstalledSkillStore store(home.path());
    const QString now(40, u'a');
    const ManagedSkill installed = record(u"A"_s, u"alpha"_s, now);
    QCOMPARE(SkillManifest::write(store.manifestPath(), {installed}), std::nullopt);
    store.reload();
    InstalledSkillListModel model(&store);
    // A commit other than the record's revision is what makes the status stale; nothing else
    // changes between the two cases.
    model.setStatuses({statusOf(installed, stale ? QString(40, u'e') : now, state)});
    QCOMPARE(role(model, 0, InstalledSkillListModel::ToneRole).toInt(), int(tone));
}

void TestSkillListModels::installedRowsFollowTheManifest()
{
    QTemporaryDir home;
    InstalledSkillStore store(home.path());
    InstalledSkillListModel model(&store);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy count(&model, &InstalledSkillListModel::countChanged);
    const ManagedSkill alpha = record(u"A"_s, u"alpha"_s, QString(40, u'a'));
    // No reload() follows: the model has to hear of the change from the store itself. change()
    // hands the list to the function for editing and returns an empty optional when it succeeds.
    QCOMPARE(store.change([&alpha](QList<ManagedSkill> &skills) { skills.append(alpha); }), std::nullopt);
    QCOMPARE(model.count(), 1);
    // Compares the whole record, so a field lost on the way through the QVariant shows up.
    QCOMPARE(role(model, 0, InstalledSkillListModel::RecordRole).value<ManagedSkill>(), alpha);
    QCOMPARE(store.change([](QList<ManagedSkill> &skills) { skills.clear(); }), std::nullopt);
    QCOMPARE(model.count(), 0);
    // One signal for the record added and one for the list cleared.
    QCOMPARE(count.count(), 2);
}

void TestSkillListModels::otherSkillsMatchTheSearchText_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("matches");
    QTest::newRow("nothing typed") << QString() << true;
    QTest::newRow("spaces only") << u"   "_s << true;
    QTest::newRow("name, other case") << u"HAND"_s << true;
    QTest::newRow("spaces around") << u"  made "_s << true;
    QTest::newRow("description") << u"written by"_s << true;
    QTest::newRow("agent") << u"claude code"_s << true;
    // The skill below is given no source, so it is found by the words shown in place of one.
    QTest::newRow("source") << u"unknown source"_s << true;
    // "hand-made" is in the name and "written" in the description; no single field has both.
    QTest::newRow("across fields") << u"hand-made written"_s << true;
    QTest::newRow("no match") << u"nothing like it"_s << false;
}

void TestSkillListModels::otherSkillsMatchTheSearchText()
{
    QFETCH(QString, filter);
    QFETCH(bool, matches);
    InventorySkill skill;
    skill.name = u"hand-made"_s;
    skill.description = u"Written by hand"_s;
    skill.folder = AgentFolders::AgentFolder::Claude;
    skill.readers = {SkillTarget::Claude};
    // Called on the class itself, so the rule is tested without a model, a store or files on disk.
    QCOMPARE(OtherSkillListModel::matches(skill, filter), matches);
}

void TestSkillListModels::otherSkillsAreReadWhenAskedAndRefiltered()
{
    QTemporaryDir home;
    // Each skill needs a folder of its own under .claude/skills, with a SKILL.md that names it.
    for (const QString &name : {u"one"_s, u"two"_s})
        QVERIFY(writeFile(home.path() + u"/.claude/skills/"_s + name + u"/SKILL.md"_s,
            "---\nname: " + name.toUtf8() + "\ndescription: A skill\n---\n"));
    InstalledSkillStore store(home.path());
    // The model belongs to the store, so the test only borrows it and must not outlive the store
    // with it.
    OtherSkillListModel &model = *store.otherSkillList();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Both skills are there without a call to reload().
    QCOMPARE(model.rowCount(), 2);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setFilter(u"TWO"_s);
    // Filtering changes the data of the rows and announces it once; it doesn't take rows away.
    QCOMPARE(changed.count(), 1);
    QStringList shown;
    // Goes through all rows and keeps those marked as matching, since rows that don't match stay
    // in the model.
    for (int row = 0; row < model.rowCount(); ++row) {
        if (role(model, row, OtherSkillListModel::MatchesRole).toBool())
            shown.append(role(model, row, OtherSkillListModel::SkillRole).value<InventorySkill>().name);
    }
    QCOMPARE(shown, QStringList{u"two"_s});

    QVERIFY(
        writeFile(home.path() + u"/.claude/skills/three/SKILL.md"_s, "---\nname: three\ndescription: A skill\n---\n"));
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    store.reload();
    QCOMPARE(reset.count(), 1);
    // The filter "TWO" is still set, yet all three skills are counted: rowCount() pays no
    // attention to it.
    QCOMPARE(model.rowCount(), 3);
}

namespace {

// A locked skill whose files are written into the agent folders named.
ProjectLock::Entry lockedSkill(const QString &project, const QString &name, const QStringList &folders)
{
    const QMap<QString, QByteArray> contents{
        {u"SKILL.md"_s, QString(u"---\nname: "_s + name + u"\ndescription: D\n---\n"_s).toUtf8()}};
    // The entry names both Claude and Codex whatever folders are passed, so a folder left out
    // gives a copy that is locked but missing. The digest is taken from the same contents that are
    // written below, so untouched copies agree with the lock.
    ProjectLock::Entry entry{name, u"octo/"_s + name, u"."_s, QString(40, u'c'),
        {SkillTarget::Claude, SkillTarget::Codex}, DirectoryDigest::of(contents).value_or(QString()), {}};
    for (auto it = contents.cbegin(); it != contents.cend(); ++it) {
        // Each file is locked by its git blob hash and its size, next to the digest of the whole
        // folder.
        entry.files.append({it.key(), QString::fromLatin1(GitBlobHasher::digest(it.value())), it.value().size()});
        for (const QString &folder : folders)
            writeFile(project + u'/' + folder + u'/' + name + u'/' + it.key(), it.value());
    }
    return entry;
}

} // namespace

void TestSkillListModels::projectRowsTellEachCopysState()
{
    using State = ProjectSkillListModel::State;
    QTemporaryDir home;
    const QString project = home.path() + u"/project"_s;
    // Written for Claude only, so the Codex copy that the lock also asks for is missing.
    const ProjectLock::Entry notes = lockedSkill(project, u"notes"_s, {u".claude/skills"_s});
    const ProjectLock::Entry style = lockedSkill(project, u"style"_s, {u".claude/skills"_s, u".agents/skills"_s});
    // Overwrites the Codex copy after its hash went into the entry, so the disk and the lock now
    // disagree. The Claude copy stays as locked.
    QVERIFY(writeFile(project + u"/.agents/skills/style/SKILL.md"_s, "edited by someone\n"));
    QVERIFY(writeFile(project + u'/' + ProjectLock::fileName, ProjectLock::encode({notes, style})));
    InstalledSkillStore store(home.path());
    // Recorded in the manifest as installed in this project, but not added to the lock file.
    ManagedSkill unlocked = record(u"U"_s, u"unlocked"_s, QString(40, u'a'));
    unlocked.project = project;
    unlocked.directory = project + u"/.claude/skills/unlocked"_s;
    QCOMPARE(SkillManifest::write(store.manifestPath(), {unlocked}), std::nullopt);
    store.reload();

    // Made only once the lock, the copies and the manifest are in place, so its first rows already
    // show them all.
    ProjectSkillListModel model(&store, SkillScope::ofProject(project));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows.append(role(model, row, ProjectSkillListModel::NameRole).toString() + u' '
            + role(model, row, ProjectSkillListModel::AgentRole).toString() + u' '
            + role(model, row, ProjectSkillListModel::StateTextRole).toString());
    // One row per skill and agent: two locked skills for two agents make four, and the unlocked
    // one is the fifth.
    QCOMPARE(rows,
        (QStringList{u"notes Claude Code Installed"_s, u"notes Codex Missing here"_s, u"style Claude Code Installed"_s,
            u"style Codex Differs"_s, u"unlocked Claude Code Not in the lock"_s}));
    // Row 3 is style's Codex copy, the one edited above, and its detail must name the changed
    // file.
    QCOMPARE(role(model, 3, ProjectSkillListModel::StateRole).toInt(), int(State::Differs));
    QVERIFY(role(model, 3, ProjectSkillListModel::DetailRole).toString().contains(u"Modified: SKILL.md"_s));
    QVERIFY(model.restorable());
    QVERIFY(model.problem().isEmpty());

    // With an unreadable lock the five rows shrink to one: the locked entries are dropped rather
    // than kept from the last good read, and the problem text names the lock file.
    QVERIFY(writeFile(project + u'/' + ProjectLock::fileName, "{ damaged"));
    model.reload();
    QVERIFY(model.problem().contains(ProjectLock::fileName));
    QCOMPARE(model.rowCount(), 1); // only what Lumarin itself installed there
}

void TestSkillListModels::projectFoldersAreRememberedOnce()
{
    QTemporaryDir home;
    QVERIFY(QDir().mkpath(home.path() + u"/a"_s));
    // A second path to the same folder, this time through a symbolic link.
    QVERIFY(QFile::link(home.path() + u"/a"_s, home.path() + u"/linked"_s));
    InstalledSkillStore store(home.path());
    UserDefaults defaults(home.filePath(u"settings.conf"_s));
    {
        // The block destroys this controller before the next one is made, so the folders found
        // later can only have come from the saved settings.
        ProjectSkillsController projects(&store, defaults);
        projects.addFolder(QUrl::fromLocalFile(home.path() + u"/a"_s));
        projects.addFolder(QUrl::fromLocalFile(home.path() + u"/a/"_s)); // the same folder
        projects.addFolder(QUrl::fromLocalFile(home.path() + u"/linked"_s));
        // A path through a link isn't resolved and quietly merged: it is left out of the list, and
        // the status has an error to show.
        QVERIFY(!projects.status()->error().isEmpty());
        QCOMPARE(projects.folders(), QStringList{home.path() + u"/a"_s});
        QCOMPARE(projects.destinations().size(), 2); // "For me" and the project
    }
    ProjectSkillsController again(&store, defaults);
    QCOMPARE(again.folders(), QStringList{home.path() + u"/a"_s});
    again.removeFolder(home.path() + u"/a"_s);
    // The new controller is made while "again" is still alive, so the removal must already be
    // saved by then and not only on destruction.
    QCOMPARE(ProjectSkillsController(&store, defaults).folders(), QStringList());
}

// Item models need no window system, so a core application is enough and the tests can run without
// a display.
QTEST_GUILESS_MAIN(TestSkillListModels)
#include "tst_skilllistmodels.moc"
