// SPDX-License-Identifier: MIT
#include "appimagesigner.h"
#include "awaittask.h"
#include "downloads/appchecksumfile.h"
#include "downloads/appdownloadrecord.h"
#include "downloads/appdownloads.h"
#include "downloads/appimagesignature.h"
#include "downloads/appupdates.h"
#include "downloads/elfsections.h"
#include "elfappimage.h"
#include "fakegithub.h"
#include "github/githubreplycache.h"
#include "platform/digest.h"
#include "testfiles.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstddef>

using namespace Qt::StringLiterals;

namespace {

// Gives the digest as hex text, the form in which the tests compare it with the record and with
// refusal messages. Callers put "sha256:" in front when a fake asset is to advertise it.
QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(Digest::hex(Digest::Algorithm::Sha256, bytes));
}

// Used where a release lists SHA-512 instead; the record still keeps a SHA-256, so tests need both
// helpers.
QString sha512(const QByteArray &bytes)
{
    return QString::fromLatin1(Digest::hex(Digest::Algorithm::Sha512, bytes));
}

// An AppImage of a plausible shape whose payload tells versions apart.
QByteArray appImage(const QByteArray &version, const QByteArray &updateInformation = {})
{
    // The section list stays empty without update information, so such an image has no ".upd_info"
    // section at all rather than an empty one.
    QList<std::pair<QByteArray, QByteArray>> sections;
    // The text is padded with zero bytes to 512, so a reader has to stop at the first zero. The 62
    // bytes of toolUpdateInformation get 450 zeros behind them; text longer than 512 bytes would
    // get no padding.
    if (!updateInformation.isEmpty())
        sections.append({".upd_info", updateInformation + QByteArray(512 - updateInformation.size(), '\0')});
    // The payload is padded to 4,000 characters after its four-byte prefix, so "1.2" and
    // "1.2-rebuilt" give files of equal length. A changed file then shows in its digest, not in
    // its size.
    return elfAppImage(sections, QByteArray("hsqs") + version.leftJustified(4000, '.'));
}

// QVERIFY2 reads its message even when the check passes.
template<typename T>
QString failureOf(const Expected<T, AppDownloadError> &result)
{
    // error() is read just when the result holds no value; a success gives an empty string.
    return result ? QString() : result.error().description();
}

// Compared as a whole sentence with an entry of the saved package's checks. The SHA-512 row
// derives its own text by replacing the algorithm's name, so the wording lives in one place.
const QString checksumText
    = u"The release's checksum file lists this file's SHA-256. This shows the file is the one the "
      u"release lists, not who built it."_s;

} // namespace

// Runs the download, record, update and signature code against a fake GitHub and temporary
// folders. The tests share one server and one set of folders, so init() has to undo what the test
// before left behind; a test that changes anything init() does not reset must restore it itself.
class TestAppRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, and init() before each test function and
    // again before each data row.
    void initTestCase();
    void init();

    // Qt Test pairs a slot with its table by name: NAME_data() fills the rows, then NAME() runs
    // once for each. Renaming one without the other cuts the pair apart.
    void checksumLines_data();
    void checksumLines();
    void checksumFilesOfTheRelease_data();
    void checksumFilesOfTheRelease();
    void fileChangedUnderTheSameTag();
    void damagedRecordIsLeftByteForByte_data();
    void damagedRecordIsLeftByteForByte();
    void updateInformationNamesTheNextPackage_data();
    void updateInformationNamesTheNextPackage();
    void hostileElfHeadersAreNotFollowed_data();
    void hostileElfHeadersAreNotFollowed();
    void checksFiveAppsInFiveRequestsThenFree();
    void localStatesNeedNoRequest();
    void updateSavesBesideTheOldFile();
    void appImageSignaturesKeepTheFirstKey();
    void verifyingLeavesNoAgentRunning();
    void signaturesByUnusableKeysSayWhy_data();
    void signaturesByUnusableKeysSayWhy();

private:
    // The download folder lies under the temporary home, and init() removes its parent
    // "Downloads", so a test finds no files there until it writes or downloads some.
    [[nodiscard]] QString root() const { return m_home.filePath(u"Downloads/Lumarin"_s); }
    // The record shares the "Lumarin" folder with the private keyring "gnupg". Removing that
    // folder in init() therefore forgets downloads and remembered signing keys together.
    [[nodiscard]] QString recordPath() const { return m_data.filePath(u"Lumarin/downloaded-apps.json"_s); }
    // Publishes the release and downloads `name` from it into the download folder, with the record.
    Expected<AppSavedPackage, AppDownloadError> download(const QString &repository, const QString &tag,
        const QList<FakeAsset> &assets, const QString &name, bool acceptChanged = false);
    // Counts requests to the API host since the last clearRequests(); requests to other hosts are
    // left out, so fetching a file's bytes elsewhere does not disturb the number.
    [[nodiscard]] int apiRequests() const
    {
        return int(std::ranges::count(m_github.requests(), u"api.github.com"_s, &FakeRequest::host));
    }

    // Each temporary folder is deleted with the test object. Members are destroyed in reverse
    // order, so the fake server goes before the folders do.
    QTemporaryDir m_home;
    QTemporaryDir m_data;
    QTemporaryDir m_cache;
    FakeGitHub m_github;
};

void TestAppRecord::initTestCase()
{
    // The three variables must be set before code under test works out a path, or it could read
    // and write the real user's files. HOME also decides where GnuPG's default folder would be,
    // which verifyingLeavesNoAgentRunning() checks.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    // A failure here makes Qt Test skip the test functions, which could not work without the
    // server.
    QVERIFY(m_github.start());
}

