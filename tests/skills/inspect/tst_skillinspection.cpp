// SPDX-License-Identifier: MIT
#include "awaittask.h"
#include "fakegithub.h"
#include "github/githubratelimit.h"
#include "github/githubrequestlog.h"
#include "skilllayouts.h"
#include "skills/inspect/skillinspector.h"
#include "skills/install/skillinstallcontroller.h"
#include "skills/local/installedskillstore.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Runs skill inspections against a fake GitHub fed from real git repositories built in each test,
// then checks the result, the error text and the requests that were sent. A test builds a
// repository, commits it and hands it to the inspect() helper, which serves it, waits for the
// controller's task and leaves the outcome in m_installer. Replies are bent by overrides, by
// switching archives off or by a request allowance, and these must be in place before the
// inspection starts. The fake server is shared by all tests, while the store and controller are
// rebuilt before each one.
const QString api = u"api.github.com"_s;
// The notes here are compared word for word with the warnings of a candidate, so a change of
// wording in the inspector has to be made here too.
const QString scriptsNote
    = u"Contains executable scripts. Installed skills may run commands later when invoked by an agent."_s;
const QString codeNote = u"Contains code files. Review their contents before giving an agent permission to run them."_s;
const QString noValidSkill
    = u"This repository contains no valid skill at this location. Skill files failed metadata or path validation."_s;

// Builds the smallest front matter the tests count as valid. The description follows from the
// name, so "root-skill" gives "The root-skill skill", and tests can work out the expected text
// from a candidate's name. The result is UTF-8 bytes, whose length the size tests rely on.
QByteArray skillMarkdown(const QString &name, const QString &body = u"Helpful instructions."_s)
{
    return (u"---\nname: "_s + name + u"\ndescription: The "_s + name + u" skill\n---\n"_s + body).toUtf8();
}

// Keeps the order of candidate.files, so comparing the result with a list also checks how the
// files are sorted.
QStringList paths(const SkillCandidate &candidate)
{
    QStringList list;
    for (const SkillSourceFile &file : candidate.files)
        list.append(file.path);
    return list;
}

// Keeps the order in which candidates are offered; a comparison therefore covers sorting as well
// as content.
QStringList names(const SkillInspection &scan)
{
    QStringList list;
    for (const SkillCandidate &candidate : scan.candidates)
        list.append(candidate.name);
    return list;
}

} // namespace

// Holds the server, the home folder and the objects under test. QtTest calls init() before each
// test function and again before each data row, so rows don't see one another's controller.
class TestSkillInspection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. If the server can't start, the failed check keeps QtTest from
    // running the test functions at all.
    void initTestCase() { QVERIFY(m_github.start()); }
    void init();

    void rootSkillTakesItsCompanionFolders();
    void nestedSkillsAreSortedByName();
    void linksAndSubmodulesAreNeverOffered_data();
    void linksAndSubmodulesAreNeverOffered();
    void everySkillOfACollectionComesFromOneArchive();
    void realLayoutsAreOffered_data();
    void realLayoutsAreOffered();
    void anArchiveOfAnotherCommitProvesNothing();
    void theAllowanceDecidesHowManyAreRead_data();
    void theAllowanceDecidesHowManyAreRead();
    void theOuterCapIsSaid();
    void totalSizeLimitIsExact_data();
    void totalSizeLimitIsExact();
    void skillWithoutDescriptionIsSkipped();
    void branchNamesAreEscapedForThePath_data();
    void branchNamesAreEscapedForThePath();
    void brokenBlobsAreSkipped_data();
    void brokenBlobsAreSkipped();
    void failures_data();
    void failures();
    void invalidRepositoryIsRefusedBeforeAnyRequest();
    void newInspectionClearsThePreviousResultAtOnce();
    void repeatInspectionCostsOnlyWhatChanged_data();
    void repeatInspectionCostsOnlyWhatChanged();

private:
    // Serves the repository as it stands now, so after a further commit it has to be called again
    // to publish the new head. The token source is set before the task starts; without a token
    // argument the inspection is anonymous. Nothing is returned: callers read scan() and status()
    // from m_installer.
    void inspect(const FakeGitRepository &repository, const QString &token = {})
    {
        m_github.serveRepository(u"octo/skills"_s, repository);
        m_installer->setTokenSource([token] { return token; });
        awaitTask(m_installer->inspect(u"octo/skills"_s));
    }
    // Asks git for the id of HEAD's tree, since the tree is requested by that id and not by the
    // commit's. The trim drops the newline git prints. The path is right only for the current
    // commit, so call this after commit() and again once another one is made.
    [[nodiscard]] QString treePath(const FakeGitRepository &repository) const
    {
        return u"/repos/octo/skills/git/trees/"_s
            + QString::fromLatin1(repository.git({u"rev-parse"_s, u"HEAD^{tree}"_s}).trimmed());
    }

    // One server for the whole run. init() clears its requests and overrides; a test that switches
    // archives off or sets an allowance puts that back itself with a scope guard.
    FakeGitHub m_github;
    QTemporaryDir m_home;
    // The controller is given a plain pointer to this store. Members are destroyed in reverse
    // order, so with the store declared first the controller goes before it at the end.
    std::unique_ptr<InstalledSkillStore> m_store;
    std::unique_ptr<SkillInstallController> m_installer;
};

