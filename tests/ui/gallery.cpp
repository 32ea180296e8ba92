// SPDX-License-Identifier: MIT
// Renders every page, sheet and state of the application, in the light and the dark scheme, to PNG
// files, so the whole app can be looked at without clicking. The data is the offline demo's: the
// fake GitHub in this process, a scratch home folder, and a fixed set of saved items.
//   lumarin-gallery OUTPUT_FOLDER

#include "app/lumarinapp.h"
#include "awaittask.h"
#include "demodata.h"
#include "fakegithub.h"
#include "github/account/githubkeychain.h"
#include "recordingworkspace.h"
#include "ui/lumarinscreens.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QPalette>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>

// Renders a fixed series of application states to PNG files by driving the real window in this
// process against a fake GitHub. Launched plainly, main() starts this same program four times, and
// each child runs shootOnePass(), which builds the app and the window, takes the ordered list from
// scenes() and hands it to Gallery::shoot(). The scenes of a pass share one live app, so a scene
// often relies on what earlier ones opened, installed or searched, and their order matters. The
// helpers before scenes() install demo skills, then edit or copy files under the scratch home that
// main() sets up before the application object exists.
Q_IMPORT_QML_PLUGIN(LumarinPlugin)

using namespace Qt::StringLiterals;

namespace {

// One picture. shoot() runs `prepare`, waits for the idle test, waits `settleMs` more and grabs
// the window. The name is the stem of the file name, so two scenes of one name would overwrite
// each other's picture.
struct Scene {
    QString name;
    std::function<void()> prepare;
    // Covers what the idle test does not watch, such as catalogue searches and animations. Scenes
    // that search wait 1500 or 2500 ms, while "apps-loading" has to stay well under the four
    // seconds its reply takes.
    int settleMs = 900;
};

// Dark sets two roles, window and window text. Light sets none: an application palette without
// roles of its own falls back to the platform's default.
void applyScheme(bool dark)
{
    QPalette palette;
    if (dark) {
        palette.setColor(QPalette::Window, QColor(0x1b, 0x1d, 0x2a));
        palette.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf5));
    }
    QApplication::setPalette(palette); // the app follows the platform palette where no portal answers
}

// Goes through the app's own JSON decoder, so the record has the shape of a real search result. It
// is saved to the library before the window loads and shown again in the repository sheet, both
// times from the same arguments.
GitHubRepo sampleRepo()
{
    const std::optional<GitHubRepo> repo
        = GitHubRepo::fromJson(FakeGitHub::repository(7, u"localsend/localsend"_s, 62400,
            {{u"description"_s, u"Share files to nearby devices. Free, open source, cross-platform."_s},
                {u"language"_s, u"Dart"_s}, {u"topics"_s, QJsonArray{u"linux-app"_s, u"file-sharing"_s}},
                {u"license"_s, QJsonObject{{u"spdx_id"_s, u"MIT"_s}}}}));
    // qFatal() ends the process, so the dereference below is reached only with a value.
    if (!repo)
        qFatal("The gallery's sample repository record no longer decodes as a GitHub repository.");
    return *repo;
}

// Grabs the window of an engine it does not own. The engine has to outlive it, which
// shootOnePass() ensures by declaring the engine first.
class Gallery
{
public:
    Gallery(QQmlApplicationEngine &engine, QString folder)
        : m_engine(engine)
        , m_folder(std::move(folder))
    {
    }

