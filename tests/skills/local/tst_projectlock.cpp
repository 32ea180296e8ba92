// SPDX-License-Identifier: MIT
#include "platform/fd.h"
#include "platform/text.h"
#include "skills/local/directorydigest.h"
#include "skills/local/projectlock.h"
#include "skills/local/projectverification.h"
#include "skills/source/gitblobhasher.h"
#include "testfiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Each filler has the length and alphabet that decode demands: 40 lower-case hexadecimal digits
// for an id, 64 for a digest. The letters differ, so a value written under the wrong key would
// show. The commit's first character, c, is also what the rows of lockFollowsTheRecords stand for
// when they say "claude@c".
const QString commit(40, u'c');
const QString blob(40, u'b');
const QString digest(64, u'd');

ProjectLock::Entry entry(const QString &name, const QString &repository, QList<SkillTarget> agents)
{
    return {name, repository, u"skills/"_s + name, commit, agents, digest,
        {{u"SKILL.md"_s, blob, 120}, {u"scripts/run.sh"_s, QString(40, u'a'), 30}}};
}

// A valid lock with one skill, as JSON the cases below change.
QJsonObject validLock()
{
    // Starting from the encoder's own text means that a case differs from an accepted lock in just
    // the one change it makes, so a refusal can be put down to that change.
    return QJsonDocument::fromJson(ProjectLock::encode({entry(u"pdf-tools"_s, u"octo/pdf"_s, {SkillTarget::Claude})}))
        .object();
}

// What comes back is a copy. Editing it leaves the lock as it was until withFirstSkill puts it
// back.
QJsonObject firstSkill(const QJsonObject &lock)
{
    return lock.value(u"skills"_s).toArray().first().toObject();
}

// QJsonObject::value() gives copies, so the array is taken out, changed and inserted again. The
// lock must hold at least one skill, because replace(0) needs an existing element.
QJsonObject withFirstSkill(QJsonObject lock, const QJsonObject &skill)
{
    QJsonArray skills = lock.value(u"skills"_s).toArray();
    skills.replace(0, skill);
    lock.insert(u"skills"_s, skills);
    return lock;
}

using Change = std::function<QJsonObject(QJsonObject)>;

// The returned function runs later, in hostileLocksAreRefused, when the locals of the _data slot
// are gone; that is why key and value are captured by copy. insert() overwrites the value of a key
// that is already there.
Change skillField(const QString &key, const QJsonValue &value)
{
    return [key, value](QJsonObject lock) {
        QJsonObject skill = firstSkill(lock);
        skill.insert(key, value);
        return withFirstSkill(lock, skill);
    };
}

// The file it changes is SKILL.md, the first one. A new path therefore also takes SKILL.md out of
// the skill, and the path scripts/run.sh collides with the second file.
Change fileField(const QString &key, const QJsonValue &value)
{
    return [key, value](QJsonObject lock) {
        QJsonObject skill = firstSkill(lock);
        QJsonArray files = skill.value(u"files"_s).toArray();
        QJsonObject file = files.first().toObject();
        file.insert(key, value);
        files.replace(0, file);
        skill.insert(u"files"_s, files);
        return withFirstSkill(lock, skill);
    };
}

// For 121 this gives SKILL.md and then f1 to f120: unique paths, well-formed ids and a SKILL.md,
// so the number of files is the one thing left to object to.
QJsonArray manyFiles(int count)
{
    QJsonArray files{QJsonObject{{u"path"_s, u"SKILL.md"_s}, {u"sha"_s, blob}, {u"size"_s, 1}}};
    for (int i = 1; i < count; ++i)
        files.append(QJsonObject{{u"path"_s, QString(u"f"_s + QString::number(i))}, {u"sha"_s, blob}, {u"size"_s, 1}});
    return files;
}

// A record of alpha for one agent at a commit named by its first character, as the lock follows them.
ManagedSkill record(const QString &name, const QString &agent, QChar commitAt = u'c')
{
    // Repository, path, commit, digest and files agree with entry(name, "octo/" + name, ...),
    // which lets a record match such an entry. The id is new on every call, so two records of one
    // copy differ in id alone, and the lock has to treat them as the same copy.
    ManagedSkill skill;
    skill.id = upperCaseUuid();
    skill.skillName = name;
    skill.repository = u"octo/"_s + name;
    skill.skillPath = u"skills/"_s + name;
    skill.revision = QString(40, commitAt);
    // fromKey() is dereferenced unchecked, so the agent must be a key it knows, such as "claude",
    // "codex" or "cursor".
    skill.target = SkillTargets::rawValue(*SkillTargets::fromKey(agent));
    skill.digest = digest;
    skill.files = entry(name, skill.repository, {}).files;
    return skill;
}

} // namespace

