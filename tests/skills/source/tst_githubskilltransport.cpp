// SPDX-License-Identifier: MIT
#include "awaittask.h"
#include "fakegithub.h"
#include "fakegitrepository.h"
#include "github/githubrequestlog.h"
#include "platform/net/inflight.h"
#include "skills/source/gitblobhasher.h"
#include "skills/source/skillsource.h"
#include "skills/source/verifiedfetch.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Overrides are keyed by host and path, so this must match the host the transport really asks for.
const QString api = u"api.github.com"_s;

// A JSON object of exactly `size` bytes with the given default branch.
QByteArray jsonOfSize(qsizetype size)
{
    // The fixed parts take 32 and 2 bytes, and the padding fills the rest: for a size of 100 it is
    // 66 characters. A size below 34 can't be met, since the fixed parts alone are longer.
    const QByteArray start = R"({"default_branch":"main","pad":")";
    const QByteArray end = R"("})";
    return start + QByteArray(size - start.size() - end.size(), 'x') + end;
}

FakeReply rawJson(const QByteArray &body)
{
    return FakeReply::raw(200, body);
}

// Asks the installed git for the blob id, as a reference that shares no code with the hasher under
// test. If the file can't be opened or git does not run, the result is empty and the comparison in
// the caller fails.
QString gitHashObject(const QByteArray &bytes)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    file.write(bytes);
    // Git reads the file from another process, so bytes still in this object's buffer would be
    // missing from the hash.
    file.flush();
    QProcess git;
    git.start(u"git"_s, {u"hash-object"_s, file.fileName()});
    git.waitForFinished();
    return QString::fromLatin1(git.readAllStandardOutput().trimmed());
}

} // namespace

// These tests run the fetching code against one fake GitHub server. A test registers the replies
// it wants, sends a request through fetch() or VerifiedFetch::fetch(), and then checks both the
// result and the requests the server saw. The server starts once and is shared, so init() has to
// clear it before each test; the counts of requests are right only because of that.
class TestGitHubSkillTransport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_github.start()); }
    // Qt Test calls this before each test function and again before each data row, so a reply left
    // over from one row can't answer the next.
    void init()
    {
        m_github.clearOverrides();
        m_github.clearRequests();
        // A reply stopped while Qt still has its failure to report fails twice, and Qt says so.
        QTest::failOnWarning(QRegularExpression(u"must only be called once"_s));
    }

    void blobIdsMatchGit();
    void blobDecoding_data();
    void blobDecoding();

    void sendsTheInstallerHeaders();
    void bodyLimit_data();
    void bodyLimit();
    void failures_data();
    void failures();
    void pathCannotLeaveTheApiHost();
    void malformedRecordFailsDecoding();
    void archiveFetch_data();
    void archiveFetch();
    void cancelledAsFailuresArrive();

private:
    // Waits for the asynchronous request and returns its result, so that tests can be written in
    // sequence. The default limit of 1000 bytes matters to some rows: a larger body is refused
    // unless the test passes its own limit.
    Expected<QJsonValue, SkillFailure> fetch(const QString &path, qint64 maxBytes = 1000, const QString &token = {})
    {
        return awaitTask(SkillSource::requestJson(path, token, maxBytes));
    }

    FakeGitHub m_github;
};