void TestAppRecord::init()
{
    // Removing a folder that does not exist succeeds, so the first run needs no special case. The
    // cache folder is not emptied here: a test that counts on cached replies, or on their absence,
    // must see to that itself.
    QDir(m_home.filePath(u"Downloads"_s)).removeRecursively();
    QDir(m_data.filePath(u"Lumarin"_s)).removeRecursively();
    m_github.clearOverrides();
    m_github.clearRequests();
}

// Goes the way a real download goes: publish, inspect the latest release, choose the asset, save.
// As each call publishes first, calling it twice with the same tag and other bytes imitates a
// release whose file was swapped. An error from inspecting is passed on unchanged, so a test sees
// it as if the download had failed.
Expected<AppSavedPackage, AppDownloadError> TestAppRecord::download(const QString &repository, const QString &tag,
    const QList<FakeAsset> &assets, const QString &name, bool acceptChanged)
{
    m_github.publishRelease(repository, tag, assets);
    const auto inspection
        = awaitTask(AppDownloads::inspectLatest(repository, AppPlatform::Linux, {AppProcessor::X86_64, {}}, {}));
    if (!inspection)
        return Unexpected(inspection.error());
    // The asset is chosen by its exact name, not by what the inspection would recommend, so a test
    // can have checksum files beside the package and still say which file it wants.
    const auto asset = std::ranges::find(inspection->release.assets, name, &AppReleaseAsset::name);
    if (asset == inspection->release.assets.end())
        return Unexpected(AppDownloadError::release(u"no such asset in the test's release"_s));
    // The asset and the inspection live in this function, so the task has to be awaited here;
    // returning it unfinished would leave it with references to dead objects.
    return awaitTask(AppDownloads::download(
        *asset, *inspection, root(), nullptr, AppDownloadOptions{recordPath(), acceptChanged, {}}));
}

// Each row gives a checksum file's name and text and what it should say about one package. The
// file name is part of the input because a bare digest can be understood through it alone.
void TestAppRecord::checksumLines_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("listed"); // "256:HEX", "512:HEX", "" for none, "conflict"
    // The lengths matter, the digits do not: 64 hex digits make a SHA-256 and 128 a SHA-512. The
    // letters a, b and c are valid hex digits and show at once which line was taken.
    const QByteArray a(64, 'a');
    const QByteArray b(64, 'b');
    const QByteArray c(128, 'c');
    const QString name = u"Tool-1.2-x86_64.AppImage"_s;
    // The second line carries another digest for another file, so taking the wrong line would give
    // b instead of a.
    QTest::newRow("GNU text mode") << u"SHA256SUMS"_s
                                   << QByteArray(a + "  Tool-1.2-x86_64.AppImage\n" + b + "  other.deb\n")
                                   << u"256:"_s + QString::fromLatin1(a);
    QTest::newRow("GNU binary mode") << u"SHA256SUMS"_s << QByteArray(b + " *Tool-1.2-x86_64.AppImage\n")
                                     << u"256:"_s + QString::fromLatin1(b);
    QTest::newRow("GNU with ./ and CRLF") << u"checksums.txt"_s << QByteArray(a + "  ./Tool-1.2-x86_64.AppImage\r\n")
                                          << u"256:"_s + QString::fromLatin1(a);
    // The expected value is lower-case, so the finding has to be normalised before it can be
    // compared with a computed digest.
    QTest::newRow("upper-case digest") << u"SHA256SUMS"_s << QByteArray(a.toUpper() + "  Tool-1.2-x86_64.AppImage\n")
                                       << u"256:"_s + QString::fromLatin1(a);
    QTest::newRow("BSD") << u"checksums.txt"_s << QByteArray("SHA256 (Tool-1.2-x86_64.AppImage) = " + b + "\n")
                         << u"256:"_s + QString::fromLatin1(b);
    QTest::newRow("SHA-512") << u"SHA512SUMS"_s << QByteArray(c + "  Tool-1.2-x86_64.AppImage\n")
                             << u"512:"_s + QString::fromLatin1(c);
    // The SHA-512 line stands first, so simply taking the first match would fail this row. Two
    // algorithms for one file are no conflict.
    QTest::newRow("SHA-256 preferred beside SHA-512")
        << u"checksums.txt"_s << QByteArray(c + "  Tool-1.2-x86_64.AppImage\n" + a + "  Tool-1.2-x86_64.AppImage\n")
        << u"256:"_s + QString::fromLatin1(a);
    // The line names no file, but the checksum file's own name does: the package's name plus
    // ".sha256".
    QTest::newRow("digest alone in its own file")
        << name + u".sha256"_s << QByteArray(a + "\n") << u"256:"_s + QString::fromLatin1(a);
    // The same bare digest in a general list could belong to any asset, so it must not count as
    // listing this one.
    QTest::newRow("digest alone in a list names nothing") << u"SHA256SUMS"_s << QByteArray(a + "\n") << QString();
    QTest::newRow("another file only") << u"SHA256SUMS"_s << QByteArray(a + "  Tool-1.1-x86_64.AppImage\n")
                                       << QString();
    // A leading "./" is dropped in the row above, but a real folder such as "dist/" is not: the
    // file there may be a different one with the same name.
    QTest::newRow("same name in another folder")
        << u"SHA256SUMS"_s << QByteArray(a + "  dist/Tool-1.2-x86_64.AppImage\n") << QString();
    // With 63 digits the text is no SHA-256, and it must count as unlisted rather than as a digest
    // that fails to match.
    QTest::newRow("digest of the wrong length")
        << u"SHA256SUMS"_s << QByteArray(a.left(63) + "  Tool-1.2-x86_64.AppImage\n") << QString();
    // The tag says SHA-512 but the digest has the 64 digits of a SHA-256. Neither reading is
    // preferred; the line is ignored.
    QTest::newRow("BSD tag disagreeing with the length")
        << u"checksums.txt"_s << QByteArray("SHA512 (Tool-1.2-x86_64.AppImage) = " + a + "\n") << QString();
    // Two different digests of the same kind leave no way to tell which is right, so neither the
    // first nor the last line may win.
    QTest::newRow("two digests for the file")
        << u"SHA256SUMS"_s << QByteArray(a + "  Tool-1.2-x86_64.AppImage\n" + b + "  Tool-1.2-x86_64.AppImage\n")
        << u"conflict"_s;
}

