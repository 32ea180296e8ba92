// SPDX-License-Identifier: MIT
#include "github/githubrepo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Checks how GitHubRepo is read from and written to JSON, how it words star counts and update
// ages, and how parseInternetDateTime reads timestamps. The cases start from one complete record,
// which small helpers copy and alter by a member or a few, so a failing row points at what was
// altered. Each _data slot fills a table, and the slot of the same name runs once per row of it.
// The tests of display texts decode the record first and then overwrite a field, so they depend on
// decoding too.
QJsonObject fullRecord()
{
    return QJsonObject{
        {u"id"_s, 9007199254740993LL}, {u"name"_s, u"skills"_s}, {u"full_name"_s, u"anthropics/skills"_s},
        {u"html_url"_s, u"https://github.com/anthropics/skills"_s}, {u"description"_s, u"Agent skills"_s},
        {u"stargazers_count"_s, 15321}, {u"forks_count"_s, 12}, {u"updated_at"_s, u"2024-05-01T12:00:00Z"_s},
        {u"language"_s, u"Python"_s}, {u"topics"_s, QJsonArray{u"agent-skills"_s, u"claude"_s}}, {u"archived"_s, false},
        {u"disabled"_s, false},
        {u"owner"_s,
            QJsonObject{
                {u"login"_s, u"anthropics"_s}, {u"avatar_url"_s, u"https://avatars.githubusercontent.com/u/1"_s}}},
        {u"license"_s, QJsonObject{{u"spdx_id"_s, u"MIT"_s}}},
        {u"watchers"_s, 3}, // members beyond the record's are ignored
    };
}

// The object is taken by value, so the caller's record stays whole and can serve for further rows.
// Removing a key that isn't there does nothing, so a misspelt key would leave the record complete
// and the row would test nothing.
QJsonObject without(QJsonObject object, const QStringList &keys)
{
    for (const QString &key : keys)
        object.remove(key);
    return object;
}

// Inserting under an existing key replaces its value, so this swaps one member of a copy for
// another value, or adds it if it was absent.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

// The full record with another star count; none if the record no longer decodes.
std::optional<GitHubRepo> repoWithStars(qint64 stars)
{
    // The star count is set on the decoded struct and doesn't pass through JSON, so these tests
    // look at the wording alone. Callers must check the optional before they use it.
    std::optional<GitHubRepo> repo = GitHubRepo::fromJson(fullRecord());
    if (repo)
        repo->stargazers_count = stars;
    return repo;
}

} // namespace

class TestGitHubRepo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesFullRecord();
    void decoding_data();
    void decoding();
    void writtenJsonOmitsAbsentMembersAndReadsBack();
    void prettyStars_data();
    void prettyStars();
    void updateText_data();
    void updateText();
    void internetDateTime_data();
    void internetDateTime();
};

void TestGitHubRepo::decodesFullRecord()
{
    const auto repo = GitHubRepo::fromJson(fullRecord());
    QVERIFY(repo);
    QCOMPARE(repo->id, 9007199254740993LL); // beyond a double's exact range
    QCOMPARE(repo->full_name, u"anthropics/skills"_s);
    QCOMPARE(repo->topics, QStringList({u"agent-skills"_s, u"claude"_s}));
    QCOMPARE(repo->owner.login, u"anthropics"_s);
    QVERIFY(repo->license);
    QCOMPARE(repo->license->spdx_id, u"MIT"_s);
    QCOMPARE(repo->url(), QUrl(u"https://github.com/anthropics/skills"_s));
    QCOMPARE(repo->avatar(), QUrl(u"https://avatars.githubusercontent.com/u/1"_s));
}