void TestGitHubSkillTransport::blobIdsMatchGit()
{
    // The seed is fixed so that a failing size fails again with the same bytes.
    QRandomGenerator random(20261213);
    // SHA-1 works on blocks of 64 bytes, so the sizes lie just around 64, with an empty file and
    // some long ones added.
    for (const qsizetype size : {0, 1, 63, 64, 65, 4096, 100'000, 1'000'003}) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char &byte : bytes)
            byte = char(random.bounded(256));
        QCOMPARE(QString::fromLatin1(GitBlobHasher::digest(bytes)), gitHashObject(bytes));
    }
}

void TestGitHubSkillTransport::blobDecoding_data()
{
    QTest::addColumn<QJsonObject>("blob");
    QTest::addColumn<QByteArray>("bytes"); // null: not decodable

    // The text has 70 bytes, which encode to 96 characters. Broken after 60, they make two lines
    // of 60 and 36, so the decoder has to cope with a line break inside the data.
    const QByteArray text = QByteArray("A skill file long enough to span two lines of GitHub's base64 output.\n");
    const QString lines = FakeGitRepository::githubBase64(text);
    QTest::newRow("60-character lines") << QJsonObject{{u"content"_s, lines}, {u"encoding"_s, u"base64"_s},
        {u"size"_s, text.size()}} << text;
    // The expected bytes are empty but not null. The test takes null to mean that decoding must
    // fail, so a default-constructed QByteArray here would turn the row's meaning round.
    QTest::newRow("empty file") << QJsonObject{{u"content"_s, u""_s}, {u"encoding"_s, u"base64"_s}, {u"size"_s, 0}}
                                << QByteArray("");
    // The same content as in the first row, but with "\r\n" between the lines. A plain newline is
    // accepted and a carriage return is not.
    QTest::newRow("carriage returns") << QJsonObject{{u"content"_s, QString(lines).replace(u"\n"_s, u"\r\n"_s)},
        {u"encoding"_s, u"base64"_s}, {u"size"_s, text.size()}}
                                      << QByteArray();
    // Without the space this would be "QUJD", the three bytes "ABC", and the size agrees, so the
    // space alone is what makes it fail.
    QTest::newRow("spaces") << QJsonObject{{u"content"_s, u"QU JD"_s}, {u"encoding"_s, u"base64"_s}, {u"size"_s, 3}}
                            << QByteArray();
    // "QQ==" would be the single byte "A". The size of 1 is right, so only the missing padding can
    // be the reason.
    QTest::newRow("missing padding") << QJsonObject{{u"content"_s, u"QQ"_s}, {u"encoding"_s, u"base64"_s},
        {u"size"_s, 1}} << QByteArray();
    // Each half decodes to "A" by itself, and the size of 2 fits both together. A decoder that
    // carried on after the first padding would accept it.
    QTest::newRow("padding inside") << QJsonObject{{u"content"_s, u"QQ==QQ=="_s}, {u"encoding"_s, u"base64"_s},
        {u"size"_s, 2}} << QByteArray();
    QTest::newRow("URL alphabet") << QJsonObject{{u"content"_s, u"-_-_"_s}, {u"encoding"_s, u"base64"_s},
        {u"size"_s, 3}} << QByteArray();
    QTest::newRow("utf-8 encoding") << QJsonObject{{u"content"_s, u"abc"_s}, {u"encoding"_s, u"utf-8"_s},
        {u"size"_s, 3}} << QByteArray();
    QTest::newRow("no encoding") << QJsonObject{{u"content"_s, u"QUJD"_s}, {u"size"_s, 3}} << QByteArray();
    QTest::newRow("no content") << QJsonObject{{u"encoding"_s, u"base64"_s}, {u"size"_s, 3}} << QByteArray();
}

void TestGitHubSkillTransport::blobDecoding()
{
    QFETCH(QJsonObject, blob);
    QFETCH(QByteArray, bytes);
    // The record is built in each row, even where the content or the encoding is missing. The
    // refusal has to come later, from decoded().
    const std::optional<SkillBlob> decodedRecord = SkillBlob::fromJson(blob);
    QVERIFY(decodedRecord);
    const std::optional<QByteArray> decoded = decodedRecord->decoded();
    QCOMPARE(decoded.has_value(), !bytes.isNull());
    if (decoded)
        QCOMPARE(*decoded, bytes);
}

void TestGitHubSkillTransport::sendsTheInstallerHeaders()
{
    m_github.override(api, u"/repos/o/n"_s, rawJson(jsonOfSize(100)), 2);
    QVERIFY(fetch(u"repos/o/n"_s).hasValue());
    // A copy is taken because the next fetch adds to the server's list of requests.
    FakeRequest request = m_github.requests().constLast();
    QCOMPARE(request.header("Accept"), QByteArray("application/vnd.github+json"));
    QCOMPARE(request.header("X-GitHub-Api-Version"), QByteArray("2022-11-28"));
    QCOMPARE(request.header("User-Agent"), QByteArray("Lumarin/0.3"));
    // Without a token the header must be absent altogether, not sent with an empty value.
    QVERIFY(!request.hasHeader("Authorization"));

    QVERIFY(fetch(u"repos/o/n"_s, 1000, u"gho_token"_s).hasValue());
    QCOMPARE(m_github.requests().constLast().header("Authorization"), QByteArray("Bearer gho_token"));
}

void TestGitHubSkillTransport::bodyLimit_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("accepted");
    // The limit is inclusive: 500 bytes pass a limit of 500, and 501 do not.
    QTest::newRow("exactly the limit") << rawJson(jsonOfSize(500)) << 500LL << true;
    QTest::newRow("one byte more") << rawJson(jsonOfSize(501)) << 500LL << false;
    // Without an announced length the size can't be judged from the headers, so the bytes have to
    // be counted as they arrive. The outcome at the limit must be the same as with a length.
    QTest::newRow("exactly the limit, length not announced")
        << rawJson(jsonOfSize(500)).withoutLength() << 500LL << true;
    QTest::newRow("one byte more, length not announced") << rawJson(jsonOfSize(501)).withoutLength() << 500LL << false;
    // This uses the transport's own limit for trees, which has to be below 6,000,000 bytes for the
    // row to be refused.
    QTest::newRow("a tree listing of 6 MB, length not announced")
        << rawJson(jsonOfSize(6'000'000)).withoutLength() << GitHubSkillTransport::treeLimit << false;
}