void TestAppRecord::checksumLines()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, text);
    QFETCH(QString, listed);
    const AppChecksumFile::Finding finding = AppChecksumFile::lookUp(text, fileName, u"Tool-1.2-x86_64.AppImage"_s);
    // A conflict is its own outcome, and the row says nothing about `listed` in that case, so the
    // check ends here.
    if (listed == u"conflict"_s) {
        QVERIFY(finding.conflicting);
        return;
    }
    QVERIFY(!finding.conflicting);
    // Compared before the value is used, so a row expecting nothing fails here when something was
    // found.
    QCOMPARE(finding.listed.has_value(), !listed.isEmpty());
    // Algorithm and digest are joined into one string such as "256:aaaa…", the form used in the
    // table, so one comparison covers both.
    if (finding.listed)
        QCOMPARE((finding.listed->algorithm == AppChecksumFile::Algorithm::Sha256 ? u"256:"_s : u"512:"_s)
                + finding.listed->hex,
            listed);
}

// Takes the checksum file through a whole download. A row expects either a refusal with its exact
// text or a saved package with or without a proof.
void TestAppRecord::checksumFilesOfTheRelease_data()
{
    QTest::addColumn<QString>("checksumName");
    QTest::addColumn<QByteArray>("checksumBytes");
    QTest::addColumn<QString>("error"); // empty: saved
    QTest::addColumn<QString>("proof"); // the check the saved package tells, or empty for none
    // appImage() gives the same bytes for the same arguments, so digests computed here fit the
    // package that the test builds again for itself.
    const QByteArray package = appImage("1.2");
    const QByteArray right = sha256(package).toLatin1();
    const QByteArray wrong = QByteArray(64, 'e');
    QTest::newRow("matching SHA256SUMS") << u"SHA256SUMS"_s << QByteArray(right + "  Tool-1.2-x86_64.AppImage\n")
                                         << QString() << checksumText;
    QTest::newRow("matching NAME.sha256")
        << u"Tool-1.2-x86_64.AppImage.sha256"_s << QByteArray(right + "\n") << QString() << checksumText;
    QTest::newRow("matching SHA512SUMS") << u"SHA512SUMS"_s
                                         << QByteArray(sha512(package).toLatin1() + "  Tool-1.2-x86_64.AppImage\n")
                                         << QString() << QString(checksumText).replace(u"SHA-256"_s, u"SHA-512"_s);
    QTest::newRow("mismatching SHA256SUMS")
        << u"SHA256SUMS"_s << QByteArray(wrong + "  Tool-1.2-x86_64.AppImage\n")
        << u"The release's checksum file “SHA256SUMS” lists another SHA-256 for this file. Nothing was saved."_s
        << QString();
    // A list that does not mention the file proves nothing either way: the package is saved,
    // without the proof, even though the digest listed is not its own.
    QTest::newRow("SHA256SUMS naming other files only")
        << u"SHA256SUMS"_s << QByteArray(wrong + "  Tool-1.2-aarch64.AppImage\n") << QString() << QString();
}

void TestAppRecord::checksumFilesOfTheRelease()
{
    QFETCH(QString, checksumName);
    QFETCH(QByteArray, checksumBytes);
    QFETCH(QString, error);
    QFETCH(QString, proof);
    const QByteArray package = appImage("1.2");
    // Both assets carry no digest of their own (std::nullopt), so the checksum file is the sole
    // source of a claim about the package.
    const auto saved = download(u"tool/tool"_s, u"v1.2"_s,
        {{u"Tool-1.2-x86_64.AppImage"_s, package, std::nullopt}, {checksumName, checksumBytes, std::nullopt}},
        u"Tool-1.2-x86_64.AppImage"_s);
    if (!error.isEmpty()) {
        // A refusal has to leave the download folder without the package; checking the error alone
        // would miss a file written before the comparison.
        QVERIFY(!saved);
        QCOMPARE(saved.error().description(), error);
        QVERIFY(!QFileInfo::exists(root() + u"/Tool-1.2-x86_64.AppImage"_s));
        return;
    }
    QVERIFY2(saved, qPrintable(failureOf(saved)));
    QCOMPARE(readFile(saved->path), package);
    QCOMPARE(saved->checks.contains(proof), !proof.isEmpty());
    const auto record = AppDownloadRecord(recordPath()).read();
    QVERIFY(record);
    QCOMPARE(record->apps.size(), 1);
    // The record holds a SHA-256 also in the SHA-512 row, where the release never stated one: once
    // the listed digest matches, the package's own SHA-256 is kept. Without a matching list the
    // field stays empty.
    QCOMPARE(record->apps.first().advertisedSha256, proof.isEmpty() ? QString() : sha256(package));
}