void TestSkillInspection::init()
{
    // The store has to exist before the controller that is built on it. All tests use the same
    // home folder, which lasts as long as the test object.
    m_store = std::make_unique<InstalledSkillStore>(m_home.path());
    m_installer = std::make_unique<SkillInstallController>(m_store.get());
    // Tests count requests from zero, and an override left by the previous row would answer for
    // this one.
    m_github.clearRequests();
    m_github.clearOverrides();
}

// A SKILL.md at the top makes the repository itself the skill, with the path ".". The expected
// files are those beside it and the one in scripts/; docs/guide.md is committed to show that not
// every folder comes along.
void TestSkillInspection::rootSkillTakesItsCompanionFolders()
{
    FakeGitRepository repository;
    repository.addFile(u"README.md"_s, "Read me");
    repository.addFile(u"SKILL.md"_s, skillMarkdown(u"root-skill"_s));
    // The last argument marks the file executable in git. This one file accounts for both notes
    // expected below, the one on scripts and the one on code.
    repository.addFile(u"scripts/run.sh"_s, "#!/bin/sh\necho hi\n", true);
    repository.addFile(u"docs/guide.md"_s, "A guide");
    const QString commit = repository.commit();
    inspect(repository, u"gho_token"_s);

    QCOMPARE(m_installer->status()->error(), QString());
    QVERIFY(!m_installer->status()->busy());
    QVERIFY(m_installer->showingInspector());
    // Checked before the dereference below: a failing QVERIFY2 returns from the test, so an empty
    // result is reported with the status error and isn't dereferenced.
    QVERIFY2(m_installer->scan(), qPrintable(m_installer->status()->error()));
    const SkillInspection scan = *m_installer->scan();
    QCOMPARE(scan.repository, u"octo/skills"_s);
    QCOMPARE(scan.commitSHA, commit);
    QCOMPARE(scan.candidates.size(), 1);
    const SkillCandidate candidate = scan.candidates.first();
    QCOMPARE(candidate.path, u"."_s);
    QCOMPARE(candidate.description, u"The root-skill skill"_s);
    QCOMPARE(paths(candidate), (QStringList{u"README.md"_s, u"SKILL.md"_s, u"scripts/run.sh"_s}));
    // Index 2 is scripts/run.sh, as the list just compared shows. Its size of 18 is 10 bytes for
    // the first line and 8 for "echo hi", newlines included.
    QCOMPARE(candidate.files.at(2).sha, repository.blobSha(u"scripts/run.sh"_s));
    QCOMPARE(candidate.files.at(2).size, 18);
    QCOMPARE(candidate.warnings, (QStringList{scriptsNote, codeNote}));
    QCOMPARE(m_installer->selectedPath(), u"."_s);

    // Repository, commit and tree one after another, the default branch's archive beside them, each
    // carrying the token; the archive's download from codeload carries none, and proves the SKILL.md.
    QStringList api;
    // Inside this function api is the local list, which hides the host constant of the same name,
    // so the host has to be spelled out.
    for (const FakeRequest &request : m_github.requests()) {
        if (request.host != u"api.github.com"_s) {
            QCOMPARE(request.host, u"codeload.github.com"_s);
            QVERIFY(!request.hasHeader("Authorization"));
            continue;
        }
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer gho_token"));
        api.append(request.path);
    }
    // The archive request runs beside the others, so its place among them isn't fixed; it is
    // checked by itself and removed before the ordered comparison. The filter matches part of a
    // path, so a second archive request for a commit would show up here as well.
    QCOMPARE(api.filter(u"/tarball"_s), QStringList{u"/repos/octo/skills/tarball"_s});
    api.removeAll(u"/repos/octo/skills/tarball"_s);
    QCOMPARE(api, (QStringList{u"/repos/octo/skills"_s, u"/repos/octo/skills/commits/main"_s, treePath(repository)}));
}

// The inner skill is named a-skill and the outer one b-skill, so sorting by name gives the reverse
// of sorting by path. That tells the two orders apart.
void TestSkillInspection::nestedSkillsAreSortedByName()
{
    FakeGitRepository repository;
    repository.addFile(u"skills/b/SKILL.md"_s, skillMarkdown(u"b-skill"_s));
    repository.addFile(u"skills/b/notes.md"_s, "notes");
    repository.addFile(u"skills/b/inner/SKILL.md"_s, skillMarkdown(u"a-skill"_s));
    repository.commit();
    inspect(repository);

    QVERIFY2(m_installer->scan(), qPrintable(m_installer->status()->error()));
    const SkillInspection scan = *m_installer->scan();
    QCOMPARE(names(scan), (QStringList{u"a-skill"_s, u"b-skill"_s}));
    // The first candidate in the offered order is preselected, here the inner folder.
    QCOMPARE(m_installer->selectedPath(), u"skills/b/inner"_s);
    // File paths are relative to the skill's own folder, not to the repository. In the outer
    // skill's list below, capitals sort before small letters, which puts SKILL.md ahead of inner/.
    QCOMPARE(paths(scan.candidates.at(0)), QStringList{u"SKILL.md"_s});
    // The outer skill brings the nested one's files along.
    QCOMPARE(paths(scan.candidates.at(1)), (QStringList{u"SKILL.md"_s, u"inner/SKILL.md"_s, u"notes.md"_s}));
}

void TestSkillInspection::linksAndSubmodulesAreNeverOffered_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("symbolic link") << u"link"_s;
    QTest::newRow("submodule") << u"submodule"_s;
}