    // Every scene in one scheme, at the window's present size; `suffix` ends the file names. Each is
    // taken once `idle` says the work a scene starts is over, so both schemes show the same moment.
    void shoot(const QList<Scene> &scenes, bool dark, const QString &suffix, const std::function<bool()> &idle)
    {
        applyScheme(dark);
        // Needs a loaded engine whose first root object is the window. shootOnePass() returns
        // early when loading gives no window, so this is not reached with an empty list.
        auto *window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().first());
        for (const Scene &scene : scenes) {
            scene.prepare();
            // Lets the event loop start the work that `prepare` queued. Without this pause the
            // idle test could pass before the work has begun.
            QTest::qWait(50);
            // A scene still busy after 20 seconds is named on stderr and photographed as it is;
            // the pass goes on and its exit code does not change.
            if (!QTest::qWaitFor(idle, 20000))
                std::fprintf(stderr, "%s: still busy after 20 s\n", qPrintable(scene.name));
            QTest::qWait(scene.settleMs);
            save(window->grabWindow(), scene.name, dark, suffix);
        }
    }

    void save(const QImage &image, const QString &name, bool dark, const QString &suffix = {})
    {
        // For example, "apps" in the dark scheme with the suffix "-min" becomes apps-dark-min.png
        // in the output folder.
        const QString path = m_folder + u'/' + name + (dark ? u"-dark"_s : u"-light"_s) + suffix + u".png"_s;
        if (!image.save(path))
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        else
            std::printf("%s\n", qPrintable(path));
    }

private:
    QQmlApplicationEngine &m_engine;
    QString m_folder;
};

// Installs a demo skill for the agents named, into the user's folders or a project's, unless it is
// installed there already.
void installDemoSkill(
    LumarinApp &app, const QString &path, const QList<SkillTarget> &targets, const QString &project = {})
{
    SkillInstallController &installer = *app.installer();
    // The match is on path and project, not on agents, so a skill already installed for other
    // agents is left as it stands. User-wide installs are the ones whose project is empty.
    if (std::ranges::any_of(app.installedSkills()->installed(),
            [&](const ManagedSkill &skill) { return skill.skillPath == path && skill.project == project; }))
        return;
    installer.setDestination(project);
    awaitTask(installer.inspect(u"anthropics/skills"_s));
    installer.setSelectedPath(path);
    // Sets each agent on or off instead of only switching on the wanted ones, because the
    // controller keeps earlier choices between installs and starts with Codex chosen.
    for (SkillTarget target : SkillTargets::all)
        installer.setTargetSelected(target, targets.contains(target));
    installer.startReview(); // or joins the one the inspector started
    // qWait() runs the event loop, which the review needs in order to go on; a plain sleep here
    // would hold it still.
    while (installer.contentReview()->status()->busy())
        QTest::qWait(5);
    // Comes after the path is chosen, since choosing another skill takes the acknowledgement back.
    installer.setApprovedRisk(true);
    awaitTask(installer.install());
    installer.setShowingInspector(false);
    // The controller keeps its destination, so it is put back to the user's folders; a later
    // inspection would otherwise aim at the project.
    installer.setDestination({});
}

// Two project folders: one with skills Lumarin installed (one edited since), and a teammate's fresh
// clone holding only the lock.
void prepareProjects(LumarinApp &app)
{
    const QString webapp = QDir::homePath() + u"/code/webapp"_s;
    const QString clone = QDir::homePath() + u"/code/webapp-clone"_s;
    QDir().mkpath(webapp);
    QDir().mkpath(clone);
    installDemoSkill(app, u"skills/pdf-tools"_s, {SkillTarget::Claude, SkillTarget::Codex}, webapp);
    installDemoSkill(app, u"skills/frontend-design"_s, {SkillTarget::Cursor}, webapp);
    // Changed after the install, so that the file on disk no longer matches what was installed.
    QFile edited(webapp + u"/.cursor/skills/frontend-design/SKILL.md"_s);
    if (edited.open(QIODevice::Append))
        edited.write("\nUse the team's palette.\n");
    edited.close();
    // QFile::copy() does not overwrite an existing file, so an older lock has to go first.
    QFile::remove(clone + u"/lumarin.lock.json"_s);
    QFile::copy(webapp + u"/lumarin.lock.json"_s, clone + u"/lumarin.lock.json"_s);
    for (const QString &folder : {webapp, clone}) {
        if (!app.projects()->folders().contains(folder))
            app.projects()->addFolder(QUrl::fromLocalFile(folder));
    }
    // Reads the folders again, now that the edit and the copied lock are in place.
    app.projects()->reload();
    app.state()->setPage(VellPage::Updates);
}