void TestGitHubSkillTransport::bodyLimit()
{
    QFETCH(FakeReply, reply);
    QFETCH(qint64, limit);
    QFETCH(bool, accepted);
    m_github.override(api, u"/repos/o/n"_s, reply);
    const auto result = fetch(u"repos/o/n"_s, limit);
    QCOMPARE(result.hasValue(), accepted);
    if (!accepted)
        QCOMPARE(result.error().description(),
            u"Security check blocked this package: Metadata or file response exceeds the safety limit."_s);
}

void TestGitHubSkillTransport::failures_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("description");
    // The redirect stays on the same host and is still reported as an error with its own status.
    QTest::newRow("301 is not followed") << FakeReply::redirect(u"https://api.github.com/repos/o/moved"_s, 301)
                                         << u"GitHub returned HTTP 301. Try again, or sign in if rate limited."_s;
    QTest::newRow("404") << FakeReply::json(QJsonObject{{u"message"_s, u"Not Found"_s}}, 404)
                         << u"GitHub returned HTTP 404. Try again, or sign in if rate limited."_s;
    QTest::newRow("rate limit") << FakeReply::rateLimited(403)
                                << u"GitHub returned HTTP 403. Try again, or sign in if rate limited."_s;
    // The body of 5000 bytes is over the default limit of fetch(). The status must win, or the
    // user would read about a size limit when the server had failed.
    QTest::newRow("an oversized error page is still a status error") << FakeReply::raw(500, QByteArray(5000, 'x'),
        "text/html") << u"GitHub returned HTTP 500. Try again, or sign in if rate limited."_s;
    QTest::newRow("not JSON") << FakeReply::notJson() << u"illegal value"_s;
    // The body is well below the limit, so the broken connection is the only thing that can fail
    // it.
    QTest::newRow("connection reset") << rawJson(jsonOfSize(400)).resetMidway() << u"Connection closed"_s;
}

void TestGitHubSkillTransport::failures()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, description);
    m_github.override(api, u"/repos/o/n"_s, reply);
    const auto result = fetch(u"repos/o/n"_s);
    QVERIFY(!result.hasValue());
    QVERIFY2(result.error().description().contains(description), qPrintable(result.error().description()));
    // Exactly one request means that the failure was not retried and that the redirect was not
    // followed.
    QCOMPARE(m_github.requests().size(), 1);
}

void TestGitHubSkillTransport::pathCannotLeaveTheApiHost()
{
    // Text that would read as a user or host elsewhere stays in the path on api.github.com.
    for (const QString &path : {u"@evil.example/x"_s, u"/evil.example/x"_s, u"..%2F..%2Fevil"_s})
        QVERIFY(!fetch(path).hasValue());
    QVERIFY(m_github.refusedHosts().isEmpty());
    // Three paths give three requests, so each was really sent and failed at the API host. Without
    // this count, a path that was silently dropped would pass too.
    QCOMPARE(m_github.requests().size(), 3);
    for (const FakeRequest &request : m_github.requests())
        QCOMPARE(request.host, api);

    // Text that does not form an address is refused before any traffic.
    m_github.clearRequests();
    // "%zz" is not a valid percent escape because z is not a hexadecimal digit, so no address can
    // be made from this text.
    const auto refused = fetch(u"repos/o/n%zz"_s);
    QVERIFY(!refused.hasValue());
    QCOMPARE(refused.error().description(), u"This is not a valid GitHub owner/repository."_s);
    QVERIFY(m_github.requests().isEmpty());
}

void TestGitHubSkillTransport::malformedRecordFailsDecoding()
{
    // The reply is valid JSON, but the branch is a number where text is needed. Parsing succeeds,
    // and the failure has to come from turning the JSON into the record.
    m_github.override(api, u"/repos/o/n"_s, FakeReply::json(QJsonObject{{u"default_branch"_s, 7}}));
    const auto result = awaitTask(SkillSource::request<SkillRepositoryInfo>(u"repos/o/n"_s, {}, 1000));
    QVERIFY(!result.hasValue());
    QCOMPARE(result.error().description(), u"The data couldn't be read because it isn't in the correct format."_s);
}

