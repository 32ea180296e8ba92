// SPDX-License-Identifier: MIT
#include "fakegithub.h"
#include "fakegitrepository.h"
#include "skills/local/skillinventory.h"
#include "skills/source/gitblobhasher.h"
#include "terminalrunner.h"
#include "testfiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Runs the command-line binary and judges it by exit code, output, requests made and the bytes
// left on disk. One fake GitHub and one repository, filled before the first test, serve the whole
// run, while init() gives each test and each data row a new temporary root. A typical test
// installs a skill, changes the project or its lock, clears the request log, takes a snapshot,
// runs a command and compares. matchesLock() reads the lock and the copies itself, so its answer
// doesn't rest on what the binary reports. Order matters at the end: the last test moves the
// repository's head.
const QString team = u"team/skills"_s;
const QString lockName = u"lumarin.lock.json"_s;

// Puts the name and a description into the front matter and the body after it: "style" with "Write
// plainly.\n" gives "---\nname: style\ndescription: The team's style.\n---\nWrite plainly.\n". The
// body must bring its own final newline.
QByteArray skillFile(const QString &name, const QString &body)
{
    return (u"---\nname: "_s + name + u"\ndescription: The team's "_s + name + u".\n---\n"_s + body).toUtf8();
}

// Every file of a folder by relative path, with its git blob id.
QMap<QString, QString> blobsUnder(const QString &folder)
{
    QMap<QString, QString> blobs;
    // Without Hidden and System, a dot file or a dangling link added to a copy would be passed
    // over and the copy would still look exact. Folders themselves aren't listed, so an empty one
    // leaves no trace in the result.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The extra 1 drops the slash after the folder: under "/p/style", the file
        // "/p/style/examples/one.md" becomes "examples/one.md". The folder must therefore be given
        // without a trailing slash, or the first letter of each path is lost.
        blobs.insert(path.mid(folder.size() + 1), QString::fromLatin1(GitBlobHasher::digest(readFile(path))));
    }
    return blobs;
}

// Maps an agent's id in the lock to the folder its copies go to. It covers the agents these tests
// install for; a test that installs for another must add it here, since value() gives an empty
// string for an unknown id and matchesLock() would then look in the wrong folder.
const QMap<QString, QString> agentFolders{
    {u"codex"_s, u".agents/skills"_s}, {u"claude"_s, u".claude/skills"_s}, {u"cursor"_s, u".cursor/skills"_s}};

// Checked apart from the code under test: each locked copy holds exactly the locked files, byte for byte.
bool matchesLock(const QString &project)
{
    // A lock that isn't valid JSON parses to a null document, whose object and array are empty, so
    // it ends at the last return as false.
    const QJsonArray entries
        = QJsonDocument::fromJson(readFile(project + u'/' + lockName)).object().value(u"skills"_s).toArray();
    for (const QJsonValue entry : entries) {
        // Built once per entry and compared with each agent's copy, since an entry lists its files
        // once for all the agents it names.
        QMap<QString, QString> locked;
        for (const QJsonValue file : entry[u"files"_s].toArray())
            locked.insert(file[u"path"_s].toString(), file[u"sha"_s].toString());
        for (const QJsonValue agent : entry[u"agents"_s].toArray()) {
            const QString folder
                = project + u'/' + agentFolders.value(agent.toString()) + u'/' + entry[u"name"_s].toString();
            // Comparing whole maps catches a missing file, an extra file and a changed one alike:
            // with SKILL.md and rules.md locked, a copy that also holds notes.md has three keys
            // against two and fails.
            if (blobsUnder(folder) != locked)
                return false;
        }
    }
    // With no entries the loop checks nothing, so an empty or unreadable lock must not count as a
    // match.
    return !entries.isEmpty();
}

} // namespace

// Skills installed into a project's agent folders, its lumarin.lock.json, and restoring a clone to
// exactly what the lock names, through the real binary against the fake GitHub.
class TestProjectSkills : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other functions; if a check in it fails, none of the tests
    // run.
    void initTestCase();
    // Qt Test runs this before each test function and again before each row of a data-driven one,
    // so rows can't see each other's files.
    void init();

    void installListAndRemoveKeepTheLock();
    void restore_data();
    void restore();
    void frozen_data();
    void frozen();
    void hostileLocksAreRefused_data();
    void hostileLocksAreRefused();
    void linksInAProjectAreNeverFollowed();
    void twoHomesInstallIntoOneProjectAtOnce();
    void concurrentRestoresOfOneCloneAllEndExact();
    void recordsOfAProjectThatIsGoneCanBeForgotten();
    void duplicateNotesSpanTheProjectAndHome();
    // Last: it adds a commit to the team's repository.
    void aTeammatesNewerLockUpdatesAnUnchangedCopy();

