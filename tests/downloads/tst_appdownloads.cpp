// SPDX-License-Identifier: MIT
#include "awaittask.h"
#include "downloads/appdownloadcenter.h"
#include "downloads/apppackagesecurity.h"
#include "fakegithub.h"
#include "github/githubattestations.h"
#include "github/githubreleaseredirects.h"
#include "platform/digest.h"
#include "recordingworkspace.h"

#include "testchecks.h"
#include "testfiles.h"
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Inspected by the inspect() helper. Its letter case matters: the "letter case" row of
// downloadFailures serves P0deje/Maccy instead and expects a refusal, and the paths and addresses
// spelled out in the tests repeat this exact spelling.
const QString repository = u"p0deje/Maccy"_s;

// Builds a ZIP by its first four bytes alone; with the default size, 4092 'z' bytes follow them.
// Another size gives other contents and so another hash, which the test of a file changed under
// its tag uses to get a second build.
QByteArray zipPackage(qsizetype size = 4096)
{
    return QByteArray("PK\x03\x04", 4) + QByteArray(size - 4, 'z');
}

// A disk image is recognised by its end, not its start: the 512-byte trailer opens with "koly".
// With the default 8192 bytes the mark lands at offset 7680.
QByteArray dmgPackage(qsizetype size = 8192)
{
    QByteArray bytes(size, 'd');
    // Four bytes replace four, so the length stays as asked. The size must be at least 512, or the
    // offset would be negative.
    bytes.replace(size - 512, 4, "koly");
    return bytes;
}

// The leading bytes of each Linux package kind, padded to a plausible size.
QByteArray linuxPackage(const QByteArray &head, qsizetype size = 4096)
{
    // A head longer than the size is returned without padding, since QByteArray makes an empty
    // array from a negative count.
    return head + QByteArray(size - head.size(), '\0');
}

// The length is given because the byte at index 7 is zero, where a plain literal would end. The
// literal is split after \x7F and after \x00 because E and A are hex digits and would be read into
// the escape. Bytes 0 to 7 are the ELF identification, 8 and 9 the letters AI, and 10 the AppImage
// type; signatures_data() cuts at 8 and at 10 to spoil one part at a time.
const QByteArray appImageHead("\x7F"
                              "ELF\x02\x01\x01\x00"
                              "AI\x02",
    11);
// An ar archive's 8-byte magic, then the 60-byte header of its first member. The member's name is
// what marks a DEB, because any other ar archive shares the magic. No byte here is zero, so the
// literal needs no length.
const QByteArray debHead("!<arch>\ndebian-binary   1700000000  0     0     100644  4         `\n");
// The length keeps the final zero byte, which would otherwise end the array at five bytes.
const QByteArray rpmHead("\xED\xAB\xEE\xDB\x03\x00", 6);
const QByteArray gzipHead("\x1F\x8B\x08\x00", 4);
// Split so that the 7 isn't taken as a third hex digit of \xFD; the length of 6 keeps the closing
// zero byte.
const QByteArray xzHead("\xFD"
                        "7zXZ\x00",
    6);
const QByteArray zstdHead("\x28\xB5\x2F\xFD", 4);

// Gives the 64 hex digits without a prefix. Callers put "sha256:" in front for a release's digest
// field, and pass the bare digits to the attestation helpers.
QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(Digest::hex(Digest::Algorithm::Sha256, bytes));
}

// Builds one asset as the releases API lists it. The default digest is a JSON null and is written
// out as null; only an Undefined value leaves the key out altogether.
QJsonObject assetJson(qint64 id, const QString &name, qint64 size, const QString &url, const QJsonValue &digest = {})
{
    // The content type is the same for each asset, so a package's kind can only come from its
    // name.
    QJsonObject asset{{u"id"_s, id}, {u"name"_s, name}, {u"size"_s, size},
        {u"content_type"_s, u"application/octet-stream"_s}, {u"browser_download_url"_s, url}};
    if (!digest.isUndefined())
        asset.insert(u"digest"_s, digest);
    return asset;
}

// Builds a published, stable release that passes inspection if its assets do. A test spoils it
// through changes: {{"draft", true}} turns just that flag and leaves the rest valid.
QJsonObject releaseJson(const QJsonArray &assets, const QJsonObject &changes = {})
{
    QJsonObject release{{u"tag_name"_s, u"v2.0"_s}, {u"html_url"_s, u"https://github.com/p0deje/Maccy"_s},
        {u"prerelease"_s, false}, {u"draft"_s, false}, {u"assets"_s, assets}};
    // insert() overwrites a key that is already there, which is how a change wins over the default
    // above.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        release.insert(it.key(), it.value());
    return release;
}

} // namespace

// Drives a real AppDownloadCenter against a fake GitHub. The usual path is to publish a release,
// inspect it so that a package gets selected, download it, and then compare the center's state,
// the files on disk and the requests the fake server logged. QtTest calls each _data slot once to
// build rows, then init() and the test for each row, so a row starts with an empty download
// folder, no record of earlier downloads, a new center and an empty request log. The rule tests
// call the parsing and checking code directly and need no request.
class TestAppDownloads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void assetRules_data();
    void assetRules();
    void fileNameRules_data();
    void fileNameRules();
    void signatures_data();
    void signatures();
    void redirectRules_data();
    void redirectRules();

    void refusesBadRepositoryNamesWithoutARequest_data();
    void refusesBadRepositoryNamesWithoutARequest();
    void inspectionSendsTheTokenOnlyToTheApi();
    void inspectionFailures_data();
    void inspectionFailures();
    void firstCandidateIsSelected();

    void downloadsVerifiesAndQuarantines();
    void downloadFailures_data();
    void downloadFailures();
    void existingFileIsNeverReplaced();
    void sheetAsksBeforeSavingAFileChangedUnderItsTag();
    void aDownloadWhoseCenterIsGoneSavesNothing();
    void savesAcrossFileSystemsWithItsMarks();
    void unsafeDownloadFolders_data();
    void unsafeDownloadFolders();
    void historyKeepsTheNewest30();

    void packageKinds_data();
    void packageKinds();
    void preferredPackage_data();
    void preferredPackage();
    void linuxDownloads_data();
    void linuxDownloads();
    void provenanceLookup_data();
    void provenanceLookup();
    void provenanceNamesTheRepositorysOwnCommit_data();
    void provenanceNamesTheRepositorysOwnCommit();
    void temporaryFolderIsPrivate();

private:
    // Installs the token source, then inspects the shared repository and waits for the result.
    // Tests of another repository or a malformed name call the center's own inspect() instead. An
    // empty token means a request without an Authorization header.
    void inspect(const QString &token = {})
    {
        // The token is captured by value because the source outlives this call: the build report
        // after a download asks the API again with the same token.
        m_center->setTokenSource([token] { return token; });
        awaitTask(m_center->inspect(repository));
    }
    // Serves one package through a release and downloads it; false when the release offers no package
    // to download. The download's own outcome is the caller's to check.
    [[nodiscard]] bool downloadPackage(const FakeAsset &asset);
    // Hidden files are listed too, so a half-written dot file would make the tests that expect
    // nothing saved fail. A missing folder also gives an empty list, so a test that must prove
    // nothing was written creates the folder first.
    [[nodiscard]] QStringList savedFiles() const
    {
        return QDir(m_center->downloadRoot()).entryList(QDir::Files | QDir::Hidden);
    }
    // Lists packages still in transit. It looks under m_cache, so a test that points
    // XDG_CACHE_HOME elsewhere has to look in its own folder.
    [[nodiscard]] QStringList temporaryFiles() const
    {
        return QDir(m_cache.filePath(u"Lumarin/downloads"_s)).entryList(QDir::Files | QDir::Hidden);
    }

    // Replaces the center, dropping the selection and status of the former one, but leaves the
    // files and the record on disk. Platform and host are fixed here so that results don't depend
    // on the machine running the tests; macOS rules are checked on Linux this way.
    void makeCenter(const QString &root, AppPlatform platform = AppPlatform::MacOS)
    {
        m_center = std::make_unique<AppDownloadCenter>(root);
        // Kept under the data folder that init() deletes, so one test's downloads can't count as
        // earlier ones in the next.
        m_center->setRecordPath(m_home.filePath(u"data/Lumarin/downloaded-apps.json"_s));
        m_center->setPlatform(platform);
        m_center->setHost({AppProcessor::X86_64, PackageSystem::Dpkg});
    }

    // The center is declared last and is therefore destroyed first, while the folders and the fake
    // server it was given still exist.
    QTemporaryDir m_home;
    QTemporaryDir m_cache;
    FakeGitHub m_github;
    std::unique_ptr<AppDownloadCenter> m_center;
};

void TestAppDownloads::initTestCase()
{
    // The download folder must lie under the home folder: a private one for these tests.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // Packages in transit go to Lumarin/downloads under this folder. Keeping it apart from the
    // home folder lets temporaryFiles() and savedFiles() tell unfinished packages from saved ones.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
    // A failure here stops the whole run, since QtTest runs no test function after a failed
    // initTestCase().
    QVERIFY(m_github.start());
}

// Runs before each row, not just once per test. The folders go first, so the new center finds
// neither files nor a record from the row before. The cache folder is not emptied here; a test
// that puts something there must tidy up itself.
void TestAppDownloads::init()
{
    QDir(m_home.filePath(u"Downloads"_s)).removeRecursively();
    QDir(m_home.filePath(u"data"_s)).removeRecursively();
    makeCenter(m_home.filePath(u"Downloads/Lumarin"_s));
    m_github.clearOverrides();
    m_github.clearRequests();
}