namespace {

// A skill of seven files under skills/big, and a file outside it.
void fillSkill(FakeGitRepository &repository)
{
    // This content is 48 bytes long, and archiveFetch() states that number by hand. Change both
    // together.
    repository.addFile(u"skills/big/SKILL.md"_s, "---\nname: big\ndescription: Seven files\n---\nBody\n");
    // Each note is 7 bytes, as in "note 0\n", which is the size archiveFetch() gives to the notes.
    // A tenth note and beyond would need two digits and break that.
    for (int i = 0; i < 6; ++i)
        repository.addFile(u"skills/big/notes/n%1.md"_s.arg(i), QByteArray("note ") + QByteArray::number(i) + '\n');
    // This gives the planted link a real file to point at, so its content could be picked up if
    // the link were followed.
    repository.addFile(u"other/secret.txt"_s, "not part of the skill\n");
}

} // namespace

// A skill of more than a few files comes from the commit's archive, each file proven by its blob id;
// whatever the archive does not prove comes as a blob, and a defective archive never fails the fetch.
void TestGitHubSkillTransport::archiveFetch_data()
{
    QTest::addColumn<QString>("defect");
    QTest::addColumn<int>("blobRequests"); // -1: at least one
    // In a sound archive each file is proven, so no blob has to be requested.
    QTest::newRow("sound archive") << QString() << 0;
    QTest::newRow("a link where a file should be") << u"link"_s << 1;
    QTest::newRow("a file whose bytes differ") << u"changed"_s << 1;
    QTest::newRow("a file missing from the archive") << u"missing"_s << 1;
    // How many files can still be read from a cut stream depends on the compression, so the row
    // asks for at least one blob and not for an exact number.
    QTest::newRow("truncated stream") << u"truncated"_s << -1;
    // From here on nothing in the archive is usable, so each of the seven files comes as a blob.
    QTest::newRow("oversized archive") << u"oversized"_s << 7;
    QTest::newRow("not an archive") << u"garbage"_s << 7;
    QTest::newRow("redirect to another host") << u"elsewhere"_s << 7;
    QTest::newRow("archive refused") << u"refused"_s << 7;
}

