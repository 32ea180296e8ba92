#include "app/lumarinapp.h"
#include "ui/symbolicons.h"
#include "ui/windowsizing.h"

#include <QDirIterator>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumarinPlugin)

using namespace Qt::StringLiterals;

class TestScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void firstLaunchFrame_data();
    void firstLaunchFrame();
    void everySymbolNameResolves();
    void mainWindowLoadsEveryPageWithoutErrors();

private:
    QTemporaryDir m_home;
};

void TestScreens::initTestCase()
{
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, QFile::encodeName(m_home.path()));
}

void TestScreens::firstLaunchFrame_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("frame"); // null: the window keeps its size
    QTest::newRow("1440 by 875") << QRect(0, 25, 1440, 875) << QRect(108, 48, 1225, 829);
    QTest::newRow("a very large screen") << QRect(0, 0, 5120, 2880) << QRect(1948, 1009, 1225, 862);
    QTest::newRow("930 by 800 is too narrow") << QRect(0, 0, 930, 800) << QRect();
    QTest::newRow("exactly the minimum after margins") << QRect(0, 0, 935, 706) << QRect(23, 23, 890, 660);
}

void TestScreens::firstLaunchFrame()
{
    QFETCH(QRect, available);
    QFETCH(QRect, frame);
    QCOMPARE(WindowSizing::firstLaunchFrame(available).value_or(QRect()), frame);
}

// Every symbol name a screen or a record uses maps to an SVG that ships in the resources.
void TestScreens::everySymbolNameResolves()
{
    QStringList names;
    const QRegularExpression quoted(uR"re((?:name|symbol)\s*:\s*"([a-z0-9.]+)")re"_s);
    QDirIterator screens(u":/Lumarin"_s, {u"*.qml"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (screens.hasNext()) {
        QFile file(screens.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        for (const QRegularExpressionMatch &match : quoted.globalMatch(QString::fromUtf8(file.readAll())))
            names.append(match.captured(1));
    }
    for (VellPage page : VellPages::all)
        names.append(VellPages::symbol(page));
    for (SkillTarget target : SkillTargets::all)
        names.append(SkillTargets::symbol(target));
    for (const SkillItem &skill : SampleCatalog::skills())
        names.append(skill.symbol);
    QVERIFY(names.size() > 40);

    for (const QString &name : std::as_const(names)) {
        const std::optional<QString> resource = SymbolIcons::resourceFor(name);
        QVERIFY2(resource, qPrintable(u"no icon for "_s + name));
        QVERIFY2(QFile::exists(*resource), qPrintable(*resource));
    }
}

void TestScreens::mainWindowLoadsEveryPageWithoutErrors()
{
    QQuickStyle::setStyle(u"Basic"_s);
    LumarinApp app;
    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    engine.addImageProvider(u"symbol"_s, new SymbolIcons);
    QStringList warnings;
    connect(&engine, &QQmlEngine::warnings, this, [&warnings](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors)
            warnings.append(error.toString());
    });
    engine.setInitialProperties({{u"app"_s, QVariant::fromValue(&app)}});
    engine.load(QUrl(u"qrc:/Lumarin/Main.qml"_s));
    QCOMPARE(engine.rootObjects().size(), 1);

    for (VellPage page : VellPages::all) {
        app.state()->setPage(page);
        QTest::qWait(50);
    }
    // Each sheet, opened over the last page.
    app.state()->setShowAccount(true);
    QTest::qWait(50);
    app.state()->setShowAccount(false);
    app.state()->setSelected(SampleCatalog::skills().first());
    QTest::qWait(50);
    app.state()->setSelected(std::nullopt);
    GitHubRepo repo;
    repo.id = 1;
    repo.name = u"Maccy"_s;
    repo.full_name = u"p0deje/Maccy"_s;
    repo.html_url = u"https://github.com/p0deje/Maccy"_s;
    repo.updated_at = u"2026-12-01T10:00:00Z"_s;
    repo.topics = QStringList{u"macos-app"_s};
    repo.owner.login = u"p0deje"_s;
    app.state()->setSelectedRepo(repo);
    QTest::qWait(50);
    app.state()->setSelectedRepo(std::nullopt);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
}

QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