private:
    // Built anew for each call because init() replaces m_root; a stored runner would keep the path
    // of a folder that has been removed.
    [[nodiscard]] TerminalRunner runner() const
    {
        return TerminalRunner(QStringLiteral(LUMARIN_BINARY), m_github, m_root->path());
    }
    // The environment holds variables for this one run, as when frozen() cuts off the session bus
    // and the network.
    TerminalRun run(const QStringList &arguments, const QHash<QString, QString> &environment = {})
    {
        return runner().run(arguments, environment);
    }
    // Only forms the path; init() creates "app" and "other", and a test that uses another name
    // creates it itself. An empty name gives the folder that holds all the projects.
    [[nodiscard]] QString project(const QString &name) const { return m_root->path() + u"/projects/"_s + name; }
    // Installs a skill of the team's repository into a project for the agents named.
    bool install(const QString &projectFolder, const QString &skill, const QStringList &agents);
    // A new project holding only a copy of another's lock, as a teammate's clone does.
    [[nodiscard]] QString cloneOf(const QString &projectFolder, const QString &name) const;
    // The project, the home folder and Lumarin's data: everything a command could change.
    [[nodiscard]] QStringList everything() const { return contentSnapshot(m_root->path()); }
    // Counts logged requests whose path contains the given part, so a test can tell a fetch of
    // file contents from other requests.
    [[nodiscard]] qsizetype requestsTo(const QString &pathPart) const;

    // Shared by all tests. Its request log grows with each command that reaches it, so a test that
    // counts requests clears the log after its own installs.
    FakeGitHub m_github;
    // Commits stay for the rest of the run, as init() doesn't reset the repository. Tests
    // therefore ask it for head() and blobSha() instead of holding fixed ids.
    FakeGitRepository m_repository;
    // Owns the current root. Assigning a new QTemporaryDir destroys the old one, which deletes its
    // folder from disk.
    std::unique_ptr<QTemporaryDir> m_root;
};

// Makes two skills, one with its files side by side and one with a subfolder, so that relative
// paths with a slash are covered too. The repository is served just once: the last test commits
// again without another call and expects the new head to be installed.
void TestProjectSkills::initTestCase()
{
    QVERIFY(m_github.start());
    m_repository.addFile(u"skills/lint-rules/SKILL.md"_s, skillFile(u"lint-rules"_s, u"Follow rules.md.\n"_s));
    m_repository.addFile(u"skills/lint-rules/rules.md"_s, "1. Prefer early returns.\n");
    m_repository.addFile(u"skills/style/SKILL.md"_s, skillFile(u"style"_s, u"Write plainly.\n"_s));
    m_repository.addFile(u"skills/style/examples/one.md"_s, "Short sentences.\n");
    m_repository.commit();
    m_github.serveRepository(team, m_repository);
}

void TestProjectSkills::init()
{
    // Comes first, because runner() and project() both read m_root.
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(runner().home()));
    for (const QString &name : {u"app"_s, u"other"_s})
        QVERIFY(QDir().mkpath(project(name)));
    // The server outlives the test, so overrides and logged requests left by the one before would
    // otherwise leak into this one.
    m_github.clearOverrides();
    m_github.clearRequests();
}

// Accepts the risks up front, so a failure has some other cause. On a nonzero exit it logs the
// binary's error output and returns false, which lets the caller's QVERIFY stop the test with the
// reason already printed.
bool TestProjectSkills::install(const QString &projectFolder, const QString &skill, const QStringList &agents)
{
    QStringList arguments{
        u"skill"_s, u"install"_s, team, u"--skill"_s, skill, u"--project"_s, projectFolder, u"--accept-risks"_s};
    // Repeats the flag for each agent: "claude" and "codex" become --agent claude --agent codex in
    // a single run.
    for (const QString &agent : agents)
        arguments += {u"--agent"_s, agent};
    const TerminalRun installed = run(arguments);
    if (installed.exitCode != 0)
        qWarning() << installed.err;
    return installed.exitCode == 0;
}

// The clone has a lock but no copies and no records of its own. QFile::copy() doesn't overwrite,
// so the name must be one whose folder has no lock yet.
QString TestProjectSkills::cloneOf(const QString &projectFolder, const QString &name) const
{
    const QString clone = project(name);
    QDir().mkpath(clone);
    QFile::copy(projectFolder + u'/' + lockName, clone + u'/' + lockName);
    return clone;
}

qsizetype TestProjectSkills::requestsTo(const QString &pathPart) const
{
    return std::ranges::count_if(
        m_github.requests(), [&](const FakeRequest &request) { return request.path.contains(pathPart); });
}

