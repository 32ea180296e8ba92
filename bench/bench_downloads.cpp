// SPDX-License-Identifier: MIT
// Prints how the download checks compare with references measured in the same run.
//   SHA-256 throughput: the app's examination (streamed hash, format check) of a 350 MB file against `openssl dgst -sha256` on the
//                       same file (a ratio of 1.0 means as fast as openssl; higher is faster).
//   peak memory:        the resident memory the whole download-and-verify of a 350 MB package from the
//                       fake GitHub (running as a separate process) adds to this process when idle.

#include "awaittask.h"
#include "downloads/appdownloadcenter.h"
#include "fakegithubprocess.h"
#include "downloads/apppackagesecurity.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 packageSize = 350'000'000;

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

void benchHash(const QString &folder)
{
    const QString path = folder + u"/package.bin"_s;
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        const QByteArray block(1 << 20, 'h');
        for (qint64 written = 0; written < packageSize; written += block.size())
            file.write(block.left(std::min<qint64>(block.size(), packageSize - written)));
    }
    // The application's own examination of a downloaded package: the streamed hash and the format check.
    const auto ours = [&] {
        if (!AppPackageSecurity::examine(path, u"dmg"_s, true).sha256)
            qFatal("could not hash %s", qPrintable(path));
    };
    const auto openssl = [&] {
        QProcess process;
        process.start(u"openssl"_s, {u"dgst"_s, u"-sha256"_s, path});
        process.waitForFinished(-1);
    };
    ours(); // warm the page cache for both
    double best = 1e9, reference = 1e9;
    for (int run = 0; run < 3; ++run) {
        best = std::min(best, seconds(ours));
        reference = std::min(reference, seconds(openssl));
    }
    std::printf("SHA-256 of 350 MB: %.0f MB/s; openssl dgst: %.0f MB/s; throughput ratio %.2f (goal >= 0.9)\n",
        packageSize / best / 1e6, packageSize / reference / 1e6, reference / best);
    QFile::remove(path);
}

void benchDownload(const QString &home)
{
    const FakeGitHubProcess github(
        {u"--release"_s, u"bench/app"_s, u"--asset"_s, u"App.dmg"_s, u"--size"_s, QString::number(packageSize)});
    AppDownloadCenter center(home + u"/Downloads/Lumarin"_s);
    awaitTask(center.inspect(u"bench/app"_s, {}));
    const qint64 idle = residentKilobytes("VmRSS:");
    const double elapsed = seconds([&] { awaitTask(center.download()); });
    const qint64 peak = residentKilobytes("VmHWM:");
    if (!center.error().isEmpty())
        qFatal("download failed: %s", qPrintable(center.error()));
    std::printf("download and verify of 350 MB: %.1f s; peak memory above idle: %.1f MB (goal < 64 MB)\n", elapsed,
        double(peak - idle) / 1024.0);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir home(QDir::homePath() + u"/.lumarin-bench-XXXXXX"_s);
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + u"/cache"_s));
    benchHash(home.path());
    benchDownload(home.path());
    return 0;
}