void TestGitHubRepo::decoding_data()
{
    QTest::addColumn<QJsonValue>("json");
    QTest::addColumn<bool>("decodes");

    const QJsonObject full = fullRecord();
    QTest::newRow("optional members missing") << QJsonValue(
        without(full, {u"license"_s, u"topics"_s, u"archived"_s, u"disabled"_s, u"language"_s, u"description"_s}))
                                              << true;
    // For an optional member null means the same as absence. The "stars null" row below shows that
    // a required member has no such leniency.
    QTest::newRow("optional members null")
        << QJsonValue(with(with(full, u"description"_s, QJsonValue::Null), u"license"_s, QJsonValue::Null)) << true;
    QTest::newRow("license without spdx_id") << QJsonValue(with(full, u"license"_s, QJsonObject{})) << true;
    QTest::newRow("owner without avatar")
        << QJsonValue(with(full, u"owner"_s, QJsonObject{{u"login"_s, u"x"_s}})) << true;
    // 12.0 is a whole number and is accepted for an integer member, while 1.5 in "id with a
    // fraction" is refused and not rounded.
    QTest::newRow("whole number written with a fraction") << QJsonValue(with(full, u"forks_count"_s, 12.0)) << true;

    QTest::newRow("owner missing") << QJsonValue(without(full, {u"owner"_s})) << false;
    QTest::newRow("owner without login") << QJsonValue(with(full, u"owner"_s, QJsonObject{})) << false;
    QTest::newRow("owner not an object") << QJsonValue(with(full, u"owner"_s, u"anthropics"_s)) << false;
    QTest::newRow("id missing") << QJsonValue(without(full, {u"id"_s})) << false;
    QTest::newRow("id as text") << QJsonValue(with(full, u"id"_s, u"1"_s)) << false;
    QTest::newRow("id with a fraction") << QJsonValue(with(full, u"id"_s, 1.5)) << false;
    QTest::newRow("stars null") << QJsonValue(with(full, u"stargazers_count"_s, QJsonValue::Null)) << false;
    QTest::newRow("updated_at missing") << QJsonValue(without(full, {u"updated_at"_s})) << false;
    QTest::newRow("description a number") << QJsonValue(with(full, u"description"_s, 3)) << false;
    // One element of the wrong type refuses the whole record; the good element "a" isn't kept on
    // its own.
    QTest::newRow("topics holding a number")
        << QJsonValue(with(full, u"topics"_s, QJsonArray{QJsonValue(u"a"_s), QJsonValue(1)})) << false;
    QTest::newRow("archived as text") << QJsonValue(with(full, u"archived"_s, u"false"_s)) << false;
    QTest::newRow("license spdx_id a number")
        << QJsonValue(with(full, u"license"_s, QJsonObject{{u"spdx_id"_s, 1}})) << false;
    // The array holds a valid record, so only the outer type can be the reason for the refusal.
    QTest::newRow("not an object") << QJsonValue(QJsonArray{fullRecord()}) << false;
}

void TestGitHubRepo::decoding()
{
    QFETCH(QJsonValue, json);
    QFETCH(bool, decodes);
    QCOMPARE(GitHubRepo::fromJson(json).has_value(), decodes);
}

void TestGitHubRepo::writtenJsonOmitsAbsentMembersAndReadsBack()
{
    const auto repo = GitHubRepo::fromJson(without(fullRecord(), {u"description"_s, u"license"_s, u"topics"_s}));
    QVERIFY(repo);
    const QJsonObject written = repo->toJson();
    QVERIFY(!written.contains(u"description"_s));
    QVERIFY(!written.contains(u"license"_s));
    QVERIFY(!written.contains(u"topics"_s));
    // Both sides are optionals, so this fails if the written JSON no longer decodes as well as if
    // a value differs.
    QCOMPARE(GitHubRepo::fromJson(written), repo);

    const auto full = GitHubRepo::fromJson(fullRecord());
    QVERIFY(full);
    QCOMPARE(GitHubRepo::fromJson(full->toJson()), full);
}

void TestGitHubRepo::prettyStars_data()
{
    QTest::addColumn<qint64>("stars");
    QTest::addColumn<QString>("text");
    // The LL suffix matters: Qt Test checks that a value's type is the column's, and a plain int
    // is not a qint64.
    QTest::newRow("0") << 0LL << u"0"_s;
    QTest::newRow("999") << 999LL << u"999"_s;
    QTest::newRow("1000") << 1000LL << u"1.0k"_s;
    QTest::newRow("1234") << 1234LL << u"1.2k"_s;
    // 15321 / 1000 is 15.321, shown with one decimal as 15.3k.
    QTest::newRow("15321") << 15321LL << u"15.3k"_s;
    QTest::newRow("2500000, no step beyond thousands") << 2500000LL << u"2500.0k"_s;
}

void TestGitHubRepo::prettyStars()
{
    QFETCH(qint64, stars);
    QFETCH(QString, text);
    const std::optional<GitHubRepo> repo = repoWithStars(stars);
    QVERIFY(repo);
    QCOMPARE(repo->prettyStars(), text);
}

