/*
 * Checks the JSON file that records installed skills: SkillManifest reads and writes it,
 * SkillInstaller locates it under a home folder and holds the records, and ManagedSkill is one
 * record. Tests that use the disk pass a temporary folder as home, so the user's own list stays
 * out of it. Where a test writes the file after making an installer, it calls reload() before
 * looking at the list again. Writing reports failure through an optional that is empty on success.
 */
#include "skills/skillinstaller.h"
#include "skills/skillmanifest.h"

#include "testfiles.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// Filled by position, so the values must follow the order of ManagedSkill's fields. Only the name,
// what is built from it and the time vary; two records made here share the same id.
ManagedSkill record(const QString &name, double installedAt = 10.5)
{
    return {u"5C2B7C1E-8D0A-4F3B-9E57-2C1A0B9D8E7F"_s, u"octo/skills"_s, name, u"skills/"_s + name, QString(40, u'a'),
        u"Claude Code"_s, u"/home/me/.claude/skills/"_s + name, QString(64, u'b'), 3, installedAt};
}

} // namespace

class TestSkillManifest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void homeRootIsNormalisedWithoutResolvingLinks();
    void missingManifestGivesAnEmptyList();
    void writtenManifestReadsBack();
    void readerToleratesOrderUnknownKeysAndEscapedSlashes();
    void damagedManifestKeepsTheListAndTheFile_data();
    void damagedManifestKeepsTheListAndTheFile();
    void writeCreatesMissingFoldersAndLeavesNoTemporaryFile();
    void installedAtCountsFrom2001();
    void homeFolderShowsAsTilde();
};

void TestSkillManifest::homeRootIsNormalisedWithoutResolvingLinks()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"real"_s));
    QVERIFY(QFile::link(dir.filePath(u"real"_s), dir.filePath(u"link"_s)));
    // "x" doesn't exist, so the ".." has to be removed from the text of the path, giving
    // <dir>/link. Resolving the link as well would give <dir>/real and fail the next check.
    const SkillInstaller installer(dir.path() + u"/x/../link/./"_s);
    QCOMPARE(installer.rootHome(), dir.filePath(u"link"_s));
    QCOMPARE(installer.manifestPath(), dir.filePath(u"link/.local/share/Lumarin/installed-skills.json"_s));
}

void TestSkillManifest::missingManifestGivesAnEmptyList()
{
    QTemporaryDir home;
    const SkillInstaller installer(home.path());
    // A home without a manifest is an ordinary first start: no records, and no error either.
    QVERIFY(installer.installed().isEmpty());
    QCOMPARE(installer.error(), QString());
}

void TestSkillManifest::writtenManifestReadsBack()
{
    QTemporaryDir home;
    SkillInstaller installer(home.path());
    const QList<ManagedSkill> skills{record(u"pdf-tools"_s), record(u"notes"_s, 123456.789)};
    QCOMPARE(SkillManifest::write(installer.manifestPath(), skills), std::nullopt);

    // Parses the file directly, without the reader, which skips keys it doesn't know and so
    // couldn't show that one too many was written.
    const QJsonArray written = QJsonDocument::fromJson(readFile(installer.manifestPath())).array();
    QCOMPARE(written.size(), 2);
    QCOMPARE(written.first().toObject().keys().size(), 10);

    // The installer was made before the file existed, so the list has to be read again.
    installer.reload();
    QCOMPARE(installer.installed(), skills);
    QCOMPARE(SkillTargets::fromRawValue(installer.installed().first().target), SkillTarget::Claude);
}

void TestSkillManifest::readerToleratesOrderUnknownKeysAndEscapedSlashes()
{
    QTemporaryDir home;
    const QString path = home.filePath(u".local/share/Lumarin/installed-skills.json"_s);
    // The keys stand in the reverse of the record's order, futureKey is unknown, and \/ is JSON's
    // optional escape for a plain slash. Inside a raw string the backslash reaches the parser as
    // written.
    QVERIFY(writeFile(path,
        R"([{"installedAt":10,"fileCount":1,"digest":"d","directory":"\/home\/me\/.agents\/skills\/x",)"
        R"("target":"Codex","revision":"r","skillPath":".","skillName":"x","repository":"o\/n",)"
        R"("id":"I","futureKey":[1,2]}])"));
    // Made after the file is written, so its constructor already reads the records and no reload()
    // is needed.
    const SkillInstaller installer(home.path());
    QCOMPARE(installer.installed().size(), 1);
    QCOMPARE(installer.installed().first().directory, u"/home/me/.agents/skills/x"_s);
    QCOMPARE(installer.installed().first().repository, u"o/n"_s);
}