// Managed skills with what a check finds: one with an update upstream, one edited here.
void prepareUpdates(LumarinApp &app, FakeGitRepository &repository)
{
    installDemoSkill(app, u"skills/pdf-tools"_s, {SkillTarget::Codex, SkillTarget::Claude});
    installDemoSkill(app, u"skills/frontend-design"_s, {SkillTarget::Cursor});
    const QString edited = QDir::homePath() + u"/.cursor/skills/frontend-design/reference/typography.md"_s;
    QFile file(edited);
    if (file.open(QIODevice::Append))
        file.write("My own pairing notes.\n");
    // The number of lines in the log tells whether the upstream commit was made already. It has to
    // follow the installs above: they take the repository as it was, and the later commit is what
    // turns pdf-tools into a skill with an update.
    if (repository.git({u"log"_s, u"--oneline"_s}).count('\n') < 2) {
        repository.addFile(u"skills/pdf-tools/scripts/split.py"_s,
            "import sys\n\n\ndef split(path, pages):\n    print('split', path, pages)\n\n\nsplit(*sys.argv[1:])\n",
            true);
        repository.addFile(u"skills/pdf-tools/scripts/merge.py"_s, "import sys\nprint('merge', sys.argv)\n", true);
        repository.commit(u"Split by page ranges; add merge"_s);
    }
    app.state()->setPage(VellPage::Updates);
    // Only starts the check. The idle test in shootOnePass() watches checking(), so the picture
    // waits for the result.
    app.updater()->startCheck();
}