// Publishes under the fixed tag v2.0, so a second call with other bytes presents a file that
// changed under its tag. It returns true after a failed download as well, which lets the tests of
// refused folders and formats use it and then check the error.
bool TestAppDownloads::downloadPackage(const FakeAsset &asset)
{
    m_github.publishRelease(repository, u"v2.0"_s, {asset});
    inspect();
    // Stops with the inspection's own error; without a selected asset the caller would only see a
    // puzzling result from the download.
    HELPER_VERIFY2(m_center->selectedAsset(), qPrintable(m_center->status()->error()));
    awaitTask(m_center->download());
    return true;
}

// An empty subtitle means the text is not checked in that row. The rows are judged for macOS, so
// the tarball counts as unsupported here although Linux takes some of them.
void TestAppDownloads::assetRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QJsonValue>("digest");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<QString>("subtitle");
    // Undefined leaves the digest key out of the JSON, as opposed to a null value.
    const QJsonValue none(QJsonValue::Undefined);
    const QString sha = u"sha256:"_s + QString(64, u'a');
    // Sizes are shown in powers of 1000, so 12,345,678 bytes read as 12.3 MB and 2,000 as 2.0 kB.
    // The suffix in capitals must still be recognised.
    QTest::newRow("DMG with SHA-256") << u"Maccy.DMG"_s << 12'345'678LL << QJsonValue(sha) << true
                                      << u"12.3 MB · DMG · SHA-256 available"_s;
    QTest::newRow("zip without digest") << u"Maccy.zip"_s << 2'000LL << none << true
                                        << u"2.0 kB · ZIP · no SHA-256 provided"_s;
    // An unusable digest doesn't rule the asset out: the subtitle speaks as if none were given.
    // This value has a prefix in capitals and only three digits.
    QTest::newRow("upper-case digest prefix")
        << u"a.pkg"_s << 1LL << QJsonValue(u"SHA256:abc"_s) << true << u"1 bytes · PKG · no SHA-256 provided"_s;
    // The limit itself is still allowed; the next row, one byte larger, is not.
    QTest::newRow("largest DMG") << u"a.dmg"_s << 350'000'000LL << none << true << QString();
    QTest::newRow("one byte too large") << u"a.dmg"_s << 350'000'001LL << none << false << QString();
    QTest::newRow("empty ZIP") << u"a.zip"_s << 0LL << none << false << QString();
    QTest::newRow("tarball") << u"a.tar.gz"_s << 10LL << none << false << QString();
    // The last suffix decides, so a name that merely contains .dmg is no disk image.
    QTest::newRow("checksum file") << u"a.dmg.sha256"_s << 10LL << none << false << QString();
    QTest::newRow("no extension") << u"Maccy"_s << 10LL << none << false << QString();
}

void TestAppDownloads::assetRules()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QJsonValue, digest);
    QFETCH(bool, supported);
    QFETCH(QString, subtitle);
    // The address is not a release path, yet the asset parses: where a file is hosted is checked
    // only when it is downloaded.
    const auto asset = AppReleaseAsset::fromJson(assetJson(1, name, size, u"https://github.com/x"_s, digest));
    QVERIFY(asset);
    QCOMPARE(asset->supported(AppPlatform::MacOS), supported);
    if (!subtitle.isEmpty())
        QCOMPARE(asset->subtitle(), subtitle);
}

// A name is judged as one path component that people and shells will read, so separators,
// invisible characters and leading hyphens are refused along with names that are too long. Length
// is tested both in characters and in encoded bytes.
void TestAppDownloads::fileNameRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << u"Maccy 2.0.dmg"_s << true;
    // 175 letters and the four characters of ".dmg" make 179. The next row has one letter more, so
    // 180 is the first refused length.
    QTest::newRow("179 characters") << QString(175, u'a') + u".dmg"_s << true;
    QTest::newRow("180 characters") << QString(176, u'a') + u".dmg"_s << false;
    QTest::newRow("leading dot") << u".Maccy.dmg"_s << false;
    QTest::newRow("two dots") << u"Maccy..dmg"_s << false;
    QTest::newRow("slash") << u"a/b.dmg"_s << false;
    QTest::newRow("backslash") << u"a\\b.dmg"_s << false;
    QTest::newRow("colon") << u"a:b.dmg"_s << false;
    QTest::newRow("tab") << u"a\tb.dmg"_s << false;
    // The override shows what follows it from right to left: "gmd.zip" would be displayed as
    // "piz.dmg", making a ZIP look like a disk image.
    QTest::newRow("right-to-left override") << u"Maccy\u202Egmd.zip"_s << false;
    QTest::newRow("line separator") << u"App\u2028x86_64.AppImage"_s << false;
    QTest::newRow("leading hyphen, an option to any command") << u"-rf x86_64.AppImage"_s << false;
    QTest::newRow("hyphen within") << u"App-1.0-x86_64.AppImage"_s << true;
    QTest::newRow("leading space") << u" App-x86_64.AppImage"_s << false;
    QTest::newRow("trailing space") << u"App-x86_64.AppImage "_s << false;
    QTest::newRow("no-break space") << u"nbsp\u00A0x86_64.AppImage"_s << false;
    QTest::newRow("narrow no-break space") << u"App\u202Fx86_64.AppImage"_s << false;
    QTest::newRow("em space") << u"App\u2003x86_64.AppImage"_s << false;
    QTest::newRow("ideographic space") << u"App\u3000x86_64.AppImage"_s << false;
    // This and the byte order mark are format characters in Unicode, not spaces, so a check for
    // white space alone would let them through.
    QTest::newRow("zero-width space") << u"App\u200B-x86_64.AppImage"_s << false;
    QTest::newRow("byte order mark") << u"\uFEFFApp-x86_64.AppImage"_s << false;
    // Unicode classes this character as a letter and the braille blank below as a symbol, though
    // both appear as empty space. Neither a check for spaces nor one for control characters would
    // find them.
    QTest::newRow("Hangul filler") << u"App\u3164x86_64.AppImage"_s << false;
    QTest::newRow("braille blank") << u"App\u2800x86_64.AppImage"_s << false;
    QTest::newRow("empty") << QString() << false;
    // 80 characters take 240 bytes in UTF-8, 244 with the suffix, which fits the 255 bytes Linux
    // file systems commonly allow for a name.
    QTest::newRow("80 characters of 3 bytes each") << QString(80, QChar(0x5E94)) + u".deb"_s << true;
    // Only 104 characters, well under the character limit, but 304 bytes. Counting characters
    // alone would accept a name that can't be created.
    QTest::newRow("100 characters of 3 bytes each") << QString(100, QChar(0x5E94)) + u".deb"_s << false;
}

void TestAppDownloads::fileNameRules()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(AppPackageSecurity::safeFileName(name), safe);
}

// Each row pairs contents with the kind claimed for them. The rows that must fail include real
// packages of another kind, not just junk, because the contents have to fit the claimed kind and
// not merely some known one.
void TestAppDownloads::signatures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("matches");
    QTest::newRow("zip") << zipPackage() << u"zip"_s << true;
    // An archive without entries consists of the 22-byte end record alone, so it starts with
    // another signature than a ZIP that holds files.
    QTest::newRow("empty zip archive") << QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') << u"zip"_s << true;
    QTest::newRow("pkg") << QByteArray("xar!rest") << u"pkg"_s << true;
    QTest::newRow("dmg") << dmgPackage() << u"dmg"_s << true;
    // The smallest case: the trailer is the whole file, and its mark sits at offset 0.
    QTest::newRow("dmg of exactly 512 bytes") << QByteArray("koly") + QByteArray(508, 'x') << u"dmg"_s << true;
    // One byte less than the trailer. The mark is at the start, but there is no position 512 bytes
    // before the end to read it from.
    QTest::newRow("dmg of 511 bytes") << QByteArray("koly") + QByteArray(507, 'x') << u"dmg"_s << false;
    QTest::newRow("html page as zip") << QByteArray("<!DOCTYPE html>") << u"zip"_s << false;
    QTest::newRow("zip as dmg") << zipPackage() << u"dmg"_s << false;
    QTest::newRow("AppImage") << linuxPackage(appImageHead) << u"appimage"_s << true;
    // Keeps the eight identification bytes and drops the AppImage mark, so this is an ordinary ELF
    // file; the zero padding fills the mark's place.
    QTest::newRow("ELF program without the AppImage mark")
        << linuxPackage(appImageHead.left(8)) << u"appimage"_s << false;
    // Keeps the AI letters and changes only the type byte from 2 to 1.
    QTest::newRow("type-1 AppImage") << linuxPackage(appImageHead.left(10) + '\x01') << u"appimage"_s << false;
    QTest::newRow("deb") << linuxPackage(debHead) << u"deb"_s << true;
    // Same ar magic as a DEB but another first member, so checking the magic alone would accept
    // it.
    QTest::newRow("ar archive of something else") << linuxPackage("!<arch>\ncontrol.tar.gz   ") << u"deb"_s << false;
    QTest::newRow("rpm") << linuxPackage(rpmHead) << u"rpm"_s << true;
    QTest::newRow("gzip tarball") << linuxPackage(gzipHead) << u"tar.gz"_s << true;
    QTest::newRow("tgz") << linuxPackage(gzipHead) << u"tgz"_s << true;
    QTest::newRow("xz tarball") << linuxPackage(xzHead) << u"tar.xz"_s << true;
    QTest::newRow("zstd tarball") << linuxPackage(zstdHead) << u"tar.zst"_s << true;
    QTest::newRow("gzip named xz") << linuxPackage(gzipHead) << u"tar.xz"_s << false;
    QTest::newRow("zip named deb") << zipPackage() << u"deb"_s << false;
    QTest::newRow("AppImage named rpm") << linuxPackage(appImageHead) << u"rpm"_s << false;
    QTest::newRow("empty file") << QByteArray() << u"appimage"_s << false;
}

