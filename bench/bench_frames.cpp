// SPDX-License-Identifier: MIT
// Prints how smoothly the real main window keeps drawing while the work that takes longest runs: a
// 350 MB AppImage downloading and verifying, and a 120-file, 12 MB skill installing. The window is asked
// for a new frame after every frame, so any gap is time the main thread spent elsewhere. Reference: the
// same window drawing with nothing else to do, in the same run.
//   gap figures: the longest time between two frames and the 99th percentile; goal: under 50 ms.
//   bench_frames [--quick]

#include "app/lumarinapp.h"
#include "awaittask.h"
#include "demodata.h"
#include "fakegithubprocess.h"
#include "platform/workspace.h"
#include "quickrun.h"
#include "ui/lumarinscreens.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(LumarinPlugin)

using namespace Qt::StringLiterals;

namespace {

// Frame times of one window while it is recording.
class FrameRecorder
{
public:
    explicit FrameRecorder(QQuickWindow &window)
        : m_window(window)
    {
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] {
            if (!m_recording)
                return;
            m_times.append(m_clock.nsecsElapsed());
            m_window.update(); // keep drawing: a gap is the main thread busy elsewhere
        });
    }

    // Records while `work` runs, and prints the frames' longest gap and 99th percentile.
    template<typename Work>
    void measure(const char *what, Work work)
    {
        m_times.clear();
        m_clock.start();
        m_recording = true;
        m_window.update();
        work();
        m_recording = false;
        QList<double> gaps;
        for (qsizetype i = 1; i < m_times.size(); ++i)
            gaps.append(double(m_times[i] - m_times[i - 1]) / 1e6);
        std::sort(gaps.begin(), gaps.end());
        const double longest = gaps.isEmpty() ? 0 : gaps.last();
        const double p99 = gaps.isEmpty() ? 0 : gaps.at(qsizetype(double(gaps.size() - 1) * 0.99));
        std::printf("%s: %.1f s, %lld frames, longest gap %.1f ms, 99th percentile %.1f ms (goal < 50 ms)\n", what,
            double(m_clock.elapsed()) / 1000.0, qint64(m_times.size()), longest, p99);
        std::fflush(stdout);
    }

private:
    QQuickWindow &m_window;
    QElapsedTimer m_clock;
    QList<qint64> m_times;
    bool m_recording = false;
};

template<typename Model>
void waitWhileBusy(Model *model)
{
    while (model->busy())
        QTest::qWait(5);
}

} // namespace

int main(int argc, char *argv[])
{
    // A scratch home on the real disk: the package is written into its download folder.
    QTemporaryDir scratch(QDir::homePath() + u"/.lumarin-bench-XXXXXX"_s);
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, QFile::encodeName(scratch.path()));
    QApplication application(argc, argv);
    LumarinApp::nameTheApplication();
    const bool quick = quickRun(argc, argv);
    const qint64 packageSize = quick ? 4'000'000 : 350'000'000;
    const int skillFiles = quick ? 12 : DemoData::bigSkillFiles;
    const int settleMs = quick ? 200 : 1500;
    const int idleMs = quick ? 300 : 3000;
    // An AppImage for this computer's processor, the kind the download center picks on Linux.
    const QString packageName = u"Bench-1.0-"_s + QSysInfo::currentCpuArchitecture() + u".AppImage"_s;
    const FakeGitHubProcess github({u"--big-skill"_s, u"--skill-files"_s, QString::number(skillFiles), u"--release"_s,
        u"bench/app"_s, u"--asset"_s, packageName, u"--size"_s, QString::number(packageSize)});

    LumarinApp app(Workspace::system(), GitHubAccount::Identity::OnDemand);
    LumarinScreens::selectStyle();
    QQmlApplicationEngine engine;
    LumarinScreens::prepareEngine(engine);
    QQuickWindow *window = LumarinScreens::loadMainWindow(engine, app);
    if (!window)
        qFatal("the main window did not load");
    window->resize(1260, 860);
    QTest::qWait(settleMs);
    FrameRecorder frames(*window);

    frames.measure("idle window (reference)", [idleMs] { QTest::qWait(idleMs); });

    AppDownloadCenter *downloads = app.downloads();
    downloads->startInspect(u"bench/app"_s);
    waitWhileBusy(downloads->status());
    if (!downloads->selectedAsset() || downloads->selectedAsset()->name != packageName)
        qFatal("the release offers no %s: %s", qPrintable(packageName), qPrintable(downloads->status()->error()));
    const QByteArray downloading
        = QByteArray::number(packageSize / 1'000'000) + " MB AppImage downloading and verifying";
    frames.measure(downloading.constData(), [downloads] {
        downloads->startDownload();
        waitWhileBusy(downloads->status());
    });
    if (!downloads->status()->error().isEmpty())
        qFatal("download failed: %s", qPrintable(downloads->status()->error()));
    downloads->setShowingRelease(false);

    SkillInstallController *installer = app.installer();
    awaitTask(installer->inspect(DemoData::bigSkillRepository));
    const QByteArray installing = QByteArray::number(skillFiles) + "-file skill reviewed and installing";
    frames.measure(installing.constData(), [installer] {
        installer->startReview(); // or joins the one the inspector started
        waitWhileBusy(installer->contentReview()->status());
        installer->setApprovedRisk(true);
        installer->startInstall();
        waitWhileBusy(installer->status());
    });
    if (!installer->status()->error().isEmpty())
        qFatal("install failed: %s", qPrintable(installer->status()->error()));
    return 0;
}