QList<Scene> scenes(LumarinApp &app, FakeGitHub &github, QQuickWindow &window, FakeGitRepository &curated)
{
    LumarinState &state = *app.state();
    // Returns a callable instead of changing the page now, so it can stand in the list as a
    // `prepare`. It closes the details and account sheets and empties the search first, since
    // those would carry over from the scene before.
    const auto page = [&state](VellPage page) {
        return [&state, page] {
            state.setSelected(std::nullopt);
            state.setSelectedRepo(std::nullopt);
            state.setShowAccount(false);
            state.setSearch({});
            state.setPage(page);
        };
    };
    // `page` is captured by value because the returned callable outlives this function. The search
    // is set after the page step, which would otherwise clear it.
    const auto withSearch = [&state, page](const QString &text) {
        return [&state, text, page] {
            page(VellPage::Apps)();
            state.setSearch(text);
        };
    };
    return {
        {u"discover"_s, page(VellPage::Home)},
        {u"discover-apps"_s,
            [&window] { // down to the popular apps
                QObject *scroll = window.findChild<QObject *>(u"pageScroll"_s);
                // The lowest scroll position is the content's height less the view's: 2000 of
                // content in a view of 800 gives 1200. The lower bound of 0 covers a page shorter
                // than its view.
                scroll->setProperty("contentY",
                    std::max(0.0, scroll->property("contentHeight").toReal() - scroll->property("height").toReal()));
            }},
        {u"skills-github"_s,
            [&state, page] {
                page(VellPage::Discover)();
                // The mode stays set, so the next scene switches to "Featured" on the same page
                // without going there again.
                state.setSkillsMode(u"GitHub"_s);
            },
            1500},
        {u"skills-featured"_s, [&state] { state.setSkillsMode(u"Featured"_s); }},
        {u"apps"_s, page(VellPage::Apps), 1500},
        {u"apps-loading"_s,
            [&github, withSearch] {
                // The picture is taken about 1.25 seconds after the search is set, well inside the
                // four seconds this reply takes, so the page is caught still loading.
                github.override(u"api.github.com"_s, u"/search/repositories"_s,
                    FakeReply::json(QJsonObject{{u"total_count"_s, 0}, {u"items"_s, QJsonArray()}})
                        .slow(std::chrono::seconds(4)),
                    2);
                withSearch(u"clipboard"_s)();
            },
            1200},
        {u"apps-failed"_s,
            [&github, withSearch] {
                // Drops the slow reply of the scene before. The search text is a new one too,
                // because a repeated query could be answered from the search cache and never reach
                // the failing reply.
                github.clearOverrides();
                github.override(u"api.github.com"_s, u"/search/repositories"_s, FakeReply::rateLimited(), 2);
                withSearch(u"window manager"_s)();
            },
            2500},
        {u"apps-empty"_s,
            [&github, withSearch] {
                github.clearOverrides();
                withSearch(u"nothing matches this"_s)();
            },
            2500},
        {u"tooltip"_s,
            [&window] {
                auto *button = qobject_cast<QQuickItem *>(window.findChild<QObject *>(u"refreshButton"_s));
                const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
                // Hovering is what brings the tooltip up, and it comes after a delay, hence the
                // longer settle time.
                QTest::mouseMove(&window, centre.toPoint());
            },
            1500},
        {u"library"_s,
            [&window, page] {
                // Takes the pointer off the button, so the tooltip is gone from this and the
                // following pictures.
                QTest::mouseMove(&window, QPoint(5, 5));
                page(VellPage::Saved)();
            }},
        {u"updates"_s, page(VellPage::Updates)},
        {u"settings"_s, page(VellPage::Settings)},
        {u"app-menu"_s,
            [&window] { QMetaObject::invokeMethod(window.findChild<QObject *>(u"appMenuButton"_s), "clicked"); }},
        {u"sheet-skill-details"_s,
            [&state, &window] {
                QMetaObject::invokeMethod(window.findChild<QObject *>(u"appMenu"_s), "close");
                state.setSelected(SampleCatalog::skills().first());
            }},
        {u"sheet-repo-details"_s,
            [&state, page] {
                page(VellPage::Apps)();
                state.setSelectedRepo(sampleRepo());
            }},
        {u"sheet-account"_s,
            [&state, page] {
                page(VellPage::Home)();
                state.setShowAccount(true);
            }},
        {u"sheet-account-code"_s,
            [&app] {
                // The sign-in needs a client ID first. The picture is taken before the first poll,
                // about five seconds on, so the code is still showing; the next scene waits six
                // seconds for the identity.
                app.account()->setClientID(u"Iv1.gallery"_s);
                app.account()->startLogin();
            },
            1500},
        {u"sheet-account-signed-in"_s, [] {}, 6000}, // the demo's device flow answers the first poll
        {u"sheet-account-signed-out"_s,
            [&app] {
                app.account()->signOut();
                app.account()->setClientID({});
            },
            500},
        {u"sheet-inspector"_s,
            [&app, page] {
                page(VellPage::Home)();
                app.installer()->startInspect(u"anthropics/skills"_s);
            },
            1500},
        {u"sheet-inspector-risky"_s,
            [&app] {
                // The path comes before the approval, because choosing a skill withdraws an
                // approval already given.
                app.installer()->setSelectedPath(u"skills/pdf-tools"_s);
                app.installer()->setTargetSelected(SkillTarget::Claude, true);
                app.installer()->setApprovedRisk(true);
            }},
        {u"sheet-inspector-findings"_s, [&app] { app.installer()->startInspect(u"quiet-labs/release-notes"_s); }, 2500},
        {u"sheet-inspector-invalid"_s, [&app] { app.installer()->startInspect(u"studio-north/code-review"_s); }, 1500},
        {u"sheet-release"_s,
            [&app] {
                app.installer()->setShowingInspector(false);
                app.downloads()->startInspect(u"localsend/localsend"_s);
            },
            1500},
        {u"sheet-release-downloaded"_s, [&app] { app.downloads()->startDownload(); }, 2500},
        {u"sheet-release-none"_s, [&app] { app.downloads()->startInspect(u"jordanbaird/Nothing"_s); }, 1500},
        {u"sheet-network-activity"_s,
            [&app] {
                app.downloads()->setShowingRelease(false);
                app.state()->setProperty("showNetworkActivity", true);
            },
            800},
        {u"updates-checked"_s,
            [&app, &curated] {
                app.state()->setProperty("showNetworkActivity", false);
                app.downloads()->setShowingRelease(false);
                prepareUpdates(app, curated);
            },
            2500},
        {u"updates-projects"_s,
            [&app, &window] {
                prepareProjects(app);
                // Fires 1.5 seconds on, inside the 2.5 seconds of settling, when the project rows
                // have been laid out. With the window as its context, the timer is dropped if the
                // window goes first.
                QTimer::singleShot(1500, &window, [&window] {
                    if (QObject *scroll = window.findChild<QObject *>(u"pageScroll"_s)) // down to the projects
                        scroll->setProperty("contentY", 470);
                });
            },
            2500},
        {u"sheet-project-restore"_s,
            [&app] { app.projects()->startRestoreReview(QDir::homePath() + u"/code/webapp-clone"_s); }, 3000},
        {u"sheet-inspector-project"_s,
            [&app] {
                app.projects()->setShowingReview(false);
                app.installer()->setDestination(QDir::homePath() + u"/code/webapp"_s);
                app.installer()->startInspect(u"anthropics/skills"_s);
            },
            2500},
        {u"sheet-update"_s,
            [&app] {
                app.installer()->setShowingInspector(false);
                app.installer()->setDestination({});
                // Relies on "updates-checked" having installed skills for the user; first() needs
                // a list that is not empty.
                app.updateReview()->startReview(app.installedSkills()->installedIn(SkillScope::user()).first().id);
            },
            2500},
        {u"sheet-update-script"_s,
            [&window] { window.findChild<QObject *>(u"updateFiles"_s)->setProperty("currentIndex", 1); }, 600},
        {u"updates-manifest-damaged"_s,
            [&app] {
                app.updateReview()->setShowingReview(false);
                QFile manifest(app.installedSkills()->manifestPath());
                // WriteOnly empties the file, leaving half a JSON string as the whole manifest.
                // The scene stands last because the ones before it need the installed skills.
                if (manifest.open(QIODevice::WriteOnly))
                    manifest.write("[{\"id\": \"cut off");
                manifest.close();
                app.installedSkills()->reload();
            },
            1200},
    };
}