// Three builds appear in turn under one tag. Each advertises its correct digest, so nothing but
// the comparison with the record can tell that the file was swapped.
void TestAppRecord::fileChangedUnderTheSameTag()
{
    const QByteArray first = appImage("1.2");
    const QByteArray second = appImage("1.2-rebuilt");
    const QString name = u"Tool-1.2-x86_64.AppImage"_s;
    // This download puts the first digest into the record; the refusals below depend on it.
    QVERIFY(download(u"tool/tool"_s, u"v1.2"_s, {{name, first, u"sha256:"_s + sha256(first)}}, name));

    const auto refused = download(u"tool/tool"_s, u"v1.2"_s, {{name, second, u"sha256:"_s + sha256(second)}}, name);
    QVERIFY(!refused);
    // The kind sets this refusal apart from other failures, so a caller can ask whether to accept
    // the change. The last argument of download() is that consent.
    QCOMPARE(refused.error().kind(), AppDownloadError::Kind::Changed);
    QCOMPARE(refused.error().description(),
        u"This release's file changed since you downloaded it on %1: SHA-256 was %2, now %3."_s.arg(
            QDate::currentDate().toString(u"yyyy-MM-dd"_s), sha256(first), sha256(second)));
    // The listing must hold exactly the first file, which also rules out a partly written or
    // renamed copy of the refused one.
    QCOMPARE(QDir(root()).entryList(QDir::Files), QStringList{name});
    QCOMPARE(readFile(root() + u'/' + name), first);

    const auto accepted
        = download(u"tool/tool"_s, u"v1.2"_s, {{name, second, u"sha256:"_s + sha256(second)}}, name, true);
    QVERIFY2(accepted, qPrintable(failureOf(accepted)));
    QVERIFY(accepted->name != name); // beside the first, never over it
    QCOMPARE(readFile(root() + u'/' + name), first);
    QCOMPARE(readFile(accepted->path), second);
    // Both downloads stay in the history, the accepted one being added rather than replacing the
    // first.
    QCOMPARE(AppDownloadRecord(recordPath()).read()->history.size(), 2);

    // The accepted file is what the release serves now: fetching it again raises nothing, and a
    // further change is told against it, not against the first download.
    const auto sameAgain = download(u"tool/tool"_s, u"v1.2"_s, {{name, second, u"sha256:"_s + sha256(second)}}, name);
    QVERIFY2(sameAgain, qPrintable(failureOf(sameAgain)));
    // A third digest separates the two possible baselines: the message must name the second file's
    // digest as the old one, not the first's.
    const QByteArray third = appImage("1.2-rebuilt-again");
    const auto changedAgain = download(u"tool/tool"_s, u"v1.2"_s, {{name, third, u"sha256:"_s + sha256(third)}}, name);
    QVERIFY(!changedAgain);
    QCOMPARE(changedAgain.error().description(),
        u"This release's file changed since you downloaded it on %1: SHA-256 was %2, now %3."_s.arg(
            QDate::currentDate().toString(u"yyyy-MM-dd"_s), sha256(second), sha256(third)));
}

void TestAppRecord::damagedRecordIsLeftByteForByte_data()
{
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QString>("reason");
    // For broken JSON the row asks only that some reason in brackets follows; the two other rows
    // check theirs word for word.
    QTest::newRow("cut short") << QByteArray(R"({"apps":[{"repository":"tool/tool","tag":)") << u"("_s;
    // A later Lumarin's record may carry what this one would drop on rewriting it.
    QTest::newRow("a newer version") << QByteArray(
        R"({"version":2,"apps":[],"history":[],"signingKeys":{},"pins":{"tool/tool":"v1.2"}})")
                                     << u"(its version is not one this Lumarin reads)"_s;
    // This is valid JSON, but "apps" is an object where a list is needed. Reading it as an empty
    // list would let the next write drop what it held.
    QTest::newRow("apps not a list") << QByteArray(R"({"apps":{},"history":[],"signingKeys":{}})")
                                     << u"(it is not a record this version can read)"_s;
}

// Downloading and updating must both refuse a record they can't read and leave its bytes alone.
// Just repair() may move it out of the way, after which the same download succeeds.
void TestAppRecord::damagedRecordIsLeftByteForByte()
{
    QFETCH(QByteArray, damaged);
    QFETCH(QString, reason);
    QVERIFY(writeFile(recordPath(), damaged));
    const QByteArray package = appImage("1.2");
    const QString name = u"Tool-1.2-x86_64.AppImage"_s;
    // The package and its digest are in order, so the record is the one reason for refusing. The
    // file must not be saved either, as it could not be recorded.
    const auto refused = download(u"tool/tool"_s, u"v1.2"_s, {{name, package, u"sha256:"_s + sha256(package)}}, name);
    QVERIFY(!refused);
    QVERIFY(refused.error().description().contains(u"lumarin app repair-record"_s));
    QVERIFY2(refused.error().description().contains(reason), qPrintable(refused.error().description()));
    QCOMPARE(readFile(recordPath()), damaged);
    QVERIFY(!QFileInfo::exists(root() + u'/' + name));

    const AppDownloadRecord record(recordPath());
    // The callback would empty the list, so running it on a record that was not understood, and
    // then writing the result, would destroy the user's data.
    QVERIFY(!record.update([](AppRecordContents &contents) { contents.apps.clear(); }));
    QCOMPARE(readFile(recordPath()), damaged);

    // The time is passed in, which makes the new name predictable: 3 January 2027, 22:00 becomes
    // "20270103-220000".
    const auto aside = record.repair(QDateTime(QDate(2027, 1, 3), QTime(22, 0)));
    QVERIFY(aside);
    QCOMPARE(QFileInfo(*aside).fileName(), u"downloaded-apps.damaged-20270103-220000.json"_s);
    QCOMPARE(readFile(*aside), damaged);
    // After the repair the record reads without error again, and the download refused above goes
    // through unchanged.
    QVERIFY(record.read());
    QVERIFY(download(u"tool/tool"_s, u"v1.2"_s, {{name, package, u"sha256:"_s + sha256(package)}}, name));
}