void TestGitHubRepo::updateText_data()
{
    // A null updatedAt asks updateText() to build the timestamp from secondsBeforeNow; a text
    // given here is used as it stands, and the seconds then play no part.
    QTest::addColumn<QString>("updatedAt");
    QTest::addColumn<qint64>("secondsBeforeNow");
    QTest::addColumn<QString>("text");

    constexpr qint64 hour = 3600;
    constexpr qint64 day = 24 * hour;
    QTest::newRow("just now") << QString() << 0LL << u"Updated today"_s;
    // Seen from 12:30 this is 13:30 on the day before, yet "today" is expected: full 24-hour spans
    // are counted, not calendar dates.
    QTest::newRow("23 hours ago") << QString() << 23 * hour << u"Updated today"_s;
    QTest::newRow("25 hours ago") << QString() << 25 * hour << u"Updated yesterday"_s;
    // The extra hour keeps the age clear of the day boundary, so the row doesn't hang on how an
    // exact multiple is rounded.
    QTest::newRow("5 days") << QString() << 5 * day + hour << u"Updated 5d ago"_s;
    QTest::newRow("29 days") << QString() << 29 * day + hour << u"Updated 29d ago"_s;
    QTest::newRow("30 days") << QString() << 30 * day + hour << u"Updated 1mo ago"_s;
    // A month counts as 30 days here: 65 / 30 gives 2, and 30 days is the first age shown in
    // months.
    QTest::newRow("65 days") << QString() << 65 * day + hour << u"Updated 2mo ago"_s;
    QTest::newRow("in the future") << QString() << -3 * day << u"Updated today"_s;
    QTest::newRow("fractional seconds") << u"2024-05-01T12:00:00.123Z"_s << 0LL << u"Updated recently"_s;
    QTest::newRow("not a date") << u"yesterday"_s << 0LL << u"Updated recently"_s;
    QTest::newRow("empty") << u""_s << 0LL << u"Updated recently"_s;
}

void TestGitHubRepo::updateText()
{
    QFETCH(QString, updatedAt);
    QFETCH(qint64, secondsBeforeNow);
    QFETCH(QString, text);

    const QDateTime now(QDate(2026, 6, 15), QTime(12, 30, 0)); // local time, away from DST changes
    std::optional<GitHubRepo> repo = repoWithStars(1);
    QVERIFY(repo);
    // Converting to UTC before formatting makes the text end in Z, and Qt::ISODate writes no
    // fractional seconds, which the "fractional seconds" row shows would give "Updated recently".
    repo->updated_at = updatedAt.isNull() ? now.addSecs(-secondsBeforeNow).toUTC().toString(Qt::ISODate) : updatedAt;
    QCOMPARE(repo->updateText(now), text);
}

void TestGitHubRepo::internetDateTime_data()
{
    QTest::addColumn<QString>("text");
    // An invalid QDateTime stands for a text that the parser must refuse.
    QTest::addColumn<QDateTime>("instant");

    const QDateTime noon(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    QTest::newRow("UTC") << u"2024-05-01T12:00:00Z"_s << noon;
    QTest::newRow("positive offset") << u"2024-05-01T14:00:00+02:00"_s << noon;
    // An offset is subtracted to reach UTC: 07:30 minus -04:30 is 12:00, just as 14:00 minus
    // +02:00 is.
    QTest::newRow("negative offset") << u"2024-05-01T07:30:00-04:30"_s << noon;
    QTest::newRow("fractional seconds") << u"2024-05-01T12:00:00.5Z"_s << QDateTime();
    QTest::newRow("no zone") << u"2024-05-01T12:00:00"_s << QDateTime();
    QTest::newRow("date only") << u"2024-05-01"_s << QDateTime();
    QTest::newRow("impossible date") << u"2024-02-30T12:00:00Z"_s << QDateTime();
    QTest::newRow("hour 24") << u"2024-05-01T24:00:00Z"_s << QDateTime();
    QTest::newRow("space for T") << u"2024-05-01 12:00:00Z"_s << QDateTime();
}

void TestGitHubRepo::internetDateTime()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, instant);
    const std::optional<QDateTime> parsed = parseInternetDateTime(text);
    // Acceptance is compared first, so a text wrongly refused fails here and isn't passed over by
    // the condition below.
    QCOMPARE(parsed.has_value(), instant.isValid());
    if (parsed)
        QCOMPARE(parsed->toUTC(), instant);
}

QTEST_GUILESS_MAIN(TestGitHubRepo)
#include "tst_githubrepo.moc"
