// SPDX-License-Identifier: MIT
#include "skills/local/installedskill.h"
#include "skills/local/installedskillstore.h"
#include "skills/local/skillmanifest.h"

#include "testchecks.h"
#include "testfiles.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <limits>
#include <sys/stat.h>

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// Only the name and the time vary between records; the rest is fixed, including the id. Two calls
// with the same arguments therefore compare equal, and the tests rely on this when they compare a
// list read from disk with freshly built records. The name also ends the skill path and the
// directory, so different names give different folders.
ManagedSkill record(const QString &name, double installedAt = 10.5)
{
    // Values are matched to fields by position, so a change to the order of the fields in
    // ManagedSkill must be repeated here. The nullopt means that no file list was stored, which is
    // different from an empty list.
    return {u"5C2B7C1E-8D0A-4F3B-9E57-2C1A0B9D8E7F"_s, u"octo/skills"_s, name, u"skills/"_s + name, QString(40, u'a'),
        u"Claude Code"_s, u"/home/me/.claude/skills/"_s + name, QString(64, u'b'), 3, installedAt, std::nullopt, {}};
}

} // namespace

// These tests drive the manifest at two levels: SkillManifest reads and writes a file at a given
// path, and InstalledSkillStore keeps a list in memory on top of it. A test that touches the disk
// makes its own temporary folder, so no state passes between tests. Many write the file behind the
// store's back and then call reload(), because the store's list is otherwise what it last read.
class TestSkillManifest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void homeRootIsNormalisedWithoutResolvingLinks();
    void missingManifestGivesAnEmptyList();
    void writtenManifestReadsBack();
    void earlierAndUnknownAgentsRecordsReadAsWritten();
    void readerToleratesOrderUnknownKeysAndEscapedSlashes();
    void damagedManifestKeepsTheListAndTheFile_data();
    void damagedManifestKeepsTheListAndTheFile();
    void writeCreatesMissingFoldersAndLeavesNoTemporaryFile();
    void linksAndSpecialFilesAreNeverFollowed();
    void concurrentWritersKeepEveryRecord();
    void installerFollowsChangesFromOtherProcesses();
    void storedTimesAreClamped();
    void installedAtCountsFrom2001();
    void homeFolderShowsAsTilde();
};

void TestSkillManifest::homeRootIsNormalisedWithoutResolvingLinks()
{
    // The folder has both a real directory and a link to it, so the result shows whether the link
    // was resolved: resolving it would end in "real" instead of "link".
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"real"_s));
    QVERIFY(QFile::link(dir.filePath(u"real"_s), dir.filePath(u"link"_s)));
    // The folder "x" is never created, so the ".." has to be worked out on the text alone.
    // "/x/../link/./" becomes "/link", without the trailing slash.
    const InstalledSkillStore store(dir.path() + u"/x/../link/./"_s);
    QCOMPARE(store.rootHome(), dir.filePath(u"link"_s));
    QCOMPARE(store.manifestPath(), dir.filePath(u"link/.local/share/Lumarin/installed-skills.json"_s));
}

void TestSkillManifest::missingManifestGivesAnEmptyList()
{
    // Nothing is written into this home. A missing file counts as an empty list and not as a
    // damaged one, otherwise a first start would report a problem.
    QTemporaryDir home;
    const InstalledSkillStore store(home.path());
    QVERIFY(store.installed().isEmpty());
    QCOMPARE(store.manifestProblem(), QString());
}

void TestSkillManifest::writtenManifestReadsBack()
{
    QTemporaryDir home;
    InstalledSkillStore store(home.path());
    // The second time has a fraction that a rounding writer would lose, and the comparison after
    // the reload is exact.
    QList<ManagedSkill> skills{record(u"pdf-tools"_s), record(u"notes"_s, 123456.789)};
    // Only the second record gets a file list, which covers both shapes in one file. Its entries
    // include a path with a folder in it and a file of zero bytes, which must not be taken for a
    // missing size.
    skills[1].files
        = QList<SkillSourceFile>{{u"SKILL.md"_s, QString(40, u'c'), 120}, {u"a/b.md"_s, QString(40, u'd'), 0}};
    QCOMPARE(SkillManifest::write(store.manifestPath(), skills), std::nullopt);

    // The file is parsed with Qt's own JSON classes and not with the manifest reader, so a mistake
    // made alike in writing and reading would still show up in the key counts.
    const QJsonArray written = QJsonDocument::fromJson(readFile(store.manifestPath())).array();
    QCOMPARE(written.size(), 2);
    QCOMPARE(written.first().toObject().keys().size(), 10); // no file list: exactly the original keys
    QCOMPARE(written.last().toObject().keys().size(), 11);

    // The write went straight to the path and not through the store, so the store has to read the
    // file again before its list can match.
    store.reload();
    QCOMPARE(store.installed(), skills);
    // The target is stored as text, and this text must still map to a known agent after the round
    // trip.
    QCOMPARE(SkillTargets::fromRawValue(store.installed().first().target), SkillTarget::Claude);
}