void TestAppRecord::updateInformationNamesTheNextPackage_data()
{
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<QByteArray>("information");
    QTest::addColumn<QStringList>("latest");
    QTest::addColumn<QString>("successor");
    // Just one of the four assets is right for an x86-64 AppImage; the others differ in processor,
    // are the ".zsync" file beside it, or are another package format.
    const QStringList release{u"Tool-2.0-aarch64.AppImage"_s, u"Tool-2.0-x86_64.AppImage"_s,
        u"Tool-2.0-x86_64.AppImage.zsync"_s, u"tool_2.0_amd64.deb"_s};
    QTest::newRow("the recorded name with a new version")
        << u"Tool-1.2-x86_64.AppImage"_s << QByteArray() << release << u"Tool-2.0-x86_64.AppImage"_s;
    // With no version in the recorded name there is nothing to match a new name against, and the
    // choice must stay empty instead of guessing from the processor.
    QTest::newRow("no version in the name, no update information")
        << u"Tool-x86_64.AppImage"_s << QByteArray() << release << QString();
    // The pattern names the ".zsync" file, with "*" standing for "2.0-" here. The answer must be
    // the AppImage beside it, without that ending.
    QTest::newRow("the AppImage's update information")
        << u"Tool-x86_64.AppImage"_s << QByteArray("gh-releases-zsync|tool|tool|latest|Tool-*x86_64.AppImage.zsync")
        << release << u"Tool-2.0-x86_64.AppImage"_s;
    // The information comes from inside the downloaded file. It speaks of evil/tool while the app
    // was recorded from tool/tool, so its pattern is not used.
    QTest::newRow("update information naming another repository")
        << u"Tool-x86_64.AppImage"_s << QByteArray("gh-releases-zsync|evil|tool|latest|Tool-*x86_64.AppImage.zsync")
        << release << QString();
    QTest::newRow("another processor only")
        << u"Tool-1.2-x86_64.AppImage"_s << QByteArray() << QStringList{u"Tool-2.0-aarch64.AppImage"_s} << QString();
}

void TestAppRecord::updateInformationNamesTheNextPackage()
{
    QFETCH(QString, recorded);
    QFETCH(QByteArray, information);
    QFETCH(QStringList, latest);
    QFETCH(QString, successor);
    const QString path = root() + u'/' + recorded;
    QVERIFY(writeFile(path, appImage("1.2", information)));
    // The section is 512 bytes long, so this also checks that the padding is cut off. Rows without
    // information expect an empty string.
    QCOMPARE(AppUpdates::updateInformation(path), QString::fromLatin1(information));

    // Size and digest are left empty: choosing the next package rests on the recorded name, the
    // kind, the processor and the update pattern.
    const DownloadedApp app{u"tool/tool"_s, u"v1.2"_s, recorded, u"appimage"_s, u"x86-64"_s, {}, {}, 0, path,
        QDateTime::currentDateTimeUtc(), {}, {}};
    // The release is built by hand, so this test asks the fake server for nothing.
    AppRelease release;
    release.tag_name = u"v2.0"_s;
    for (const QString &name : latest)
        release.assets.append(AppReleaseAsset{1, name, 4096, {}, {}, {}});
    const std::optional<AppReleaseAsset> next = AppUpdates::successor(
        app, release, AppUpdates::updatePattern(AppUpdates::updateInformation(path), app.repository));
    QCOMPARE(next ? next->name : QString(), successor);
}

namespace {

// Shared by fieldAt() and the test on damaged headers. Both must build the image from the same
// arguments, or the computed positions would point into the wrong fields.
const QByteArray toolUpdateInformation = "gh-releases-zsync|tool|tool|latest|Tool-*x86_64.AppImage.zsync";

// Where a field of the AppImage built by appImage("1.0", toolUpdateInformation) lies: the ELF header, or
// section header 1 (".upd_info") or 2 (the name table).
qint64 fieldAt(int section, qint64 offsetInHeader)
{
    // A negative section stands for the ELF header, which begins at byte 0, so the offset is
    // already the position in the file.
    if (section < 0)
        return offsetInHeader;
    const QByteArray file = appImage("1.0", toolUpdateInformation);
    Elf64_Ehdr header{};
    // Copied into a local structure rather than read through a cast pointer, since the byte array
    // promises no alignment for it.
    std::memcpy(&header, file.constData(), sizeof(header));
    // Section headers lie one after another from e_shoff, 64 bytes each. The sh_offset of section
    // 1, 24 bytes into its header, is thus at e_shoff + 64 + 24.
    return qint64(header.e_shoff) + section * qint64(sizeof(Elf64_Shdr)) + offsetInHeader;
}

} // namespace

void TestAppRecord::hostileElfHeadersAreNotFollowed_data()
{
    QTest::addColumn<qint64>("at");     // where the 8-byte little-endian value is written, -1: nothing
    QTest::addColumn<quint64>("value"); // ignored when `at` is -1
    QTest::addColumn<qint64>("cutTo");  // the file's length afterwards, -1: unchanged
    QTest::addColumn<QString>("information");
    const QString tool = QString::fromLatin1(toolUpdateInformation);
    // 2^63 is the first value that does not fit a signed 64-bit number; converted to a signed file
    // offset it turns negative and would pass a plain "less than the file size" check.
    const quint64 top = quint64(1) << 63;
    // Takes what offsetof gives for any member and converts it to the signed type the table column
    // needs.
    const auto section = [](int index, auto member) { return fieldAt(index, qint64(member)); };
    // The control row: the untouched image must still yield its information, or the empty results
    // below would prove nothing.
    QTest::newRow("well-formed") << qint64(-1) << quint64(0) << qint64(-1) << tool;
    // An ELF64 header is 64 bytes long, so 40 bytes end just before e_shoff.
    QTest::newRow("cut inside the ELF header") << qint64(-1) << quint64(0) << qint64(40) << QString();
    // Ten bytes of the last header remain, so the table begins inside the file but does not end
    // there.
    QTest::newRow("cut inside the section headers") << qint64(-1) << quint64(0) << fieldAt(2, 10) << QString();
    // The start still fits a signed number, but the end does not: 2^63 - 16 + 64 is 2^63 + 48.
    QTest::newRow("section headers at 2^63 - 16")
        << fieldAt(-1, offsetof(Elf64_Ehdr, e_shoff)) << top - 16 << qint64(-1) << QString();
    // The value is 2^64 - 64, so adding one 64-byte header wraps round to 0. A check on the sum
    // alone would accept it.
    QTest::newRow("section headers above 2^63")
        << fieldAt(-1, offsetof(Elf64_Ehdr, e_shoff)) << ~quint64(0) - 63 << qint64(-1) << QString();
    QTest::newRow("section at 2^63") << section(1, offsetof(Elf64_Shdr, sh_offset)) << top << qint64(-1) << QString();
    // An offset equal to the file's size is the first one outside it; not one byte of the section
    // can be read there.
    QTest::newRow("section past the end")
        << section(1, offsetof(Elf64_Shdr, sh_offset)) << quint64(appImage("1.0", toolUpdateInformation).size())
        << qint64(-1) << QString();
    // Offset plus size wraps round to offset - 1, which lies inside the file. The size must be
    // compared with the room left, not added first.
    QTest::newRow("section of 2^64 - 1 bytes")
        << section(1, offsetof(Elf64_Shdr, sh_size)) << ~quint64(0) << qint64(-1) << QString();
    // The name table gives the sections their names, so a bad one makes the lookup of ".upd_info"
    // impossible even though that section itself is intact.
    QTest::newRow("name table at 2^63") << section(2, offsetof(Elf64_Shdr, sh_offset)) << top << qint64(-1)
                                        << QString();
    QTest::newRow("name table of 2^63 bytes")
        << section(2, offsetof(Elf64_Shdr, sh_size)) << top << qint64(-1) << QString();
}

