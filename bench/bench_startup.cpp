// SPDX-License-Identifier: MIT
// Time from process start to the main window's first frame, against the smallest Qt Quick window
// started the same way in the same run, with the stages in between: each adds one piece of the main
// window to the one before, so the differences show where the time goes. The empty window with
// Lumarin's application object, models, style and imports is the floor that no window of Lumarin's
// can go below. Runs go round the stages in turn so drift hits them all alike.
//   bench_startup [RUNS] [--quick]   (--quick: one run, without the warm-up round)

#include "quickrun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace {

struct StartTimes {
    double firstFrame = 0;
    double pageDrawn = 0; // the same as the first frame for a window without a page of its own
};

// Milliseconds from starting the program to its "first frame" line, and to its "page drawn" line where
// it prints one; nothing when the first frame never came.
std::optional<StartTimes> timeToFirstFrame(
    const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    std::optional<StartTimes> times;
    while (process.waitForReadyRead(30'000) || process.canReadLine()) {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            const double elapsed = double(timer.nsecsElapsed()) / 1e6;
            if (line == "first frame")
                times = StartTimes{elapsed, elapsed};
            else if (line == "page drawn" && times)
                times->pageDrawn = elapsed;
        }
        if (process.state() == QProcess::NotRunning)
            break;
    }
    process.waitForFinished(10'000);
    return times;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The middle half of the round-by-round ratios of `times` to `reference`: each round starts the two
// one after the other, so the spread shows how far the ratio moves with the machine's state.
std::pair<double, double> middleHalfOfRatios(const std::vector<double> &times, const std::vector<double> &reference)
{
    std::vector<double> ratios;
    for (std::size_t round = 0; round < times.size(); ++round)
        ratios.push_back(times[round] / reference[round]);
    std::sort(ratios.begin(), ratios.end());
    return {ratios[ratios.size() / 4], ratios[ratios.size() * 3 / 4]};
}

struct Stage {
    const char *label;
    QString program;
    QStringList arguments;
    std::vector<double> firstFrames;
    std::vector<double> pagesDrawn;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const bool quick = quickRun(argc, argv);
    const int runs = quick ? 1 : (argc > 1 ? std::max(1, std::atoi(argv[1])) : 9);
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {QStringLiteral("HOME"), QStringLiteral("XDG_CONFIG_HOME"),
             QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_CACHE_HOME")})
        environment.insert(name, home.path());
    environment.insert(QStringLiteral("LUMARIN_REPORT_START_FRAMES"), QStringLiteral("1"));
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const QString probe = QStringLiteral(STARTUP_PROBE_BINARY);
    std::vector<Stage> stages{
        {"minimal Qt Quick window (reference)", QStringLiteral(MINIMAL_WINDOW_BINARY), {}, {}, {}},
        {"+ application object", probe, {QStringLiteral("application")}, {}, {}},
        {"+ models", probe, {QStringLiteral("models")}, {}, {}},
        {"+ style, imports: empty window (floor)", probe, {QStringLiteral("imports")}, {}, {}},
        {"+ background", probe, {QStringLiteral("background")}, {}, {}},
        {"+ sidebar", probe, {QStringLiteral("sidebar")}, {}, {}},
        {"+ toolbar", probe, {QStringLiteral("toolbar")}, {}, {}},
        {"+ heading, page: Lumarin main window", QStringLiteral(LUMARIN_BINARY), {}, {}, {}},
    };
    for (const Stage &stage : stages) { // warms the file cache for every program
        if (!quick)
            timeToFirstFrame(stage.program, stage.arguments, environment);
    }
    for (int run = 0; run < runs; ++run) {
        for (Stage &stage : stages) {
            const std::optional<StartTimes> times = timeToFirstFrame(stage.program, stage.arguments, environment);
            if (!times) {
                std::fprintf(stderr, "%s never showed its first frame\n", stage.label);
                return 1;
            }
            stage.firstFrames.push_back(times->firstFrame);
            stage.pagesDrawn.push_back(times->pageDrawn);
        }
    }

    std::printf("start to first frame, median of %d runs (%s platform)\n", runs,
        qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM"))));
    double previous = 0;
    for (const Stage &stage : stages) {
        const double ms = median(stage.firstFrames);
        std::printf("  %-40s %8.1f ms  %+7.1f\n", stage.label, ms, previous > 0 ? ms - previous : 0.0);
        previous = ms;
    }
    const Stage &emptyWindow = stages[3]; // the floor
    const Stage &mainWindow = stages.back();
    const double minimal = median(stages.front().firstFrames);
    const double floor = median(emptyWindow.firstFrames);
    const double lumarin = median(mainWindow.firstFrames);
    const double page = median(mainWindow.pagesDrawn);
    std::printf("  %-40s %8.1f ms\n", "Lumarin's first frame showing the page", page);
    std::printf("  ratio to the minimal window               %6.2f  (goal: at most 1.5)\n", lumarin / minimal);
    std::printf("  floor: the empty window's ratio           %6.2f\n", floor / minimal);
    std::printf("  ratio to the floor                        %6.2f  (goal: at most 1.2 where the floor is above 1.5)\n",
        lumarin / floor);
    const auto [lower, upper] = middleHalfOfRatios(mainWindow.firstFrames, emptyWindow.firstFrames);
    std::printf("    middle half of the rounds' ratios       %6.2f to %.2f\n", lower, upper);
    std::printf("  the page drawn, ratio to the floor        %6.2f\n", page / floor);
    return 0;
}
