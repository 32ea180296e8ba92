// SPDX-License-Identifier: MIT
#include "app/lumarinlegacymigration.h"
#include "platform/userdefaults.h"

#include "testfiles.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Checks a one-time move of settings and a JSON manifest from one product's folders to another's,
// all inside a temporary directory. A test builds a MigrationHome, seeds either side, calls
// migrate() and looks at the resulting files and settings. The marker under this key records that
// the migration is done, so tests check it alongside the copied data. Where a second start
// matters, migrate() is called again on the same home.
const QString markerKey = u"lumarin.migratedFromHarbinway.v1"_s;

// A JSON array of exactly `size` bytes.
QByteArray arrayOfSize(qint64 size)
{
    // Brackets and quotes take four bytes, so size must be at least 4; for 2,000,000 the string
    // holds 1,999,996 letters.
    return "[\"" + QByteArray(size - 4, 'x') + "\"]";
}

} // namespace

// A home with the former product's and this product's settings and data folders.
class MigrationHome
{
public:
    MigrationHome()
        : current(m_dir.filePath(u"config/Lumarin/Lumarin.conf"_s))
    {
    }

    [[nodiscard]] QString path(const QString &relative) const { return m_dir.filePath(relative); }
    [[nodiscard]] QString formerConfig() const { return path(u"config/Harbinway/Harbinway.conf"_s); }
    [[nodiscard]] QString formerManifest() const { return path(u"data/Harbinway/installed-skills.json"_s); }
    [[nodiscard]] QString currentManifest() const { return path(u"data/Lumarin/installed-skills.json"_s); }

    // The temporary settings object ends with this statement; migrate() opens the same file anew
    // and reads the value from there.
    void setFormer(const QString &key, const QVariant &value) { UserDefaults(formerConfig()).setRawValue(key, value); }

    void migrate()
    {
        // Opened on every call, so values set between two runs are visible to the second.
        const UserDefaults former(formerConfig());
        LumarinLegacyMigration::run({current, former, formerManifest(), currentManifest()});
    }
    // A missing marker counts as not migrated.
    [[nodiscard]] bool marked() const { return current.boolean(markerKey).value_or(false); }

private:
    // Declared before current because members are built in declaration order and current's path
    // comes from this directory. It is also destroyed after it.
    QTemporaryDir m_dir;

public:
    UserDefaults current;
};

// Qt Test runs the private slots as tests, with a _data slot supplying rows for the slot of the
// same name. The tests share no state, since each builds its own home.
class TestLegacyMigration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshInstallOnlySetsTheMarker();
    void copiesOnlyKeysMissingHere();
    void runsOnceMarked();
    void manifestCopy_data();
    void manifestCopy();
    void symlinkedManifestIsNotFollowed();
    void existingManifestIsNeverOverwritten();
    void unwritableDestinationRetriesNextStart();
    void formerProductIsLeftUntouched();
};

void TestLegacyMigration::freshInstallOnlySetsTheMarker()
{
    MigrationHome home;
    home.migrate();
    QVERIFY(home.marked());
    QVERIFY(!home.current.contains(u"savedSkills"_s));
    // With no manifest to copy, not even the destination folder may be created.
    QVERIFY(!QFileInfo::exists(home.path(u"data/Lumarin"_s)));
}

void TestLegacyMigration::copiesOnlyKeysMissingHere()
{
    MigrationHome home;
    // The same key holds different lists on the two sides, so the result shows which one won. The
    // other three keys exist on the former side alone and cover both byte data and strings.
    home.current.setStringList(u"savedSkills"_s, {u"design"_s});
    home.setFormer(u"savedSkills"_s, QStringList{u"find-skills"_s, u"agent-browser"_s});
    home.setFormer(u"savedGithubRepos"_s, QByteArray("{}"));
    home.setFormer(u"lastPage"_s, u"My Library"_s);
    home.setFormer(u"GitHubOAuthClientID"_s, u"Iv1.former"_s);
    home.migrate();

    QCOMPARE(home.current.stringList(u"savedSkills"_s), QStringList{u"design"_s});
    QCOMPARE(home.current.data(u"savedGithubRepos"_s), QByteArray("{}"));
    QCOMPARE(home.current.string(u"lastPage"_s), u"My Library"_s);
    QCOMPARE(home.current.string(u"GitHubOAuthClientID"_s), u"Iv1.former"_s);
}

void TestLegacyMigration::runsOnceMarked()
{
    MigrationHome home;
    home.migrate();
    // Added after the marker was set; if the second run still copied settings, this key would turn
    // up below.
    home.setFormer(u"lastPage"_s, u"Apps"_s);
    home.migrate();
    QVERIFY(!home.current.contains(u"lastPage"_s));
}