void TestAppDownloads::signatures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, type);
    QFETCH(bool, matches);
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(bytes);
    // The check opens the file by its name. Bytes still in this object's buffer would be missing
    // from what it reads.
    file.flush();
    QCOMPARE(AppPackageSecurity::expectedSignature(file.fileName(), type), matches);
}

// Names the places a release download may be redirected to. The host must match whole, with https
// and its standard port; downloadFailures() checks the same rule during real transfers.
void TestAppDownloads::redirectRules_data()
{
    QTest::addColumn<QUrl>("target");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("objects host") << QUrl(u"https://objects.githubusercontent.com/x"_s) << true;
    QTest::newRow("release assets host") << QUrl(u"https://release-assets.githubusercontent.com/x"_s) << true;
    // Host names have no letter case, and QUrl stores them in small letters, so this is the same
    // host as in the first row.
    QTest::newRow("host in capitals") << QUrl(u"https://Objects.GitHubUserContent.com/x"_s) << true;
    QTest::newRow("other host") << QUrl(u"https://evil.example/x"_s) << false;
    // The permitted name is only the beginning of this host, which a comparison of prefixes would
    // accept.
    QTest::newRow("look-alike") << QUrl(u"https://objects.githubusercontent.com.evil.example/x"_s) << false;
    QTest::newRow("http") << QUrl(u"http://objects.githubusercontent.com/x"_s) << false;
    QTest::newRow("another port") << QUrl(u"https://objects.githubusercontent.com:8443/x"_s) << false;
    // Naming port 443 changes nothing about where the request goes, so it is treated like leaving
    // the port out.
    QTest::newRow("the https port named") << QUrl(u"https://objects.githubusercontent.com:443/x"_s) << true;
}

void TestAppDownloads::redirectRules()
{
    QFETCH(QUrl, target);
    QFETCH(bool, allowed);
    QCOMPARE(GitHubReleaseRedirects::allows(target), allowed);
}

void TestAppDownloads::refusesBadRepositoryNamesWithoutARequest_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("two slashes") << u"a/b/c"_s;
    QTest::newRow("no slash") << u"maccy"_s;
    QTest::newRow("empty owner") << u"/Maccy"_s;
    // The two dots are refused even as part of a longer name, not only as a whole path segment.
    QTest::newRow("dot-dot") << u"p0deje/..Maccy"_s;
    QTest::newRow("101-character owner") << QString(101, u'a') + u"/b"_s;
}

void TestAppDownloads::refusesBadRepositoryNamesWithoutARequest()
{
    QFETCH(QString, name);
    // Calls the center directly, because the helper inspects the fixed repository.
    awaitTask(m_center->inspect(name));
    QCOMPARE(m_center->status()->error(), u"Invalid GitHub owner/repository."_s);
    // The refusal is shown where a release would be, so the view must open although nothing was
    // fetched.
    QVERIFY(m_center->showingRelease());
    QVERIFY(!m_center->status()->busy());
    // init() emptied the log, so any entry would come from this inspection.
    QVERIFY(m_github.requests().isEmpty());
}

// Follows the token through a full download. Four requests are expected in order: the release
// lookup, github.com, the storage host it redirects to, and the attestation lookup. Only the first
// and the last, both to the API, may carry the token.
void TestAppDownloads::inspectionSendsTheTokenOnlyToTheApi()
{
    m_github.publishRelease(repository, u"v2.0"_s, {{u"Maccy.zip"_s, zipPackage(), std::nullopt}});
    inspect(u"gho_token"_s);
    const FakeRequest lookup = m_github.requests().constLast();
    QCOMPARE(lookup.path, u"/repos/p0deje/Maccy/releases/latest"_s);
    QCOMPARE(lookup.header("Authorization"), QByteArray("Bearer gho_token"));
    QCOMPARE(lookup.header("User-Agent"), QByteArray("Lumarin/0.3"));
    QCOMPARE(lookup.header("Accept"), QByteArray("application/vnd.github+json"));

    // Unlike download(), this also asks for the build report, which makes the fourth request.
    awaitTask(m_center->downloadAndReport());
    QCOMPARE(m_center->status()->error(), QString());
    // The transfer, then GitHub's build report for the saved bytes, which goes to the API again.
    QCOMPARE(m_github.requests().size(), 4);
    QCOMPARE(m_github.requests().constLast().host, u"api.github.com"_s);
    QVERIFY(m_github.requests().constLast().path.startsWith(u"/repos/p0deje/Maccy/attestations/sha256:"_s));
    QCOMPARE(m_github.requests().constLast().header("Authorization"), QByteArray("Bearer gho_token"));
    // Skips the release lookup at index 0 and takes the two transfer requests at 1 and 2, leaving
    // out the build report at 3.
    const QList<FakeRequest> transfers = m_github.requests().mid(1, 2);
    QCOMPARE(transfers[0].host, u"github.com"_s);
    QCOMPARE(transfers[1].host, u"objects.githubusercontent.com"_s);
    // Neither the token nor the API's Accept header may follow the download, on the first hop or
    // after the redirect. Only the User-Agent is common to all four requests.
    for (const FakeRequest &request : transfers) {
        QVERIFY(!request.hasHeader("Authorization"));
        QVERIFY(!request.hasHeader("Accept"));
        QCOMPARE(request.header("User-Agent"), QByteArray("Lumarin/0.3"));
    }

    // The new empty token replaces the old source. The header must then be missing altogether, not
    // sent with an empty value.
    inspect();
    QVERIFY(!m_github.requests().constLast().hasHeader("Authorization"));
}

// Each row gives a complete reply to the release lookup. An empty error means the inspection must
// succeed.
void TestAppDownloads::inspectionFailures_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("error");
    // One valid asset, so that the draft and pre-release rows can fail only because of the flag
    // they set.
    const QJsonArray zip{assetJson(1, u"Maccy.zip"_s, 10, u"https://github.com/x"_s)};
    const QString noRelease = u"No published GitHub release was found. The repository may provide only source code."_s;

    QTest::newRow("404") << FakeReply::json(QJsonObject{{u"message"_s, u"Not Found"_s}}, 404) << noRelease;
    QTest::newRow("redirect") << FakeReply::redirect(u"https://api.github.com/repos/x/y/releases/latest"_s)
                              << noRelease;
    QTest::newRow("rate limit") << FakeReply::rateLimited(403) << noRelease;
    QTest::newRow("draft") << FakeReply::json(releaseJson(zip, {{u"draft"_s, true}}))
                           << u"Only stable published releases can be downloaded."_s;
    QTest::newRow("pre-release") << FakeReply::json(releaseJson(zip, {{u"prerelease"_s, true}}))
                                 << u"Only stable published releases can be downloaded."_s;
    // The release itself is valid, but neither name is a package on macOS: one is a tarball, the
    // other ends in .sha256.
    QTest::newRow("only sources and checksums")
        << FakeReply::json(releaseJson({assetJson(1, u"src.tar.gz"_s, 10, u"https://github.com/x"_s),
               assetJson(2, u"Maccy.dmg.sha256"_s, 64, u"https://github.com/x"_s)}))
        << u"No DMG, ZIP, or PKG assets available in this release."_s;
    // The tag is a number where a string is expected, and the other fields are missing.
    QTest::newRow("not a release") << FakeReply::json(QJsonObject{{u"tag_name"_s, 1}})
                                   << u"The data couldn't be read because it isn't in the correct format."_s;

    // Pads the JSON to the size limit while keeping it valid. The key and its punctuation take
    // nine bytes, seven before the padding and two after it, so 2,500,000 less the original size
    // less 9 leaves room for exactly the 'x' bytes needed.
    QByteArray exact = QJsonDocument(releaseJson(zip)).toJson(QJsonDocument::Compact);
    exact.insert(1, "\"pad\":\"" + QByteArray(2'500'000 - exact.size() - 9, 'x') + "\",");
    QTest::newRow("exactly 2,500,000 bytes") << FakeReply::raw(200, exact) << QString();
    // insert() changes the array itself, so this row must come after the one of exact size. A
    // space behind the opening brace keeps the JSON valid, which leaves the size of 2,500,001
    // bytes as the only reason to refuse it.
    QTest::newRow("one byte more") << FakeReply::raw(200, exact.insert(1, ' '))
                                   << u"Release metadata exceeds limits."_s;
}

void TestAppDownloads::inspectionFailures()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, error);
    m_github.override(u"api.github.com"_s, u"/repos/p0deje/Maccy/releases/latest"_s, reply);
    inspect();
    QCOMPARE(m_center->status()->error(), error);
    // An inspection exists exactly when there is no error; a failed lookup must not leave a
    // release to download from.
    QCOMPARE(m_center->inspection().has_value(), error.isEmpty());
    // The release view stays open on failure as well, since that is where the error is read.
    QVERIFY(m_center->showingRelease());
    QVERIFY(!m_center->status()->busy());
}