// Qt Test runs these slots in the order declared, and a slot with a _data partner runs once for
// each row that partner adds. The cases work on text in memory or in a QTemporaryDir of their own,
// so rows leave nothing behind for each other. The umask set in initTestCase is process-wide and
// holds for all of them.
class TestProjectLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void textIsSortedAndStable();
    void hostileLocksAreRefused_data();
    void hostileLocksAreRefused();
    void readingNeverFollowsALinkNorChangesTheFile();
    void repeatedKeysAreRefused_data();
    void repeatedKeysAreRefused();
    void writingLeavesWhatLumarinDidNotMake();
    void writingKeepsWhatTheLockSays_data();
    void writingKeepsWhatTheLockSays();
    void concurrentWritersKeepEveryEntry();
    void lockFollowsTheRecords_data();
    void lockFollowsTheRecords();
    void projectIsHeldAgainstItsLock_data();
    void projectIsHeldAgainstItsLock();
};

// With 022, a file created as 0666 ends up 0644 and a folder created as 0777 ends up 0755. Under a
// umask such as 002 the folders would be 0775, which the verification reports as writable by other
// users, and the rows that expect an exact copy would fail.
void TestProjectLock::initTestCase()
{
    ::umask(022); // files planted below get the modes a checkout gives them
}

void TestProjectLock::textIsSortedAndStable()
{
    // Both orders are the reverse of the expected one: zed comes before alpha, and Cursor before
    // Claude. An encoder that kept the order of its input would fail here.
    const QList<ProjectLock::Entry> entries{entry(u"zed"_s, u"octo/z"_s, {SkillTarget::Cursor, SkillTarget::Claude}),
        entry(u"alpha"_s, u"octo/a"_s, {SkillTarget::Codex})};
    const QByteArray text = ProjectLock::encode(entries);
    // The text is spelled out up to the end of alpha. Its closing brace carries a comma, so zed
    // has to follow. Spacing and key order count as well, since the comparison is by bytes.
    const QByteArray expected = "{\n"
                                "  \"version\": 1,\n"
                                "  \"skills\": [\n"
                                "    {\n"
                                "      \"name\": \"alpha\",\n"
                                "      \"repository\": \"octo/a\",\n"
                                "      \"path\": \"skills/alpha\",\n"
                                "      \"commit\": \""
        + commit.toLatin1()
        + "\",\n"
          "      \"agents\": [\"codex\"],\n"
          "      \"digest\": \""
        + digest.toLatin1()
        + "\",\n"
          "      \"files\": [\n"
          "        {\"path\": \"SKILL.md\", \"sha\": \""
        + blob.toLatin1()
        + "\", \"size\": 120},\n"
          "        {\"path\": \"scripts/run.sh\", \"sha\": \""
        + QByteArray(40, 'a')
        + "\", \"size\": 30}\n"
          "      ]\n"
          "    },\n";
    QVERIFY2(text.startsWith(expected), text.constData());
    QVERIFY(text.endsWith("\n  ]\n}\n"));
    QVERIFY(!text.contains('\t') && !text.contains("\r"));

    const auto decoded = ProjectLock::decode(text);
    QVERIFY2(decoded, qPrintable(decoded ? QString() : decoded.error()));
    QCOMPARE(decoded->size(), 2);
    QCOMPARE(decoded->first().name, u"alpha"_s);
    QCOMPARE(decoded->last().agents, (QList<SkillTarget>{SkillTarget::Claude, SkillTarget::Cursor})); // key order
    QCOMPARE(ProjectLock::encode(*decoded), text); // a rewrite with no change keeps every byte
    // An empty list closes its brackets on the same line, unlike the form with entries, whose
    // closing bracket stands on a line of its own.
    QCOMPARE(ProjectLock::encode({}), QByteArray("{\n  \"version\": 1,\n  \"skills\": []\n}\n"));

    // One skill at two commits, one per agent: the same text whichever order they come in.
    ProjectLock::Entry newer = entry(u"alpha"_s, u"octo/a"_s, {SkillTarget::Claude});
    newer.commit = QString(40, u'e');
    const ProjectLock::Entry older = entry(u"alpha"_s, u"octo/a"_s, {SkillTarget::Codex});
    // Name, repository and path are equal here, so a sort that stopped at those would let the
    // input order through to the text.
    QCOMPARE(ProjectLock::encode({newer, older}), ProjectLock::encode({older, newer}));
    // Two entries of one version for different agents, as a merge of two branches leaves them.
    const ProjectLock::Entry forClaude = entry(u"alpha"_s, u"octo/a"_s, {SkillTarget::Claude});
    // Now the commit is equal too, and the agents alone can decide which entry comes first.
    QCOMPARE(ProjectLock::encode({forClaude, older}), ProjectLock::encode({older, forClaude}));
}