// Skills other installers left in the agent folders: one folder, one link to a shared copy, and the
// lock file that names a source.
void plantOtherInstallersSkills(const QString &home)
{
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    };
    write(home + u"/.claude/skills/meeting-notes/SKILL.md"_s,
        "---\nname: meeting-notes\ndescription: Turn a transcript into notes\n---\n");
    // Stops in the middle of its front matter, as an interrupted write would leave it.
    write(home + u"/.cursor/skills/half-written/SKILL.md"_s, "---\nname: half-wr");
    write(home + u"/.agents/shared/brand-voice/SKILL.md"_s,
        "---\nname: brand-voice\ndescription: Write in the house voice\n---\n");
    QDir().mkpath(home + u"/.cursor/skills"_s);
    QFile::link(home + u"/.agents/shared/brand-voice"_s, home + u"/.cursor/skills/brand-voice"_s);
    write(home + u"/.agents/.skill-lock.json"_s,
        "{\"version\": 3, \"skills\": {\"brand-voice\": {\"source\": \"acme/brand-skills\"}}}");
}

// One pass: every scene in one scheme at one window size, from a fresh home folder and a fresh demo,
// so the light and the dark picture of a scene show the same state.
int shootOnePass(const QString &folder, bool dark, bool smallest)
{
    // Locals are destroyed in reverse order: the engine goes before the app whose models it shows,
    // and the app before the fake GitHub it talks to.
    FakeGitHub github;
    if (!github.start())
        return 1;
    const auto repositories = DemoData::populate(github);
    github.enforceRateLimit(5000, 4800); // so the account shows GitHub's allowance

    plantOtherInstallersSkills(QDir::homePath());
    RecordingWorkspace desktop; // no browser opens while the gallery signs in
    // Starts signed out, whatever token an earlier pass left behind.
    GitHubKeychain::remove();
    LumarinApp app(desktop);
    for (const SkillItem &skill : SampleCatalog::skills().mid(0, 2))
        app.state()->toggleSave(skill.id);
    app.state()->toggleRepoSave(sampleRepo());

    applyScheme(dark);
    // Qt Quick Controls takes its style when its first QML loads, so the choice has to come before
    // the engine.
    LumarinScreens::selectStyle();
    QQmlApplicationEngine engine;
    LumarinScreens::prepareEngine(engine);
    QQuickWindow *window = LumarinScreens::loadMainWindow(engine, app);
    if (!window)
        return 1;
    // At the smallest size the window allows, everything must still fit and be reachable.
    window->resize(smallest ? window->minimumSize() : QSize(1260, 860));
    QTest::qWait(500);

    Gallery gallery(engine, folder);
    const QString suffix = smallest ? u"-min"_s : QString();
    // Seven flags, and the catalogue's own searches are not among them; the scenes that search
    // rely on `settleMs` instead.
    const auto idle = [&app] {
        return !app.installer()->status()->busy() && !app.installer()->contentReview()->status()->busy()
            && !app.downloads()->status()->busy() && !app.updater()->checking()
            && !app.updateReview()->reviewStatus()->busy() && !app.updateReview()->contentReview()->status()->busy()
            && !app.projects()->status()->busy();
    };
    gallery.shoot(scenes(app, github, *window, *repositories.first()), dark, suffix, idle);
    // The panel has its own view and size, so the smallest window would add nothing new. Its
    // initial properties have to be set before setSource(), which creates the root object that
    // reads them.
    if (!smallest) {
        QQuickView panel;
        LumarinScreens::prepareEngine(*panel.engine());
        panel.setInitialProperties({{u"appState"_s, QVariant::fromValue(app.state())}});
        panel.setSource(QUrl(u"qrc:/Lumarin/components/LumarinMenu.qml"_s));
        panel.show();
        QTest::qWait(400);
        gallery.save(panel.grabWindow(), u"tray-panel"_s, dark);
    }
    return 0;
}

} // namespace