void TestProjectSkills::installListAndRemoveKeepTheLock()
{
    const QString app = project(u"app"_s);
    // Reached through a link to the folder that holds it, the project is still the same one.
    QVERIFY(QFile::link(m_root->path() + u"/projects"_s, m_root->path() + u"/alias"_s));
    // The install goes in through the alias, while the checks and commands below use the direct
    // path. They find the copies, the lock and the records only if both paths lead to one project.
    QVERIFY(install(m_root->path() + u"/alias/app"_s, u"lint-rules"_s, {u"claude"_s, u"codex"_s}));
    QVERIFY(QFileInfo(app + u"/.claude/skills/lint-rules/SKILL.md"_s).isFile());
    // A project install must leave the user's own agent folder alone, not even creating it.
    QVERIFY(!QFileInfo::exists(runner().home() + u"/.claude"_s));
    QVERIFY(matchesLock(app));

    // Kept as raw bytes, since the final newline and the lack of a machine path can't be seen once
    // the JSON is parsed.
    const QByteArray lock = readFile(app + u'/' + lockName);
    QVERIFY(lock.endsWith("}\n"));
    QVERIFY(!lock.contains(m_root->path().toUtf8())); // no machine path
    // Both agents share one entry, because they hold the same version of the same skill.
    const QJsonObject entry = QJsonDocument::fromJson(lock)[u"skills"_s][0].toObject();
    QCOMPARE(entry[u"agents"_s].toArray(), QJsonArray({u"claude"_s, u"codex"_s}));
    QCOMPARE(entry[u"commit"_s].toString(), m_repository.head());

    // The list has one record per agent and skill, so the single lock entry for two agents shows
    // up as 2.
    QCOMPARE(run({u"skill"_s, u"list"_s, u"--project"_s, app, u"--json"_s}).json().toArray().size(), 2);
    // Without --project the command looks at the home folder's skills, and none were installed
    // there.
    QCOMPARE(run({u"skill"_s, u"list"_s, u"--json"_s}).json().toArray().size(), 0);
    QCOMPARE(
        run({u"skill"_s, u"verify"_s, u"lint-rules"_s, u"--agent"_s, u"claude"_s, u"--project"_s, app}).exitCode, 0);
    // The user's own skills know nothing of the project's.
    QCOMPARE(run({u"skill"_s, u"remove"_s, u"lint-rules"_s, u"--agent"_s, u"codex"_s}).exitCode, 1);

    // A copy deleted by hand leaves only its record to remove.
    QVERIFY(QDir(app + u"/.agents/skills/lint-rules"_s).removeRecursively());
    QCOMPARE(
        run({u"skill"_s, u"remove"_s, u"lint-rules"_s, u"--agent"_s, u"codex"_s, u"--project"_s, app}).exitCode, 0);
    // Removing one of two agents shortens the entry's agent list and keeps the entry.
    QCOMPARE(QJsonDocument::fromJson(readFile(app + u'/' + lockName))[u"skills"_s][0][u"agents"_s].toArray(),
        QJsonArray({u"claude"_s}));
    QCOMPARE(
        run({u"skill"_s, u"remove"_s, u"lint-rules"_s, u"--agent"_s, u"claude"_s, u"--project"_s, app}).exitCode, 0);
    // With its last agent gone the entry goes too, but the file stays. Comparing bytes also pins
    // the indentation, the key order and the final newline of an empty lock.
    QCOMPARE(readFile(app + u'/' + lockName), QByteArray("{\n  \"version\": 1,\n  \"skills\": []\n}\n"));
    QVERIFY(!QFileInfo::exists(app + u"/.claude/skills/lint-rules"_s));
}

// The state a restore starts from. Empty, RisksNotAccepted, SplitEntries and WindowsLineEnds use a
// folder with only the lock; InPlace, DeletedByHand and Edited use the project that was installed
// into.
enum class Clone { Empty, InPlace, DeletedByHand, Edited, RisksNotAccepted, SplitEntries, WindowsLineEnds };

// The lock as a merge of two branches leaves it: lint-rules's agents in two entries of one version.
QByteArray splitLintRules(const QByteArray &lock)
{
    QJsonObject document = QJsonDocument::fromJson(lock).object();
    QJsonArray skills;
    for (const QJsonValue entry : document.value(u"skills"_s).toArray()) {
        const QJsonArray agents = entry[u"agents"_s].toArray();
        // Other skills pass through unchanged, so just the one skill is split.
        if (entry[u"name"_s] != u"lint-rules"_s) {
            skills.append(entry);
            continue;
        }
        // Each agent gets a copy of the entry with the same commit and files. With lint-rules
        // locked for claude and cursor and style for codex, 2 entries become 3.
        for (const QJsonValue agent : agents) {
            QJsonObject one = entry.toObject();
            one.insert(u"agents"_s, QJsonArray{agent});
            skills.append(one);
        }
    }
    document.insert(u"skills"_s, skills);
    // Qt writes the keys in its own sorted order and indentation, so the text differs from what
    // the binary writes. restore() can thus also check that a lock laid out differently is left as
    // it was.
    return QJsonDocument(document).toJson();
}

void TestProjectSkills::restore_data()
{
    QTest::addColumn<Clone>("clone");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("into an empty clone") << Clone::Empty << 0;
    QTest::newRow("everything already in place") << Clone::InPlace << 0;
    QTest::newRow("a copy deleted by hand is put back") << Clone::DeletedByHand << 0;
    QTest::newRow("an edited copy is refused and kept") << Clone::Edited << 1;
    QTest::newRow("nothing written until the risks are accepted") << Clone::RisksNotAccepted << 1;
    QTest::newRow("one version locked in two entries") << Clone::SplitEntries << 0;
    QTest::newRow("a lock checked out with Windows line ends") << Clone::WindowsLineEnds << 0;
}