// A manifest as earlier versions wrote it, one record per agent folder, reads exactly; one naming an agent
// this version does not know is kept as it is and its copy never opened.
void TestSkillManifest::earlierAndUnknownAgentsRecordsReadAsWritten()
{
    QTemporaryDir home;
    InstalledSkillStore store(home.path());
    // The JSON is spelled out by hand so that it does not depend on the present writer. The
    // temporary home is spliced into both directories, which puts them below the home that is
    // later passed to open() and state().
    const QByteArray earlier = R"([{"id":"5C2B7C1E-8D0A-4F3B-9E57-2C1A0B9D8E7F","repository":"anthropics/skills",)"
                               R"("skillName":"pdf","skillPath":"skills/pdf","revision":")"
        + QByteArray(40, 'a') + R"(","target":"Codex","directory":")" + QFile::encodeName(home.path())
        + R"(/.agents/skills/pdf","digest":")" + QByteArray(64, 'b')
        + R"(","fileCount":3,"installedAt":10.5},)"
          R"({"id":"6D3C8D2F-9E1B-4A4C-8F68-3D2B1C0E9F80","repository":"anthropics/skills",)"
          R"("skillName":"pdf","skillPath":"skills/pdf","revision":")"
        + QByteArray(40, 'a') + R"(","target":"Zed Agent","directory":")" + QFile::encodeName(home.path())
        + R"(/.zed/skills/pdf","digest":")" + QByteArray(64, 'b') + R"(","fileCount":3,"installedAt":10.5}])";
    QVERIFY(writeFile(store.manifestPath(), earlier));
    store.reload();
    QCOMPARE(store.manifestProblem(), QString());
    QCOMPARE(store.installed().size(), 2);
    QCOMPARE(store.installed().at(0).target, u"Codex"_s);
    QCOMPARE(store.installed().at(0).directory, home.path() + u"/.agents/skills/pdf"_s);
    QCOMPARE(store.installed().at(1).target, u"Zed Agent"_s);
    // The folder is created on purpose. Without it, the Missing state below could simply come from
    // an absent folder; with it, the unknown target is what decides.
    QVERIFY(QDir().mkpath(home.path() + u"/.zed/skills/pdf"_s));
    const auto unknown = InstalledSkill::open(store.installed().at(1), home.path());
    QVERIFY(!unknown);
    QVERIFY(unknown.error().description().contains(u"Unknown install target."_s));
    QCOMPARE(InstalledSkill::state(store.installed().at(1), home.path()), InstalledSkill::State::Missing);
    // Written back, nothing is dropped or changed.
    QCOMPARE(SkillManifest::write(store.manifestPath(), store.installed()), std::nullopt);
    // Reading the file again proves that the unknown agent's record reached the disk, since the
    // list in memory held it before the write too.
    store.reload();
    QCOMPARE(store.installed().size(), 2);
    QCOMPARE(store.installed().at(1).target, u"Zed Agent"_s);
}

void TestSkillManifest::readerToleratesOrderUnknownKeysAndEscapedSlashes()
{
    QTemporaryDir home;
    const QString path = home.filePath(u".local/share/Lumarin/installed-skills.json"_s);
    // The keys come in the reverse of the usual order, the slashes are written as "\/", and
    // futureKey is one the reader does not know. The one entry in "files" has a number as its
    // path, which makes that list unusable while the record itself stays good.
    QVERIFY(writeFile(path,
        R"([{"installedAt":10,"fileCount":1,"digest":"d","directory":"\/home\/me\/.agents\/skills\/x",)"
        R"("target":"Codex","revision":"r","skillPath":".","skillName":"x","repository":"o\/n",)"
        R"("id":"I","futureKey":[1,2],"files":[{"path":1}]}])"));
    // The store is created after the file is in place, so it shows the record without a call to
    // reload().
    const InstalledSkillStore store(home.path());
    QCOMPARE(store.installed().size(), 1);
    QCOMPARE(store.installed().first().files, std::nullopt); // a damaged list only costs offline verification
    QCOMPARE(store.installed().first().directory, u"/home/me/.agents/skills/x"_s);
    QCOMPARE(store.installed().first().repository, u"o/n"_s);
}