// Without "--pass", runs itself once per scheme and size; with it ("--pass light|dark [--min]"),
// shoots that one pass.
int main(int argc, char *argv[])
{
    QTemporaryDir scratch;
    // Set before QApplication exists, so that no path is taken from the real home. Each child
    // makes its own scratch folder here, which gives every pass a fresh home.
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, QFile::encodeName(scratch.path()));
    QApplication application(argc, argv);
    LumarinApp::nameTheApplication();
    const QStringList arguments = application.arguments();
    const QString folder = QDir(arguments.value(1, u"gallery"_s)).absolutePath();
    QDir().mkpath(folder);

    const qsizetype pass = arguments.indexOf(u"--pass"_s);
    // indexOf() gives -1 when the flag is absent and 0 would be the program's name, so only a real
    // argument counts. A missing scheme after the flag reads as light.
    if (pass > 0)
        return shootOnePass(folder, arguments.value(pass + 1) == u"dark"_s, arguments.contains(u"--min"_s));
    for (const QStringList &extra :
        QList<QStringList>{{u"light"_s}, {u"dark"_s}, {u"light"_s, u"--min"_s}, {u"dark"_s, u"--min"_s}}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList{folder, u"--pass"_s} + extra);
        // Waits without a time limit and stops at the first child that crashes or reports failure,
        // so the later passes are not run.
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return 1;
    }
    return 0;
}
