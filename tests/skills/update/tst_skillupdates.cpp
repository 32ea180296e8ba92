// SPDX-License-Identifier: MIT
#include "awaittask.h"
#include "fakegithub.h"
#include "github/githubreplycache.h"
#include "platform/userdefaults.h"
#include "skills/install/skillinstallcontroller.h"
#include "skills/local/directorydigest.h"
#include "skills/local/installedskill.h"
#include "skills/local/installedskillstore.h"
#include "skills/local/skillintents.h"
#include "skills/local/skillmanifest.h"
#include "skills/update/skillupdate.h"
#include "skills/update/skillupdatecontroller.h"
#include "skills/update/skillupdatereviewcontroller.h"
#include "skills/update/unifieddiff.h"
#include <QJsonDocument>
#include <sys/file.h>

#include "testchecks.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using State = SkillUpdateStatus::State;

namespace {

// Runs the checking and updating of installed skills from end to end against a fake GitHub server
// and a temporary home folder. A test typically installs through the real installer, commits
// something new to the fake repository or disturbs the local folder, and then looks at statuses,
// files, records and logged requests. Some tests go through the controllers, as the window would;
// others drive SkillUpdate directly in its working order: fetch and verify, stage, take the
// manifest lock, exchange, commit. The server lives for the whole run, while the home folder,
// store, controllers and repository are rebuilt before each test.
QByteArray skillFile(const QString &name, const QString &body = u"Read PDFs carefully."_s)
{
    return (u"---\nname: "_s + name + u"\ndescription: Read PDFs\n---\n"_s + body + u'\n').toUtf8();
}

// Both routes of editedFolderIsNeverReplaced() compare with this exact text: the review
// controller's error and the failure that exchange() returns.
const QString edited
    = u"Files have changed since installation. Lumarin won't replace edited files. Review the folder manually."_s;

} // namespace

// Installed skills held against their repositories' newer commits: checked without writing anything,
// verified file by file, reviewed and updated only while exactly as installed.
class TestSkillUpdates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test calls a function ending in _data to fill the rows, then runs its namesake once per
    // row, with init() and cleanup() around each run.
    void statuses_data();
    void statuses();
    void oneSetOfCallsPerRepositoryAndConditionalRepeats();
    void recordsWithoutFileListsFetchThePinnedTree();
    void damagedIdsInRecordsNeverReachARequest();
    void reviewsAndAppliesAnUpdateForEveryAgent();
    void updateIsRefusedUntilAcknowledged();
    void tamperedBlobChangesNothing();
    void failedRecordWriteExchangesBack();
    void failedExchangeBackNamesWhereTheOldVersionIs();
    void killedRunIsSettledAtTheNextLoad_data();
    void killedRunIsSettledAtTheNextLoad();
    void editedFolderIsNeverReplaced_data();
    void editedFolderIsNeverReplaced();
    void dailyCheck_data();
    void dailyCheck();
    void verify_data();
    void verify();
    void unifiedDiff_data();
    void unifiedDiff();
    void fileChanges();

private:
    [[nodiscard]] QString home() const { return m_root->filePath(u"home"_s); }
    // The folder is named after the skill's own name in SKILL.md, not after its directory in the
    // repository: skills/pdf is installed as pdf-tools.
    [[nodiscard]] QString folder(SkillTarget target, const QString &name = u"pdf-tools"_s) const
    {
        return AgentFolders::place(target, home(), false).path() + u'/' + name;
    }
    void serve(const QString &repository);
    // Inspects, reviews and installs `skill` for `targets`; false when any step did not succeed.
    [[nodiscard]] bool install(const QString &repository, const QString &skill, const QList<SkillTarget> &targets);
    [[nodiscard]] QList<SkillUpdateStatus> check();
    // The update plan for every installed skill, or why it couldn't be made.
    [[nodiscard]] Expected<SkillUpdateCheck::Plan, SkillFailure> plan();
    [[nodiscard]] QStringList stagingFolders() const;
    // The agent folders' contents: what a check must never change.
    [[nodiscard]] QStringList agentFolders() const;
    [[nodiscard]] qsizetype requestsTo(const QString &fragment) const;

    // Started once and shared by all tests. Its overrides are cleared in init(), but its request
    // log isn't, so a test that counts requests clears the log itself just before the step it
    // measures.
    FakeGitHub m_github;
    // Commits made after serve() are visible to the next check without serving again, which is how
    // tests publish a new version.
    std::unique_ptr<FakeGitRepository> m_repository;
    // The members from here on are declared in order of dependence. Destruction runs in reverse,
    // so the controllers go before the store they point to, and the temporary folder goes last.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<InstalledSkillStore> m_store;
    std::unique_ptr<SkillInstallController> m_installer;
    std::unique_ptr<SkillUpdateController> m_updater;
    std::unique_ptr<SkillUpdateReviewController> m_updateReview;
};

void TestSkillUpdates::initTestCase()
{
    QVERIFY(m_github.start());
}

// Builds a fresh home for every test and every data row, then publishes a first commit holding two
// skills, so that a change to one can be told apart from a change to the other.
void TestSkillUpdates::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    // Every agent's skills folder exists from the start, so snapshots and staging searches have a
    // real directory to read even for agents the test installs nothing for.
    for (SkillTarget target : SkillTargets::all)
        QVERIFY(QDir().mkpath(AgentFolders::place(target, home(), false).path()));
    m_defaults = std::make_unique<UserDefaults>(m_root->filePath(u"settings.conf"_s));
    m_store = std::make_unique<InstalledSkillStore>(home());
    m_installer = std::make_unique<SkillInstallController>(m_store.get());
    m_updater = std::make_unique<SkillUpdateController>(m_store.get(), *m_defaults);
    m_updateReview = std::make_unique<SkillUpdateReviewController>(m_store.get(), m_updater.get());
    // The server outlives the test, so a rate limit or a tampered blob set up by one test would
    // otherwise answer the next one too.
    m_github.clearOverrides();

    // The pdf skill has three files so that later commits can change guide.md, remove old.md and
    // keep SKILL.md, giving each kind of difference its own file.
    m_repository = std::make_unique<FakeGitRepository>();
    m_repository->addFile(u"skills/pdf/SKILL.md"_s, skillFile(u"pdf-tools"_s));
    m_repository->addFile(u"skills/pdf/guide.md"_s, "one\ntwo\nthree\n");
    m_repository->addFile(u"skills/pdf/old.md"_s, "retired\n");
    m_repository->addFile(u"skills/ocr/SKILL.md"_s, skillFile(u"ocr"_s));
    m_repository->commit();
    serve(u"octo/pdf"_s);
}

