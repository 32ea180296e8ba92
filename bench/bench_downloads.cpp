// SPDX-License-Identifier: MIT
// Prints how the download checks compare with references measured in the same run.
//   SHA-256 throughput: the app's examination (streamed hash, format check) of a 350 MB AppImage against
//                       `openssl dgst -sha256` on the same file (a ratio of 1.0 means as fast as openssl;
//                       higher is faster).
//   peak memory:        the resident memory the whole download-and-verify of a 350 MB AppImage from the
//                       fake GitHub (running as a separate process) adds to this process when idle.
//   bench_downloads [--quick]

#include "awaittask.h"
#include "demodata.h"
#include "downloads/appdownloadcenter.h"
#include "downloads/apppackagesecurity.h"
#include "fakegithubprocess.h"
#include "quickrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// An AppImage for this computer's processor, the kind the download center picks on Linux.
const QString packageName = u"Bench-1.0-"_s + QSysInfo::currentCpuArchitecture() + u".AppImage"_s;

qint64 residentKilobytes(const char *field)
{
    QFile status(u"/proc/self/status"_s);
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

void benchHash(const QString &folder, qint64 packageSize, int runs)
{
    const QString path = folder + u'/' + packageName;
    {
        // Written a block at a time: the peak memory measured later must not include the file.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        constexpr qint64 blockSize = 1 << 20;
        file.write(DemoData::package(packageName, std::min(blockSize, packageSize)));
        const QByteArray block(blockSize, 'h');
        for (qint64 written = blockSize; written < packageSize; written += block.size())
            file.write(block.left(std::min<qint64>(block.size(), packageSize - written)));
    }
    // The application's own examination of a downloaded package: the streamed hash and the format check.
    const auto ours = [&] {
        const AppPackageSecurity::PackageFacts facts = AppPackageSecurity::examine(path, u"appimage"_s, true);
        if (!facts.sha256 || !facts.signatureMatches)
            qFatal("could not examine %s", qPrintable(path));
    };
    const auto openssl = [&] {
        QProcess process;
        process.start(u"openssl"_s, {u"dgst"_s, u"-sha256"_s, path});
        process.waitForFinished(-1);
    };
    ours(); // warm the page cache for both
    double best = 1e9, reference = 1e9;
    for (int run = 0; run < runs; ++run) {
        best = std::min(best, seconds(ours));
        reference = std::min(reference, seconds(openssl));
    }
    std::printf("SHA-256 of %.0f MB: %.0f MB/s; openssl dgst: %.0f MB/s; throughput ratio %.2f (goal >= 0.9)\n",
        double(packageSize) / 1e6, double(packageSize) / best / 1e6, double(packageSize) / reference / 1e6,
        reference / best);
    QFile::remove(path);
}

void benchDownload(const QString &home, qint64 packageSize)
{
    const FakeGitHubProcess github(
        {u"--release"_s, u"bench/app"_s, u"--asset"_s, packageName, u"--size"_s, QString::number(packageSize)});
    AppDownloadCenter center(home + u"/Downloads/Lumarin"_s);
    awaitTask(center.inspect(u"bench/app"_s));
    if (!center.selectedAsset() || center.selectedAsset()->name != packageName)
        qFatal("the release offers no %s: %s", qPrintable(packageName), qPrintable(center.status()->error()));
    const qint64 idle = residentKilobytes("VmRSS:");
    const double elapsed = seconds([&] { awaitTask(center.download()); });
    const qint64 peak = residentKilobytes("VmHWM:");
    if (!center.status()->error().isEmpty())
        qFatal("download failed: %s", qPrintable(center.status()->error()));
    std::printf("download and verify of %.0f MB: %.1f s; peak memory above idle: %.1f MB (goal < 64 MB)\n",
        double(packageSize) / 1e6, elapsed, double(peak - idle) / 1024.0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const bool quick = quickRun(argc, argv);
    const qint64 packageSize = quick ? 4'000'000 : 350'000'000;
    QTemporaryDir home(QDir::homePath() + u"/.lumarin-bench-XXXXXX"_s);
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + u"/cache"_s));
    benchHash(home.path(), packageSize, quick ? 1 : 3);
    benchDownload(home.path(), packageSize);
    return 0;
}