void TestSkillManifest::damagedManifestKeepsTheListAndTheFile_data()
{
    // Each row is damaged at a different stage: the wrong top-level type, a missing key, a value
    // of the wrong type, text that stops midway, and a file that is too long.
    QTest::addColumn<QByteArray>("damaged");
    QTest::newRow("an object") << QByteArray(R"({"id":"I"})");
    QTest::newRow("record without installedAt")
        << QByteArray(R"([{"id":"I","repository":"o/n","skillName":"x","skillPath":".","revision":"r",)"
                      R"("target":"Codex","directory":"/d","digest":"d","fileCount":1}])");
    QTest::newRow("fileCount as text") << QByteArray(
        R"([{"id":"I","repository":"o/n","skillName":"x","skillPath":".","revision":"r",)"
        R"("target":"Codex","directory":"/d","digest":"d","fileCount":"1","installedAt":1}])");
    QTest::newRow("cut off") << QByteArray(R"([{"id":"I","reposi)");
    // The brackets around sizeLimit spaces make sizeLimit + 2 bytes. The text is a valid empty
    // array, so nothing but the length can cause the refusal.
    QTest::newRow("over the size limit") << QByteArray("[" + QByteArray(SkillManifest::sizeLimit, ' ') + "]");
}

// A manifest this build can't read is never written over: its records would be lost. Every change
// is refused, naming the file, until the user asks for it to be kept aside and a new list started.
void TestSkillManifest::damagedManifestKeepsTheListAndTheFile()
{
    QFETCH(QByteArray, damaged);
    QTemporaryDir home;
    InstalledSkillStore store(home.path());
    // The store first loads a good list, so there is something to keep when the file goes bad.
    QCOMPARE(SkillManifest::write(store.manifestPath(), {record(u"kept"_s)}), std::nullopt);
    store.reload();
    QCOMPARE(store.installed().size(), 1);
    QCOMPARE(store.manifestProblem(), QString());

    QVERIFY(writeFile(store.manifestPath(), damaged));
    // The reload fails, but the list from the previous read stays and the problem text names the
    // file.
    store.reload();
    QCOMPARE(store.installed(), QList<ManagedSkill>{record(u"kept"_s)});
    QVERIFY(store.manifestProblem().contains(store.manifestPath()));
    // write() returns a failure or nothing, so has_value() means that it was refused. It takes no
    // store, which shows that the check is made against the file on disk.
    QVERIFY(SkillManifest::write(store.manifestPath(), {record(u"new"_s)}).has_value());
    const std::optional<SkillFailure> refused = store.remove(record(u"kept"_s));
    QVERIFY(refused);
    QCOMPARE(refused->description(), store.manifestProblem());
    // Two changes have been refused by now, and the file must still hold the damaged bytes exactly
    // as they were planted.
    QCOMPARE(readFile(store.manifestPath()), damaged);

    // A store created on the damaged file has no earlier list to fall back on. It starts empty but
    // reports the same problem, so the empty list can't be mistaken for a missing manifest.
    const InstalledSkillStore fresh(home.path());
    QVERIFY(fresh.installed().isEmpty());
    QCOMPARE(fresh.manifestProblem(), store.manifestProblem());

    // On success repair() gives the path of the file it kept aside, and on failure a message.
    // Afterwards the problem is cleared and the list starts empty.
    const Expected<QString, QString> kept = store.repair(QDateTime::currentDateTime());
    QVERIFY2(kept, failureText(kept).constData());
    QCOMPARE(store.manifestProblem(), QString());
    QVERIFY(store.installed().isEmpty());
    const QStringList aside = QDir(QFileInfo(store.manifestPath()).absolutePath())
                                  .entryList({u"installed-skills.damaged-*.json"_s}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(QFileInfo(*kept).fileName(), aside.first());
    QCOMPARE(readFile(QFileInfo(store.manifestPath()).absolutePath() + u'/' + aside.first()), damaged);
    // With the problem gone, a second repair must fail instead of setting a sound manifest aside.
    const Expected<QString, QString> again = store.repair(QDateTime::currentDateTime());
    QVERIFY(!again);
    QVERIFY(again.error().contains(u"nothing to repair"_s));
}

void TestSkillManifest::writeCreatesMissingFoldersAndLeavesNoTemporaryFile()
{
    QTemporaryDir home;
    const QString path = home.filePath(u"Library/deep/Lumarin/installed-skills.json"_s);
    QCOMPARE(SkillManifest::write(path, {record(u"a"_s)}), std::nullopt);
    // The second write replaces the list and does not add to it: the read below finds "b" alone.
    QCOMPARE(SkillManifest::write(path, {record(u"b"_s)}), std::nullopt);
    // Hidden files are listed as well, so a leftover temporary file with a leading dot would be
    // noticed. The lock file is expected to stay, and the names compare in this order because QDir
    // sorts by name.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
        (QStringList{u"installed-skills.json"_s, u"installed-skills.json.lock"_s}));
    const Expected<QList<ManagedSkill>, QString> written = SkillManifest::read(path);
    QVERIFY2(written, failureText(written).constData());
    QCOMPARE(*written, QList<ManagedSkill>{record(u"b"_s)});

    // A plain file stands where the parent folder would have to be, so the folder can't be created
    // and write() has to report that.
    QVERIFY(writeFile(home.filePath(u"blocked"_s), "a file where a folder should be"));
    QVERIFY(SkillManifest::write(home.filePath(u"blocked/installed-skills.json"_s), {}).has_value());
}