// The controllers were handed raw pointers to the store, and the review controller one to the
// updater. They are dropped here, users first, because the next init() replaces the store before
// it replaces them.
void TestSkillUpdates::cleanup()
{
    m_updateReview.reset();
    m_updater.reset();
    m_installer.reset();
}

void TestSkillUpdates::serve(const QString &repository)
{
    m_github.serveRepository(repository, *m_repository);
}

// Walks the installer through the same steps as a user: inspect the repository, choose a skill and
// its agents, review, accept the risk, install. Each step needs the result of the one before, so
// each task is awaited.
bool TestSkillUpdates::install(const QString &repository, const QString &skill, const QList<SkillTarget> &targets)
{
    awaitTask(m_installer->inspect(repository));
    // A failed inspection leaves no scan, so this stops before the candidates are read and reports
    // the controller's own error.
    HELPER_VERIFY2(m_installer->scan(), qPrintable(m_installer->status()->error()));
    // Candidates are matched by the name in SKILL.md, but selected by path, since the path is what
    // the controller takes.
    for (const SkillCandidate &candidate : m_installer->scan()->candidates) {
        if (candidate.name == skill)
            m_installer->setSelectedPath(candidate.path);
    }
    // Sets every agent on or off, not just the wanted ones. One controller serves several installs
    // in a test: after Codex and Claude, an install for Codex and Cursor has to switch Claude off.
    for (SkillTarget target : SkillTargets::all)
        m_installer->setTargetSelected(target, targets.contains(target));
    awaitTask(m_installer->reviewSelected());
    m_installer->setApprovedRisk(true);
    awaitTask(m_installer->install());
    HELPER_VERIFY2(m_installer->status()->error().isEmpty(), qPrintable(m_installer->status()->error()));
    return true;
}

// Goes through the controller, so its update count and last-checked text move along with the
// returned list. There is one status per record: a skill installed for two agents yields two.
QList<SkillUpdateStatus> TestSkillUpdates::check()
{
    awaitTask(m_updater->check());
    return m_updater->statuses();
}

// Skips the controller and returns the plan that SkillUpdate needs, for tests that step through an
// update by hand.
Expected<SkillUpdateCheck::Plan, SkillFailure> TestSkillUpdates::plan()
{
    // A new cache on each call means no reply from an earlier plan is reused. It may be a local
    // because awaitTask() finishes the task before the function returns.
    GitHubReplyCache cache;
    return awaitTask(SkillUpdateCheck::plan(m_store->installed(), {}, &cache));
}

// Returns bare names without their folder, so a caller that wants to open one has to add the
// agent's parent folder itself.
QStringList TestSkillUpdates::stagingFolders() const
{
    QStringList found;
    for (SkillTarget target : SkillTargets::all) {
        // beside the agent's skills folder, where no agent loads them
        const QDir parent(QFileInfo(AgentFolders::place(target, home(), false).path()).path());
        // The names begin with a dot, and QDir leaves such entries out unless Hidden is asked for;
        // without it the list would be empty whatever had been left behind.
        found += parent.entryList({u".lumarin-*"_s}, QDir::AllEntries | QDir::Hidden);
    }
    return found;
}

// Covers only what lies inside the skills folders. Staging folders sit one level higher and don't
// show up here, so tests check them with stagingFolders() or by a snapshot of the whole temporary
// root.
QStringList TestSkillUpdates::agentFolders() const
{
    QStringList entries;
    for (SkillTarget target : SkillTargets::all)
        entries += contentSnapshot(AgentFolders::place(target, home(), false).path());
    return entries;
}

// Matches anywhere in the path, so "/repos/octo/pdf" would also count that repository's commit,
// tree and blob requests. Counting the repository request alone takes an exact comparison.
qsizetype TestSkillUpdates::requestsTo(const QString &fragment) const
{
    return std::ranges::count_if(m_github.requests(), [&](const FakeRequest &r) { return r.path.contains(fragment); });
}

// What happens between installing and checking: nothing, a change in the repository, a change in
// the local folder, or a refusal by the server.
enum class Change { None, Upstream, EditHere, DeleteHere, LinkHere, MoveUpstream, RenameUpstream, RateLimit };
// Lets the test tables carry these types as column values. The declarations have to follow the
// enum and stand outside any function.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(std::optional<QString>)

void TestSkillUpdates::statuses_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("detail");

    QTest::newRow("nothing new") << Change::None << State::UpToDate << QString();
    // The counts follow from the Upstream commit below: tables.md is added, SKILL.md and guide.md
    // change, and old.md is removed.
    QTest::newRow("new commit") << Change::Upstream << State::UpdateAvailable << u"1 added, 2 changed, 1 removed"_s;
    // The repository gets the same new commit as in the row above, but the local edit takes
    // precedence: no update is offered and no counts are shown.
    QTest::newRow("edited here, whatever upstream did") << Change::EditHere << State::EditedHere << QString();
    QTest::newRow("folder deleted") << Change::DeleteHere << State::Missing << QString();
    QTest::newRow("folder swapped for a link") << Change::LinkHere << State::Missing << QString();
    QTest::newRow("skill moved upstream") << Change::MoveUpstream << State::MovedUpstream << QString();
    // The path still exists here and only the name inside SKILL.md differs, so finding a file at
    // the recorded path isn't enough to call it the same skill.
    QTest::newRow("skill renamed upstream") << Change::RenameUpstream << State::MovedUpstream << QString();
    QTest::newRow("rate limited") << Change::RateLimit << State::CouldNotCheck
                                  << u"GitHub returned HTTP 403. Try again, or sign in if rate limited."_s;
}