// In "claude@e" the letter after the sign fills the whole 40-digit commit. The copies in "after"
// have to be listed in sorted order, because the test sorts what it gets before comparing.
void TestProjectLock::lockFollowsTheRecords_data()
{
    QTest::addColumn<QList<ProjectLock::Entry>>("before");
    QTest::addColumn<QStringList>("removed"); // "agent@commit" of records that left
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("after"); // "agent@commit" of every locked copy of alpha
    QTest::newRow("an install starts an entry")
        << QList<ProjectLock::Entry>{} << QStringList{} << QStringList{u"claude@c"_s} << QStringList{u"claude@c"_s};
    QTest::newRow("another agent joins its version")
        << QList<ProjectLock::Entry>{entry(u"alpha"_s, u"octo/a"_s, {SkillTarget::Claude})} << QStringList{}
        << QStringList{u"codex@c"_s} << QStringList{u"claude@c"_s, u"codex@c"_s};
    QTest::newRow("a removal takes its agent off")
        << QList<ProjectLock::Entry>{entry(u"alpha"_s, u"octo/a"_s, {SkillTarget::Claude, SkillTarget::Codex})}
        << QStringList{u"codex@c"_s} << QStringList{} << QStringList{u"claude@c"_s};
    // One entry becomes two: Claude leaves the entry at c, which stays for Codex, and gets an
    // entry of its own at e.
    QTest::newRow("an update moves the agent to the new version")
        << QList<ProjectLock::Entry>{entry(u"alpha"_s, u"octo/a"_s, {SkillTarget::Claude, SkillTarget::Codex})}
        << QStringList{u"claude@c"_s} << QStringList{u"claude@e"_s} << QStringList{u"claude@e"_s, u"codex@c"_s};
    // The record that left was at e while the lock names c. Matching on skill and agent alone
    // would drop Claude's entry, so the version has to match as well.
    QTest::newRow("a teammate's newer entry stays when an older copy goes")
        << QList<ProjectLock::Entry>{entry(u"alpha"_s, u"octo/a"_s, {SkillTarget::Claude})}
        << QStringList{u"claude@e"_s} << QStringList{} << QStringList{u"claude@c"_s};
}

void TestProjectLock::lockFollowsTheRecords()
{
    QFETCH(QList<ProjectLock::Entry>, before);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, added);
    QFETCH(QStringList, after);
    // Turns "claude@c" into a record of alpha for Claude at commit cccc… The helper record() would
    // name the repository octo/alpha, while the entries in the rows say octo/a and would not match
    // it.
    const auto records = [](const QStringList &copies) {
        QList<ManagedSkill> list;
        for (const QString &copy : copies) {
            const QStringList parts = copy.split(u'@');
            ManagedSkill record;
            record.skillName = u"alpha"_s;
            record.repository = u"octo/a"_s;
            record.skillPath = u"skills/alpha"_s;
            record.revision = QString(40, parts.last().at(0));
            record.target = SkillTargets::rawValue(*SkillTargets::fromKey(parts.first()));
            record.digest = digest;
            record.files = entry(u"alpha"_s, u"octo/a"_s, {}).files;
            list.append(record);
        }
        return list;
    };
    // Flattens the entries to one string per agent, so the comparison does not depend on how
    // agents are grouped into entries or in which order the entries come.
    QStringList copies;
    for (const ProjectLock::Entry &locked : ProjectLock::afterChange(before, records(removed), records(added))) {
        for (SkillTarget agent : locked.agents)
            copies.append(SkillTargets::key(agent) + u'@' + locked.commit.at(0));
    }
    copies.sort();
    QCOMPARE(copies, after);
}