// A link or a FIFO planted at the manifest's name is neither read through nor written through, and
// reading never blocks: each is a manifest that can't be read, named with the reason.
void TestSkillManifest::linksAndSpecialFilesAreNeverFollowed()
{
    QTemporaryDir home;
    const QString path = home.filePath(u"data/installed-skills.json"_s);
    const QString elsewhere = home.filePath(u"elsewhere.json"_s);
    // The file behind the link is a valid manifest, so the refusal can only be due to the link and
    // not to the content.
    QVERIFY(SkillManifest::write(elsewhere, {record(u"theirs"_s)}) == std::nullopt);
    QVERIFY(QDir().mkpath(home.filePath(u"data"_s)));
    QVERIFY(QFile::link(elsewhere, path));
    const Expected<QList<ManagedSkill>, QString> throughLink = SkillManifest::read(path);
    QVERIFY(!throughLink);
    QVERIFY(throughLink.error().contains(u"(it is a link)"_s));
    QVERIFY(SkillManifest::write(path, {record(u"mine"_s)}).has_value());
    // A writer that renames a new file into place would replace the link without touching its
    // target, so both are checked: the link is still there, and the file behind it still has its
    // old record.
    QVERIFY(QFileInfo(path).isSymLink());
    const Expected<QList<ManagedSkill>, QString> theirs = SkillManifest::read(elsewhere);
    QVERIFY2(theirs, failureText(theirs).constData());
    QCOMPARE(*theirs, QList<ManagedSkill>{record(u"theirs"_s)});

    const QString fifo = home.filePath(u"fifo/installed-skills.json"_s);
    QVERIFY(QDir().mkpath(home.filePath(u"fifo"_s)));
    // Nobody opens the other end of this FIFO. A plain blocking open for reading would wait for a
    // writer without end, so a reader that gets this wrong hangs the test.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const Expected<QList<ManagedSkill>, QString> fromFifo = SkillManifest::read(fifo);
    QVERIFY(!fromFifo);
    QVERIFY(fromFifo.error().contains(u"(it is not a regular file)"_s));

    const QString large = home.filePath(u"large/installed-skills.json"_s);
    QVERIFY(writeFile(large, "[" + QByteArray(SkillManifest::sizeLimit, ' ') + "]"));
    const Expected<QList<ManagedSkill>, QString> tooLarge = SkillManifest::read(large);
    QVERIFY(!tooLarge);
    QVERIFY(tooLarge.error().contains(u"(it is larger than 8 MB)"_s));
}