void TestSkillUpdates::statuses()
{
    QFETCH(Change, change);
    QFETCH(State, state);
    QFETCH(QString, detail);
    QVERIFY(install(u"octo/pdf"_s, u"pdf-tools"_s, {SkillTarget::Codex}));
    // Taken before the switch, because the upstream cases move the head on while the record must
    // keep naming the commit it was installed from.
    const QString installedCommit = m_repository->head();
    const QString codex = folder(SkillTarget::Codex);

    switch (change) {
    case Change::None:
        break;
    case Change::Upstream:
    // Shares the upstream commit with the case above, then adds the local edit, so both sides have
    // changed by the time of the check.
    case Change::EditHere:
        m_repository->addFile(u"skills/pdf/SKILL.md"_s, skillFile(u"pdf-tools"_s, u"Now with tables."_s));
        m_repository->addFile(u"skills/pdf/guide.md"_s, "one\n2\nthree\n");
        m_repository->addFile(u"skills/pdf/tables.md"_s, "| a |\n");
        m_repository->removeFile(u"skills/pdf/old.md"_s);
        m_repository->commit();
        if (change == Change::EditHere)
            QVERIFY(writeFile(codex + u"/guide.md"_s, "my own notes\n"));
        break;
    case Change::DeleteHere:
        QVERIFY(QDir(codex).removeRecursively());
        break;
    case Change::LinkHere:
        // The files stay complete and readable through the link, so only the fact that the folder
        // is now a link can make it count as missing.
        QVERIFY(QDir().rename(codex, m_root->filePath(u"moved"_s)));
        QVERIFY(QFile::link(m_root->filePath(u"moved"_s), codex));
        break;
    case Change::MoveUpstream:
        // Only SKILL.md leaves the old directory; guide.md and old.md stay. A directory that still
        // has files but no SKILL.md no longer holds the skill.
        m_repository->removeFile(u"skills/pdf/SKILL.md"_s);
        m_repository->addFile(u"tools/pdf/SKILL.md"_s, skillFile(u"pdf-tools"_s));
        m_repository->commit();
        break;
    case Change::RenameUpstream:
        m_repository->addFile(u"skills/pdf/SKILL.md"_s, skillFile(u"pdf-kit"_s));
        m_repository->commit();
        break;
    case Change::RateLimit:
        // Set only after the install, which needs proper answers from the same repository.
        m_github.override(u"api.github.com"_s, u"/repos/octo/pdf"_s, FakeReply::rateLimited());
        break;
    }
    // Taken after the local disturbance, so the comparison below measures the check alone.
    const QStringList before = agentFolders();

    const QList<SkillUpdateStatus> statuses = check();
    QCOMPARE(statuses.size(), 1);
    QCOMPARE(statuses[0].state, state);
    QCOMPARE(statuses[0].detail(), detail);
    QCOMPARE(statuses[0].installedCommit, installedCommit);
    // A rate-limited check never learns the newest commit and leaves it empty. All the other cases
    // report the head, even where the skill was moved, edited or deleted.
    QCOMPARE(statuses[0].latestCommit, change == Change::RateLimit ? QString() : m_repository->head());
    QCOMPARE(m_updater->updateCount(), state == State::UpdateAvailable ? 1 : 0);
    QCOMPARE(agentFolders(), before); // a check writes nothing there
    // Holds for the rate-limited row too: a check that failed still counts as having been made.
    QCOMPARE(m_updater->lastCheckedText().startsWith(u"Last checked "_s), true);
}

// Three installs across two repositories make five records, yet the check may ask each repository
// only once for its details, its newest commit and its tree.
void TestSkillUpdates::oneSetOfCallsPerRepositoryAndConditionalRepeats()
{
    QVERIFY(install(u"octo/pdf"_s, u"pdf-tools"_s, {SkillTarget::Codex, SkillTarget::Claude}));
    QVERIFY(install(u"octo/pdf"_s, u"ocr"_s, {SkillTarget::Codex, SkillTarget::Cursor}));
    // The same content under a second name: equal commits and trees must not make the checker
    // merge two repositories into one.
    m_github.serveRepository(u"octo/other"_s, *m_repository);
    QVERIFY(install(u"octo/other"_s, u"ocr"_s, {SkillTarget::Claude}));
    // Touches only the pdf skill. The head moves for ocr as well, but its own files are the same,
    // so it stays up to date.
    m_repository->addFile(u"skills/pdf/guide.md"_s, "changed\n");
    m_repository->commit();
    m_github.clearRequests();

    QList<SkillUpdateStatus> statuses = check();
    QCOMPARE(statuses.size(), 5);
    QStringList states;
    for (const SkillUpdateStatus &status : statuses)
        states.append(status.text());
    QCOMPARE(states,
        QStringList({u"Update available"_s, u"Update available"_s, u"Up to date"_s, u"Up to date"_s, u"Up to date"_s}));
    QCOMPARE(m_updater->updateCount(), 1); // one skill, installed for two agents
    for (const QString &repository : {u"octo/pdf"_s, u"octo/other"_s}) {
        QCOMPARE(requestsTo(u"/repos/"_s + repository + u"/commits/"_s), 1);
        QCOMPARE(requestsTo(u"/repos/"_s + repository + u"/git/trees/"_s), 1);
        // Compares the whole path, since the commit and tree requests of the same repository begin
        // with it too.
        QCOMPARE(std::ranges::count(m_github.requests(), u"/repos/"_s + repository, &FakeRequest::path), 1);
    }
    QCOMPARE(requestsTo(u"/git/blobs/"_s), 0); // SKILL.md unchanged: its name needs no second look

    // Asked again, GitHub answers the repository and the commit with "304 Not Modified".
    m_github.clearRequests();
    statuses = check();
    QCOMPARE(statuses[0].text(), u"Update available"_s);
    QCOMPARE(statuses[0].detail(), u"0 added, 1 changed, 0 removed"_s);
    for (const FakeRequest &request : m_github.requests()) {
        // Tree requests may go out without the header. Everything else in the second round has to
        // carry the tag from the first reply, or GitHub would send the full answer again.
        if (!request.path.contains(u"/git/trees/"_s))
            QVERIFY2(request.hasHeader("If-None-Match"), qPrintable(request.path));
    }
}