// The reason is a fragment of the expected error. It ties a row to its own rule: a lock refused on
// some other ground fails the row too.
void TestProjectLock::hostileLocksAreRefused_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("reason");
    QTest::newRow("path escape") << fileField(u"path"_s, u"../../.bashrc"_s) << u"not a safe, unique relative path"_s;
    QTest::newRow("absolute path") << fileField(u"path"_s, u"/etc/passwd"_s) << u"not a safe, unique relative path"_s;
    QTest::newRow("skill path escape") << skillField(u"path"_s, u"../x"_s) << u"not a safe relative path"_s;
    QTest::newRow("short commit") << skillField(u"commit"_s, u"abc123"_s) << u"commit is not a 40-digit id"_s;
    QTest::newRow("upper-case blob id") << fileField(u"sha"_s, QString(40, u'B')) << u"not a 40-digit id"_s;
    QTest::newRow("unknown agent") << skillField(u"agents"_s, QJsonArray{u"vim"_s})
                                   << u"the agents must be among codex, claude, cursor"_s;
    // Expects the tail of the message about agents, the part that speaks of repeats, where the row
    // above expects its beginning.
    QTest::newRow("agent twice") << skillField(u"agents"_s, QJsonArray{u"claude"_s, u"claude"_s})
                                 << u"roo, each once"_s;
    QTest::newRow("no agent") << skillField(u"agents"_s, QJsonArray{}) << u"names no agent"_s;
    QTest::newRow("unsafe name") << skillField(u"name"_s, u"../evil"_s) << u"is not a skill name"_s;
    QTest::newRow("not a repository") << skillField(u"repository"_s, u"octo/../x"_s)
                                      << u"not a GitHub owner/repository"_s;
    QTest::newRow("short digest") << skillField(u"digest"_s, u"abc"_s) << u"64 hexadecimal digits"_s;
    QTest::newRow("oversize file") << fileField(u"size"_s, 2'000'001) << u"larger than a skill's file may be"_s;
    // A size that is there but negative, fractional or text is refused in the words used for an
    // absent one, hence the same fragment in this row and the next two.
    QTest::newRow("negative size") << fileField(u"size"_s, -1) << u"“size” is missing"_s;
    QTest::newRow("fractional size") << fileField(u"size"_s, 1.5) << u"“size” is missing"_s;
    QTest::newRow("size as text") << fileField(u"size"_s, u"12"_s) << u"“size” is missing"_s;
    QTest::newRow("too many files") << skillField(u"files"_s, manyFiles(121)) << u"more than 120 files"_s;
    QTest::newRow("no SKILL.md") << fileField(u"path"_s, u"README.md"_s) << u"no SKILL.md"_s;
    // The first file takes the path of the second, so scripts/run.sh is listed twice. SKILL.md is
    // gone as well, but the repeated path has to be what is reported.
    QTest::newRow("same path twice") << fileField(u"path"_s, u"scripts/run.sh"_s) << u"unique relative path"_s;
    QTest::newRow("missing commit") << Change([](QJsonObject lock) {
        QJsonObject skill = firstSkill(lock);
        skill.remove(u"commit"_s);
        return withFirstSkill(lock, skill);
    }) << u"“commit” is missing"_s;
    // The copy differs in repository, yet name and agent are enough for a clash. Entries are
    // counted from 1 in messages, so the appended one is skill 2.
    QTest::newRow("locked twice for one agent") << Change([](QJsonObject lock) {
        QJsonArray skills = lock.value(u"skills"_s).toArray();
        QJsonObject other = skills.first().toObject();
        other.insert(u"repository"_s, u"someone/else"_s);
        skills.append(other);
        lock.insert(u"skills"_s, skills);
        return lock;
    }) << u"skill 2: “pdf-tools” is locked twice for claude"_s;
    QTest::newRow("newer version") << Change([](QJsonObject lock) {
        lock.insert(u"version"_s, 2);
        return lock;
    }) << u"not a version 1 lock"_s;
    QTest::newRow("too many skills") << Change([](QJsonObject lock) {
        QJsonArray skills;
        // The <= makes one entry more than the limit, 501 for a limit of 500. They are all copies
        // of one skill, so the expected message also demands that the number is judged before
        // repeats are.
        for (int i = 0; i <= ProjectLock::maxEntries; ++i)
            skills.append(firstSkill(lock));
        lock.insert(u"skills"_s, skills);
        return lock;
    }) << u"more than 500 skills"_s;
}

void TestProjectLock::hostileLocksAreRefused()
{
    QFETCH(Change, change);
    QFETCH(QString, reason);
    // toJson() lays the text out in its own way, with keys in alphabetical order, so decode may
    // not depend on the encoder's layout. When a QVERIFY fails it leaves the slot, so error() is
    // asked of a refused lock alone.
    const auto decoded = ProjectLock::decode(QJsonDocument(change(validLock())).toJson());
    QVERIFY(!decoded);
    QVERIFY2(decoded.error().contains(reason), qPrintable(decoded.error()));
}