void TestProjectSkills::restore()
{
    QFETCH(Clone, clone);
    QFETCH(int, exitCode);
    const QString app = project(u"app"_s);
    // Two agents for this skill and one for the next make 3 copies in 2 lock entries, the numbers
    // the checks below count on.
    QVERIFY(install(app, u"lint-rules"_s, {u"claude"_s, u"cursor"_s}));
    QVERIFY(install(app, u"style"_s, {u"codex"_s}));
    const QString edited = app + u"/.claude/skills/lint-rules/rules.md"_s;
    const bool fresh = clone == Clone::Empty || clone == Clone::RisksNotAccepted || clone == Clone::SplitEntries
        || clone == Clone::WindowsLineEnds;
    // A fresh target is a second project that the binary has no records for; otherwise the damage
    // is done to the installed project itself.
    const QString target = fresh ? cloneOf(app, u"clone"_s) : app;
    if (clone == Clone::SplitEntries)
        QVERIFY(writeFile(target + u'/' + lockName, splitLintRules(readFile(target + u'/' + lockName))));
    if (clone == Clone::WindowsLineEnds)
        QVERIFY(writeFile(target + u'/' + lockName, readFile(target + u'/' + lockName).replace("\n", "\r\n")));
    if (clone == Clone::Edited)
        QVERIFY(writeFile(edited, "1. My own rule.\n"));
    if (clone == Clone::DeletedByHand)
        QVERIFY(QDir(app + u"/.claude/skills/lint-rules"_s).removeRecursively());
    // Read after the lock has been split or given other line ends, so the comparison is with the
    // very bytes the restore was handed.
    const QByteArray lock = readFile(target + u'/' + lockName);
    // The two installs above made requests of their own, which would spoil the InPlace check for
    // none.
    m_github.clearRequests();
    const QStringList before = contentSnapshot(target);

    QStringList arguments{u"skill"_s, u"restore"_s, u"--project"_s, target};
    if (clone != Clone::RisksNotAccepted)
        arguments += u"--accept-risks"_s;
    const TerminalRun restored = run(arguments);
    QCOMPARE(restored.exitCode, exitCode);
    QCOMPARE(readFile(target + u'/' + lockName), lock); // a restore follows the lock, never changes it
    switch (clone) {
    case Clone::DeletedByHand:
    case Clone::Empty:
        QVERIFY(matchesLock(target));
        // Restoring must also record the copies, not just write them: lint-rules for two agents
        // and style for one make 3.
        QCOMPARE(run({u"skill"_s, u"list"_s, u"--project"_s, target, u"--json"_s}).json().toArray().size(), 3);
        break;
    case Clone::SplitEntries:
    case Clone::WindowsLineEnds: {
        QVERIFY(matchesLock(target));
        // An install the user asks for rewrites the lock, with its line ends and its entries apart.
        QVERIFY(install(target, u"style"_s, {u"cursor"_s}));
        const QByteArray rewritten = readFile(target + u'/' + lockName);
        // Equal counts mean that each newline has its carriage return, so no line was written the
        // other way. The split lock used plain newlines and must still have no "\r\n" at all.
        QCOMPARE(rewritten.count("\r\n"), clone == Clone::WindowsLineEnds ? rewritten.count('\n') : 0);
        const QJsonArray entries = QJsonDocument::fromJson(rewritten)[u"skills"_s].toArray();
        // The new agent joins the existing style entry, so the install adds none: lint-rules twice
        // and style make 3 for the split lock, and lint-rules and style make 2 otherwise.
        QCOMPARE(entries.size(), clone == Clone::SplitEntries ? 3 : 2);
        break;
    }
    case Clone::InPlace:
        QCOMPARE(m_github.requests().size(), 0); // nothing to fetch, nothing asked
        QCOMPARE(contentSnapshot(target), before);
        break;
    case Clone::Edited:
        // The output names the file that stopped the restore, and the user's text must survive
        // even though the risks were accepted.
        QVERIFY(restored.out.contains(u"modified  rules.md"_s));
        QCOMPARE(readFile(edited), QByteArray("1. My own rule.\n"));
        break;
    case Clone::RisksNotAccepted:
        // The review is shown on standard output although nothing is written, and the error output
        // names the flag that would let the restore go on.
        QVERIFY(restored.out.contains(u"Content review of lint-rules"_s));
        QVERIFY(restored.err.contains(u"--accept-risks"_s));
        QCOMPARE(contentSnapshot(target), before);
        break;
    }
}

// Each state except Exact departs from the lock in one way, set up in frozen() after the install.
enum class Frozen {
    Exact,
    Missing,
    Modified,
    Extra,
    EmptyFolder,
    SetUid,
    WorldWritable,
    Committed,
    OtherFolder,
    LinkedFolder,
    LinkedParent,
    Overfull,
};

void TestProjectSkills::frozen_data()
{
    QTest::addColumn<Frozen>("state");
    QTest::addColumn<int>("exitCode");
    // Text that must appear in the output, spacing included. The status word is padded to ten
    // characters, so "modified" is followed by two spaces, "unsafe" by four and "extra" by five.
    QTest::addColumn<QString>("listed");
    QTest::newRow("every skill exact") << Frozen::Exact << 0 << u"Every skill is exactly as locked."_s;
    QTest::newRow("a clone with nothing restored")
        << Frozen::Missing << 1 << u"lint-rules  Claude Code  Missing here"_s;
    QTest::newRow("a modified file") << Frozen::Modified << 1 << u"modified  rules.md"_s;
    QTest::newRow("an extra file") << Frozen::Extra << 1 << u"extra     notes.md"_s;
    QTest::newRow("an extra empty folder") << Frozen::EmptyFolder << 1 << u"extra     drafts/  (an empty folder)"_s;
    QTest::newRow("a set-uid file") << Frozen::SetUid << 1 << u"unsafe    rules.md: set-uid"_s;
    QTest::newRow("a world-writable folder")
        << Frozen::WorldWritable << 1 << u"unsafe    the skill's folder: writable by other users"_s;
    // A pull request that commits a skill folder straight into a folder an agent loads.
    QTest::newRow("a skill folder the lock doesn't name")
        << Frozen::Committed << 1 << u"review  .github/skills/review  Not in the lock (loaded by GitHub Copilot)"_s;
    // The file is a true copy of the locked one, but the lock names only claude's folder; a known
    // skill in a place the lock doesn't give still counts as extra.
    QTest::newRow("the locked skill in a second folder")
        << Frozen::OtherFolder << 1
        << u"lint-rules  .agents/skills/lint-rules  Not in the lock (loaded by Codex, Cursor, Gemini CLI, "
           u"GitHub Copilot, OpenCode, Windsurf, Amp, Goose)"_s;
    // An agent follows a linked folder and loads what is behind it; nothing there is held exact.
    QTest::newRow(".github/skills a link to a folder of skills")
        << Frozen::LinkedFolder << 1 << u"skills  .github/skills  Not in the lock (loaded by GitHub Copilot)"_s;
    // Behind the link lies the locked copy itself, yet the link opens a second path to it for
    // other agents, so it is reported by the link's own name.
    QTest::newRow(".agents a link to .claude")
        << Frozen::LinkedParent << 1
        << u".agents  .agents/skills  Not in the lock (loaded by Codex, Cursor, Gemini CLI, GitHub Copilot, "
           u"OpenCode, Windsurf, Amp, Goose)"_s;
    // More entries than are looked at: one past the cut could be a skill nothing checked.
    QTest::newRow("more entries in .claude/skills than are looked at")
        << Frozen::Overfull << 1
        << u"skills  .claude/skills  Not in the lock (loaded by Claude Code, Cursor, "
           u"GitHub Copilot, OpenCode, Goose)"_s;
}