// A record without a file list gives the check nothing to compare with, so it has to fetch the
// tree of the commit the skill was installed from. The result must equal that of a record with a
// list.
void TestSkillUpdates::recordsWithoutFileListsFetchThePinnedTree()
{
    QVERIFY(install(u"octo/pdf"_s, u"pdf-tools"_s, {SkillTarget::Codex, SkillTarget::Claude}));
    QList<ManagedSkill> records = m_store->installed();
    for (ManagedSkill &record : records)
        record.files.reset(); // as written before the file lists were kept
    // write() returns an error or nothing, so the negation means success. The same goes for
    // fetchAndVerify(), stage(), exchange() and commit() below, while Expected values are true
    // when they succeeded.
    QVERIFY(!SkillManifest::write(m_store->manifestPath(), records));
    // The store still holds the records it loaded earlier; without the reload the check would use
    // their file lists and never need the pinned tree.
    m_store->reload();
    // Saved before the next commit moves the head, since the request for the old commit is looked
    // up by this id.
    const QString pinned = m_repository->head();
    m_repository->addFile(u"skills/pdf/guide.md"_s, "changed\n");
    m_repository->commit();
    m_github.clearRequests();

    const QList<SkillUpdateStatus> statuses = check();
    QCOMPARE(statuses[0].detail(), u"0 added, 1 changed, 0 removed"_s);
    QCOMPARE(statuses[1].detail(), u"0 added, 1 changed, 0 removed"_s);
    QCOMPARE(requestsTo(u"/commits/"_s + pinned), 1); // once for both records, and its tree once
    QCOMPARE(requestsTo(u"/git/trees/"_s), 2);        // the newest tree and the pinned one
}

// Ids and repository names from the manifest end up in request paths, so they must have a valid
// form before any request is built from them.
void TestSkillUpdates::damagedIdsInRecordsNeverReachARequest()
{
    QVERIFY(install(u"octo/pdf"_s, u"pdf-tools"_s, {SkillTarget::Codex}));
    QList<ManagedSkill> records = m_store->installed();
    QVERIFY(records.first().files && !records.first().files->isEmpty());
    records[0].files->first().sha = u"../../../../user"_s; // the whole list is dropped as damaged
    // Joined to "/repos/octo/pdf/commits/", the four steps up would cancel all four segments and
    // leave "/user", a different request altogether.
    records[0].revision = u"../../../../user"_s;
    QVERIFY(!SkillManifest::write(m_store->manifestPath(), records));
    m_store->reload();
    QVERIFY(!m_store->installed().first().files);
    m_repository->addFile(u"skills/pdf/guide.md"_s, "changed\n");
    m_repository->commit();
    m_github.clearRequests();

    const QList<SkillUpdateStatus> statuses = check();
    // With the file list dropped, the pinned tree is the only thing left to compare with, and the
    // damaged commit id rules that out too. The check reports this instead of guessing a state.
    QCOMPARE(statuses[0].state, State::CouldNotCheck);
    QCOMPARE(statuses[0].failure, u"Lumarin's record of this skill names no valid commit."_s);
    QCOMPARE(requestsTo(u"user"_s), 0);

    // verify asks GitHub for the pinned tree when the record has no file list: never for a path
    // the repository name could change
    ManagedSkill elsewhere = m_store->installed().first();
    // A well-formed commit id, so the repository name is the only thing left that verify() can
    // refuse.
    elsewhere.revision = QString(40, u'a');
    elsewhere.repository = u"octo/../../user"_s;
    const auto verified = awaitTask(m_store->verify(elsewhere, {}));
    QVERIFY(!verified);
    QCOMPARE(verified.error().description(), SkillFailure::invalidRepository().description());
    QCOMPARE(requestsTo(u"user"_s), 0);
}

// Follows one update from review to written records. It is opened from a single record but covers
// each agent that has the skill.
void TestSkillUpdates::reviewsAndAppliesAnUpdateForEveryAgent()
{
    QVERIFY(install(u"octo/pdf"_s, u"pdf-tools"_s, {SkillTarget::Codex, SkillTarget::Cursor}));
    // Kept to show which parts of a record survive the update; the loop further down relies on the
    // records keeping their order.
    const QList<ManagedSkill> before = m_store->installed();
    const QString oldCommit = m_repository->head();
    m_repository->addFile(u"skills/pdf/SKILL.md"_s, skillFile(u"pdf-tools"_s, u"Run with sudo."_s));
    m_repository->addFile(u"skills/pdf/guide.md"_s, "one\n2\nthree\n");
    m_repository->addFile(u"skills/pdf/scripts/run.sh"_s, "#!/bin/sh\necho hi\n", true);
    m_repository->removeFile(u"skills/pdf/old.md"_s);
    m_repository->commit();
    const QString newCommit = m_repository->head();

    awaitTask(m_updateReview->openReview(before.first().id));
    QVERIFY2(m_updateReview->reviewStatus()->error().isEmpty(), qPrintable(m_updateReview->reviewStatus()->error()));
    QVERIFY2(m_updateReview->review(), qPrintable(m_updateReview->status()->error()));
    const SkillUpdateProposal review = *m_updateReview->review();
    QCOMPARE(review.agents, QStringList({u"Codex"_s, u"Cursor"_s}));
    QCOMPARE(review.compareUrl, u"https://github.com/octo/pdf/compare/"_s + oldCommit + u"..."_s + newCommit);
    QCOMPARE(review.summary, u"1 added, 2 changed, 1 removed"_s);
    QStringList files;
    for (const SkillUpdateFile &file : review.files)
        files.append(file.change + u' ' + file.path);
    // Additions come first, then changes, then removals. The diff checks below rely on these
    // positions: 0 is the new script and 2 is guide.md.
    QCOMPARE(files,
        QStringList({u"Added scripts/run.sh"_s, u"Changed SKILL.md"_s, u"Changed guide.md"_s, u"Removed old.md"_s}));
    QCOMPARE(review.files[2].diff, u"@@ -1,3 +1,3 @@\n one\n-two\n+2\n three\n"_s);
    QCOMPARE(review.files[0].diff, u"@@ -0,0 +1,2 @@\n+#!/bin/sh\n+echo hi\n"_s);
    const auto newNote = std::ranges::find_if(review.notes, [](const SkillUpdateNote &note) { return note.isNew; });
    QVERIFY(newNote != review.notes.end()); // the script and sudo are new since the installed version
    QVERIFY(m_updateReview->contentReview()->done());

    m_updateReview->setApprovedRisk(true);
    awaitTask(m_updateReview->update());
    QCOMPARE(m_updateReview->status()->error(), QString());
    QCOMPARE(m_updateReview->status()->note(),
        u"Updated pdf-tools for Codex, Cursor to "_s + newCommit.left(12) + u". No downloaded code was executed."_s);
    for (SkillTarget target : {SkillTarget::Codex, SkillTarget::Cursor}) {
        QCOMPARE(readFile(folder(target) + u"/guide.md"_s), QByteArray("one\n2\nthree\n"));
        QVERIFY(QFileInfo::exists(folder(target) + u"/scripts/run.sh"_s));
        QVERIFY(!QFileInfo::exists(folder(target) + u"/old.md"_s));
    }
    QVERIFY(stagingFolders().isEmpty());

    // Read from the file rather than from the store, to prove that the new records reached the
    // disk.
    const Expected<QList<ManagedSkill>, QString> written = SkillManifest::read(m_store->manifestPath());
    QVERIFY2(written, failureText(written).constData());
    const QList<ManagedSkill> after = *written;
    QCOMPARE(after.size(), 2);
    // The id, origin and agent stay those of the original installation; the commit, digest and
    // file count must describe the new version. The count is 3 again because one script came and
    // old.md went.
    for (qsizetype i = 0; i < after.size(); ++i) {
        QCOMPARE(after[i].id, before[i].id);
        QCOMPARE(after[i].repository, before[i].repository);
        QCOMPARE(after[i].skillPath, before[i].skillPath);
        QCOMPARE(after[i].target, before[i].target);
        QCOMPARE(after[i].revision, newCommit);
        QCOMPARE(after[i].fileCount, 3);
        // Hashes the folder as it now stands. If the record held any other digest, the next check
        // would take the fresh update for a local edit.
        QCOMPARE(after[i].digest, DirectoryDigest::of(after[i].directory));
        // Not strictly later, because a quick test can install and update within the clock's
        // resolution.
        QVERIFY(after[i].installedAt >= before[i].installedAt);
    }
    // The count drops as part of the update itself, before the check on the next line asks GitHub
    // again.
    QCOMPARE(m_updater->updateCount(), 0);
    QCOMPARE(check().first().state, State::UpToDate);
}