// First the offending skill stands alone and the inspection fails; then a good one joins it in the
// same repository. The second half shows that the bad entry costs its own skill and not the whole
// inspection.
void TestSkillInspection::linksAndSubmodulesAreNeverOffered()
{
    QFETCH(QString, kind);
    FakeGitRepository repository;
    repository.addFile(u"bad/SKILL.md"_s, skillMarkdown(u"bad"_s));
    // Both entries lie below the skill's folder while its SKILL.md is a normal file, so it is the
    // folder's content that rules the skill out.
    if (kind == u"link"_s)
        repository.addSymlink(u"bad/deep/home"_s, u"/home"_s);
    else
        repository.addSubmodule(u"bad/vendor"_s);
    repository.commit();
    inspect(repository);
    QCOMPARE(m_installer->status()->error(), noValidSkill);
    QVERIFY(!m_installer->scan());

    repository.addFile(u"good/SKILL.md"_s, skillMarkdown(u"good"_s));
    repository.commit();
    inspect(repository);
    QVERIFY2(m_installer->scan(), qPrintable(m_installer->status()->error()));
    QCOMPARE(names(*m_installer->scan()), QStringList{u"good"_s});
}

void TestSkillInspection::repeatInspectionCostsOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("token");
    // Allowance used by the second inspection. Anonymous, it is 4: three 304 replies and the
    // archive request. Signed in, the 304s are free and 1 is left. The download from codeload
    // isn't charged in either case.
    QTest::addColumn<int>("spent");
    QTest::addColumn<QString>("detail");
    // GitHub leaves a 304 out of the allowance only for a request with an Authorization header.
    QTest::newRow("anonymous: every 304 counted") << QString() << 4 << u"not modified, counted · "_s;
    QTest::newRow("signed in: only the archive counted") << u"gho_token"_s << 1 << u"not modified, not counted · "_s;
}

// Asked again, an unchanged repository's repository, commit and tree replies come back "304 Not
// Modified"; only the SKILL.md is read again, from the archive.
void TestSkillInspection::repeatInspectionCostsOnlyWhatChanged()
{
    QFETCH(QString, token);
    QFETCH(int, spent);
    QFETCH(QString, detail);
    FakeGitRepository repository;
    repository.addFile(u"SKILL.md"_s, skillMarkdown(u"root-skill"_s));
    repository.commit();
    // Set up before the limit is switched on, because a failing check returns early and the limit
    // would otherwise stay on for the tests that follow.
    const auto unlimited = qScopeGuard([this] { m_github.enforceRateLimit(0, 0); });
    m_github.enforceRateLimit(60, 60);
    inspect(repository, token);
    QVERIFY2(m_installer->scan(), qPrintable(m_installer->status()->error()));
    // Taken after the first inspection, so that the difference measured later is the cost of the
    // second one alone.
    const int left = m_github.remainingAllowance();

    m_github.clearRequests();
    QList<GitHubRequestRecord> records;
    // The lambda writes to the local records through a reference, so the connection must end
    // before that list does. The guard below is declared after the list and thus runs before the
    // list is destroyed, also when a check returns early.
    const QMetaObject::Connection logging = connect(&GitHubRequestLog::instance(), &GitHubRequestLog::recorded, this,
        [&records](const GitHubRequestRecord &record) { records.append(record); });
    const auto unlogged = qScopeGuard([logging] { disconnect(logging); });
    inspect(repository, token);
    QVERIFY2(m_installer->scan(), qPrintable(m_installer->status()->error()));
    QCOMPARE(m_github.remainingAllowance(), left - spent);
    QCOMPARE(m_github.requests().size(), 5); // and the archive, asked again, with its download
    const QStringList conditional{u"/repos/octo/skills"_s, u"/repos/octo/skills/commits/main"_s, treePath(repository)};
    // Works in both directions: the three API requests must carry the validator, and the archive
    // request and its download must not.
    for (const FakeRequest &request : m_github.requests())
        QCOMPARE(request.hasHeader("If-None-Match"), conditional.contains(request.path));
    // The network activity says whether each 304 was counted.
    QTRY_COMPARE(records.size(), 5);
    // The detail has to follow the status directly, so "not modified, counted" can't match a line
    // that says "not modified, not counted". The three matches are the repository, commit and tree
    // replies.
    QCOMPARE(std::ranges::count_if(records,
                 [&](const GitHubRequestRecord &record) { return record.line().contains(u"  304  "_s + detail); }),
        3);

    // A new commit is a new answer.
    repository.addFile(u"notes.md"_s, "new\n");
    // The commit moves the branch, so the stored commit reply no longer fits. This last inspection
    // passes no token and is anonymous in both rows.
    repository.commit();
    inspect(repository);
    QVERIFY2(m_installer->scan(), qPrintable(m_installer->status()->error()));
    // Compares with the head as git reports it now; an answer kept from the earlier inspections
    // would carry the old id.
    QCOMPARE(m_installer->scan()->commitSHA, repository.head());
}