void TestAppDownloads::firstCandidateIsSelected()
{
    // The text file comes first in the release but is no package, so the selection must skip it.
    // The ZIP then wins over the disk image by its place in the list: on macOS no kind is
    // preferred here.
    const QJsonArray assets{assetJson(1, u"notes.txt"_s, 10, u"https://github.com/x"_s),
        assetJson(7, u"Maccy.zip"_s, 10, u"https://github.com/x"_s),
        assetJson(8, u"Maccy.dmg"_s, 10, u"https://github.com/x"_s)};
    m_github.override(
        u"api.github.com"_s, u"/repos/p0deje/Maccy/releases/latest"_s, FakeReply::json(releaseJson(assets)));
    inspect();
    QCOMPARE(m_center->selectedAssetID(), 7);
    QVERIFY2(m_center->inspection(), qPrintable(m_center->status()->error()));
    QCOMPARE(m_center->inspection()->candidates().size(), 2);
}

void TestAppDownloads::downloadsVerifiesAndQuarantines()
{
    const QByteArray package = dmgPackage();
    // Only the digits are put in capitals, not the prefix: the comparison must ignore the letter
    // case of the digest.
    QVERIFY(downloadPackage({u"Maccy 2.0.dmg"_s, package, u"sha256:"_s + sha256(package).toUpper()}));
    QCOMPARE(m_center->status()->error(), QString());
    const QString saved = m_center->downloadRoot() + u"/Maccy 2.0.dmg"_s;
    QCOMPARE(readFile(saved), package);
    QCOMPARE(m_center->revealURL(), QUrl::fromLocalFile(saved));
    QCOMPARE(m_center->downloadHistory(), QStringList{saved});
    QCOMPARE(m_center->status()->note(),
        u"Downloaded to ~/Downloads/Lumarin. macOS will check the package when you open it. "
        u"Lumarin did not install or execute anything."_s);
    // The value has four fields parted by semicolons. The second varies with each run and the last
    // has a changing part, so a pattern is compared, not fixed text. The "user." prefix is the
    // attribute namespace Linux leaves to ordinary programs.
    const QByteArray quarantine = xattr(saved, "user.com.apple.quarantine");
    QVERIFY2(
        QRegularExpression(u"^0083;[0-9a-f]+;Lumarin;download-.+$"_s).match(QString::fromLatin1(quarantine)).hasMatch(),
        quarantine.constData());
    // Records the release address at github.com, not the storage host the bytes finally came from.
    // The space in the file name appears as %20.
    QCOMPARE(xattr(saved, "user.xdg.origin.url"),
        QByteArray("https://github.com/p0deje/Maccy/releases/download/v2.0/Maccy%202.0.dmg"));
    QCOMPARE(xattr(saved, "user.xdg.publisher"), QByteArray("Lumarin"));
    QVERIFY(temporaryFiles().isEmpty());
    QVERIFY(m_center->inspection()); // the same package can be downloaded again
}

// The first column is a keyword that downloadFailures() turns into one defect. Both must spell it
// alike: an unknown keyword spoils nothing, the download succeeds, and the row fails for want of
// an error.
void TestAppDownloads::downloadFailures_data()
{
    QTest::addColumn<QString>("defect");
    QTest::addColumn<QString>("error");

    const QString failed = u"The release download failed."_s;
    const QString wrongPath = u"This asset is not hosted at the expected GitHub release path."_s;
    const QString wrongSize = u"The downloaded file does not match GitHub's advertised size."_s;
    QTest::newRow("unsafe name") << u"name"_s << u"Invalid release filename or file size."_s;
    QTest::newRow("other repository") << u"other repository"_s << wrongPath;
    QTest::newRow("repository in other letter case") << u"letter case"_s << wrongPath;
    QTest::newRow("plain http") << u"http"_s << wrongPath;
    QTest::newRow("download host named directly") << u"direct host"_s << wrongPath;
    QTest::newRow("dot-dot segments into another repository") << u"dot-dot"_s << wrongPath;
    QTest::newRow("percent-encoded dot-dot segments") << u"encoded dot-dot"_s << wrongPath;
    QTest::newRow("half-encoded dot-dot segment") << u"mixed dot-dot"_s << wrongPath;
    QTest::newRow("dot segment") << u"dot"_s << wrongPath;
    QTest::newRow("encoded slash") << u"encoded slash"_s << wrongPath;
    QTest::newRow("empty segment") << u"empty segment"_s << wrongPath;
    QTest::newRow("redirect to another host") << u"redirect elsewhere"_s << failed;
    QTest::newRow("redirect to http") << u"redirect http"_s << failed;
    QTest::newRow("endless redirects") << u"redirect loop"_s << failed;
    QTest::newRow("one byte short") << u"short"_s << wrongSize;
    QTest::newRow("one byte long") << u"long"_s << wrongSize;
    // Only part of the message: the test looks for this text within the error, because the rest
    // comes from the network layer.
    QTest::newRow("connection reset") << u"reset"_s << u"Connection closed"_s;
    QTest::newRow("digest of 63 digits") << u"short digest"_s << u"Invalid release checksum."_s;
    QTest::newRow("wrong digest") << u"wrong digest"_s << u"Release SHA-256 checksum mismatch."_s;
    QTest::newRow("large error page") << u"large error page"_s << failed;
    QTest::newRow("HTML page with status 200")
        << u"html"_s << u"Package contents do not match the advertised ZIP, DMG or PKG format."_s;
}

// Starts from a package that would download without fault, applies the row's single defect and
// expects its error. Whatever the defect, no file may remain in the download folder or the cache,
// and the center must be ready for another attempt.
void TestAppDownloads::downloadFailures()
{
    QFETCH(QString, defect);
    QFETCH(QString, error);
    QByteArray package = zipPackage();
    FakeAsset asset{u"Maccy.zip"_s, package, u"sha256:"_s + sha256(package)};
    // The page is padded to the ZIP's 4096 bytes and goes without a digest. With size and checksum
    // out of play, only the look at the contents can refuse it.
    if (defect == u"html"_s) {
        asset.bytes = QByteArray("<!DOCTYPE html><html>Sign in</html>").leftJustified(4096, ' ');
        asset.digest.reset();
    }
    // Renamed before publishing, so that the asset's address and the path below agree with the
    // name, and the name alone is at fault.
    if (defect == u"name"_s)
        asset.name = u"Maccy\u202Egmd.zip"_s;
    // The returned JSON is edited to misstate things about the asset. The size or digest it
    // advertises can then differ from what the fake server really sends.
    QJsonObject release = m_github.publishRelease(repository, u"v2.0"_s, {asset});
    QJsonObject published = release[u"assets"_s].toArray().first().toObject();
    const QString path = FakeGitHub::assetPath(repository, u"v2.0"_s, asset.name);

    // Addresses that differ from the expected release path in one way each. Several begin with the
    // right path and leave it later: the four ".." segments climb over download, releases, Maccy
    // and p0deje to the root, and then enter someone/Maccy. A check of the prefix alone would
    // accept that one. In the encoded forms %2e stands for a dot and %2F for a slash.
    const QMap<QString, QString> addresses{
        {u"other repository"_s, u"https://github.com/someone/Maccy/releases/download/v2.0/Maccy.zip"_s},
        {u"letter case"_s, u"https://github.com/P0deje/Maccy/releases/download/v2.0/Maccy.zip"_s},
        {u"http"_s, u"http://github.com/p0deje/Maccy/releases/download/v2.0/Maccy.zip"_s},
        {u"direct host"_s, u"https://objects.githubusercontent.com/p0deje/Maccy/releases/download/v2.0/Maccy.zip"_s},
        {u"dot-dot"_s,
            u"https://github.com/p0deje/Maccy/releases/download/../../../../someone/Maccy/releases/download/v2.0/"
            u"Maccy.zip"_s},
        {u"encoded dot-dot"_s,
            u"https://github.com/p0deje/Maccy/releases/download/%2e%2e/%2E%2E/%2e%2e/%2e%2e/someone/Maccy/releases/"
            u"download/v2.0/Maccy.zip"_s},
        {u"mixed dot-dot"_s, u"https://github.com/p0deje/Maccy/releases/download/v2.0/.%2e/Maccy.zip"_s},
        {u"dot"_s, u"https://github.com/p0deje/Maccy/releases/download/./v2.0/Maccy.zip"_s},
        {u"encoded slash"_s,
            u"https://github.com/p0deje/Maccy/releases/download/..%2F..%2F..%2F..%2Fsomeone/Maccy.zip"_s},
        {u"empty segment"_s, u"https://github.com/p0deje/Maccy/releases/download//v2.0/Maccy.zip"_s},
    };
    // The defects fall into two groups: some change what the release advertises, others replace a
    // reply on the way to the file. For "short" and "long" the 4096 bytes stay as they are while
    // the advertised size becomes 4097 or 4095. The short digest has 63 of the right digits; the
    // wrong one is well formed but belongs to other bytes.
    if (addresses.contains(defect))
        published[u"browser_download_url"_s] = addresses.value(defect);
    else if (defect == u"large error page"_s)
        m_github.override(u"github.com"_s, path, FakeReply::raw(404, QByteArray(40'000'000, 'x'), "text/html"));
    else if (defect == u"redirect elsewhere"_s)
        m_github.override(u"github.com"_s, path, FakeReply::redirect(u"https://evil.example/Maccy.zip"_s));
    else if (defect == u"redirect http"_s)
        m_github.override(u"github.com"_s, path, FakeReply::redirect(u"http://objects.githubusercontent.com/x"_s));
    else if (defect == u"redirect loop"_s)
        m_github.override(u"github.com"_s, path, FakeReply::redirect(u"https://github.com"_s + path), -1);
    else if (defect == u"short"_s)
        published[u"size"_s] = package.size() + 1;
    else if (defect == u"long"_s)
        published[u"size"_s] = package.size() - 1;
    else if (defect == u"reset"_s)
        m_github.override(u"objects.githubusercontent.com"_s,
            u"/github-production-release-asset/"_s + QString::number(published[u"id"_s].toInteger()),
            FakeReply::raw(200, package).resetMidway());
    else if (defect == u"short digest"_s)
        published[u"digest"_s] = QString(u"sha256:"_s + sha256(package).left(63));
    else if (defect == u"wrong digest"_s)
        published[u"digest"_s] = QString(u"sha256:"_s + sha256("something else"));
    // The asset was edited as a copy, so it has to be put back into the release before the release
    // is served.
    release[u"assets"_s] = QJsonArray{published};
    m_github.override(u"api.github.com"_s, u"/repos/p0deje/Maccy/releases/latest"_s, FakeReply::json(release));
    // With the folder in place, the later check that it holds no files says something; a missing
    // folder would pass too.
    QVERIFY(QDir().mkpath(m_center->downloadRoot()));

    inspect();
    // Every defect gets past the inspection. Names, addresses and digests are judged only once a
    // download is asked for.
    QVERIFY2(m_center->selectedAsset(), qPrintable(m_center->status()->error()));
    awaitTask(m_center->download());
    QVERIFY2(m_center->status()->error().contains(error), qPrintable(m_center->status()->error()));
    QVERIFY(!m_center->status()->busy());
    QCOMPARE(m_center->status()->note(), QString());
    QVERIFY(savedFiles().isEmpty());
    QVERIFY(temporaryFiles().isEmpty());
    // Only the row that redirects to a foreign host may leave an entry here; the loop at the end
    // still requires that no request was sent to that host.
    QVERIFY(m_github.refusedHosts().isEmpty() || defect == u"redirect elsewhere"_s);
    if (error == u"This asset is not hosted at the expected GitHub release path."_s) {
        for (const FakeRequest &request : m_github.requests())
            QCOMPARE(request.host, u"api.github.com"_s); // refused before any download request
    }
    for (const FakeRequest &request : m_github.requests())
        QVERIFY(request.host != u"evil.example"_s);
}