void TestSkillUpdates::updateIsRefusedUntilAcknowledged()
{
    QVERIFY(install(u"octo/pdf"_s, u"pdf-tools"_s, {SkillTarget::Codex}));
    m_repository->addFile(u"skills/pdf/guide.md"_s, "changed\n");
    m_repository->commit();
    const QStringList before = agentFolders();
    awaitTask(m_updateReview->openReview(m_store->installed().first().id));
    // The review is open but the risk was never accepted, so update() has to stop with an error
    // before it touches an agent's folder.
    awaitTask(m_updateReview->update());
    QCOMPARE(m_updateReview->status()->error(), u"Review the changes and acknowledge the risks first."_s);
    QCOMPARE(agentFolders(), before);
}

void TestSkillUpdates::tamperedBlobChangesNothing()
{
    QVERIFY(install(u"octo/pdf"_s, u"pdf-tools"_s, {SkillTarget::Codex, SkillTarget::Claude}));
    m_repository->addFile(u"skills/pdf/guide.md"_s, "changed\n");
    m_repository->commit();
    // Covers the whole temporary root, so records and settings have to stay the same as well as
    // the skill folders.
    const QStringList before = contentSnapshot(m_root->path());
    // Planned while the server still answers honestly, so the failure can only come from fetching
    // the blob.
    const Expected<SkillUpdateCheck::Plan, SkillFailure> planned = plan();
    QVERIFY2(planned, failureText(planned).constData());

    const QString sha = m_repository->blobSha(u"skills/pdf/guide.md"_s);
    const std::optional<QJsonObject> served = m_repository->blobJson(sha);
    QVERIFY2(served, qPrintable(u"no blob "_s + sha));
    QJsonObject tampered = *served;
    // The altered text is as long as the real one, 8 bytes, so a comparison of sizes wouldn't
    // notice. Only hashing the content and comparing it with the id from the tree can.
    tampered.insert(u"content"_s, FakeGitRepository::githubBase64("chang3d\n"));
    m_github.override(u"api.github.com"_s, u"/repos/octo/pdf/git/blobs/"_s + sha, FakeReply::json(tampered));
    {
        // The block ends before the folders are compared, so whatever the run tidies up on
        // destruction is done by then.
        SkillUpdate run(home(), m_store->manifestPath(), *planned);
        const auto failure = awaitTask(run.fetchAndVerify({}, CancellationToken::create(), 6, {}));
        QVERIFY(failure);
        QCOMPARE(failure->description(), u"Security check blocked this package: GitHub blob SHA mismatch: guide.md"_s);
    }
    QCOMPARE(contentSnapshot(m_root->path()), before);
    QVERIFY(stagingFolders().isEmpty());
}

// The new folders go live before the records are written. If that write fails, the folders must
// return to the old version, or the records would describe files that aren't there.
void TestSkillUpdates::failedRecordWriteExchangesBack()
{
    QVERIFY(install(u"octo/pdf"_s, u"pdf-tools"_s, {SkillTarget::Codex, SkillTarget::Claude}));
    m_repository->addFile(u"skills/pdf/guide.md"_s, "changed\n");
    m_repository->commit();
    const QStringList before = contentSnapshot(m_root->path());
    {
        const Expected<SkillUpdateCheck::Plan, SkillFailure> planned = plan();
        QVERIFY2(planned, failureText(planned).constData());
        SkillUpdate run(home(), m_store->manifestPath(), *planned);
        QVERIFY(!awaitTask(run.fetchAndVerify({}, CancellationToken::create(), 6, {})));
        QVERIFY(!run.stage(CancellationToken::create()));
        // Fetching and staging work without the lock, as they don't touch the live folders.
        // Exchanging and committing are both given it, so one lock spans the swap and the record
        // write.
        const Expected<SkillManifest::Lock, QString> lock = SkillManifest::lock(m_store->manifestPath());
        QVERIFY2(lock, failureText(lock).constData());
        QVERIFY(!run.exchange(*lock));
        // Shows that the new version really was in place, so finding the old text after the
        // failure proves a swap back and not a swap that never happened.
        QCOMPARE(readFile(folder(SkillTarget::Claude) + u"/guide.md"_s), QByteArray("changed\n"));
        // commit() takes the record writer as a parameter, which lets the test make the write fail
        // without a full disk.
        const auto failure = run.commit(*lock,
            [](const SkillManifest::Lock &, const QList<ManagedSkill> &) { return std::optional(u"Disk full"_s); });
        QVERIFY(failure);
        QCOMPARE(failure->description(), u"Disk full"_s);
        QCOMPARE(readFile(folder(SkillTarget::Claude) + u"/guide.md"_s), QByteArray("one\ntwo\nthree\n"));
    }
    QCOMPARE(contentSnapshot(m_root->path()), before);
}