// 900 skills in skills/NAME/, their front matter written in every common way: every one of them is
// offered, read as a YAML reader reads it, from the one archive of the commit.
void TestSkillInspection::everySkillOfACollectionComesFromOneArchive()
{
    FakeGitRepository repository;
    SkillLayouts::addCollection(repository, 900);
    repository.commit();
    inspect(repository);

    QVERIFY2(m_installer->scan(), qPrintable(m_installer->status()->error()));
    const SkillInspection scan = *m_installer->scan();
    QCOMPARE(scan.candidates.size(), 900);
    QCOMPARE(scan.skillFileCount, 900);
    // All three counts and the empty note belong together: files found, files read and files left
    // out must add up, and a note appears when something was left out.
    QCOMPARE(scan.readCount, 900);
    QCOMPARE(scan.leftOutCount, 0);
    QCOMPARE(scan.leftOutNote, QString());
    // Repository, commit and tree, and every SKILL.md in the one archive asked for beside them (and its
    // download from codeload).
    QCOMPARE(m_github.requests().size(), 3 + 2);
    QCOMPARE(m_github.requestsTo(u"/repos/octo/skills/tarball"_s).size(), 1);
    // The download names the branch and not a commit, because the archive is asked for before the
    // commit's id is known.
    QCOMPARE(m_github.requestsTo(u"/octo/skills/legacy.tar.gz/refs/heads/main"_s).size(), 1);

    QStringList expected;
    for (int i = 0; i < 900; ++i)
        expected.append(SkillLayouts::collectionName(i));
    // The generator's names don't have to come in sorted order, while the candidates do.
    expected.sort();
    QCOMPARE(names(scan), expected);
    // Candidates are sorted but the generator works by index, so the loop below looks each one up
    // by name.
    QHash<QString, SkillCandidate> byName;
    for (const SkillCandidate &candidate : scan.candidates)
        byName.insert(candidate.name, candidate);
    // The one format warning expected, and just for the entries the generator marks as read by
    // line; the others must have an empty list, so a needless warning fails too.
    const QStringList readByLine{
        u"The front matter isn't valid YAML: “description” was read as the rest of its line."_s};
    for (int i = 0; i < 900; ++i) {
        // A missing name yields an empty candidate, which fails the next check, since its empty
        // path isn't "skills/", instead of reading out of range.
        const SkillCandidate candidate = byName.value(SkillLayouts::collectionName(i));
        QCOMPARE(candidate.path, u"skills/"_s + candidate.name);
        QCOMPARE(candidate.description, SkillLayouts::collectionDescription(i));
        QCOMPARE(candidate.formatWarnings, SkillLayouts::collectionReadByLine(i) ? readByLine : QStringList());
    }
    QCOMPARE(paths(byName.value(u"react-review"_s)),
        (QStringList{u"SKILL.md"_s, u"references/guide.md"_s, u"scripts/check.py"_s}));
}

void TestSkillInspection::realLayoutsAreOffered_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("folders"); // in the order offered: by name
    QTest::addColumn<QStringList>("descriptions");
    // The folders are listed by skill name, not by folder name. The skill in react-best-practices
    // is called vercel-react-best-practices, so it stands between uv-package-manager and
    // web-design-guidelines. Two plugins both have a skill-creator, and both are offered, told
    // apart by their paths.
    QTest::newRow("plugin marketplace")
        << u"marketplace"_s
        << QStringList{u"plugins/python-development/skills/async-python-patterns"_s,
               u"plugins/devops/skills/skill-creator"_s, u"plugins/writing/skills/skill-creator"_s,
               u"plugins/python-development/skills/uv-package-manager"_s,
               u"plugins/frontend/skills/react-best-practices"_s, u"plugins/frontend/skills/web-design-guidelines"_s}
        << QStringList{u"Master Python asyncio. Use when: building async APIs."_s, u"Creates release tooling skills."_s,
               u"Creates writing skills."_s, u"Manages Python projects and dependencies with uv."_s,
               u"React and Next.js performance guidelines. Use when writing React components."_s,
               u"Reviews UI code against web interface guidelines."_s};
    // Folders whose names start with a dot are searched like others, so .curated and .system both
    // contribute.
    QTest::newRow("hidden folders") << u"hidden"_s
                                    << QStringList{u"skills/.curated/gh-address-comments"_s,
                                           u"skills/.curated/notion-knowledge-capture"_s,
                                           u"skills/.system/skill-installer"_s}
                                    << QStringList{u"Addresses review comments on the open pull request."_s,
                                           u"Captures conversations into Notion pages."_s,
                                           u"Installs skills from a curated list."_s};
}

void TestSkillInspection::realLayoutsAreOffered()
{
    QFETCH(QString, layout);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, descriptions);
    FakeGitRepository repository;
    if (layout == u"marketplace"_s)
        SkillLayouts::addMarketplace(repository);
    else
        SkillLayouts::addHiddenFolders(repository);
    repository.commit();
    inspect(repository);

    QVERIFY2(m_installer->scan(), qPrintable(m_installer->status()->error()));
    QStringList offered;
    QStringList described;
    // Paths and descriptions are gathered side by side, so position i in both lists is the same
    // skill; this is what ties the two skills of equal name to their own descriptions.
    for (const SkillCandidate &candidate : m_installer->scan()->candidates) {
        offered.append(candidate.path);
        described.append(candidate.description);
    }
    QCOMPARE(offered, folders);
    QCOMPARE(described, descriptions);
    // The rest looks at index 4 of the marketplace, the react-best-practices folder. The
    // hidden-folder layout offers three skills and has no such index.
    if (layout != u"marketplace"_s)
        return;
    // The format's own checks are warnings beside the skill, which is offered all the same.
    const SkillCandidate react = m_installer->scan()->candidates.at(4);
    QCOMPARE(react.formatWarnings,
        (QStringList{u"The front matter has a field the Agent Skills format doesn't define: “argument-hint”."_s,
            u"Folder name “react-best-practices” differs from the skill's name “vercel-react-best-practices”."_s}));
    QCOMPARE(paths(react), (QStringList{u"SKILL.md"_s, u"rules/async-parallel.md"_s}));
}