// Writers in other processes change the manifest while this one does: every read-modify-write is
// serialised, so no record is lost and no removed one comes back.
void TestSkillManifest::concurrentWritersKeepEveryRecord()
{
    QTemporaryDir home;
    const QString path = home.filePath(u"installed-skills.json"_s);
    QList<ManagedSkill> doomed;
    // These 60 records exist before the writers start, so the removing process has work to do
    // while the others add theirs.
    for (int index = 0; index < 60; ++index)
        doomed.append(record(u"doomed-"_s + QString::number(index)));
    QCOMPARE(SkillManifest::write(path, doomed), std::nullopt);

    // The processes are held through pointers because a QProcess can be neither copied nor moved
    // when the vector grows.
    std::vector<std::unique_ptr<QProcess>> writers;
    const auto start = [&](const QStringList &arguments) {
        writers.push_back(std::make_unique<QProcess>());
        // start() returns without waiting for the process to end, so the four writers overlap.
        // Waiting here would run them one after another and test nothing.
        writers.back()->start(QStringLiteral(MANIFEST_WRITER), QStringList{path} + arguments);
    };
    for (const QString &name : {u"a"_s, u"b"_s, u"c"_s})
        start({u"add"_s, name, u"60"_s});
    start({u"remove"_s, u"doomed"_s});
    for (const auto &writer : writers) {
        QVERIFY(writer->waitForFinished(120'000));
        QCOMPARE(writer->exitCode(), 0);
    }

    const Expected<QList<ManagedSkill>, QString> skills = SkillManifest::read(path);
    QVERIFY2(skills, failureText(skills).constData());
    QSet<QString> names;
    for (const ManagedSkill &skill : *skills)
        names.insert(skill.skillName);
    // Three writers add 60 records each and the 60 doomed ones are gone, which leaves 3 * 60 =
    // 180. A lost addition gives fewer and a returned removal gives more. The set of names has the
    // same size, so no name occurs twice.
    QCOMPARE(skills->size(), 180);
    QCOMPARE(names.size(), 180);
    for (const QString &name : {u"a-0"_s, u"b-59"_s, u"c-30"_s})
        QVERIFY(names.contains(name));
}

// The window's list follows a manifest changed by a terminal command, and its own next change builds
// on what the other process wrote.
void TestSkillManifest::installerFollowsChangesFromOtherProcesses()
{
    QTemporaryDir home;
    InstalledSkillStore store(home.path());
    QCOMPARE(SkillManifest::write(store.manifestPath(), {record(u"first"_s)}), std::nullopt);
    store.reload();
    QCOMPARE(store.installed().size(), 1);

    QProcess other;
    // The other process adds two records to the one already there, which makes three.
    other.start(QStringLiteral(MANIFEST_WRITER), {store.manifestPath(), u"add"_s, u"other"_s, u"2"_s});
    QVERIFY(other.waitForFinished(60'000));
    QCOMPARE(other.exitCode(), 0);
    // There is no reload() here. The macro runs the event loop while it waits, and that gives the
    // store the chance to notice the changed file by itself.
    QTRY_COMPARE(store.installed().size(), 3);
}

void TestSkillManifest::storedTimesAreClamped()
{
    // The huge values lie far outside any usable date. NaN needs care of its own, because it
    // compares false with both bounds and so slips through a plain clamp.
    for (const double stored :
        {1e300, -1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        const QDateTime date = record(u"a"_s, stored).installedDate();
        QVERIFY(date.isValid());
        QVERIFY(date.date().year() > -5000 && date.date().year() < 9000);
    }
}

void TestSkillManifest::installedAtCountsFrom2001()
{
    // The count starts at midnight UTC on 1 January 2001, so ten seconds past it must give 10.0,
    // both in the conversion and in the JSON, and the way back must give the same moment.
    const QDateTime tenSecondsIn(QDate(2001, 1, 1), QTime(0, 0, 10), QTimeZone::utc());
    QCOMPARE(ManagedSkill::referenceSeconds(tenSecondsIn), 10.0);
    ManagedSkill skill = record(u"a"_s, ManagedSkill::referenceSeconds(tenSecondsIn));
    QCOMPARE(skill.toJson().value(u"installedAt"_s).toDouble(), 10.0);
    QCOMPARE(skill.installedDate(), tenSecondsIn);
}

void TestSkillManifest::homeFolderShowsAsTilde()
{
    ManagedSkill skill = record(u"a"_s);
    skill.directory = QDir::homePath() + u"/.claude/skills/a"_s;
    QCOMPARE(skill.displayDirectory(), u"~/.claude/skills/a"_s);
    // This path begins with the same characters as the home folder but lies beside it. For a home
    // of "/home/me" it is "/home/me-other/x", so the match has to end at a slash.
    skill.directory = QDir::homePath() + u"-other/x"_s;
    QCOMPARE(skill.displayDirectory(), QDir::homePath() + u"-other/x"_s);
}

// This main has an event loop but no GUI, which is enough for the waiting tests. The moc file is
// included below because the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSkillManifest)
#include "tst_skillmanifest.moc"
