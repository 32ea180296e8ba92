// SPDX-License-Identifier: MIT
#include "platform/userdefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks that UserDefaults gives back what was stored, reads a value of another kind as absent,
// and derives its standard paths from XDG_CONFIG_HOME. Two tables drive a pair of helpers, one
// that stores and one that loads, which pick the typed accessor by kind and use one fixed key. The
// test functions share a temporary directory, and rows write over the same key in the same file.
class TestUserDefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesSurviveReopening_data();
    void valuesSurviveReopening();
    void wrongKindReadsAbsent_data();
    void wrongKindReadsAbsent();
    void missingKeyReadsAbsent();
    void standardStoreFollowsXdgConfigHome();

private:
    [[nodiscard]] QString file() const { return m_dir.filePath(u"Lumarin.conf"_s); }
    // The directory and what is in it are removed when the test object is destroyed, so nothing
    // reaches the user's own settings.
    QTemporaryDir m_dir;
};

// Names the typed accessor pair that store() and load() use. The metatype declaration below lets
// it serve as the type of a test column.
enum class Kind { Text, List, Data, Boolean };
Q_DECLARE_METATYPE(Kind)

static void store(UserDefaults &defaults, Kind kind, const QVariant &value)
{
    switch (kind) {
    case Kind::Text:
        defaults.setString(u"key"_s, value.toString());
        break;
    case Kind::List:
        defaults.setStringList(u"key"_s, value.toStringList());
        break;
    case Kind::Data:
        defaults.setData(u"key"_s, value.toByteArray());
        break;
    case Kind::Boolean:
        defaults.setBoolean(u"key"_s, value.toBool());
        break;
    }
}

// Turns an absent value into an invalid QVariant. A value that is present but empty, such as an
// empty list, stays a valid QVariant, so the tests can tell the two apart.
static QVariant load(const UserDefaults &defaults, Kind kind)
{
    switch (kind) {
    case Kind::Text:
        return defaults.string(u"key"_s) ? QVariant(*defaults.string(u"key"_s)) : QVariant();
    case Kind::List:
        return defaults.stringList(u"key"_s) ? QVariant(*defaults.stringList(u"key"_s)) : QVariant();
    case Kind::Data:
        return defaults.data(u"key"_s) ? QVariant(*defaults.data(u"key"_s)) : QVariant();
    case Kind::Boolean:
        return defaults.boolean(u"key"_s) ? QVariant(*defaults.boolean(u"key"_s)) : QVariant();
    }
    // Reached only for a value outside the enumerators; it also keeps the function from ending
    // without a return.
    return {};
}

void TestUserDefaults::valuesSurviveReopening_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QVariant>("value");

    // Holds the bytes 0 to 255 once each, NUL and line ends included, so an encoding that loses
    // one of them shows up.
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.append(char(b));

    QTest::newRow("text") << Kind::Text << QVariant(u"My Library"_s);
    // QSettings gives a leading @ a meaning of its own and splits lists at commas, so plain text
    // holding both must still come back as text.
    QTest::newRow("text with an at sign and a comma") << Kind::Text << QVariant(u"@Invalid(), x"_s);
    QTest::newRow("non-ASCII text") << Kind::Text << QVariant(u"Ünïcødé ✓"_s);
    // An empty list must come back as an empty list, not as absent.
    QTest::newRow("empty list") << Kind::List << QVariant(QStringList{});
    // The INI format of QSettings can't by itself tell a list of one string from that string, so
    // this case needs care in the store.
    QTest::newRow("one-element list") << Kind::List << QVariant(QStringList{u"design"_s});
    QTest::newRow("list with commas") << Kind::List << QVariant(QStringList{u"a,b"_s, u"c"_s, u""_s});
    QTest::newRow("every byte value") << Kind::Data << QVariant(everyByte);
    QTest::newRow("JSON bytes") << Kind::Data << QVariant(QByteArray(R"({"a/b":{"id":1}})"));
    QTest::newRow("true") << Kind::Boolean << QVariant(true);
    QTest::newRow("false") << Kind::Boolean << QVariant(false);
}

void TestUserDefaults::valuesSurviveReopening()
{
    QFETCH(Kind, kind);
    QFETCH(QVariant, value);
    {
        // The block ends the store's life before its file is copied, so that the copy has the
        // written value.
        UserDefaults defaults(file());
        store(defaults, kind, value);
    }
    // QSettings answers a reopened path from its in-process cache; a copy is parsed from disk, as the
    // next start of the application would.
    const QString copy = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".conf"_s);
    // QFile::copy() refuses to overwrite, so each row copies to a name of its own, taken from its
    // tag.
    QVERIFY(QFile::copy(file(), copy));
    const UserDefaults reopened(copy);
    QCOMPARE(load(reopened, kind), value);
}

void TestUserDefaults::wrongKindReadsAbsent_data()
{
    QTest::addColumn<Kind>("written");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<Kind>("read");

    QTest::newRow("list read as text") << Kind::List << QVariant(QStringList{u"a"_s, u"b"_s}) << Kind::Text;
    QTest::newRow("list read as data") << Kind::List << QVariant(QStringList{u"a"_s, u"b"_s}) << Kind::Data;
    QTest::newRow("data read as text") << Kind::Data << QVariant(QByteArray("x")) << Kind::Text;
    QTest::newRow("data read as list") << Kind::Data << QVariant(QByteArray("x")) << Kind::List;
    QTest::newRow("data read as boolean") << Kind::Data << QVariant(QByteArray("true")) << Kind::Boolean;
    QTest::newRow("text read as data") << Kind::Text << QVariant(u"abc"_s) << Kind::Data;
    // "yes" is text that does not stand for a boolean, so it must read as absent and not as false.
    QTest::newRow("other text read as boolean") << Kind::Text << QVariant(u"yes"_s) << Kind::Boolean;
    QTest::newRow("list read as boolean") << Kind::List << QVariant(QStringList{u"a"_s, u"b"_s}) << Kind::Boolean;
}

void TestUserDefaults::wrongKindReadsAbsent()
{
    QFETCH(Kind, written);
    QFETCH(QVariant, value);
    QFETCH(Kind, read);
    UserDefaults defaults(file());
    store(defaults, written, value);
    // Shows that the key is there, so that the absence checked next can come only from the kind
    // asked for.
    QVERIFY(defaults.contains(u"key"_s));
    QCOMPARE(load(defaults, read), QVariant());
}

void TestUserDefaults::missingKeyReadsAbsent()
{
    const UserDefaults defaults(m_dir.filePath(u"missing.conf"_s));
    // A file that doesn't exist counts as readable: a first start is not an error, its keys are
    // just absent.
    QVERIFY(defaults.isReadable());
    for (Kind kind : {Kind::Text, Kind::List, Kind::Data, Kind::Boolean})
        QCOMPARE(load(defaults, kind), QVariant());
}

void TestUserDefaults::standardStoreFollowsXdgConfigHome()
{
    // The variable must be set before the paths are asked for. It changes the whole test process,
    // but the other tests name their files outright.
    qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
    QCOMPARE(UserDefaults::standardFilePath(), m_dir.filePath(u"Lumarin/Lumarin.conf"_s));
    QCOMPARE(UserDefaults::formerFilePath(), m_dir.filePath(u"Harbinway/Harbinway.conf"_s));
}

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