// The default branch moved between the early archive and the pinned commit: the archive's files are
// not the tree's, so none counts, and the pinned commit's own archive brings them.
void TestSkillInspection::anArchiveOfAnotherCommitProvesNothing()
{
    FakeGitRepository repository;
    SkillLayouts::addCollection(repository, 6);
    // The first commit's id is kept to build the outdated archive. The loop then rewrites the six
    // SKILL.md files, so their blob ids differ between the two commits.
    const QString before = repository.commit();
    for (int i = 0; i < 6; ++i)
        repository.addFile(u"skills/"_s + SkillLayouts::collectionName(i) + u"/SKILL.md"_s,
            skillMarkdown(SkillLayouts::collectionName(i)));
    const QString after = repository.commit();
    // The branch download hands out the first commit's files while the API already reports the
    // second commit, which is the race in question.
    m_github.override(u"codeload.github.com"_s, u"/octo/skills/legacy.tar.gz/refs/heads/main"_s,
        FakeReply::raw(200, repository.tarball(before), "application/x-gzip"));
    inspect(repository);

    QVERIFY2(m_installer->scan(), qPrintable(m_installer->status()->error()));
    QCOMPARE(m_installer->scan()->commitSHA, after);
    // This description comes from skillMarkdown(), that is from the second commit; text taken from
    // the outdated archive would differ.
    for (const SkillCandidate &candidate : m_installer->scan()->candidates)
        QCOMPARE(candidate.description, u"The "_s + candidate.name + u" skill"_s);
    QCOMPARE(m_github.requestsTo(u"/repos/octo/skills/tarball/"_s + after).size(), 1);
    // The fallback is one more archive and not a request per file, checked here on one of the
    // skills.
    QVERIFY(
        m_github.requestsTo(u"/repos/octo/skills/git/blobs/"_s + repository.blobSha(u"skills/react-review/SKILL.md"_s))
            .isEmpty());
}

// Without an archive every SKILL.md is a request of its own: as many are read as GitHub's allowance
// covers, short of the few kept back for installing, the skill asked for first, and the inspection
// says how many were left out.
void TestSkillInspection::theAllowanceDecidesHowManyAreRead_data()
{
    QTest::addColumn<QString>("wanted"); // the skill asked for, read first
    // Both rows ask for the skill with index 29. The second wraps its folder in a leading "./" and
    // a trailing slash, which must still match the path skills/NAME.
    QTest::newRow("by name") << SkillLayouts::collectionName(29);
    QTest::newRow("by folder as a shell completes it") << u"./skills/"_s + SkillLayouts::collectionName(29) + u'/';
}

void TestSkillInspection::theAllowanceDecidesHowManyAreRead()
{
    QFETCH(QString, wanted);
    FakeGitRepository repository;
    SkillLayouts::addCollection(repository, 30);
    repository.commit();
    // Calls the inspector directly, since the helper has no way to name a wanted skill; the
    // repository therefore has to be served here.
    m_github.serveRepository(u"octo/skills"_s, repository);
    m_github.setArchivesAvailable(false);
    m_github.enforceRateLimit(60, 20);
    // Three things outlive this test: the archive switch, the server's limit and the allowance
    // held by the process-wide GitHubRateLimit. If the last were kept, later inspections could
    // hold back because of this test's figures.
    const auto restored = qScopeGuard([this] {
        m_github.setArchivesAvailable(true);
        m_github.enforceRateLimit(0, 0);
        GitHubRateLimit::instance().clear();
    });
    const Expected<SkillInspection, SkillFailure> scan
        = awaitTask(SkillInspector::inspect(u"octo/skills"_s, {}, CancellationToken::create(), wanted));

    // error() may be asked for only when there is no value, so the message is chosen by the same
    // condition and not left to how the macro evaluates it.
    QVERIFY2(scan, qPrintable(scan ? QString() : scan.error().description()));
    // Reading goes right down to the reserve and stops there: fewer requests left would eat into
    // installing, more would mean a file was left out needlessly.
    QCOMPARE(m_github.remainingAllowance(), int(SkillInspector::reservedRequests));
    QCOMPARE(scan->skillFileCount, 30);
    QCOMPARE(scan->candidates.size(), scan->readCount);
    // Found files are either read or left out, with none lost in between. The next check makes
    // sure the allowance really ran short, as otherwise finding the wanted skill would prove
    // nothing.
    QCOMPARE(scan->readCount + scan->leftOutCount, 30);
    QVERIFY(scan->leftOutCount > 0);
    QVERIFY(names(*scan).contains(SkillLayouts::collectionName(29)));
    // The note is compared by its start and its end, because what follows "until" depends on when
    // the allowance returns.
    const QString expected
        = u"%1 of 30 SKILL.md files were left out: GitHub's request allowance covers no more until "_s.arg(
            scan->leftOutCount);
    QVERIFY2(scan->leftOutNote.startsWith(expected), qPrintable(scan->leftOutNote));
    QVERIFY2(scan->leftOutNote.endsWith(u". Sign in to GitHub to raise the limit to 5,000 requests an hour."_s),
        qPrintable(scan->leftOutNote));
}