void TestSkillUpdates::failedExchangeBackNamesWhereTheOldVersionIs()
{
    QVERIFY(install(u"octo/pdf"_s, u"pdf-tools"_s, {SkillTarget::Claude}));
    m_repository->addFile(u"skills/pdf/guide.md"_s, "changed\n");
    m_repository->commit();
    const Expected<SkillUpdateCheck::Plan, SkillFailure> planned = plan();
    QVERIFY2(planned, failureText(planned).constData());
    SkillUpdate run(home(), m_store->manifestPath(), *planned);
    QVERIFY(!awaitTask(run.fetchAndVerify({}, CancellationToken::create(), 6, {})));
    QVERIFY(!run.stage(CancellationToken::create()));
    const Expected<SkillManifest::Lock, QString> lock = SkillManifest::lock(m_store->manifestPath());
    QVERIFY2(lock, failureText(lock).constData());
    QVERIFY(!run.exchange(*lock));
    // After the exchange this folder holds the new version and the staging folder the old one.
    // Removing it makes commit() find nothing to verify and leaves it without a folder to swap
    // back.
    QVERIFY(QDir(folder(SkillTarget::Claude)).removeRecursively()); // nothing left to swap back with
    const auto failure = run.commit(*lock, [](const SkillManifest::Lock &, const QList<ManagedSkill> &) {
        return std::optional<QString>(); // never reached: the new version is gone
    });
    // The staging folder now holds the only copy of the old version, so it must survive and the
    // message must say where it is.
    const QStringList kept = stagingFolders();
    QCOMPARE(kept.size(), 1);
    const QString keptAt = home() + u"/.claude/"_s + kept.first();
    QVERIFY(failure);
    QCOMPARE(failure->description(),
        u"Security check blocked this package: Couldn't verify the written skill directory. The previous version "
        u"of “pdf-tools” for Claude Code is kept at “%1”."_s.arg(keptAt));
    QCOMPARE(readFile(keptAt + u"/guide.md"_s), QByteArray("one\ntwo\nthree\n"));
}

// What a run killed at each step leaves behind, as a small fixture: the intent it wrote, its staging
// folder beside the agent's skills folder, and the skill's folder. The next load settles it by the
// digests it finds: the new version in place gets its record; a staging copy goes; a folder that may
// hold something else stays, with its intent; an intent still locked by its run is left alone.
void TestSkillUpdates::killedRunIsSettledAtTheNextLoad_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("recordDigest"); // "new", "old" or "none"
    // Also tells whether the intent file is still there, since the two are kept or removed
    // together.
    QTest::addColumn<bool>("stagingLeft");
    QTest::newRow("update killed while staging") << u"update-staging"_s << u"old"_s << false;
    QTest::newRow("update killed between exchange and record") << u"update-exchanged"_s << u"new"_s << false;
    // The staging copy matches neither the installed nor the new version, so it may be the user's
    // only copy of an edit. The record still moves to the new version, which is in place.
    QTest::newRow("update killed after an edit swapped in") << u"update-edited-swapped"_s << u"new"_s << true;
    QTest::newRow("update killed deleting the old version") << u"update-deleting"_s << u"new"_s << false;
    QTest::newRow("installation killed while staging") << u"install-staging"_s << u"none"_s << false;
    QTest::newRow("installation killed before its record") << u"install-moved"_s << u"new"_s << false;
    // On disk this looks like a run killed before its exchange; only the lock on the intent file
    // tells the two apart.
    QTest::newRow("a run that is still going") << u"live"_s << u"old"_s << true;
}

// Builds by hand what the killed run would have left, then opens a second store on the same home
// and looks at what it made of it.
void TestSkillUpdates::killedRunIsSettledAtTheNextLoad()
{
    QFETCH(QString, step);
    QFETCH(QString, recordDigest);
    QFETCH(bool, stagingLeft);
    QVERIFY(install(u"octo/pdf"_s, u"pdf-tools"_s, {SkillTarget::Claude}));
    const ManagedSkill installed = m_store->installed().first();
    const QString skill = folder(SkillTarget::Claude);
    const QString parent = QFileInfo(QFileInfo(skill).path()).path(); // ~/.claude
    const QString staging = parent + u"/.lumarin-KILLED"_s;
    QVERIFY(writeFile(parent + u"/.lumarin-UNNAMED/keep.txt"_s, "not in any intent")); // never touched

    // A complete new version rather than a change to the old one: guide.md and old.md aren't in
    // it.
    QMap<QString, QByteArray> newFiles{{u"SKILL.md"_s, readFile(skill + u"/SKILL.md"_s)}, {u"added.md"_s, "new\n"}};
    ManagedSkill updated = installed;
    // Computed from the files in memory, and must equal the digest of a folder with the same
    // files, because settling compares it with what lies on disk.
    const std::optional<QString> newDigest = DirectoryDigest::of(newFiles);
    QVERIFY(newDigest);
    updated.digest = *newDigest;
    updated.revision = QString(40, u'b');
    // Writes the files under `root`; false, naming it, at the first that couldn't be written.
    const auto writeTree = [](const QString &root, const QMap<QString, QByteArray> &files) {
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            HELPER_VERIFY2(writeFile(root + u'/' + file.key(), file.value()), qPrintable(root + u'/' + file.key()));
        return true;
    };
    const bool installation = step.startsWith(u"install"_s);
    // Names the staging folder, the record to be written and the digest of what stood there
    // before. For an installation nothing did, so that digest is empty.
    SkillIntent intent{u"KILLED"_s, {{u".lumarin-KILLED"_s, updated, installation ? QString() : installed.digest}}};
    if (installation) {
        // A killed installation starts with neither folder nor record, so what the install at the
        // top of the test made is removed again.
        QVERIFY(QDir(skill).removeRecursively());
        QCOMPARE(SkillManifest::write(m_store->manifestPath(), {}), std::nullopt);
        updated.id = u"NEW-RECORD"_s;
        intent.folders.first().record = updated;
    }
    // Catches both staging steps. It has to come before the test for "update-", which would also
    // match "update-staging" and build an exchange that never took place.
    if (step.endsWith(u"staging"_s)) {
        QVERIFY(writeFile(staging + u"/SKILL.md"_s, "half-writ")); // cut off mid-file
    } else if (step.startsWith(u"update-"_s)) {
        // The outcome of an exchange: the old version now lies in staging and the new one in the
        // skill's place.
        QVERIFY(QDir().rename(skill, staging));
        QVERIFY(writeTree(skill, newFiles));
        if (step == u"update-edited-swapped"_s)
            QVERIFY(writeFile(staging + u"/SKILL.md"_s, "the user's edit, swapped out just before the kill"));
        if (step == u"update-deleting"_s) { // records written, old copy half deleted
            QVERIFY(QFile::remove(staging + u"/SKILL.md"_s));
            // A half-deleted old version matches no known digest, just like the edited copy in the
            // row before. The committed flag is what allows this one to be removed and makes the
            // other one stay.
            intent.committed = true;
            QCOMPARE(SkillManifest::write(m_store->manifestPath(), {updated}), std::nullopt);
        }
    } else if (step == u"install-moved"_s) {
        QVERIFY(writeTree(skill, newFiles));
    } else if (step == u"live"_s) {
        QVERIFY(writeTree(staging, newFiles));
    }
    const QString intents = QFileInfo(m_store->manifestPath()).path() + u"/intents"_s;
    QVERIFY(writeFile(intents + u"/KILLED.json"_s, QJsonDocument(intent.toJson()).toJson()));
    // Declared outside the condition so that the file stays open, and its lock held, until the
    // second store has loaded.
    QFile live(intents + u"/KILLED.json"_s);
    if (step == u"live"_s) {
        QVERIFY(live.open(QIODevice::ReadWrite));
        // An flock belongs to the opened file, not to the process, so a second opening in this
        // same process meets the lock as another program would. LOCK_NB makes a failed attempt
        // return at once instead of hanging the test.
        QCOMPARE(::flock(live.handle(), LOCK_EX | LOCK_NB), 0);
    }

    // Stands for the next start of the program. The existing store loaded its records before the
    // leftovers were planted.
    InstalledSkillStore next(home());
    const QList<ManagedSkill> records = next.installed();
    if (recordDigest == u"none"_s) {
        QVERIFY(records.isEmpty());
    } else {
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().digest, recordDigest == u"new"_s ? updated.digest : installed.digest);
        // A matching digest in the record isn't enough: the folder itself must be just as that
        // record describes it.
        QCOMPARE(InstalledSkill::state(records.first(), home()), InstalledSkill::State::Intact);
    }
    QCOMPARE(QFileInfo::exists(staging), stagingLeft);
    QCOMPARE(QFileInfo::exists(intents + u"/KILLED.json"_s), stagingLeft); // an intent explains what stays
    QCOMPARE(readFile(parent + u"/.lumarin-UNNAMED/keep.txt"_s), QByteArray("not in any intent"));
}