// The window closes while a package arrives: the bytes that still come are neither checked nor saved.
void TestAppDownloads::aDownloadWhoseCenterIsGoneSavesNothing()
{
    // The package and its digest are valid, so it would be saved if anything still handled it
    // after the center is gone.
    const QByteArray package = zipPackage();
    const QJsonObject release
        = m_github.publishRelease(repository, u"v2.0"_s, {{u"Maccy.zip"_s, package, u"sha256:"_s + sha256(package)}});
    const QString asset
        = u"/github-production-release-asset/"_s + QString::number(release[u"assets"_s][0][u"id"_s].toInteger());
    // The reply waits until it is released, which leaves time to destroy the center in the middle
    // of the transfer.
    m_github.override(u"objects.githubusercontent.com"_s, asset, FakeReply::raw(200, package).heldBack());
    inspect();
    QVERIFY2(m_center->selectedAsset(), qPrintable(m_center->status()->error()));
    // Copied now, because the center is gone by the time the folder is checked. savedFiles() can't
    // be used there for the same reason.
    const QString root = m_center->downloadRoot();
    QVERIFY(QDir().mkpath(root));

    // The task is kept and not awaited yet. A QCoro task starts running at once, so the download
    // goes on while the test turns to other things.
    QCoro::Task<> downloading = m_center->download();
    // Waits until the storage host has been asked for the file. Destroying the center sooner would
    // test an earlier step than the transfer itself.
    QTRY_VERIFY_WITH_TIMEOUT(!m_github.requestsTo(asset).isEmpty(), 30'000);
    m_center.reset();
    m_github.releaseHeldReplies();
    // The coroutine has to run to its end without its center before the folders are checked;
    // otherwise a late save could be missed. A task can't be copied, hence the move.
    awaitTask(std::move(downloading));
    QCOMPARE(QDir(root).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(temporaryFiles().isEmpty());
}

// A cache on another file system (here a tmpfs): the package is copied into an unnamed file in the
// download folder, marked there, and linked in; a second copy gets its own name.
void TestAppDownloads::savesAcrossFileSystemsWithItsMarks()
{
    QTemporaryDir otherCache(u"/dev/shm/lumarin-cache-XXXXXX"_s);
    // Compares device numbers to tell whether the two folders share a file system. The home folder
    // counts here because the finished package ends up there, and a file can't be renamed or
    // linked from one file system to another. If both are the same, or the folder can't be made,
    // the test is skipped.
    struct stat cacheInfo = {};
    struct stat homeInfo = {};
    if (!otherCache.isValid() || ::stat(QFile::encodeName(otherCache.path()).constData(), &cacheInfo) != 0
        || ::stat(QFile::encodeName(m_home.path()).constData(), &homeInfo) != 0 || cacheInfo.st_dev == homeInfo.st_dev)
        QSKIP("needs /dev/shm on another file system than the temporary folder");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(otherCache.path()));
    // Restores the variable even when a check returns early. Later tests would otherwise use a
    // cache folder that is deleted with this test, while temporaryFiles() looks in the usual one.
    const auto restore = qScopeGuard([this] { qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path())); });

    const QByteArray package = zipPackage();
    QVERIFY(downloadPackage({u"Maccy.zip"_s, package, u"sha256:"_s + sha256(package)}));
    QCOMPARE(m_center->status()->error(), QString());
    // The same package again: its name is taken by now, so this download goes through the choice
    // of a new name as well as the copy.
    awaitTask(m_center->download());
    QCOMPARE(m_center->status()->error(), QString());

    const QStringList saved = savedFiles();
    QCOMPARE(saved.size(), 2);
    for (const QString &name : saved) {
        const QString path = m_center->downloadRoot() + u'/' + name;
        QCOMPARE(readFile(path), package);
        QVERIFY(xattr(path, "user.com.apple.quarantine").startsWith("0083;"));
        QCOMPARE(xattr(path, "user.xdg.publisher"), QByteArray("Lumarin"));
    }
    // Looks in this test's own cache, since temporaryFiles() would list the unused one.
    QVERIFY(QDir(otherCache.filePath(u"Lumarin/downloads"_s)).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestAppDownloads::existingFileIsNeverReplaced()
{
    // Puts the user's file in place before any download, under the very name the package will
    // want.
    QVERIFY(QDir().mkpath(m_center->downloadRoot()));
    QFile existing(m_center->downloadRoot() + u"/Maccy.zip"_s);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("my own file");
    existing.close();

    QVERIFY(downloadPackage({u"Maccy.zip"_s, zipPackage(), std::nullopt}));
    QCOMPARE(m_center->status()->error(), QString());
    QCOMPARE(readFile(existing.fileName()), QByteArray("my own file"));
    const QString saved = m_center->revealURL().toLocalFile();
    // The free name has eight hex digits, a hyphen and one more digit before the suffix, as in
    // Maccy-1A2B3C4D-5.zip, so the file keeps its kind.
    QVERIFY2(QRegularExpression(u"/Maccy-[0-9A-F]{8}-[0-9A-F]\\.zip$"_s).match(saved).hasMatch(), qPrintable(saved));
    QCOMPARE(readFile(saved), zipPackage());
}

// Downloads two builds under one tag and name. The second must be held until the user accepts it,
// and then be saved beside the first, not over it.
void TestAppDownloads::sheetAsksBeforeSavingAFileChangedUnderItsTag()
{
    const QByteArray first = zipPackage();
    QVERIFY(downloadPackage({u"Maccy.zip"_s, first, u"sha256:"_s + sha256(first)}));
    QCOMPARE(m_center->checks(), QStringList{u"GitHub's SHA-256 digest for this file matches."_s});
    QCOMPARE(m_center->apps()->rowCount(), 1);

    // 5000 bytes in place of 4096, with a digest of its own. Checksum and contents are in order,
    // so the only thing to remark on is that they differ from the earlier download.
    const QByteArray rebuilt = zipPackage(5000);
    QVERIFY(downloadPackage({u"Maccy.zip"_s, rebuilt, u"sha256:"_s + sha256(rebuilt)}));
    // A date follows, so only the start of the sentence is compared.
    QVERIFY2(m_center->changedWarning().startsWith(u"This release's file changed since you downloaded it on "_s),
        qPrintable(m_center->changedWarning()));
    // A changed file is a question to the user, not an error, and until it is answered the folder
    // holds just the first download.
    QCOMPARE(m_center->status()->error(), QString());
    QCOMPARE(savedFiles(), QStringList{u"Maccy.zip"_s});

    m_center->startAcceptingChanged();
    // Accepting returns nothing to wait for, so the test polls. This relies on the held download
    // having left the address empty, for the first download had set it.
    QTRY_VERIFY(!m_center->revealURL().isEmpty());
    QCOMPARE(m_center->changedWarning(), QString());
    QCOMPARE(readFile(m_center->revealURL().toLocalFile()), rebuilt);
    QCOMPARE(readFile(m_center->downloadRoot() + u"/Maccy.zip"_s), first);
}

// HOME is a placeholder that the test replaces with the private home folder.
void TestAppDownloads::unsafeDownloadFolders_data()
{
    QTest::addColumn<QString>("root");
    QTest::newRow("outside the home folder") << u"/tmp/lumarin-elsewhere"_s;
    // Fifteen folders named d below the home folder, which is deeper than allowed.
    QTest::newRow("15 levels deep") << u"HOME"_s + u"/d"_s.repeated(15);
    QTest::newRow("through a link") << u"HOME/linked/Lumarin"_s;
}

void TestAppDownloads::unsafeDownloadFolders()
{
    QFETCH(QString, root);
    QTemporaryDir elsewhere;
    // The link lies beside the folders init() clears, so it survives from row to row. Each row has
    // its own target folder, and a link can't be made where one already exists.
    QFile::remove(m_home.filePath(u"linked"_s));
    QVERIFY(QFile::link(elsewhere.path(), m_home.filePath(u"linked"_s)));
    // Replaces the center init() made, because the download folder is set when the center is
    // created.
    makeCenter(QString(root).replace(u"HOME"_s, m_home.path()));
    // The package is valid and the helper returns true although the save fails; the folder is the
    // only thing refused.
    QVERIFY(downloadPackage({u"Maccy.zip"_s, zipPackage(), std::nullopt}));
    QCOMPARE(m_center->status()->error(), u"Downloads folder is inaccessible or contains an unsafe symbolic link."_s);
    // Nothing may have been written through the link, nor, as the last check shows, may the folder
    // outside the home have been created.
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    QVERIFY(temporaryFiles().isEmpty());
    QVERIFY(!QFileInfo::exists(u"/tmp/lumarin-elsewhere"_s));
}

void TestAppDownloads::historyKeepsTheNewest30()
{
    QVERIFY(downloadPackage({u"Maccy.zip"_s, zipPackage(), std::nullopt}));
    // One download above and thirty here make 31 files, one more than the history keeps.
    for (int i = 1; i < 31; ++i)
        awaitTask(m_center->download());
    QCOMPARE(savedFiles().size(), 31);
    // The list runs from newest to oldest. What drops out is the first download, the one with the
    // plain name, while its file stays on disk.
    QCOMPARE(m_center->downloadHistory().size(), 30);
    QCOMPARE(m_center->downloadHistory().first(), m_center->revealURL().toLocalFile());
    QVERIFY(!m_center->downloadHistory().contains(m_center->downloadRoot() + u"/Maccy.zip"_s));
}

// Kind and processor are read from the file name alone. An empty processor means the name settles
// none; on macOS rows that column is not compared.
void TestAppDownloads::packageKinds_data()
{
    QTest::addColumn<AppPlatform>("platform");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // empty: never a package
    QTest::addColumn<QString>("processor");
    const auto linux = AppPlatform::Linux;
    const auto mac = AppPlatform::MacOS;
    QTest::newRow("AppImage") << linux << u"LocalSend-1.15.4-linux-x86-64.AppImage"_s << u"appimage"_s << u"x86-64"_s;
    QTest::newRow("deb for amd64") << linux << u"localsend_1.15.4_amd64.deb"_s << u"deb"_s << u"x86-64"_s;
    QTest::newRow("rpm for aarch64") << linux << u"flameshot-12.1.0-1.fc38.aarch64.rpm"_s << u"rpm"_s << u"ARM64"_s;
    // Packages for any processor are told apart from names that say nothing, because
    // preferredPackage_data() expects them to rank like a match.
    QTest::newRow("noarch rpm") << linux << u"tool-1.0-1.noarch.rpm"_s << u"rpm"_s << u"any processor"_s;
    QTest::newRow("arm-64 as LocalSend spells it")
        << linux << u"LocalSend-1.16.1-linux-arm-64.AppImage"_s << u"appimage"_s << u"ARM64"_s;
    QTest::newRow("armhf deb") << linux << u"app_2.0_armhf.deb"_s << u"deb"_s << u"ARMv7"_s;
    QTest::newRow("armv7l AppImage") << linux << u"App-armv7l.AppImage"_s << u"appimage"_s << u"ARMv7"_s;
    QTest::newRow("i686 tarball") << linux << u"app-linux-i686.tar.gz"_s << u"tar.gz"_s << u"x86 32-bit"_s;
    QTest::newRow("i386 deb") << linux << u"app_1.0_i386.deb"_s << u"deb"_s << u"x86 32-bit"_s;
    QTest::newRow("x64 tar.xz") << linux << u"App-linux-x64.tar.xz"_s << u"tar.xz"_s << u"x86-64"_s;
    QTest::newRow("arm64 tar.zst") << linux << u"app-linux-arm64.tar.zst"_s << u"tar.zst"_s << u"ARM64"_s;
    QTest::newRow("tgz") << linux << u"app-linux.tgz"_s << u"tgz"_s << QString();
    // A ZIP could be for any system, so on Linux it counts only if its name says so. The same
    // holds for tarballs, as the row without "linux" shows.
    QTest::newRow("zip that says linux") << linux << u"App-Linux-x64.zip"_s << u"zip"_s << u"x86-64"_s;
    // Two answers are treated as none. The package stays on offer, but no processor is claimed for
    // it.
    QTest::newRow("two processors named") << linux << u"App-x86_64-arm64.AppImage"_s << u"appimage"_s << QString();
    // A processor counts only where it stands as a word by itself, not inside a longer one.
    QTest::newRow("processor inside a word") << linux << u"Amd64Tools.AppImage"_s << u"appimage"_s << QString();
    QTest::newRow("checksum of an AppImage") << linux << u"App-x86_64.AppImage.sha256"_s << QString() << QString();
    QTest::newRow("signature of a deb") << linux << u"app_amd64.deb.asc"_s << QString() << QString();
    QTest::newRow("minisign signature") << linux << u"app-linux.tar.gz.minisig"_s << QString() << QString();
    QTest::newRow("zsync file") << linux << u"App-x86_64.AppImage.zsync"_s << QString() << QString();
    // Names Linux and has a known suffix, yet holds source code. Debug symbols, checksum lists and
    // source packages below are left out in the same way, by words in the name.
    QTest::newRow("source tarball") << linux << u"app-1.0-linux-source.tar.gz"_s << QString() << QString();
    QTest::newRow("source rpm") << linux << u"app-1.0-1.src.rpm"_s << QString() << QString();
    QTest::newRow("debug symbols") << linux << u"app-dbgsym_1.0_amd64.deb"_s << QString() << QString();
    QTest::newRow("debug package") << linux << u"app-dbg_1.0_amd64.deb"_s << QString() << QString();
    QTest::newRow("symbols archive") << linux << u"app-linux-x86_64-debug-symbols.tar.gz"_s << QString() << QString();
    QTest::newRow("checksum list as a zip") << linux << u"sha256sums-linux.zip"_s << QString() << QString();
    // A package for a foreign processor still has a kind and is listed. Hiding it would leave the
    // user wondering where it went.
    QTest::newRow("a processor Lumarin doesn't run on")
        << linux << u"app_1.0_ppc64el.deb"_s << u"deb"_s << u"another processor"_s;
    QTest::newRow("riscv64") << linux << u"App-riscv64.AppImage"_s << u"appimage"_s << u"another processor"_s;
    QTest::newRow("zip for Windows") << linux << u"App-win-x64.zip"_s << QString() << QString();
    QTest::newRow("tarball without linux") << linux << u"app-1.0.tar.gz"_s << QString() << QString();
    QTest::newRow("mac disk image on Linux") << linux << u"App.dmg"_s << QString() << QString();
    // The kind is reported in small letters however the suffix is written.
    QTest::newRow("upper-case suffix") << linux << u"APP_AMD64.DEB"_s << u"deb"_s << u"x86-64"_s;
    QTest::newRow("dmg on macOS") << mac << u"Maccy.DMG"_s << u"dmg"_s << QString();
    QTest::newRow("zip on macOS") << mac << u"Maccy.zip"_s << u"zip"_s << QString();
    QTest::newRow("pkg on macOS") << mac << u"Maccy.pkg"_s << u"pkg"_s << QString();
    QTest::newRow("AppImage on macOS") << mac << u"App-x86_64.AppImage"_s << QString() << QString();
    QTest::newRow("deb on macOS") << mac << u"app_amd64.deb"_s << QString() << QString();
    QTest::newRow("tarball on macOS") << mac << u"a.tar.gz"_s << QString() << QString();
}

void TestAppDownloads::packageKinds()
{
    QFETCH(AppPlatform, platform);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, processor);
    // Built by hand, without a request, with a release holding just this one asset.
    const AppReleaseInspection inspection{repository,
        {u"v1"_s, {}, u"https://github.com/x"_s, {}, false, false,
            {*AppReleaseAsset::fromJson(assetJson(1, name, 4096, u"https://github.com/x"_s))}, false},
        platform, {AppProcessor::X86_64, PackageSystem::Dpkg}};
    const QList<AppPackage> candidates = inspection.candidates();
    QCOMPARE(candidates.isEmpty(), kind.isEmpty());
    // There is nothing more to check, and first() must not be called on an empty list.
    if (kind.isEmpty())
        return;
    QCOMPARE(candidates.first().kindId(), kind);
    if (platform == AppPlatform::Linux)
        QCOMPARE(candidates.first().processorText(), processor);
}