void TestProjectSkills::frozen()
{
    QFETCH(Frozen, state);
    QFETCH(int, exitCode);
    QFETCH(QString, listed);
    const QString app = project(u"app"_s);
    QVERIFY(install(app, u"lint-rules"_s, {u"claude"_s}));
    // Only Missing checks a clone; the other states alter the installed project in place.
    QString target = app;
    if (state == Frozen::Missing)
        target = cloneOf(app, u"clone"_s);
    if (state == Frozen::Modified)
        QVERIFY(writeFile(app + u"/.claude/skills/lint-rules/rules.md"_s, "changed\n"));
    const QString copy = app + u"/.claude/skills/lint-rules"_s;
    if (state == Frozen::Extra)
        QVERIFY(writeFile(copy + u"/notes.md"_s, "mine\n"));
    if (state == Frozen::EmptyFolder)
        QVERIFY(QDir(copy).mkdir(u"drafts"_s));
    // Adds the set-uid bit (04000) to ordinary 0755 permissions. The contents still match the
    // lock, so only a look at the file's mode can find this.
    if (state == Frozen::SetUid)
        QCOMPARE(::chmod(QFile::encodeName(copy + u"/rules.md"_s).constData(), 04755), 0);
    // Here too each file keeps its locked bytes; what changes is the folder's own mode.
    if (state == Frozen::WorldWritable)
        QCOMPARE(::chmod(QFile::encodeName(copy).constData(), 0777), 0);
    if (state == Frozen::Committed)
        QVERIFY(writeFile(app + u"/.github/skills/review/SKILL.md"_s,
            "---\nname: review\ndescription: Review pull requests the team's way\n---\n# Review\n"));
    // QFile::copy() doesn't create folders, so the first try fails while .agents/skills/lint-rules
    // doesn't exist, and the second branch makes the folder and copies again.
    if (state == Frozen::OtherFolder)
        QVERIFY(QFile::copy(copy + u"/SKILL.md"_s, app + u"/.agents/skills/lint-rules/SKILL.md"_s)
            || (QDir().mkpath(app + u"/.agents/skills/lint-rules"_s)
                && QFile::copy(copy + u"/SKILL.md"_s, app + u"/.agents/skills/lint-rules/SKILL.md"_s)));
    if (state == Frozen::LinkedFolder) {
        QVERIFY(writeFile(app + u"/shared/skills/review/SKILL.md"_s,
            "---\nname: review\ndescription: Review pull requests the team's way\n---\n# Review\n"));
        QVERIFY(QDir().mkpath(app + u"/.github"_s));
        // A relative target is resolved from the folder that holds the link, so from .github it
        // leads to shared/skills inside the same project.
        QVERIFY(QFile::link(u"../shared/skills"_s, app + u"/.github/skills"_s));
    }
    if (state == Frozen::Overfull) {
        // The installed lint-rules folder is already one entry, so maxEntries more files bring the
        // folder to one above the limit. Using the constant keeps the case just over the edge if
        // the limit changes.
        for (qsizetype i = 0; i < SkillInventory::maxEntries; ++i)
            QVERIFY(writeFile(app + u"/.claude/skills/notes-%1.md"_s.arg(i), "notes\n"));
    }
    if (state == Frozen::LinkedParent)
        QVERIFY(QFile::link(u".claude"_s, app + u"/.agents"_s));
    m_github.clearRequests();
    // Covers the home folder and the data as well as the project, so a check that wrote a record
    // or a cache there would fail too.
    const QStringList before = everything();

    // CI: no display, no keyring and no network.
    const TerminalRun checked = run({u"skill"_s, u"restore"_s, u"--frozen"_s, u"--project"_s, target},
        {{u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent"_s}, {u"https_proxy"_s, u"http://127.0.0.1:9"_s}});
    QCOMPARE(checked.exitCode, exitCode);
    QVERIFY2(checked.out.contains(listed), qPrintable(checked.out));
    QCOMPARE(everything(), before);
    QCOMPARE(m_github.requests().size(), 0);

    // The JSON answer must agree with the exit code: "exact" is true for the one row that expects
    // 0 and false for the rest.
    const TerminalRun json = run({u"skill"_s, u"restore"_s, u"--frozen"_s, u"--project"_s, target, u"--json"_s});
    QCOMPARE(json.json()[u"exact"_s].toBool(), exitCode == 0);
}

void TestProjectSkills::hostileLocksAreRefused_data()
{
    // In `from` and `to`, {head} stands for the locked commit and {rules} and {other} for two blob ids.
    QTest::addColumn<QString>("from");
    // Replaces the text in "from", turning a valid lock into the hostile one.
    QTest::addColumn<QString>("to");
    // False where reading the lock is enough to refuse it; true where the fault shows only once
    // the files are compared with the commit.
    QTest::addColumn<bool>("asksGitHub");
    QTest::addColumn<QString>("message");
    QTest::newRow("a path that climbs out")
        << u"\"path\": \"rules.md\""_s << u"\"path\": \"../../../.bashrc\""_s << false << u"can't be read"_s;
    // Shows that a commit must be given by its full id, since a short one is refused while the
    // lock is being read.
    QTest::newRow("a short commit") << u"\"commit\": \"{head}\""_s << u"\"commit\": \"abc123\""_s << false
                                    << u"can't be read"_s;
    QTest::newRow("an unknown agent") << u"[\"claude\"]"_s << u"[\"vim\"]"_s << false << u"can't be read"_s;
    // Drops the closing quote of a key, which leaves the file invalid as JSON.
    QTest::newRow("a damaged file") << u"\"skills\""_s << u"\"skills"_s << false << u"can't be read"_s;
    // The swapped-in id belongs to a real file of the same repository, but not to rules.md. The
    // lock reads well, and only the commit's own list of files shows the mismatch.
    QTest::newRow("files that are not the commit's")
        << u"{rules}"_s << u"{other}"_s << true << u"are not those of team/skills"_s;
    // A reviewer reads the first commit; a JSON reader would take the second.
    QTest::newRow("a second commit after the first")
        << u"\"commit\": \"{head}\","_s << u"\"commit\": \"{head}\", \"commit\": \"{other}\","_s << false
        << u"“commit” is given twice"_s;
}

void TestProjectSkills::hostileLocksAreRefused()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, asksGitHub);
    QFETCH(QString, message);
    // Puts the real ids in place of the placeholders, so the same row text fits whatever commit is
    // at the head. The ids hold no braces, so one replacement can't create a placeholder for the
    // next.
    const auto filled = [this](QString text) {
        return text.replace(u"{head}"_s, m_repository.head())
            .replace(u"{rules}"_s, m_repository.blobSha(u"skills/lint-rules/rules.md"_s))
            .replace(u"{other}"_s, m_repository.blobSha(u"skills/style/examples/one.md"_s))
            .toUtf8();
    };
    const QString app = project(u"app"_s);
    QVERIFY(install(app, u"lint-rules"_s, {u"claude"_s}));
    const QString clone = cloneOf(app, u"clone"_s);
    QByteArray lock = readFile(clone + u'/' + lockName);
    // If the lock's layout changed so that "from" no longer occurred, the replacement would do
    // nothing and a valid lock would be tested. This check fails first.
    QVERIFY(lock.contains(filled(from)));
    QVERIFY(writeFile(clone + u'/' + lockName, lock.replace(filled(from), filled(to))));
    m_github.clearRequests();
    const QStringList before = everything();

    const TerminalRun restored = run({u"skill"_s, u"restore"_s, u"--project"_s, clone, u"--accept-risks"_s});
    QCOMPARE(restored.exitCode, 1);
    QVERIFY2(restored.err.contains(message), qPrintable(restored.err));
    QCOMPARE(everything(), before); // the lock byte-identical, nothing written anywhere
    // GitHub must be asked in the one row that needs it and in no other.
    QCOMPARE(m_github.requests().isEmpty(), !asksGitHub);
    QCOMPARE(requestsTo(u"/git/blobs/"_s), 0); // refused before any file is fetched
    // Left out for the row that asks GitHub, because its lock is well formed and is found wrong
    // only by comparison with the commit.
    if (!asksGitHub) {
        // An install into that project is refused too, before anything is fetched.
        m_github.clearRequests();
        // Asks for a skill and an agent that the lock doesn't mention, so the refusal can come
        // only from the state of the lock itself.
        const TerminalRun installed = run({u"skill"_s, u"install"_s, team, u"--skill"_s, u"style"_s, u"--agent"_s,
            u"codex"_s, u"--project"_s, clone, u"--accept-risks"_s});
        QCOMPARE(installed.exitCode, 1);
        QCOMPARE(everything(), before);
        QCOMPARE(m_github.requests().size(), 0);
    }
}

void TestProjectSkills::linksInAProjectAreNeverFollowed()
{
    const QString app = project(u"app"_s);
    const QString elsewhere = m_root->path() + u"/elsewhere"_s;
    QVERIFY(QDir().mkpath(elsewhere + u"/skills"_s));
    // The agent's folder leads out of the project, so an install that followed it would write into
    // elsewhere/skills.
    QVERIFY(QFile::link(elsewhere, app + u"/.claude"_s));
    // Here the project folder itself is the link. That is refused, unlike a link further up the
    // path, which installListAndRemoveKeepTheLock() uses with success.
    QVERIFY(QFile::link(app, project(u"linked"_s)));
    // A lambda, so that each call takes a new snapshot. It covers all the projects and the link's
    // target, where a followed link would show.
    const auto projectsAndElsewhere = [&] { return contentSnapshot(project({})) + contentSnapshot(elsewhere); };
    const QStringList before = projectsAndElsewhere();

    for (const QString &folder : {app, project(u"linked"_s)}) {
        const TerminalRun installed = run({u"skill"_s, u"install"_s, team, u"--skill"_s, u"lint-rules"_s, u"--agent"_s,
            u"claude"_s, u"--project"_s, folder, u"--accept-risks"_s});
        QCOMPARE(installed.exitCode, 1);
        QVERIFY2(installed.err.contains(u"link"_s), qPrintable(installed.err));
    }
    QCOMPARE(projectsAndElsewhere(), before);

    // A lock asking for that agent's folder is refused there, and nothing lands behind the link.
    QVERIFY(install(project(u"other"_s), u"lint-rules"_s, {u"claude"_s}));
    QVERIFY(QFile::copy(project(u"other"_s) + u'/' + lockName, app + u'/' + lockName));
    const QByteArray lock = readFile(app + u'/' + lockName);
    const TerminalRun restored = run({u"skill"_s, u"restore"_s, u"--project"_s, app, u"--accept-risks"_s});
    QCOMPARE(restored.exitCode, 1);
    QVERIFY2(restored.out.contains(u"is a link or not a folder"_s), qPrintable(restored.out));
    // The snapshot still shows just the empty skills folder made at the start.
    QCOMPARE(contentSnapshot(elsewhere), QStringList{u"/skills"_s});
    QCOMPARE(readFile(app + u'/' + lockName), lock);
    // The frozen check must not pass either, even though it writes nothing.
    QCOMPARE(run({u"skill"_s, u"restore"_s, u"--frozen"_s, u"--project"_s, app}).exitCode, 1);
}

// Two people (two home folders) installing into one shared project at once: both succeed, and the
// lock names both skills.
void TestProjectSkills::twoHomesInstallIntoOneProjectAtOnce()
{
    // Separate home, data and config folders leave the project as the one place where the two runs
    // meet.
    const QHash<QString, QString> otherHome{{u"HOME"_s, m_root->path() + u"/home-b"_s},
        {u"XDG_DATA_HOME"_s, m_root->path() + u"/data-b"_s}, {u"XDG_CONFIG_HOME"_s, m_root->path() + u"/config-b"_s}};
    QVERIFY(QDir().mkpath(otherHome.value(u"HOME"_s)));
    // A clash depends on timing, so it gets three chances, each in a new folder with no lock at
    // the start.
    for (int round = 0; round < 3; ++round) {
        const QString app = project(u"shared-%1"_s.arg(round));
        QVERIFY(QDir().mkpath(app));
        const auto installOf = [&](const QString &skill, const QString &agent) {
            return QStringList{u"skill"_s, u"install"_s, team, u"--skill"_s, skill, u"--agent"_s, agent, u"--project"_s,
                app, u"--accept-risks"_s};
        };
        // Environments pair with commands by position: the first run keeps the usual home and the
        // second gets the other one.
        const QList<TerminalRun> runs = runner().runTogether(
            {installOf(u"lint-rules"_s, u"claude"_s), installOf(u"style"_s, u"codex"_s)}, {{}, otherHome});
        for (const TerminalRun &installed : runs)
            QVERIFY2(installed.exitCode == 0, qPrintable(installed.err));
        const QJsonArray entries = QJsonDocument::fromJson(readFile(app + u'/' + lockName))[u"skills"_s].toArray();
        // If each run read the lock before the other had written it, the later write would drop
        // the first skill and leave 1 entry.
        QCOMPARE(entries.size(), 2);
        QVERIFY(matchesLock(app));
        // Lists files only, hidden ones included, so a temporary or guard file left beside the
        // lock would show up.
        QCOMPARE(QDir(app).entryList(QDir::Files | QDir::Hidden), QStringList{lockName});
    }
}

// Restores of one clone started together: whichever writes a copy, each ends with every skill exact
// and says so.
void TestProjectSkills::concurrentRestoresOfOneCloneAllEndExact()
{
    const QString app = project(u"app"_s);
    QVERIFY(install(app, u"lint-rules"_s, {u"claude"_s, u"cursor"_s}));
    QVERIFY(install(app, u"style"_s, {u"codex"_s}));
    const QString clone = cloneOf(app, u"clone"_s);
    const QByteArray lock = readFile(clone + u'/' + lockName);
    const QStringList restore{u"skill"_s, u"restore"_s, u"--project"_s, clone, u"--accept-risks"_s};
    // No environments are given, so all three share one home and its records as well as the clone.
    const QList<TerminalRun> runs = runner().runTogether({restore, restore, restore});
    for (const TerminalRun &restored : runs) {
        QVERIFY2(restored.exitCode == 0, qPrintable(restored.out + restored.err));
        // A run that found the copies already put there by another must report the same success as
        // the one that wrote them.
        QVERIFY(restored.out.contains(u"Every skill is exactly as locked."_s));
    }
    QVERIFY(matchesLock(clone));
    QCOMPARE(readFile(clone + u'/' + lockName), lock);
    // Three runs over three copies must still leave 3 records, not one set per run.
    QCOMPARE(run({u"skill"_s, u"list"_s, u"--project"_s, clone, u"--json"_s}).json().toArray().size(), 3);
}

// A project folder deleted with its skills leaves records that can be seen and forgotten, and a folder
// made again at that path gets no lock from forgetting them.
void TestProjectSkills::recordsOfAProjectThatIsGoneCanBeForgotten()
{
    const QString gone = project(u"other"_s);
    QVERIFY(install(gone, u"lint-rules"_s, {u"claude"_s, u"codex"_s}));
    QVERIFY(QDir(gone).removeRecursively());

    // Listing the home's skills also warns, on the error output, of records whose project is gone,
    // and still exits with 0.
    const TerminalRun listed = run({u"skill"_s, u"list"_s});
    QCOMPARE(listed.exitCode, 0);
    QVERIFY2(listed.err.contains(u"which is gone"_s) && listed.err.contains(gone), qPrintable(listed.err));
    // The records live outside the project folder, so both agents' records outlast it and can
    // still be listed by its old path.
    QCOMPARE(run({u"skill"_s, u"list"_s, u"--project"_s, gone, u"--json"_s}).json().toArray().size(), 2);
    QCOMPARE(
        run({u"skill"_s, u"verify"_s, u"lint-rules"_s, u"--agent"_s, u"claude"_s, u"--project"_s, gone}).exitCode, 1);

    // The first record is forgotten while the folder is missing and the second after it has been
    // made again; the two cases are tested one after the other.
    const TerminalRun forgot
        = run({u"skill"_s, u"remove"_s, u"lint-rules"_s, u"--agent"_s, u"claude"_s, u"--project"_s, gone});
    QVERIFY2(forgot.exitCode == 0, qPrintable(forgot.err));
    QVERIFY2(forgot.out.contains(u"Forgot lint-rules for Claude Code"_s), qPrintable(forgot.out));
    QVERIFY(QDir().mkpath(gone)); // the user makes a new folder of that name
    QCOMPARE(
        run({u"skill"_s, u"remove"_s, u"lint-rules"_s, u"--agent"_s, u"codex"_s, u"--project"_s, gone}).exitCode, 0);
    // Forgetting must write nothing into the new folder; the filter includes hidden entries, so
    // even an empty .claude would be seen.
    QCOMPARE(QDir(gone).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(run({u"skill"_s, u"list"_s, u"--project"_s, gone, u"--json"_s}).json().toArray().size(), 0);
}

void TestProjectSkills::duplicateNotesSpanTheProjectAndHome()
{
    // Installs into the home folder first, so that the project install below is the one that
    // creates the duplicate.
    QCOMPARE(run({u"skill"_s, u"install"_s, team, u"--skill"_s, u"lint-rules"_s, u"--agent"_s, u"claude"_s,
                     u"--accept-risks"_s})
                 .exitCode,
        0);
    const QString app = project(u"app"_s);
    const TerminalRun installed = run({u"skill"_s, u"install"_s, team, u"--skill"_s, u"lint-rules"_s, u"--agent"_s,
        u"claude"_s, u"--project"_s, app, u"--accept-risks"_s});
    // Loading a skill twice earns a note on the error output but doesn't make the install fail.
    QCOMPARE(installed.exitCode, 0);
    QVERIFY2(installed.err.contains(u"Claude Code will load lint-rules twice: from %1/.claude/skills and "
                                    u"~/.claude/skills."_s.arg(app)),
        qPrintable(installed.err));
}

void TestProjectSkills::aTeammatesNewerLockUpdatesAnUnchangedCopy()
{
    const QString app = project(u"app"_s);
    QVERIFY(install(app, u"lint-rules"_s, {u"claude"_s, u"codex"_s}));
    // Remembered so that the end of the test can prove the head has moved.
    const QString older = m_repository.head();
    m_repository.addFile(u"skills/lint-rules/rules.md"_s, "1. Prefer early returns.\n2. Name things plainly.\n");
    m_repository.commit();
    // The second project plays the teammate: it is installed after the new commit, so its lock
    // names the newer version while app still holds the older.
    QVERIFY(install(project(u"other"_s), u"lint-rules"_s, {u"claude"_s, u"codex"_s}));
    // QFile::copy() fails when the target exists, so the old lock has to go first.
    QVERIFY(QFile::remove(app + u'/' + lockName));
    QVERIFY(QFile::copy(project(u"other"_s) + u'/' + lockName, app + u'/' + lockName)); // the teammate's pull

    const TerminalRun restored = run({u"skill"_s, u"restore"_s, u"--project"_s, app, u"--accept-risks"_s});
    QCOMPARE(restored.exitCode, 0);
    // The message shows the first 12 characters of the commit and names both agents in one line,
    // as they share a lock entry.
    QVERIFY2(restored.out.contains(u"Updated lint-rules for Claude Code, Codex to "_s + m_repository.head().left(12)),
        qPrintable(restored.out + restored.err));
    QVERIFY(matchesLock(app));
    const QJsonArray records = run({u"skill"_s, u"list"_s, u"--project"_s, app, u"--json"_s}).json().toArray();
    QCOMPARE(records.size(), 2);
    // Both agents' records must move to the new commit along with the files, or later commands
    // would still take the copies for the older version.
    for (const QJsonValue record : records)
        QCOMPARE(record[u"revision"_s].toString(), m_repository.head());
    // Were the head unchanged, the checks above would hold without any update having taken place.
    QVERIFY(older != m_repository.head());
    // The lock was already right: the restore leaves its bytes as the teammate committed them.
    QCOMPARE(readFile(app + u'/' + lockName), readFile(project(u"other"_s) + u'/' + lockName));
}

// Runs the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestProjectSkills)
#include "tst_projectskills.moc"