// Past 5,000 SKILL.md files the rest are left out, and the inspection says so.
void TestSkillInspection::theOuterCapIsSaid()
{
    FakeGitRepository repository;
    repository.addFile(u"skills/same/SKILL.md"_s, skillMarkdown(u"same"_s));
    repository.commit();
    const QString sha = repository.blobSha(u"skills/same/SKILL.md"_s);
    QJsonArray entries;
    // The bound is inclusive, so this makes 5,001 entries, s0 to s5000, one past the cap. They
    // share the id and size of the one real blob, so the server can answer for all of them.
    for (int i = 0; i <= 5'000; ++i)
        entries.append(QJsonObject{{u"path"_s, u"skills/s%1/SKILL.md"_s.arg(i)}, {u"mode"_s, u"100644"_s},
            {u"type"_s, u"blob"_s}, {u"sha"_s, sha}, {u"size"_s, skillMarkdown(u"same"_s).size()}});
    // Replaces just the tree reply. The archive still holds the single folder skills/same, so it
    // has no file at the listed paths, and the content is fetched as a blob.
    m_github.override(
        api, treePath(repository), FakeReply::json(QJsonObject{{u"tree"_s, entries}, {u"truncated"_s, false}}));
    inspect(repository);

    QVERIFY2(m_installer->scan(), qPrintable(m_installer->status()->error()));
    const SkillInspection scan = *m_installer->scan();
    QCOMPARE(scan.candidates.size(), 5'000);
    // All names are equal here, and the candidates end with s4999, so s5000 is what fell to the
    // cap. Plain text order would have ended with s999.
    QCOMPARE(scan.candidates.last().path, u"skills/s4999"_s);
    QCOMPARE(scan.skillFileCount, 5'001);
    QCOMPARE(scan.leftOutCount, 1);
    // Numbers go through the default locale on both sides, so the test doesn't depend on the
    // machine's digit grouping. One file left out takes the singular "was".
    QCOMPARE(scan.leftOutNote,
        u"1 of %1 SKILL.md files was left out: Lumarin reads at most %2 from one repository."_s.arg(
            QLocale().toString(5'001), QLocale().toString(5'000)));
    // One blob serves every folder that holds the same SKILL.md.
    QCOMPARE(m_github.requestsTo(u"/repos/octo/skills/git/blobs/"_s + sha).size(), 1);
}

void TestSkillInspection::totalSizeLimitIsExact_data()
{
    QTest::addColumn<qint64>("extra");
    QTest::addColumn<bool>("offered");
    QTest::newRow("exactly 12,000,000 bytes") << 0LL << true;
    QTest::newRow("one byte more") << 1LL << false;
}

void TestSkillInspection::totalSizeLimitIsExact()
{
    QFETCH(qint64, extra);
    QFETCH(bool, offered);
    FakeGitRepository repository;
    const QByteArray marker = skillMarkdown(u"big"_s);
    repository.addFile(u"big/SKILL.md"_s, marker);
    // Five parts make 10,000,000 bytes, and the last file fills up what SKILL.md leaves of the
    // remaining 2,000,000. The total is 12,000,000 plus extra. No file exceeds 2,000,000 bytes in
    // either row, so the added byte matters to the total alone. The different letters give each
    // part content of its own.
    for (int i = 0; i < 5; ++i)
        repository.addFile(u"big/part%1.bin"_s.arg(i), QByteArray(2'000'000, char('a' + i)));
    repository.addFile(u"big/rest.bin"_s, QByteArray(2'000'000 - marker.size() + extra, 'z'));
    repository.commit();
    inspect(repository);

    // Expects a result exactly when the row says so. At the limit the total is checked as well,
    // which shows that SKILL.md counts towards it.
    QCOMPARE(m_installer->scan().has_value(), offered);
    if (offered)
        QCOMPARE(m_installer->scan()->candidates.first().totalBytes(), 12'000'000);
    else
        QCOMPARE(m_installer->status()->error(), noValidSkill);
}

// The skill without a description comes first by path, so the test also shows that skipping it
// doesn't end the search.
void TestSkillInspection::skillWithoutDescriptionIsSkipped()
{
    FakeGitRepository repository;
    repository.addFile(u"a/SKILL.md"_s, "---\nname: quiet\n---\nNo description.");
    repository.addFile(u"b/SKILL.md"_s, skillMarkdown(u"loud"_s));
    repository.commit();
    inspect(repository);
    QVERIFY2(m_installer->scan(), qPrintable(m_installer->status()->error()));
    QCOMPARE(names(*m_installer->scan()), QStringList{u"loud"_s});
}

void TestSkillInspection::branchNamesAreEscapedForThePath_data()
{
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QByteArray>("target");
    // A bare "#" in a URL begins the fragment, and the server would be asked for the branch "fix";
    // as %23 it stays part of the path. The slash is expected unescaped.
    QTest::newRow("slash stays") << u"feature/x"_s << QByteArray("/repos/octo/skills/commits/feature/x");
    QTest::newRow("hash is escaped") << u"fix#2"_s << QByteArray("/repos/octo/skills/commits/fix%232");
}

void TestSkillInspection::branchNamesAreEscapedForThePath()
{
    QFETCH(QString, branch);
    QFETCH(QByteArray, target);
    // Names the repository's branch, which the inspector then learns from the repository reply and
    // puts into the commit request.
    FakeGitRepository repository(branch);
    repository.addFile(u"SKILL.md"_s, skillMarkdown(u"branchy"_s));
    repository.commit();
    inspect(repository);
    QCOMPARE(m_installer->status()->error(), QString());
    // The iterator points into the server's own list, which doesn't change until the next
    // inspection. The prefix finds the request, and the comparison uses target, where the escaping
    // is still visible.
    const auto commits = std::ranges::find_if(m_github.requests(),
        [](const FakeRequest &request) { return request.path.startsWith(u"/repos/octo/skills/commits/"_s); });
    QVERIFY(commits != m_github.requests().cend());
    QCOMPARE(commits->target, target);
}

void TestSkillInspection::brokenBlobsAreSkipped_data()
{
    QTest::addColumn<QString>("defect");
    QTest::newRow("size differs from the content") << u"size"_s;
    QTest::newRow("not base64") << u"base64"_s;
    QTest::newRow("other encoding") << u"encoding"_s;
    QTest::newRow("not UTF-8") << u"utf8"_s;
}

void TestSkillInspection::brokenBlobsAreSkipped()
{
    QFETCH(QString, defect);
    // With archives off, SKILL.md has to come from the blob endpoint, where the altered reply is
    // planted.
    m_github.setArchivesAvailable(false);
    const auto restored = qScopeGuard([this] { m_github.setArchivesAvailable(true); });
    FakeGitRepository repository;
    repository.addFile(u"SKILL.md"_s, skillMarkdown(u"victim"_s));
    repository.commit();
    const QString blobSha = repository.blobSha(u"SKILL.md"_s);
    // Starts from the reply the server would really give, so that a row changes one chosen field
    // of an otherwise genuine answer.
    const std::optional<QJsonObject> served = repository.blobJson(blobSha);
    QVERIFY2(served, qPrintable(u"no blob "_s + blobSha));
    QJsonObject blob = *served;
    // The size row claims one byte more than the content has. The base64 row swaps the first
    // character for "*", which isn't in the alphabet, and keeps the length. The encoding row
    // changes the label and leaves the content alone. In the last branch toUtf8() writes the two
    // characters as C3 BF C3 BE, which are then replaced by the bare bytes FF FE.
    if (defect == u"size"_s)
        blob[u"size"_s] = blob[u"size"_s].toInt() + 1;
    else if (defect == u"base64"_s)
        blob[u"content"_s] = blob[u"content"_s].toString().replace(0, 1, u"*"_s);
    else if (defect == u"encoding"_s)
        blob[u"encoding"_s] = u"utf-8"_s;
    else
        blob[u"content"_s] = FakeGitRepository::githubBase64(
            skillMarkdown(u"victim"_s, u"\xff\xfe"_s).replace("\xc3\xbf\xc3\xbe", "\xff\xfe"));
    m_github.override(api, u"/repos/octo/skills/git/blobs/"_s + blobSha, FakeReply::json(blob));
    inspect(repository);
    // A bad blob isn't reported as an error of its own: its skill is dropped, and with no other
    // skill the repository counts as having none.
    QCOMPARE(m_installer->status()->error(), noValidSkill);
}

void TestSkillInspection::failures_data()
{
    QTest::addColumn<QString>("step"); // which call misbehaves
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("error");

    QJsonArray entries;
    // Inclusive bound again: 35,001 well-formed entries, so the count is what gets the tree
    // refused. The first entry, f0, is reused below as a tree without SKILL.md.
    for (int i = 0; i <= 35'000; ++i)
        entries.append(QJsonObject{{u"path"_s, u"f%1"_s.arg(i)}, {u"mode"_s, u"100644"_s}, {u"type"_s, u"blob"_s},
            {u"sha"_s, QString(40, u'a')}, {u"size"_s, 1}});
    const QString blocked = u"Security check blocked this package: "_s;

    QTest::newRow("repository not found")
        << u"repository"_s << FakeReply::json(QJsonObject{{u"message"_s, u"Not Found"_s}}, 404)
        << u"GitHub returned HTTP 404. Try again, or sign in if rate limited."_s;
    QTest::newRow("commit rate-limited") << u"commit"_s << FakeReply::rateLimited(429)
                                         << u"GitHub returned HTTP 429. Try again, or sign in if rate limited."_s;
    // The flag alone must be enough, as the list is empty. A cut-off tree could hide files of a
    // skill, so it isn't read as a repository without skills.
    QTest::newRow("truncated tree") << u"tree"_s
                                    << FakeReply::json(QJsonObject{{u"tree"_s, QJsonArray()}, {u"truncated"_s, true}})
                                    << blocked + u"GitHub returned a truncated or oversized repository tree."_s;
    QTest::newRow("35,001 entries") << u"tree"_s
                                    << FakeReply::json(QJsonObject{{u"tree"_s, entries}, {u"truncated"_s, false}})
                                    << blocked + u"GitHub returned a truncated or oversized repository tree."_s;
    QTest::newRow("no SKILL.md")
        << u"tree"_s << FakeReply::json(QJsonObject{{u"tree"_s, QJsonArray{entries.at(0)}}, {u"truncated"_s, false}})
        << u"This repository contains no valid skill at this location. No SKILL.md files were found."_s;
    // Ids go into request paths: one that is a path must stop the inspection before any request.
    const QString pathForId = u"../../../../user"_s;
    const QString unreadable = u"The data couldn't be read because it isn't in the correct format."_s;
    // The commit's own id is well formed here, which leaves the tree id as the reason for the
    // refusal. The next row is the reverse: a proper tree id and a commit id that is wrong by its
    // letter case alone.
    QTest::newRow("commit's tree id is a path")
        << u"commit"_s
        << FakeReply::json(QJsonObject{{u"sha"_s, QString(40, u'a')},
               {u"commit"_s, QJsonObject{{u"tree"_s, QJsonObject{{u"sha"_s, pathForId}}}}}})
        << unreadable;
    QTest::newRow("commit id in upper case")
        << u"commit"_s
        << FakeReply::json(QJsonObject{{u"sha"_s, QString(40, u'A')},
               {u"commit"_s, QJsonObject{{u"tree"_s, QJsonObject{{u"sha"_s, QString(40, u'b')}}}}}})
        << unreadable;
    // Takes a valid entry and changes its path and id, so it counts as a SKILL.md and its blob id
    // is the one thing wrong with it.
    QJsonObject markerWithPath = entries.at(0).toObject();
    markerWithPath[u"path"_s] = u"SKILL.md"_s;
    markerWithPath[u"sha"_s] = pathForId;
    QTest::newRow("SKILL.md's blob id is a path")
        << u"tree"_s << FakeReply::json(QJsonObject{{u"tree"_s, QJsonArray{markerWithPath}}, {u"truncated"_s, false}})
        << unreadable;
    // One byte over the limit, sent as plain spaces; the expected message is about size, so the
    // length is judged before the body is read as JSON.
    QTest::newRow("blob reply over 3,000,000 bytes")
        << u"blob"_s << FakeReply::raw(200, QByteArray(3'000'001, ' '))
        << blocked + u"Metadata or file response exceeds the safety limit."_s;
}

void TestSkillInspection::failures()
{
    QFETCH(QString, step);
    QFETCH(FakeReply, reply);
    QFETCH(QString, error);
    FakeGitRepository repository;
    repository.addFile(u"SKILL.md"_s, skillMarkdown(u"fine"_s));
    repository.commit();
    // Translates the step column into the path to override. The ids in it come from this test's
    // commit, so the table can't be built in failures_data().
    const QMap<QString, QString> paths{
        {u"repository"_s, u"/repos/octo/skills"_s},
        {u"commit"_s, u"/repos/octo/skills/commits/main"_s},
        {u"tree"_s, treePath(repository)},
        {u"blob"_s, u"/repos/octo/skills/git/blobs/"_s + repository.blobSha(u"SKILL.md"_s)},
    };
    m_github.override(api, paths.value(step), reply);
    m_github.setArchivesAvailable(step != u"blob"_s); // the SKILL.md from its blob, not the archive
    const auto restored = qScopeGuard([this] { m_github.setArchivesAvailable(true); });
    inspect(repository);
    // The error text, the missing scan and the cleared busy flag are checked together, since a
    // failure at whatever step must leave the controller ready for another try.
    QCOMPARE(m_installer->status()->error(), error);
    QVERIFY(!m_installer->scan());
    QVERIFY(!m_installer->status()->busy());
}

void TestSkillInspection::invalidRepositoryIsRefusedBeforeAnyRequest()
{
    // No repository is served, because the name must be turned down before anything is sent. The
    // inspector is shown all the same, so there is a place for the error to appear.
    awaitTask(m_installer->inspect(u"octo/../etc"_s));
    QCOMPARE(m_installer->status()->error(), u"This is not a valid GitHub owner/repository."_s);
    QVERIFY(m_installer->showingInspector());
    QVERIFY(!m_installer->status()->busy());
    QVERIFY(m_github.requests().isEmpty());
}

void TestSkillInspection::newInspectionClearsThePreviousResultAtOnce()
{
    FakeGitRepository repository;
    repository.addFile(u"SKILL.md"_s, skillMarkdown(u"first"_s));
    repository.commit();
    inspect(repository);
    // Sets both kinds of user choice, since they fare differently: the approval belongs to the
    // inspected content and is dropped, while the chosen target is still there at the end.
    m_installer->setApprovedRisk(true);
    m_installer->setTargetSelected(SkillTarget::Cursor, true);

    m_github.serveRepository(u"octo/skills"_s, repository);
    // Started but not awaited, so the checks that follow see the state as inspect() left it on
    // returning, before the event loop could deliver a reply.
    auto running = m_installer->inspect(u"octo/skills"_s);
    QVERIFY(!m_installer->scan());
    QVERIFY(!m_installer->approvedRisk());
    QVERIFY(m_installer->status()->busy());
    QCOMPARE(m_installer->selectedPath(), u"."_s);
    // The task is moved into the wait and finishes there; leaving the test earlier would abandon
    // an inspection under way.
    awaitTask(std::move(running));
    QVERIFY(m_installer->selectedTargets().contains(SkillTarget::Cursor));
    QVERIFY(!m_installer->status()->busy());
}

// Provides a main() with a core application, enough for the event loop that networking and
// awaiting need, without a display. The moc output is included after it because the Q_OBJECT class
// is defined in a source file.
QTEST_GUILESS_MAIN(TestSkillInspection)
#include "tst_skillinspection.moc"