void TestSkillManifest::damagedManifestKeepsTheListAndTheFile_data()
{
    QTest::addColumn<QByteArray>("damaged");
    // Unknown keys are tolerated, but these are not: a top level that isn't an array, a missing
    // key, a number given as text, and JSON that ends too early.
    QTest::newRow("an object") << QByteArray(R"({"id":"I"})");
    QTest::newRow("record without installedAt")
        << QByteArray(R"([{"id":"I","repository":"o/n","skillName":"x","skillPath":".","revision":"r",)"
                      R"("target":"Codex","directory":"/d","digest":"d","fileCount":1}])");
    QTest::newRow("fileCount as text") << QByteArray(
        R"([{"id":"I","repository":"o/n","skillName":"x","skillPath":".","revision":"r",)"
        R"("target":"Codex","directory":"/d","digest":"d","fileCount":"1","installedAt":1}])");
    QTest::newRow("cut off") << QByteArray(R"([{"id":"I","reposi)");
}

void TestSkillManifest::damagedManifestKeepsTheListAndTheFile()
{
    QFETCH(QByteArray, damaged);
    QTemporaryDir home;
    SkillInstaller installer(home.path());
    QCOMPARE(SkillManifest::write(installer.manifestPath(), {record(u"kept"_s)}), std::nullopt);
    // Loads a good list first, so that there is something to keep when the next reload() fails.
    installer.reload();
    QCOMPARE(installer.installed().size(), 1);

    QVERIFY(writeFile(installer.manifestPath(), damaged));
    installer.reload();
    QCOMPARE(installer.installed(), QList<ManagedSkill>{record(u"kept"_s)});
    // The file must keep its bytes: writing the kept list over it would destroy whatever could
    // still be recovered by hand.
    QCOMPARE(readFile(installer.manifestPath()), damaged);

    // A new installer has no earlier list to fall back on, so the same file leaves it empty.
    const SkillInstaller fresh(home.path());
    QVERIFY(fresh.installed().isEmpty());
}

void TestSkillManifest::writeCreatesMissingFoldersAndLeavesNoTemporaryFile()
{
    QTemporaryDir home;
    const QString path = home.filePath(u"Library/deep/Lumarin/installed-skills.json"_s);
    QCOMPARE(SkillManifest::write(path, {record(u"a"_s)}), std::nullopt);
    // The second write replaces the first, so only "b" is read back below.
    QCOMPARE(SkillManifest::write(path, {record(u"b"_s)}), std::nullopt);
    // QDir::Hidden is needed to catch a leftover temporary file whose name starts with a dot.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
        QStringList{u"installed-skills.json"_s});
    QCOMPARE(SkillManifest::read(path), QList<ManagedSkill>{record(u"b"_s)});

    // A regular file stands where the parent folder should be, so the folder can't be made and
    // write() must return an error.
    QVERIFY(writeFile(home.filePath(u"blocked"_s), "a file where a folder should be"));
    QVERIFY(SkillManifest::write(home.filePath(u"blocked/installed-skills.json"_s), {}).has_value());
}

void TestSkillManifest::installedAtCountsFrom2001()
{
    // Ten seconds after the start of 2001 in UTC must give 10.0; counted from 1970 it would be
    // 978307210. The time zone is explicit so that the result doesn't depend on the machine's.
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
    // This path starts with the same characters as the home folder but lies beside it, so a plain
    // prefix comparison would shorten it wrongly.
    skill.directory = QDir::homePath() + u"-other/x"_s;
    QCOMPARE(skill.displayDirectory(), QDir::homePath() + u"-other/x"_s);
}

QTEST_GUILESS_MAIN(TestSkillManifest)
#include "tst_skillmanifest.moc"