// A hostile AppImage's headers are bytes to check, never offsets to follow: each way of pointing
// outside the file leaves it without sections, so no update information and no signature are read.
void TestAppRecord::hostileElfHeadersAreNotFollowed()
{
    QFETCH(qint64, at);
    QFETCH(quint64, value);
    QFETCH(qint64, cutTo);
    QFETCH(QString, information);
    QByteArray file = appImage("1.0", toolUpdateInformation);
    // Writes the value's lowest byte first, overwriting eight bytes in place, so the file's length
    // and the other positions stay as computed.
    if (at >= 0)
        for (int i = 0; i < 8; ++i)
            file[at + i] = char((value >> (8 * i)) & 0xff);
    if (cutTo >= 0)
        file.truncate(cutTo);
    const QString path = root() + u"/Tool-1.0-x86_64.AppImage"_s;
    QVERIFY(QDir().mkpath(root()));
    QVERIFY(writeFile(path, file));
    // One bad header makes the whole read fail; the sections that look right are not handed out in
    // part.
    QCOMPARE(ElfSections::read(path).has_value(), !information.isEmpty());
    QCOMPARE(AppUpdates::updateInformation(path), information);
    // A file without readable sections counts as unsigned, not as wrongly signed: there is no
    // signature to judge.
    QCOMPARE(AppImageSignature::verify(path, m_data.filePath(u"Lumarin/gnupg"_s)).state,
        AppImageSignature::Verdict::State::Unsigned);
}

void TestAppRecord::checksFiveAppsInFiveRequestsThenFree()
{
    const AppDownloadRecord record(recordPath());
    for (int i = 1; i <= 5; ++i) {
        const QString repository = u"owner/app%1"_s.arg(i);
        const QString name = u"App%1-1.0-x86_64.AppImage"_s.arg(i);
        const QByteArray bytes = appImage("1.0");
        // The third app is recorded below as v1.0 like the others, but its repository serves v1.1,
        // so it alone has an update.
        if (i == 3) { // one repository with a newer release
            m_github.publishRelease(repository, u"v1.1"_s, {{u"App3-1.1-x86_64.AppImage"_s, bytes, std::nullopt}});
        } else {
            m_github.publishRelease(repository, u"v1.0"_s, {{name, bytes, std::nullopt}});
        }
        // The file on disk has the recorded digest and size. Were it absent or altered, the check
        // would settle on a local state and make no request.
        QVERIFY(writeFile(root() + u'/' + name, bytes));
        // The result is false when the entry was taken, hence the negation; the five entries are
        // read back below.
        QVERIFY(!record.recordDownload({repository, u"v1.0"_s, name, u"appimage"_s, u"x86-64"_s, {}, sha256(bytes),
            bytes.size(), root() + u'/' + name, QDateTime::currentDateTimeUtc(), {}, {}}));
    }
    // Set after the releases are published, so the allowance falls only through the check: 5000
    // less one request for each app is 4995.
    m_github.enforceRateLimit(5000, 5000);
    const QList<DownloadedApp> apps = record.read()->apps;

    GitHubReplyCache cache(AppUpdates::cachePath());
    const QList<AppUpdateStatus> first = awaitTask(AppUpdates::check(apps, u"gho_token"_s, &cache));
    // The second run uses a new cache object that reads the file, so without saving it would start
    // empty.
    cache.save();
    QCOMPARE(apiRequests(), 5);
    QCOMPARE(m_github.remainingAllowance(), 4995);
    QStringList states;
    for (const AppUpdateStatus &status : first)
        states.append(status.stateText());
    QCOMPARE(states,
        (QStringList{u"Up to date"_s, u"Up to date"_s, u"Update available"_s, u"Up to date"_s, u"Up to date"_s}));
    QCOMPARE(first.at(2).latestAsset, u"App3-1.1-x86_64.AppImage"_s);

    // A later run reads the cache from its file; GitHub answers "304 Not Modified" without counting.
    m_github.clearRequests();
    // Five requests still go out, because each cached reply must be confirmed, but the allowance
    // stays at 4995 instead of falling to 4990.
    GitHubReplyCache again(AppUpdates::cachePath());
    const QList<AppUpdateStatus> second = awaitTask(AppUpdates::check(apps, u"gho_token"_s, &again));
    QCOMPARE(apiRequests(), 5);
    QCOMPARE(m_github.remainingAllowance(), 4995);
    // An unchanged answer brings no body, so the update can be known only from the reply kept in
    // the cache.
    QCOMPARE(second.at(2).stateText(), u"Update available"_s);
    // The server is shared with the tests that follow and init() makes no such call, so the limit
    // set above is reset here.
    m_github.enforceRateLimit(0, 0);
}