void TestAppDownloads::preferredPackage_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<AppProcessor>("processor");
    QTest::addColumn<PackageSystem>("system");
    QTest::addColumn<QString>("preferred"); // empty: none is offered first
    // The first name is for another processor, so simply taking the first package would fail the
    // x86-64 rows.
    const QStringList mixed{u"App-1.0-arm64.deb"_s, u"App-1.0-amd64.deb"_s, u"App-1.0-x86_64.AppImage"_s,
        u"App-1.0-x86_64.rpm"_s, u"App-1.0-linux-x64.tar.gz"_s};
    const auto x86 = AppProcessor::X86_64;
    QTest::newRow("dpkg system takes the deb") << mixed << x86 << PackageSystem::Dpkg << u"App-1.0-amd64.deb"_s;
    QTest::newRow("rpm system takes the rpm") << mixed << x86 << PackageSystem::Rpm << u"App-1.0-x86_64.rpm"_s;
    QTest::newRow("neither takes the AppImage") << mixed << x86 << PackageSystem::None << u"App-1.0-x86_64.AppImage"_s;
    QTest::newRow("never a deb for another processor")
        << mixed << AppProcessor::Aarch64 << PackageSystem::Dpkg << u"App-1.0-arm64.deb"_s;
    // The RPM fits the processor and comes first, but this system uses dpkg, so the archive is the
    // better offer.
    QTest::newRow("an archive before the other system's package")
        << QStringList{u"app-x86_64.rpm"_s, u"app-linux-x86_64.tar.xz"_s} << x86 << PackageSystem::Dpkg
        << u"app-linux-x86_64.tar.xz"_s;
    QTest::newRow("only other processors")
        << QStringList{u"App-arm64.AppImage"_s, u"app_armhf.deb"_s, u"app_ppc64el.deb"_s} << x86 << PackageSystem::Dpkg
        << QString();
    // The first name has two dots in a row and could not be saved, so preselecting it would only
    // lead to an error.
    QTest::newRow("never a name that can't be saved")
        << QStringList{u"App..x86_64.AppImage"_s, u"App-x86_64.AppImage"_s} << x86 << PackageSystem::Dpkg
        << u"App-x86_64.AppImage"_s;
    QTest::newRow("never a name a shell or a reader would take for another")
        << QStringList{u"-rf x86_64.AppImage"_s, u"nbsp\u00A0x86_64.AppImage"_s, u"App.AppImage"_s} << x86
        << PackageSystem::Dpkg << u"App.AppImage"_s;
    // Knowing that the processor fits outweighs the kind: the archive wins though an AppImage is
    // listed before it.
    QTest::newRow("a named processor before an unnamed one")
        << QStringList{u"App.AppImage"_s, u"app-linux-x86_64.tar.gz"_s} << x86 << PackageSystem::Dpkg
        << u"app-linux-x86_64.tar.gz"_s;
    QTest::newRow("an unnamed one when nothing names this processor")
        << QStringList{u"App-arm64.AppImage"_s, u"App.AppImage"_s} << x86 << PackageSystem::Dpkg << u"App.AppImage"_s;
    // The RPM suits the system's package tool and runs on any processor, so it beats an AppImage
    // that names this one.
    QTest::newRow("noarch counts as this processor") << QStringList{u"App-x86_64.AppImage"_s, u"app-1.0.noarch.rpm"_s}
                                                     << x86 << PackageSystem::Rpm << u"app-1.0.noarch.rpm"_s;
    // With the computer's processor unknown, a package that names one can't be said to fit.
    QTest::newRow("an unknown computer takes only unnamed ones")
        << QStringList{u"App-x86_64.AppImage"_s, u"App.AppImage"_s} << AppProcessor::Unknown << PackageSystem::None
        << u"App.AppImage"_s;
}