void TestProjectLock::readingNeverFollowsALinkNorChangesTheFile()
{
    QTemporaryDir project;
    const Fd folder(::open(QFile::encodeName(project.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QVERIFY(folder);
    // A project without a lock is no failure: the result is a success that holds an empty
    // optional, distinct from both a list of entries and an error.
    const auto none = ProjectLock::read(folder.get(), project.path());
    QVERIFY(none && !none->has_value());

    const QString lockPath = project.filePath(ProjectLock::fileName);
    // Four digits change to xxxx, which keeps the commit 40 characters long. What is wrong is thus
    // the characters and not the length.
    const QByteArray damaged = ProjectLock::encode({entry(u"pdf-tools"_s, u"octo/pdf"_s, {SkillTarget::Claude})})
                                   .replace("\"commit\": \"cccc", "\"commit\": \"xxxx");
    QVERIFY(writeFile(lockPath, damaged));
    const auto refused = ProjectLock::read(folder.get(), project.path());
    QVERIFY(!refused);
    // The message has to give the full path of the file and the number of the skill, so that a
    // user can find the place.
    QVERIFY2(refused.error().contains(lockPath) && refused.error().contains(u"skill 1: the commit"_s),
        qPrintable(refused.error()));
    QCOMPARE(readFile(lockPath), damaged);

    QVERIFY(QFile::remove(lockPath));
    // The target is a valid, empty lock. Were the link followed, the read would succeed, so a
    // refusal can come from nothing but the link itself.
    QVERIFY(writeFile(project.filePath(u"elsewhere.json"_s), ProjectLock::encode({})));
    QVERIFY(QFile::link(project.filePath(u"elsewhere.json"_s), lockPath));
    const auto linked = ProjectLock::read(folder.get(), project.path());
    QVERIFY(!linked);
    QVERIFY2(linked.error().contains(u"is a link"_s), qPrintable(linked.error()));
}

// These cases edit text because a QJsonObject holds one value per key, so a repeated key cannot be
// built with it.
void TestProjectLock::repeatedKeysAreRefused_data()
{
    // In the lock's text, `from` becomes `to`: a reviewer reading the file sees the first value.
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("reason");
    const QByteArray commitLine = "\"commit\": \"" + commit.toLatin1() + "\",";
    QTest::newRow("a second commit") << commitLine << commitLine + " \"commit\": \"" + QByteArray(40, 'e') + "\","
                                     << u"skill 1: “commit” is given twice"_s;
    QTest::newRow("the same key escaped")
        << commitLine << commitLine + " \"\\u0063ommit\": \"" + QByteArray(40, 'e') + "\","
        << u"skill 1: “commit” is given twice"_s;
    // The second file has size 30, so this text occurs once and the change touches the first file
    // alone.
    QTest::newRow("a file's second blob id")
        << QByteArray("\"size\": 120}") << "\"size\": 120, \"sha\": \"" + QByteArray(40, 'e') + "\"}"
        << u"skill 1: a file: “sha” is given twice"_s;
    QTest::newRow("a second list of skills")
        << QByteArray("\"version\": 1,") << QByteArray("\"version\": 1, \"skills\": [],")
        << u"“skills” is given twice"_s;
    // The quoted name stands inside a string value, where its escaped quotes do not end the
    // string. The empty reason means that decode has to accept the lock, including the key "note",
    // which the encoder does not write.
    QTest::newRow("a key repeated in text is not a key")
        << QByteArray("\"name\": \"pdf-tools\"") << QByteArray("\"name\": \"pdf-tools\", \"note\": \"\\\"name\\\": x\"")
        << QString();
}

void TestProjectLock::repeatedKeysAreRefused()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, reason);
    QByteArray text = ProjectLock::encode({entry(u"pdf-tools"_s, u"octo/pdf"_s, {SkillTarget::Claude})});
    // Without this check a change in the encoder's layout could make the replacement match
    // nothing, and the row would quietly test the unchanged lock.
    QVERIFY(text.contains(from));
    const auto decoded = ProjectLock::decode(text.replace(from, to));
    QCOMPARE(!decoded, !reason.isEmpty());
    if (!decoded)
        QVERIFY2(decoded.error().contains(reason), qPrintable(decoded.error()));
}

// A leftover is removed when three things hold together: the prefix, an upper-case UUID as the
// whole rest of the name, and a plain file. What is planted here misses at least one of them,
// except for the file named by stale.
void TestProjectLock::writingLeavesWhatLumarinDidNotMake()
{
    QTemporaryDir project;
    const QString stale = u".lumarin.lock.json-"_s + upperCaseUuid();
    // Names that only start like the lock's temporary files are the user's: notes, a link, a lower-case id.
    const QStringList theirs{
        u".lumarin.lock.json-notes.md"_s, u".lumarin.lock.json-"_s + upperCaseUuid().toLower(), stale + u".bak"_s};
    for (const QString &name : theirs)
        QVERIFY(writeFile(project.filePath(name), "mine\n"));
    // The link's target does not exist. QFileInfo::exists() follows links and would call it
    // absent, which is why the check below asks isSymLink().
    QVERIFY(QFile::link(project.filePath(u"elsewhere"_s), project.filePath(u".lumarin.lock.json-link"_s)));
    // The name of this folder fits the pattern in full, so its kind is all that keeps it from
    // being removed.
    QVERIFY(QDir(project.path()).mkdir(u".lumarin.lock.json-"_s + upperCaseUuid()));
    QVERIFY(writeFile(project.filePath(stale), "half a lock")); // what a killed writer leaves

    QCOMPARE(ProjectLock::change(project.path(), {}, {record(u"alpha"_s, u"claude"_s)}), std::nullopt);
    for (const QString &name : theirs)
        QCOMPARE(readFile(project.filePath(name)), QByteArray("mine\n"));
    QVERIFY(QFileInfo(project.filePath(u".lumarin.lock.json-link"_s)).isSymLink());
    // Hidden is needed because the folder's name starts with a dot; without it the list would be
    // empty.
    QCOMPARE(QDir(project.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    QVERIFY(!QFileInfo::exists(project.filePath(stale)));
    QVERIFY(QFileInfo(project.filePath(ProjectLock::fileName)).isFile());
}

// SplitEntries is one version held as two entries, Claude's and Codex's, where Canonical holds
// both agents in one.
enum class LockText { Canonical, WindowsLineEnds, SplitEntries, None };

void TestProjectLock::writingKeepsWhatTheLockSays_data()
{
    QTest::addColumn<LockText>("text");
    QTest::newRow("as Lumarin writes it") << LockText::Canonical;
    QTest::newRow("checked out with Windows line ends") << LockText::WindowsLineEnds;
    QTest::newRow("one version in two entries, as a merge leaves it") << LockText::SplitEntries;
    QTest::newRow("no lock yet") << LockText::None;
}

// A change that leaves the locked copies as they are keeps the file byte for byte; one that changes
// them rewrites it with its line ends, and entries that were apart stay apart.
void TestProjectLock::writingKeepsWhatTheLockSays()
{
    QFETCH(LockText, text);
    QTemporaryDir project;
    const QString lockPath = project.filePath(ProjectLock::fileName);
    // The repository must be octo/alpha, as record() names it. Otherwise the changes below would
    // not concern the copies locked here.
    QList<ProjectLock::Entry> entries{entry(u"alpha"_s, u"octo/alpha"_s, {SkillTarget::Claude, SkillTarget::Codex})};
    if (text == LockText::SplitEntries)
        entries = {entry(u"alpha"_s, u"octo/alpha"_s, {SkillTarget::Claude}),
            entry(u"alpha"_s, u"octo/alpha"_s, {SkillTarget::Codex})};
    QByteArray bytes = ProjectLock::encode(entries);
    // The encoder writes no carriage returns, so every line end becomes exactly one \r\n.
    if (text == LockText::WindowsLineEnds)
        bytes.replace("\n", "\r\n");
    if (text != LockText::None)
        QVERIFY(writeFile(lockPath, bytes));

    const ManagedSkill claude = record(u"alpha"_s, u"claude"_s);
    if (text == LockText::None) {
        // A removal in a project where nothing was ever installed, after its folder came back.
        QCOMPARE(ProjectLock::change(project.path(), {claude}, {}), std::nullopt);
        // Removing from a lock that is not there must not leave an empty one behind. The row ends
        // here, as there are no earlier bytes to compare with.
        QVERIFY(!QFileInfo::exists(lockPath));
        return;
    }
    // The copies it names leave and come back as they were, as a restore's reinstall does.
    QCOMPARE(ProjectLock::change(project.path(), {claude}, {record(u"alpha"_s, u"claude"_s)}), std::nullopt);
    // Codex is already locked at this version, so adding it again says nothing new and must not
    // merge split entries or alter line ends.
    QCOMPARE(ProjectLock::change(project.path(), {}, {record(u"alpha"_s, u"codex"_s)}), std::nullopt);
    QCOMPARE(readFile(lockPath), bytes);

    // beta is new to the lock, so this time the file has to be written again.
    QCOMPARE(ProjectLock::change(project.path(), {}, {record(u"beta"_s, u"cursor"_s)}), std::nullopt);
    const QByteArray rewritten = readFile(lockPath);
    // With Windows line ends the two counts are equal, meaning that no bare \n has slipped in; for
    // the other rows there may be no \r\n at all.
    QCOMPARE(rewritten.count("\r\n"), text == LockText::WindowsLineEnds ? rewritten.count('\n') : 0);
    const auto read = ProjectLock::decode(rewritten);
    QVERIFY(read);
    // Split entries give 2 + 1 = 3 and a joined one 1 + 1 = 2. Tidying the split pair into one
    // entry during the rewrite would give 2 and fail.
    QCOMPARE(read->size(), entries.size() + 1);
}

// Writers of one project, from any user or home, take turns: every entry survives, and no writer's
// temporary file is taken from under it.
void TestProjectLock::concurrentWritersKeepEveryEntry()
{
    QTemporaryDir project;
    QList<QFuture<QStringList>> writers;
    // The three writers go through the same names, skill-0 to skill-29, so they compete for the
    // file and often for the same skill, each with its own agent.
    for (const QString &agent : {u"claude"_s, u"codex"_s, u"cursor"_s}) {
        writers.append(QtConcurrent::run([&project, agent] {
            QStringList failures;
            for (int i = 0; i < 30; ++i) {
                const ManagedSkill added = record(u"skill-%1"_s.arg(i), agent);
                if (const std::optional<QString> failure = ProjectLock::change(project.path(), {}, {added}))
                    failures.append(*failure);
            }
            return failures;
        }));
    }
    // result() waits for the writer to finish, so the lock is read below after the last change.
    // Failures come back as strings and are checked here on the test's thread.
    for (QFuture<QStringList> &writer : writers)
        QCOMPARE(writer.result(), QStringList());
    const auto read = ProjectLock::decode(readFile(project.filePath(ProjectLock::fileName)));
    QVERIFY(read);
    // Agents are counted and not entries, since agents at one version may share an entry. Three
    // writers with 30 skills make 90 copies; a writer that overwrote another's change would leave
    // fewer.
    qsizetype copies = 0;
    for (const ProjectLock::Entry &locked : *read)
        copies += locked.agents.size();
    QCOMPARE(copies, 90);
    // The lock has to be the sole thing in the folder, hidden names included, so neither temporary
    // files nor other helpers may remain.
    QCOMPARE(QDir(project.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{ProjectLock::fileName});
}

void TestProjectLock::projectIsHeldAgainstItsLock_data()
{
    using State = ProjectVerification::Placement::State;
    QTest::addColumn<std::function<bool(const QString &)>>("change"); // on the Claude copy's folder
    QTest::addColumn<State>("state");
    QTest::addColumn<QStringList>("modified");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QStringList>("unsafe");
    // Wrapping the lambda in std::function gives it the exact type of the column, which Qt Test
    // requires of row data. The bool tells whether the change worked, so a setup that fails stops
    // the row.
    QTest::newRow("exact") << std::function([](const QString &) { return true; }) << State::Exact << QStringList()
                           << QStringList() << QStringList() << QStringList();
    QTest::newRow("not there") << std::function([](const QString &folder) { return QDir(folder).removeRecursively(); })
                               << State::Missing << QStringList() << QStringList() << QStringList() << QStringList();
    QTest::newRow("edited") << std::function([](const QString &folder) {
        return writeFile(folder + u"/SKILL.md"_s, "---\nname: notes\ndescription: mine now\n---\n");
    }) << State::Differs << QStringList{u"SKILL.md"_s}
                            << QStringList() << QStringList() << QStringList();
    // Taking the file away leaves its folder empty. The file counts as missing and the folder as
    // extra, written with a slash at the end: "scripts/".
    QTest::newRow("file removed") << std::function([](const QString &folder) {
        return QFile::remove(folder + u"/scripts/run.sh"_s);
    }) << State::Differs << QStringList()
                                  << QStringList{u"scripts/run.sh"_s} << QStringList{u"scripts/"_s} << QStringList();
    QTest::newRow("file added") << std::function([](const QString &folder) {
        return writeFile(folder + u"/notes.txt"_s, "mine");
    }) << State::Differs << QStringList()
                                << QStringList() << QStringList{u"notes.txt"_s} << QStringList();
    QTest::newRow("empty folder added") << std::function([](const QString &folder) {
        return QDir().mkpath(folder + u"/empty"_s);
    }) << State::Differs << QStringList()
                                        << QStringList() << QStringList{u"empty/"_s} << QStringList();
    // The files can still be reached through the link and are unchanged, so the four lists stay
    // empty. The state differs because of the link, which the test looks for in blocked.
    QTest::newRow("skill folder is a link") << std::function([](const QString &folder) {
        return QDir().rename(folder, folder + u"-real"_s) && QFile::link(folder + u"-real"_s, folder);
    }) << State::Differs << QStringList() << QStringList()
                                            << QStringList() << QStringList();
    QTest::newRow("skills folder is a link") << std::function([](const QString &folder) {
        const QString skills = QFileInfo(folder).absolutePath();
        return QDir().rename(skills, skills + u"-real"_s) && QFile::link(skills + u"-real"_s, skills);
    }) << State::Differs << QStringList() << QStringList()
                                             << QStringList() << QStringList();
    // The relative part is appended as it stands: "/scripts" is a folder inside the skill, "/.."
    // the skills folder above it, and an empty string the skill's own folder.
    const auto chmodded = [](const QString &relative, mode_t mode) {
        return std::function([relative, mode](const QString &folder) {
            return ::chmod(QFile::encodeName(folder + relative).constData(), mode) == 0;
        });
    };
    // The file was planted as 0644. Gaining execute bits is no difference, as git itself checks
    // files out in both modes.
    QTest::newRow("ordinary git modes") << chmodded(u"/scripts/run.sh"_s, 0755) << State::Exact << QStringList()
                                        << QStringList() << QStringList() << QStringList();
    QTest::newRow("set-uid file") << chmodded(u"/scripts/run.sh"_s, 04755) << State::Differs << QStringList()
                                  << QStringList() << QStringList() << QStringList{u"scripts/run.sh: set-uid"_s};
    // In 02646 the leading 2 is set-gid and the final 6 lets others write. Both findings go into
    // one string, set-gid first.
    QTest::newRow("set-gid, world-writable file")
        << chmodded(u"/SKILL.md"_s, 02646) << State::Differs << QStringList() << QStringList() << QStringList()
        << QStringList{u"SKILL.md: set-gid, writable by other users"_s};
    // Group write alone, the middle 7 of 0775, already counts as writable by other users.
    QTest::newRow("group-writable folder")
        << chmodded(u"/scripts"_s, 0775) << State::Differs << QStringList() << QStringList() << QStringList()
        << QStringList{u"scripts: writable by other users"_s};
    QTest::newRow("world-writable agent skills folder")
        << chmodded(u"/.."_s, 0777) << State::Differs << QStringList() << QStringList() << QStringList()
        << QStringList{u".claude/skills: writable by other users"_s};
    QTest::newRow("world-writable skill folder")
        << chmodded(QString(), 0777) << State::Differs << QStringList() << QStringList() << QStringList()
        << QStringList{u"the skill's folder: writable by other users"_s};
}

void TestProjectLock::projectIsHeldAgainstItsLock()
{
    using State = ProjectVerification::Placement::State;
    QFETCH(std::function<bool(const QString &)>, change);
    QFETCH(State, state);
    QFETCH(QStringList, modified);
    QFETCH(QStringList, missing);
    QFETCH(QStringList, extra);
    QFETCH(QStringList, unsafe);

    QTemporaryDir project;
    const QMap<QString, QByteArray> contents{
        {u"SKILL.md"_s, "---\nname: notes\ndescription: Notes\n---\n"}, {u"scripts/run.sh"_s, "echo run\n"}};
    // The digest, blob ids and sizes are computed from the very contents planted below, so the
    // lock describes the project exactly until change() alters Claude's copy.
    ProjectLock::Entry notes{u"notes"_s, u"octo/notes"_s, u"."_s, commit, {SkillTarget::Claude, SkillTarget::Codex},
        DirectoryDigest::of(contents).value_or(QString()), {}};
    for (auto it = contents.cbegin(); it != contents.cend(); ++it) {
        notes.files.append({it.key(), QString::fromLatin1(GitBlobHasher::digest(it.value())), it.value().size()});
        for (const QString &agentFolder : {u"/.claude/skills/notes/"_s, u"/.agents/skills/notes/"_s})
            QVERIFY(writeFile(project.path() + agentFolder + it.key(), it.value()));
    }
    QVERIFY(change(project.path() + u"/.claude/skills/notes"_s));
    // Taken after the change and before the verification, so the comparison at the end shows what
    // verify() itself did to the project.
    const QStringList before = contentSnapshot(project.path());

    const QList<ProjectVerification::Placement> placements = ProjectVerification::verify(project.path(), {notes});
    QCOMPARE(placements.size(), 2);
    // Placements are looked up by agent, so their order does not matter. Both iterators are
    // checked before they are used.
    const auto claude = std::ranges::find(placements, SkillTarget::Claude, &ProjectVerification::Placement::agent);
    const auto codex = std::ranges::find(placements, SkillTarget::Codex, &ProjectVerification::Placement::agent);
    QVERIFY(claude != placements.end() && codex != placements.end());
    QCOMPARE(codex->state, State::Exact); // the other agent's copy is untouched
    QCOMPARE(claude->state, state);
    // A link in the way is never read through; it is named instead.
    QCOMPARE(!claude->blocked.isEmpty(),
        QFileInfo(project.path() + u"/.claude/skills"_s).isSymLink()
            || QFileInfo(project.path() + u"/.claude/skills/notes"_s).isSymLink());
    // The lists are compared for a copy that differs; for an exact or a missing one, the state
    // says it all.
    if (state == State::Differs) {
        QCOMPARE(claude->differences.modified, modified);
        QCOMPARE(claude->differences.missing, missing);
        QCOMPARE(claude->differences.extra, extra);
        QCOMPARE(claude->differences.unsafe, unsafe);
    }
    QCOMPARE(contentSnapshot(project.path()), before); // nothing written, nothing followed
}

// Supplies a main() with a QCoreApplication, so the tests need no display. The include after it
// brings in the meta-object code, which must be compiled here because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestProjectLock)
#include "tst_projectlock.moc"