void TestAppRecord::localStatesNeedNoRequest()
{
    const AppDownloadRecord record(recordPath());
    const QByteArray bytes = appImage("1.0");
    const QString changed = root() + u"/Changed-1.0-x86_64.AppImage"_s;
    const QString missing = root() + u"/Missing-1.0-x86_64.AppImage"_s;
    // Only one of the two files is written; the other is recorded below without ever existing.
    QVERIFY(writeFile(changed, bytes));
    for (const QString &path : {changed, missing})
        QVERIFY(!record.recordDownload({u"owner/app"_s, u"v1.0"_s, QFileInfo(path).fileName(), u"appimage"_s,
            u"x86-64"_s, {}, sha256(bytes), bytes.size(), path, QDateTime::currentDateTimeUtc(), {}, {}}));
    // One byte is replaced and the length kept, so comparing sizes would not notice; the digest
    // does.
    QByteArray edited = bytes;
    edited[100] = 'X';
    QVERIFY(writeFile(changed, edited));

    // An empty token and no cache are enough, as both states are decided from the disk and the
    // record alone.
    const QList<AppUpdateStatus> statuses = awaitTask(AppUpdates::check(record.read()->apps, {}, nullptr));
    QCOMPARE(statuses.at(0).stateText(), u"Changed here"_s);
    QCOMPARE(statuses.at(1).stateText(), u"Missing"_s);
    QCOMPARE(apiRequests(), 0);
    // Checking reports the user's change and must not put the recorded bytes back.
    QCOMPARE(readFile(changed), edited);
}

void TestAppRecord::updateSavesBesideTheOldFile()
{
    const QByteArray old = appImage("1.2");
    const QString oldName = u"Tool-1.2-x86_64.AppImage"_s;
    const auto saved = download(u"tool/tool"_s, u"v1.2"_s, {{oldName, old, u"sha256:"_s + sha256(old)}}, oldName);
    QVERIFY(saved);
    // The user changed the old file; the update never touches it.
    QByteArray edited = old;
    edited[200] = 'U';
    QVERIFY(writeFile(saved->path, edited));

    const QByteArray next = appImage("2.0");
    // The new release also offers a file under the old name with the new contents. Choosing that
    // asset would aim at the path of the user's edited file.
    m_github.publishRelease(u"tool/tool"_s, u"v2.0"_s,
        {{u"Tool-2.0-x86_64.AppImage"_s, next, u"sha256:"_s + sha256(next)}, {oldName, next, std::nullopt}});
    const AppDownloadRecord record(recordPath());
    const auto updated = awaitTask(AppUpdates::update(record.read()->apps.first(), recordPath(), {}, false));
    QVERIFY2(updated, qPrintable(failureOf(updated)));
    QCOMPARE(updated->path, root() + u"/Tool-2.0-x86_64.AppImage"_s);
    QCOMPARE(readFile(updated->path), next);
    QCOMPARE(readFile(saved->path), edited);

    const auto contents = record.read();
    // The update replaces the app's entry, so one app stays one entry, while the history keeps
    // both downloads.
    QCOMPARE(contents->apps.size(), 1);
    QCOMPARE(contents->apps.first().tag, u"v2.0"_s);
    QCOMPARE(contents->apps.first().path, updated->path);
    QCOMPARE(contents->history.size(), 2);

    // With nothing newer to fetch, update() answers with an error whose text says so, instead of
    // saving the file a second time.
    const auto again = awaitTask(AppUpdates::update(contents->apps.first(), recordPath(), {}, false));
    QVERIFY(!again);
    QCOMPARE(again.error().description(), u"Tool-2.0-x86_64.AppImage is up to date."_s);
}

// The order of the steps matters: the first signed download fixes the key for the repository, and
// each later one is judged against it.
void TestAppRecord::appImageSignaturesKeepTheFirstKey()
{
    const AppImageSigner release(u"Tool Releases <releases@tool.example>"_s);
    const AppImageSigner other(u"Someone Else <other@elsewhere.example>"_s);
    // Checked first because an empty fingerprint would mean that no key was made, and the messages
    // compared below would then be built from nothing.
    QVERIFY(!release.fingerprint().isEmpty() && !other.fingerprint().isEmpty());
    // The version in the name is the tag without its "v". The advertised digest fits the bytes
    // each time, so a refusal can come only from the signature.
    const auto publish = [this](const QString &tag, const QByteArray &bytes) {
        const QString name = u"Tool-%1-x86_64.AppImage"_s.arg(tag.mid(1));
        return download(u"tool/tool"_s, tag, {{name, bytes, u"sha256:"_s + sha256(bytes)}}, name);
    };

    const auto first = publish(u"v1.0"_s, release.signedAppImage("hsqs 1.0"));
    QVERIFY2(first, qPrintable(failureOf(first)));
    QVERIFY(first->checks.contains(
        u"The AppImage's signature verifies with the key it carries, %1. Lumarin keeps "
        u"this key for tool/tool: a later AppImage signed with another key is refused."_s.arg(release.fingerprint())));
    QCOMPARE(AppDownloadRecord(recordPath()).read()->signingKeys.value(u"tool/tool"_s), release.fingerprint());
    // The private keyring is Lumarin's own, beside the record.
    QVERIFY(QFileInfo(m_data.filePath(u"Lumarin/gnupg"_s)).isDir());

    const auto again = publish(u"v1.1"_s, release.signedAppImage("hsqs 1.1"));
    QVERIFY2(again, qPrintable(failureOf(again)));
    // The same key again is the normal case and must pass without a warning.
    QVERIFY(again->warning.isEmpty());

    // This signature is valid in itself; the refusal rests on the key differing from the one kept
    // at v1.0.
    const auto swapped = publish(u"v1.2"_s, other.signedAppImage("hsqs 1.2"));
    QVERIFY(!swapped);
    QCOMPARE(swapped.error().description(),
        u"This AppImage is signed with the key %1, not with the key %2 that signed tool/tool's AppImages before. "
        u"Nothing was saved."_s.arg(other.fingerprint(), release.fingerprint()));
    QVERIFY(!QFileInfo::exists(root() + u"/Tool-1.2-x86_64.AppImage"_s));

    // Here the key is the expected one and the signature is wrong, so a check of the fingerprint
    // alone would let the file through.
    const auto forged = publish(u"v1.3"_s, release.wronglySignedAppImage("hsqs 1.3"));
    QVERIFY(!forged);
    QCOMPARE(
        forged.error().description(), u"The AppImage's signature does not match its contents. Nothing was saved."_s);

    // A missing signature is treated more mildly than a foreign key: the file is saved and the
    // user is warned.
    const auto unsignedAfter = publish(u"v1.4"_s, appImage("1.4"));
    QVERIFY2(unsignedAfter, qPrintable(failureOf(unsignedAfter)));
    QCOMPARE(unsignedAfter->warning,
        u"This AppImage is not signed, though tool/tool signed its AppImages before with the key %1."_s.arg(
            release.fingerprint()));
}