void TestAppDownloads::preferredPackage()
{
    QFETCH(QStringList, names);
    QFETCH(AppProcessor, processor);
    QFETCH(PackageSystem, system);
    QFETCH(QString, preferred);
    AppRelease release{u"v1"_s, {}, u"https://github.com/x"_s, {}, false, false, {}, false};
    // Numbering starts at 1, so an id less one is the name's place in the list; id 2 means
    // names[1]. The comparison below turns the chosen id back into a name that way.
    for (qsizetype i = 0; i < names.size(); ++i)
        release.assets.append(
            *AppReleaseAsset::fromJson(assetJson(i + 1, names.at(i), 4096, u"https://github.com/x"_s)));
    const AppReleaseInspection inspection{repository, release, AppPlatform::Linux, {processor, system}};
    const std::optional<qint64> id = inspection.preferred();
    QCOMPARE(id ? names.at(*id - 1) : QString(), preferred);
    // The subtitle must carry the remark exactly when the package is for another processor,
    // neither more nor less often.
    for (const AppPackage &package : inspection.candidates()) // every package stays on offer
        QVERIFY(package.subtitle().contains(u"not this computer"_s) == package.forOtherProcessor);
    // Being passed over for first place doesn't remove a package: even names that can't be saved
    // remain in the list.
    QCOMPARE(inspection.candidates().size(), names.size());
}

void TestAppDownloads::linuxDownloads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("AppImage") << u"LocalSend-x86_64.AppImage"_s << linuxPackage(appImageHead) << QString();
    QTest::newRow("deb") << u"localsend_1.0_amd64.deb"_s << linuxPackage(debHead) << QString();
    QTest::newRow("rpm") << u"localsend-1.0.x86_64.rpm"_s << linuxPackage(rpmHead) << QString();
    QTest::newRow("tarball") << u"localsend-linux-x86_64.tar.gz"_s << linuxPackage(gzipHead) << QString();
    // The checksum fits the bytes in each row, so this error can only come from comparing the
    // contents with the kind.
    const QString wrongFormat = u"Package contents do not match the advertised AppImage, DEB, RPM or archive format."_s;
    QTest::newRow("HTML page as AppImage")
        << u"LocalSend-x86_64.AppImage"_s << QByteArray("<!DOCTYPE html>").leftJustified(4096, ' ') << wrongFormat;
    QTest::newRow("AppImage named deb") << u"localsend_1.0_amd64.deb"_s << linuxPackage(appImageHead) << wrongFormat;
    QTest::newRow("zip named tar.gz") << u"localsend-linux-x86_64.tar.gz"_s << zipPackage() << wrongFormat;
}

void TestAppDownloads::linuxDownloads()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    // init() made a center for macOS, which would not offer any of these packages.
    makeCenter(m_home.filePath(u"Downloads/Lumarin"_s), AppPlatform::Linux);
    RecordingWorkspace workspace;
    m_center->setWorkspace(workspace);

    // The digest is computed from the bytes actually served, including those of the wrong format.
    QVERIFY(downloadPackage({name, bytes, u"sha256:"_s + sha256(bytes)}));
    QCOMPARE(m_center->status()->error(), error);
    QVERIFY(temporaryFiles().isEmpty());
    if (!error.isEmpty()) {
        QVERIFY(savedFiles().isEmpty());
        return;
    }
    const QString saved = m_center->downloadRoot() + u'/' + name;
    QCOMPARE(readFile(saved), bytes);
    // An AppImage needs this permission to run, so leaving it off means that starting one remains
    // the user's own step.
    QVERIFY2(!(QFile::permissions(saved) & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)), "made executable");
    QVERIFY(xattr(saved, "user.xdg.origin.url").endsWith(QUrl::toPercentEncoding(name)));
    QCOMPARE(m_center->status()->note(),
        u"Downloaded to ~/Downloads/Lumarin and marked as coming from GitHub. Lumarin did not install or "
        u"execute anything."_s);

    // Only a saved DEB or RPM is ever handed to the desktop, and only when the user opens it.
    const bool systemPackage = name.endsWith(u".deb"_s) || name.endsWith(u".rpm"_s);
    QCOMPARE(m_center->savedOpensInInstaller(), systemPackage);
    // Downloading alone must not open anything, so nothing may be recorded before the explicit
    // call below.
    QVERIFY(workspace.calls.isEmpty());
    // Called for AppImages and archives too, where it must do nothing.
    m_center->openSavedPackage();
    QCOMPARE(workspace.calls,
        systemPackage ? QStringList{u"open "_s + QUrl::fromLocalFile(saved).toString()} : QStringList());

    // A second copy gets its own name, with the package suffix kept whole and as it was written.
    awaitTask(m_center->download());
    QCOMPARE(m_center->status()->error(), QString());
    const QString second = QFileInfo(m_center->revealURL().toLocalFile()).fileName();
    // Takes the suffix as written in the name, at the length its kind gives. For a tarball that is
    // all of .tar.gz, so the copy is called localsend-linux-x86_64-1A2B3C4D-5.tar.gz and isn't
    // split before .gz.
    const QString suffix = name.right(m_center->inspection()->candidates().first().kind.suffix.size());
    QVERIFY2(QRegularExpression(u"-[0-9A-F]{8}-[0-9A-F]"_s + QRegularExpression::escape(suffix) + u'$')
                 .match(second)
                 .hasMatch(),
        qPrintable(second));
}

// Only one answer yields a provenance. For the others the text must stay empty, because a missing
// or unfitting report is no reason to fail the download.
void TestAppDownloads::provenanceLookup_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("provenance");
    // The commit is shortened to its first 12 digits out of 40.
    const QString reported = u"GitHub reports this file was built by "
                             u"localsend/localsend/.github/workflows/release.yml@refs/tags/v2.0 at cccccccccccc"_s;
    QTest::newRow("found") << u"found"_s << reported;
    QTest::newRow("none kept") << u"absent"_s << QString();
    QTest::newRow("server error") << u"failed"_s << QString();
    QTest::newRow("connection reset") << u"reset"_s << QString();
    QTest::newRow("another file's provenance") << u"other file"_s << QString();
    QTest::newRow("not a build provenance") << u"sbom"_s << QString();
    QTest::newRow("built by another repository") << u"other repository"_s << QString();
    QTest::newRow("an all-zero commit") << u"zero commit"_s << QString();
    QTest::newRow("over its size cap") << u"oversized"_s << QString();
}

