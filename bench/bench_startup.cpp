// Time from process start to the main window's first frame, against the smallest Qt Quick window
// started the same way in the same run. Runs alternate between the two so drift hits both alike.
//   bench_startup [RUNS]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Milliseconds from starting `program` to its "first frame" line; negative when it never came.
double timeToFirstFrame(const QString &program, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    QByteArray output;
    while (!output.contains("first frame") && process.waitForReadyRead(30'000))
        output += process.readAllStandardOutput();
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    process.waitForFinished(10'000);
    return output.contains("first frame") ? elapsed : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {QStringLiteral("HOME"), QStringLiteral("XDG_CONFIG_HOME"),
             QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_CACHE_HOME")})
        environment.insert(name, home.path());
    environment.insert(QStringLiteral("LUMARIN_QUIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const QString lumarin = QStringLiteral(LUMARIN_BINARY);
    const QString reference = QStringLiteral(MINIMAL_WINDOW_BINARY);
    timeToFirstFrame(lumarin, environment); // warm the file cache for both
    timeToFirstFrame(reference, environment);
    std::vector<double> app, minimal;
    for (int run = 0; run < runs; ++run) {
        app.push_back(timeToFirstFrame(lumarin, environment));
        minimal.push_back(timeToFirstFrame(reference, environment));
    }
    if (std::ranges::any_of(app, [](double ms) { return ms < 0; }) || std::ranges::any_of(minimal, [](double ms) { return ms < 0; })) {
        std::fprintf(stderr, "a window never showed its first frame\n");
        return 1;
    }
    std::printf("start to first frame, median of %d runs (%s platform)\n", runs,
        qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM"))));
    std::printf("  Lumarin main window     %8.1f ms\n", median(app));
    std::printf("  minimal Qt Quick window %8.1f ms\n", median(minimal));
    std::printf("  ratio                   %8.2f  (goal: at most 1.5)\n", median(app) / median(minimal));
    return 0;
}