// Verifying imports the carried key into Lumarin's own keyring; GnuPG would start a gpg-agent for that
// home on the first import and leave it running after Lumarin exits. The user's ~/.gnupg is never used.
void TestAppRecord::verifyingLeavesNoAgentRunning()
{
    const AppImageSigner signer(u"Tool Releases <releases@tool.example>"_s);
    const QString path = root() + u"/Tool-1.0-x86_64.AppImage"_s;
    QVERIFY(QDir().mkpath(root()));
    QVERIFY(writeFile(path, signer.signedAppImage("hsqs 1.0")));
    const QString home = m_data.filePath(u"Lumarin/gnupg"_s);
    // init() has removed the "Lumarin" folder, so this is a first import into a new keyring, the
    // moment at which an agent would be started.
    const AppImageSignature::Verdict verdict = AppImageSignature::verify(path, home);
    QCOMPARE(verdict.state, AppImageSignature::Verdict::State::Verified);
    QCOMPARE(verdict.fingerprint, signer.fingerprint());

    QProcess gpgconf;
    // GnuPG may place the socket outside the home folder, so its path is asked for rather than put
    // together here.
    gpgconf.start(u"gpgconf"_s, {u"--homedir"_s, home, u"--list-dirs"_s, u"agent-socket"_s});
    QVERIFY(gpgconf.waitForFinished());
    const QString socket = QString::fromLocal8Bit(gpgconf.readAllStandardOutput()).trimmed();
    QVERIFY(!socket.isEmpty());
    // Noted before the agent is ended, since ending it removes the socket and would hide the
    // failure.
    const bool running = QFileInfo::exists(socket);
    if (running) // ends the agent this run started, so a failure leaves nothing behind
        QProcess::execute(u"gpgconf"_s, {u"--homedir"_s, home, u"--kill"_s, u"all"_s});
    QVERIFY2(!running, qPrintable(socket));
    // HOME points to the temporary folder, so a ".gnupg" there would show that some call fell back
    // to the default keyring.
    QVERIFY(!QFileInfo::exists(m_home.filePath(u".gnupg"_s)));
}

void TestAppRecord::signaturesByUnusableKeysSayWhy_data()
{
    QTest::addColumn<bool>("revoked"); // false: the key expired after signing
    QTest::addColumn<QString>("failure");
    QTest::newRow("expired key") << false << u"The AppImage's signature was made by the key %1, which has expired."_s;
    QTest::newRow("revoked key") << true
                                 << u"The AppImage's signature was made by the key %1, which its owner revoked."_s;
}

// The signature matches the file in both cases, so the refusal names the key's state, not a mismatch.
void TestAppRecord::signaturesByUnusableKeysSayWhy()
{
    QFETCH(bool, revoked);
    QFETCH(QString, failure);
    // The 1 gives the key a life short enough for the two-second wait below to outlast it; the
    // revoked case passes 0 and needs no wait.
    const AppImageSigner signer(u"Tool Releases <releases@tool.example>"_s, revoked ? 0 : 1);
    QVERIFY(!signer.fingerprint().isEmpty());
    // The signature is made while the key is still good, and only afterwards does the key expire
    // or get revoked. Waiting before signing would test something else.
    const QByteArray bytes = revoked ? signer.signedThenRevokedAppImage("hsqs 1.0") : signer.signedAppImage("hsqs 1.0");
    QVERIFY(!bytes.isEmpty());
    if (!revoked)
        QTest::qSleep(2000); // past the key's expiry
    const QString path = root() + u"/Tool-1.0-x86_64.AppImage"_s;
    QVERIFY(QDir().mkpath(root()));
    QVERIFY(writeFile(path, bytes));
    const AppImageSignature::Verdict verdict = AppImageSignature::verify(path, m_data.filePath(u"Lumarin/gnupg"_s));
    // The state is Invalid, not Unsigned: a signature was found, and `failure` has to say why it
    // doesn't count, naming the key.
    QCOMPARE(verdict.state, AppImageSignature::Verdict::State::Invalid);
    QCOMPARE(verdict.failure, failure.arg(signer.fingerprint()));
}

// Starts the tests with a core application, so no display is needed. The generated include after
// it is required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAppRecord)
#include "tst_apprecord.moc"