void TestSkillUpdates::editedFolderIsNeverReplaced_data()
{
    // The two columns are always opposite. The first picks the route: true goes through the review
    // controller, false steps through SkillUpdate by hand.
    QTest::addColumn<bool>("throughTheWindow");
    QTest::addColumn<bool>("afterStaging");
    QTest::newRow("edited before the update") << true << false;
    QTest::newRow("edited while the new version was staged") << false << true;
}

void TestSkillUpdates::editedFolderIsNeverReplaced()
{
    QFETCH(bool, throughTheWindow);
    QFETCH(bool, afterStaging);
    QVERIFY(install(u"octo/pdf"_s, u"pdf-tools"_s, {SkillTarget::Codex, SkillTarget::Claude}));
    const QList<ManagedSkill> records = m_store->installed();
    m_repository->addFile(u"skills/pdf/guide.md"_s, "changed\n");
    m_repository->commit();
    // Only Claude's copy is edited, so the test can show that Codex's untouched copy isn't updated
    // without it.
    const QString edit = folder(SkillTarget::Claude) + u"/guide.md"_s;

    std::optional<SkillFailure> failure;
    if (throughTheWindow) {
        QVERIFY(writeFile(edit, "mine\n"));
        awaitTask(m_updateReview->openReview(records.first().id));
        m_updateReview->setApprovedRisk(true);
        awaitTask(m_updateReview->update());
        QCOMPARE(m_updateReview->status()->error(), edited);
    } else {
        const Expected<SkillUpdateCheck::Plan, SkillFailure> planned = plan();
        QVERIFY2(planned, failureText(planned).constData());
        SkillUpdate run(home(), m_store->manifestPath(), *planned);
        QVERIFY(!awaitTask(run.fetchAndVerify({}, CancellationToken::create(), 6, {})));
        QVERIFY(!run.stage(CancellationToken::create()));
        QVERIFY(afterStaging);
        // The plan and the staged files date from before this edit, so exchange() has to look at
        // the folder again when it runs and can't rely on the earlier state.
        QVERIFY(writeFile(edit, "mine\n"));
        const Expected<SkillManifest::Lock, QString> lock = SkillManifest::lock(m_store->manifestPath());
        QVERIFY2(lock, failureText(lock).constData());
        failure = run.exchange(*lock);
        QVERIFY(failure);
        QCOMPARE(failure->description(), edited);
    }
    QCOMPARE(readFile(edit), QByteArray("mine\n"));
    // Neither agent's folder was replaced: the update is one action for both.
    QCOMPARE(readFile(folder(SkillTarget::Codex) + u"/guide.md"_s), QByteArray("one\ntwo\nthree\n"));
    const Expected<QList<ManagedSkill>, QString> written = SkillManifest::read(m_store->manifestPath());
    QVERIFY2(written, failureText(written).constData());
    QCOMPARE(*written, records);
    // On the second route the new version had been staged. The run is gone with its block by now,
    // and its staging folders must have gone with it.
    QVERIFY(stagingFolders().isEmpty());
}

void TestSkillUpdates::dailyCheck_data()
{
    QTest::addColumn<int>("hoursSinceLastCheck"); // negative: never checked
    QTest::addColumn<bool>("daily");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("checks");
    QTest::newRow("never checked") << -1 << true << u"gho_x"_s << true;
    QTest::newRow("a day ago") << 25 << true << u"gho_x"_s << true;
    // Together with the 25-hour row this places the limit somewhere between 2 and 25 hours.
    QTest::newRow("two hours ago") << 2 << true << u"gho_x"_s << false;
    QTest::newRow("turned off") << 25 << false << u"gho_x"_s << false;
    QTest::newRow("signed out") << 25 << true << QString() << false;
}