void TestLegacyMigration::manifestCopy_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<bool>("copied");
    QTest::newRow("an array") << QByteArray(R"([{"id":"A","skillName":"pdf"}])") << true;
    QTest::newRow("an empty array") << QByteArray("[]") << true;
    // This row and the next pin the size limit from both sides: 2,000,000 bytes still pass and one
    // more does not.
    QTest::newRow("exactly 2,000,000 bytes") << arrayOfSize(2'000'000) << true;
    QTest::newRow("2,000,001 bytes") << arrayOfSize(2'000'001) << false;
    // Valid JSON, but the top level has to be an array.
    QTest::newRow("an object") << QByteArray(R"({"id":"A"})") << false;
    QTest::newRow("damaged JSON") << QByteArray("[{\"id\":") << false;
    QTest::newRow("empty file") << QByteArray() << false;
}

void TestLegacyMigration::manifestCopy()
{
    QFETCH(QByteArray, manifest);
    QFETCH(bool, copied);
    MigrationHome home;
    QVERIFY(writeFile(home.formerManifest(), manifest));
    home.migrate();
    // Holds for the rejected rows too: an unusable manifest still completes the migration and
    // isn't tried again.
    QVERIFY(home.marked());
    QCOMPARE(QFileInfo::exists(home.currentManifest()), copied);
    // Compares bytes, so a manifest that was parsed and written out again in another format would
    // fail.
    if (copied)
        QCOMPARE(readFile(home.currentManifest()), manifest);
}

void TestLegacyMigration::symlinkedManifestIsNotFollowed()
{
    MigrationHome home;
    // The target is a valid array that would be copied as a plain file, so the link is the sole
    // reason for refusing it.
    QVERIFY(writeFile(home.path(u"elsewhere.json"_s), "[]"));
    // QFile::link doesn't create the parent folder.
    QDir().mkpath(QFileInfo(home.formerManifest()).absolutePath());
    QVERIFY(QFile::link(home.path(u"elsewhere.json"_s), home.formerManifest()));
    home.migrate();
    QVERIFY(home.marked());
    QVERIFY(!QFileInfo::exists(home.currentManifest()));
}

void TestLegacyMigration::existingManifestIsNeverOverwritten()
{
    MigrationHome home;
    // Both are valid arrays with different content, so the final check tells which one survived.
    QVERIFY(writeFile(home.formerManifest(), "[1]"));
    QVERIFY(writeFile(home.currentManifest(), "[2]"));
    home.migrate();
    QVERIFY(home.marked());
    QCOMPARE(readFile(home.currentManifest()), QByteArray("[2]"));
}

void TestLegacyMigration::unwritableDestinationRetriesNextStart()
{
    // A file where the destination folder belongs stops the folder's creation, even for root.
    MigrationHome home;
    QVERIFY(writeFile(home.formerManifest(), "[]"));
    QVERIFY(writeFile(home.path(u"data/Lumarin"_s), "in the way"));
    home.migrate();
    // Unlike a rejected manifest, a failed write must leave the marker unset, or the next start
    // would skip the copy.
    QVERIFY(!home.marked());

    // With the obstacle gone, the second run stands for the next start and must finish the job.
    QVERIFY(QFile::remove(home.path(u"data/Lumarin"_s)));
    home.migrate();
    QVERIFY(home.marked());
    QCOMPARE(readFile(home.currentManifest()), QByteArray("[]"));
}

void TestLegacyMigration::formerProductIsLeftUntouched()
{
    MigrationHome home;
    home.setFormer(u"lastPage"_s, u"Apps"_s);
    QVERIFY(writeFile(home.formerManifest(), "[]"));
    // Read after the setting is stored and before the migration, so a later difference can come
    // only from the run.
    const QByteArray config = readFile(home.formerConfig());
    home.migrate();

    QCOMPARE(readFile(home.formerConfig()), config);
    QCOMPARE(readFile(home.formerManifest()), QByteArray("[]"));
    // Listing hidden entries as well catches lock or temporary files left beside the originals.
    QCOMPARE(QDir(home.path(u"config/Harbinway"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{u"Harbinway.conf"_s});
    QCOMPARE(QDir(home.path(u"data/Harbinway"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{u"installed-skills.json"_s});
}

// No window is needed, so this runs on a QCoreApplication. The class is declared in a .cpp file,
// which is why moc's output is included below.
QTEST_GUILESS_MAIN(TestLegacyMigration)
#include "tst_legacymigration.moc"