// Prepares the attestation reply first, then downloads a package whose hash is part of that
// reply's address. The keyword "absent" has no branch here, so the fake server's usual answer
// applies.
void TestAppDownloads::provenanceLookup()
{
    QFETCH(QString, answer);
    QFETCH(QString, provenance);
    const QString repo = u"localsend/localsend"_s;
    const QByteArray bytes = linuxPackage(appImageHead);
    const QString digest = sha256(bytes);
    // The lookup goes by the hash of the saved bytes, so the reply has to be placed under the
    // digest of this very package.
    const QString path = u"/repos/"_s + repo + u"/attestations/sha256:"_s + digest;
    const QString commit(40, u'c');
    // Each unfitting report changes one thing and keeps the rest: the hash it speaks of, the type
    // of statement, the repository or the commit. That way a row fails if its single check is
    // dropped.
    if (answer == u"found"_s)
        m_github.override(u"api.github.com"_s, path, FakeReply::json(FakeGitHub::attestations(repo, digest, commit)));
    else if (answer == u"failed"_s)
        m_github.override(u"api.github.com"_s, path, FakeReply::serverErrorPage());
    else if (answer == u"reset"_s)
        m_github.override(
            u"api.github.com"_s, path, FakeReply::json(FakeGitHub::attestations(repo, digest, commit)).resetMidway());
    else if (answer == u"other file"_s)
        m_github.override(
            u"api.github.com"_s, path, FakeReply::json(FakeGitHub::attestations(repo, sha256("other"), commit)));
    else if (answer == u"sbom"_s)
        m_github.override(u"api.github.com"_s, path,
            FakeReply::json(FakeGitHub::attestations(repo, digest, commit, u"https://spdx.dev/Document/v2.3"_s)));
    else if (answer == u"other repository"_s)
        m_github.override(u"api.github.com"_s, path,
            FakeReply::json(FakeGitHub::attestations(u"microsoft/vscode"_s, digest, commit)));
    else if (answer == u"zero commit"_s)
        m_github.override(
            u"api.github.com"_s, path, FakeReply::json(FakeGitHub::attestations(repo, digest, QString(40, u'0'))));
    else if (answer == u"oversized"_s)
        m_github.override(
            u"api.github.com"_s, path, FakeReply::raw(200, QByteArray(GitHubAttestations::bodyLimit + 1, ' ')));

    makeCenter(m_home.filePath(u"Downloads/Lumarin"_s), AppPlatform::Linux);
    QJsonObject release = m_github.publishRelease(repo, u"v2.0"_s, {{u"app-x86_64.AppImage"_s, bytes, std::nullopt}});
    // The flag is set on the returned copy, so the release must be served again through the
    // override below to take effect.
    release[u"immutable"_s] = true;
    m_github.override(u"api.github.com"_s, u"/repos/"_s + repo + u"/releases/latest"_s, FakeReply::json(release));
    awaitTask(m_center->inspect(repo));
    QVERIFY2(m_center->inspection(), qPrintable(m_center->status()->error()));
    QVERIFY(m_center->inspection()->release.immutable);
    awaitTask(m_center->downloadAndReport());

    // The download stands whatever GitHub answers; the lookup is one request, by the saved bytes' hash.
    QCOMPARE(m_center->status()->error(), QString());
    QVERIFY(QFileInfo::exists(m_center->revealURL().toLocalFile()));
    QCOMPARE(m_center->provenance(), provenance);
    const auto lookups = std::ranges::count_if(
        m_github.requests(), [](const FakeRequest &request) { return request.path.contains(u"/attestations/"_s); });
    // Exactly one, also after a server error or a lost connection: the lookup is not repeated.
    QCOMPARE(lookups, 1);
}

void TestAppDownloads::provenanceNamesTheRepositorysOwnCommit_data()
{
    QTest::addColumn<QJsonArray>("dependencies");
    QTest::addColumn<QString>("commit");
    // Makes one entry of the build's inputs: the address of a repository and the commit taken from
    // it.
    const auto dependency = [](const QString &uri, const QString &commit) {
        return QJsonObject{{u"uri"_s, uri}, {u"digest"_s, QJsonObject{{u"gitCommit"_s, commit}}}};
    };
    const QString own(40, u'c');
    const QString other(40, u'a');
    const QJsonObject checkout = dependency(u"git+https://github.com/actions/checkout@refs/tags/v4"_s, other);
    QTest::newRow("the repository's own checkout")
        << QJsonArray{dependency(u"git+https://github.com/localsend/localsend@refs/tags/v2.0"_s, own)} << own;
    // The foreign entry comes first, so taking the first commit in the list would name the wrong
    // one.
    QTest::newRow("another repository listed first")
        << QJsonArray{checkout, dependency(u"git+https://github.com/localsend/localsend@refs/tags/v2.0"_s, own)} << own;
    // Owner and name are compared here without regard to letter case, unlike the download address,
    // where another spelling is refused.
    QTest::newRow("owner and name in other letter case")
        << QJsonArray{dependency(u"git+https://github.com/LocalSend/LocalSend@refs/heads/main"_s, own)} << own;
    QTest::newRow("only another repository's commit") << QJsonArray{checkout} << QString();
    // The wanted name is only the beginning of this one. The comparison must reach the end of the
    // name, not stop where the wanted text does.
    QTest::newRow("a repository whose name only begins the same")
        << QJsonArray{dependency(u"git+https://github.com/localsend/localsend-fork@refs/tags/v2.0"_s, other)}
        << QString();
    QTest::newRow("another owner's repository of the same name")
        << QJsonArray{dependency(u"git+https://github.com/evil/localsend@refs/tags/v2.0"_s, other)} << QString();
    QTest::newRow("the repository without a commit")
        << QJsonArray{QJsonObject{{u"uri"_s, u"git+https://github.com/localsend/localsend@refs/tags/v2.0"_s}}}
        << QString();
    QTest::newRow("no dependencies") << QJsonArray{} << QString();
}

// The commit shown is the inspected repository's own, from the predicate's resolved dependencies,
// never another repository's that the build also used.
void TestAppDownloads::provenanceNamesTheRepositorysOwnCommit()
{
    QFETCH(QJsonArray, dependencies);
    QFETCH(QString, commit);
    const QString repo = u"localsend/localsend"_s;
    // The hash of a name, not of a file. That is enough here, since the statement and the call to
    // read() merely have to agree on it.
    const QString digest = sha256("LocalSend-2.0-linux-x86-64.AppImage");
    // Starts with a statement that is valid in full and exchanges only the list of inputs, so the
    // rows differ in nothing else.
    QJsonObject statement = FakeGitHub::provenanceStatement(repo, digest, QString(40, u'c'));
    QJsonObject predicate = statement.value(u"predicate"_s).toObject();
    QJsonObject definition = predicate.value(u"buildDefinition"_s).toObject();
    // The nested objects are copies. Each must be written back into the one that holds it, from
    // the inside out, or the statement would keep its old list.
    definition[u"resolvedDependencies"_s] = dependencies;
    predicate[u"buildDefinition"_s] = definition;
    statement[u"predicate"_s] = predicate;
    const QByteArray body = QJsonDocument(FakeGitHub::attestationListing(statement)).toJson();

    const std::optional<BuildProvenance> provenance = GitHubAttestations::read(body, digest, repo);
    // Without a commit of the repository's own there is no provenance at all, rather than one with
    // an empty commit.
    QCOMPARE(provenance.has_value(), !commit.isEmpty());
    if (provenance)
        QCOMPARE(*provenance,
            (BuildProvenance{u"localsend/localsend/.github/workflows/release.yml@refs/tags/v2.0"_s, commit}));
}

// Bodies in transit never go through a link planted in the cache, and those a killed run left behind
// are removed once they are a day old.
void TestAppDownloads::temporaryFolderIsPrivate()
{
    const QString folder = m_cache.filePath(u"Lumarin/downloads"_s);
    QVERIFY(QDir().mkpath(folder));
    // Both files are empty and differ only in age; the clean-up has to go by the time of last
    // change.
    const QString stale = folder + u"/download-Stale1"_s;
    const QString recent = folder + u"/download-Recent"_s;
    for (const QString &path : {stale, recent}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The time can only be set on an open file. Two days back is well beyond the limit of one day,
    // so the result doesn't hang on the moment the test runs.
    QFile old(stale);
    QVERIFY(old.open(QIODevice::ReadWrite));
    QVERIFY(old.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    old.close();
    // The clean-up is part of a download, so an ordinary one is enough to set it off.
    QVERIFY(downloadPackage({u"Maccy.zip"_s, zipPackage(), std::nullopt}));
    QCOMPARE(m_center->status()->error(), QString());
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(QFileInfo::exists(recent)); // perhaps another download, still running

    QTemporaryDir elsewhere;
    // The real folder must be gone before a link can take its name; this also clears away the
    // recent file.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QFile::link(elsewhere.path(), folder));
    // Removes the link itself, not its target, and does so after a failed check too, so that
    // another test finds no link in the shared cache.
    const auto unlink = qScopeGuard([&folder] { QFile::remove(folder); });
    // Kept for the last check: making the folder private through the link would change the
    // permissions of the target.
    const QFileDevice::Permissions before = QFile::permissions(elsewhere.path());
    // The inspection from the first download still stands, so the same package can be fetched
    // again without another lookup.
    awaitTask(m_center->download());
    QCOMPARE(m_center->status()->error(), u"The folder for downloads in progress is a symbolic link."_s);
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    QCOMPARE(QFile::permissions(elsewhere.path()), before);
}

// Runs the tests with an event loop but no display. The .moc file must be included after the
// class, because a class with Q_OBJECT in a source file gets its generated code that way.
QTEST_GUILESS_MAIN(TestAppDownloads)
#include "tst_appdownloads.moc"