void TestGitHubSkillTransport::archiveFetch()
{
    QFETCH(QString, defect);
    QFETCH(int, blobRequests);
    FakeGitRepository repository;
    fillSkill(repository);
    const QString commit = repository.commit();
    m_github.serveRepository(u"o/r"_s, repository);
    QList<SkillSourceFile> files;
    for (const QString &path : {u"SKILL.md"_s, u"notes/n0.md"_s, u"notes/n1.md"_s, u"notes/n2.md"_s, u"notes/n3.md"_s,
             u"notes/n4.md"_s, u"notes/n5.md"_s}) {
        const QString sha = repository.blobSha(u"skills/big/"_s + path);
        // The notes all have this size; the first entry, SKILL.md, is corrected after the loop.
        // The ids are taken from the sound repository, so they describe what must arrive and not
        // what a changed archive holds.
        files.append({path, sha, qint64(QByteArray("note 0\n").size())});
    }
    files.first().size = 48; // SKILL.md

    // The archive's defects come from a twin repository whose archive is served instead.
    FakeGitRepository twin;
    // The twin starts with the same content, so its archive differs from the real one only in the
    // single file changed below.
    fillSkill(twin);
    twin.commit();
    if (defect == u"link"_s) {
        twin.removeFile(u"skills/big/notes/n2.md"_s);
        // The link lies in skills/big/notes, so three steps up lead to the root, and from there it
        // reaches the file outside the skill.
        twin.addSymlink(u"skills/big/notes/n2.md"_s, u"../../../other/secret.txt"_s);
    } else if (defect == u"changed"_s) {
        twin.addFile(u"skills/big/notes/n3.md"_s, "note 3, as an export attribute rewrote it\n");
    } else if (defect == u"missing"_s) {
        twin.removeFile(u"skills/big/notes/n4.md"_s);
    }
    const QString twinCommit = twin.commit();
    // The path names the commit of the real repository because that is the one the fetch asks for,
    // even where the twin's archive is served under it.
    const QString codeload = u"/o/r/legacy.tar.gz/"_s + commit;
    if (defect == u"link"_s || defect == u"changed"_s || defect == u"missing"_s)
        m_github.override(u"codeload.github.com"_s, codeload, FakeReply::raw(200, twin.tarball(twinCommit)));
    else if (defect == u"truncated"_s)
        m_github.override(
            u"codeload.github.com"_s, codeload, FakeReply::raw(200, repository.tarball(commit).left(200)));
    else if (defect == u"oversized"_s)
        m_github.override(
            u"codeload.github.com"_s, codeload, FakeReply::raw(200, QByteArray(VerifiedFetch::archiveLimit + 1, 'x')));
    else if (defect == u"garbage"_s)
        m_github.override(u"codeload.github.com"_s, codeload, FakeReply::raw(200, QByteArray(4096, 'g')));
    else if (defect == u"elsewhere"_s)
        m_github.override(api, u"/repos/o/r/tarball/"_s + commit, FakeReply::redirect(u"https://evil.example/a.tgz"_s));
    else if (defect == u"refused"_s)
        m_github.override(api, u"/repos/o/r/tarball/"_s + commit, FakeReply::rateLimited());

    VerifiedBlobs blobs;
    const std::optional<SkillFailure> failure = awaitTask(VerifiedFetch::fetch({u"o/r"_s, commit, u"skills/big"_s},
        files, {}, 4, &blobs, CancellationToken::create(), std::function<void(qsizetype)>()));
    QVERIFY2(!failure, failure ? qPrintable(failure->description()) : "");
    // The results are keyed by blob id. The seven files have different contents and so seven ids;
    // two equal files would share one entry and make this count too small.
    QCOMPARE(blobs.size(), files.size()); // each proven, nothing from outside the skill
    for (const SkillSourceFile &file : files)
        QVERIFY2(VerifiedFetch::matches(file, blobs.value(file.sha)), qPrintable(file.path));
    // Counting the blob requests shows how much the archive contributed, since the final result is
    // the same in each row.
    const auto fetched = std::ranges::count_if(
        m_github.requests(), [](const FakeRequest &request) { return request.path.contains(u"/git/blobs/"_s); });
    if (blobRequests < 0)
        QVERIFY(fetched > 0);
    else
        QCOMPARE(fetched, blobRequests);
    // The archive is asked for once even when it is refused or useless; the fetch turns to blobs
    // and does not try it again.
    QCOMPARE(m_github.requestsTo(u"/repos/o/r/tarball/"_s + commit).size(), 1);
    // Only the row with the redirect to another host may have tried a host that the server
    // refuses.
    QVERIFY(m_github.refusedHosts().isEmpty() || defect == u"elsewhere"_s);
    // The fetch was given no token, so no request may carry one, and none may have been served
    // under the other host's name.
    for (const FakeRequest &request : m_github.requests())
        QVERIFY(request.host != u"evil.example"_s && !request.hasHeader("Authorization"));
}

// The installer cancels a fetch when its sheet closes, also after the first reply has failed the
// fetch and while the other requests' failures are still arriving: each of them ends once.
void TestGitHubSkillTransport::cancelledAsFailuresArrive()
{
    QList<SkillSourceFile> files;
    // The ids run from forty times "a" to forty times "g". They differ so that each file needs a
    // request of its own.
    for (int i = 0; i < 7; ++i)
        files.append({u"notes/n%1.md"_s.arg(i), QString(40, QChar(u'a' + i)), 12});
    // The spy counts the requests that the log records as ended. It has to exist before the fetch
    // starts, or early endings would be missed.
    QSignalSpy ended(&GitHubRequestLog::instance(), &GitHubRequestLog::recorded);
    const Cancellation cancellation = CancellationToken::create();
    VerifiedBlobs blobs;
    // A repository deleted since its tree was read: every blob is 404.
    const std::optional<SkillFailure> failure = awaitTask(VerifiedFetch::fetch({u"o/deleted"_s, {}, {}}, files, {},
        InFlight::maxRequests, &blobs, cancellation, std::function<void(qsizetype)>()));
    QVERIFY(failure);
    QVERIFY2(failure->description().contains(u"404"_s), qPrintable(failure->description()));
    // The fetch has already returned its failure at this point, so the cancel meets requests that
    // are failing by themselves.
    cancellation->cancel();
    // Each request that started ends once, and none starts after the first failure.
    QTRY_COMPARE(ended.count(), InFlight::maxRequests);
    QVERIFY(m_github.requests().size() <= InFlight::maxRequests);
    // A second ending of the same request could still be waiting in the event queue. Delivering it
    // now makes the repeated count below catch it, where the count above could have passed too
    // early.
    QCoreApplication::sendPostedEvents(); // whatever Qt still had to say about the stopped replies
    QCOMPARE(ended.count(), InFlight::maxRequests);
    QVERIFY(blobs.isEmpty());
}

// The tests need an event loop for the network and for git, but no GUI.
QTEST_GUILESS_MAIN(TestGitHubSkillTransport)
#include "tst_githubskilltransport.moc"