void TestSkillUpdates::dailyCheck()
{
    QFETCH(int, hoursSinceLastCheck);
    QFETCH(bool, daily);
    QFETCH(QString, token);
    QFETCH(bool, checks);
    QVERIFY(install(u"octo/pdf"_s, u"pdf-tools"_s, {SkillTarget::Codex}));
    // For a negative value the key is left unset, as on a first start. The controller already
    // exists at this point, so it has to read the time when asked and not when created.
    if (hoursSinceLastCheck >= 0)
        m_defaults->setString(SkillUpdateController::lastCheckKey,
            QDateTime::currentDateTimeUtc().addSecs(-3600 * hoursSinceLastCheck).toString(Qt::ISODate));
    m_updater->setChecksDaily(daily);
    m_updater->setTokenSource([token] { return token; });
    m_updater->checkIfDue();
    // A due check has already begun when checkIfDue() returns, so the answer can be read at once
    // without waiting.
    QCOMPARE(m_updater->checking(), checks);
    // Lets a started check finish before cleanup() destroys the controller it belongs to.
    QTRY_VERIFY(!m_updater->checking());
}

void TestSkillUpdates::verify_data()
{
    // A file to write with foreign content. An existing name makes a modified file, a new one an
    // extra file.
    QTest::addColumn<QString>("plant");
    QTest::addColumn<QString>("remove");
    QTest::addColumn<bool>("withFileList");
    QTest::addColumn<QStringList>("modified");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QStringList>("extra");

    QTest::newRow("as installed") << QString() << QString() << true << QStringList() << QStringList() << QStringList();
    QTest::newRow("edited file") << u"guide.md"_s << QString() << true << QStringList{u"guide.md"_s} << QStringList()
                                 << QStringList();
    QTest::newRow("edited, pinned tree fetched")
        << u"guide.md"_s << QString() << false << QStringList{u"guide.md"_s} << QStringList() << QStringList();
    QTest::newRow("deleted file") << QString() << u"old.md"_s << true << QStringList() << QStringList{u"old.md"_s}
                                  << QStringList();
    QTest::newRow("added file") << u"notes/new.md"_s << QString() << true << QStringList() << QStringList()
                                << QStringList{u"notes/new.md"_s};
}

void TestSkillUpdates::verify()
{
    QFETCH(QString, plant);
    QFETCH(QString, remove);
    QFETCH(bool, withFileList);
    QFETCH(QStringList, modified);
    QFETCH(QStringList, missing);
    QFETCH(QStringList, extra);
    QVERIFY(install(u"octo/pdf"_s, u"pdf-tools"_s, {SkillTarget::Codex}));
    ManagedSkill record = m_store->installed().first();
    // Clears the list in the local copy only. verify() works on the record it is given, so the
    // manifest needn't be rewritten.
    if (!withFileList)
        record.files.reset();
    if (!plant.isEmpty())
        QVERIFY(writeFile(folder(SkillTarget::Codex) + u'/' + plant, "planted\n"));
    if (!remove.isEmpty())
        QVERIFY(QFile::remove(folder(SkillTarget::Codex) + u'/' + remove));
    m_github.clearRequests();

    const auto differences = awaitTask(m_store->verify(record, {}));
    QVERIFY2(differences, failureText(differences).constData());
    QCOMPARE(differences->modified, modified);
    QCOMPARE(differences->missing, missing);
    QCOMPARE(differences->extra, extra);
    QCOMPARE(m_github.requests().isEmpty(), withFileList); // offline when the record lists its files
}

void TestSkillUpdates::unifiedDiff_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // No value means that no text diff can be made; an empty string means that the two sides are
    // equal.
    QTest::addColumn<std::optional<QString>>("diff");

    QTest::newRow("same") << QByteArray("a\n") << QByteArray("a\n") << std::optional(QString());
    QTest::newRow("line changed in context")
        << QByteArray("1\n2\n3\n4\n5\n6\n7\n8\n") << QByteArray("1\n2\n3\n4\nfive\n6\n7\n8\n")
        << std::optional(u"@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"_s);
    // The added line itself looks like a hunk header. An empty side is written as "0,0" in the
    // real header, and a replacement applied to the whole text would spoil the content as well.
    QTest::newRow("file added: only the header's range is rewritten")
        << QByteArray() << QByteArray("@@ -1,0 +1,1 @@\n") << std::optional(u"@@ -0,0 +1,1 @@\n+@@ -1,0 +1,1 @@\n"_s);
    QTest::newRow("file emptied") << QByteArray("x +1,0 @@\n") << QByteArray()
                                  << std::optional(u"@@ -1,1 +0,0 @@\n-x +1,0 @@\n"_s);
    // The length is given because the text contains a zero byte; without it the array would end
    // after "a" and hold nothing binary.
    QTest::newRow("binary") << QByteArray("a\n") << QByteArray("a\0b", 3) << std::optional<QString>();
    QTest::newRow("not UTF-8") << QByteArray("a\n") << QByteArray("\xff\xfe") << std::optional<QString>();
    // One byte above the limit, the smallest size that is refused.
    QTest::newRow("too large") << QByteArray("a\n") << QByteArray(UnifiedDiff::maxFileBytes + 1, 'a')
                               << std::optional<QString>();
}

void TestSkillUpdates::unifiedDiff()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(std::optional<QString>, diff);
    QCOMPARE(UnifiedDiff::between(before, after), diff);
}

void TestSkillUpdates::fileChanges()
{
    // File a keeps its hash but changes place, so order must not matter. File b goes from hash 2
    // to 9, c is only in the old list and d only in the new. The last number is 1 throughout, so
    // only the hash can give b away.
    const QList<SkillSourceFile> before{{u"a"_s, u"1"_s, 1}, {u"b"_s, u"2"_s, 1}, {u"c"_s, u"3"_s, 1}};
    const QList<SkillSourceFile> after{{u"d"_s, u"4"_s, 1}, {u"b"_s, u"9"_s, 1}, {u"a"_s, u"1"_s, 1}};
    const SkillFileChanges changes = SkillFileChanges::between(before, after);
    QCOMPARE(changes.added, QStringList{u"d"_s});
    QCOMPARE(changes.changed, QStringList{u"b"_s});
    QCOMPARE(changes.removed, QStringList{u"c"_s});
    QVERIFY(SkillFileChanges::between(after, after).isEmpty());
}

// Provides an application object and event loop without a display, which the awaited tasks and the
// local server need.
QTEST_GUILESS_MAIN(TestSkillUpdates)
#include "tst_skillupdates.moc"
