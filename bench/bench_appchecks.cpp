// SPDX-License-Identifier: MIT
// Prints what a check of recorded apps costs against its bound, measured in the same run.
//   requests: the API requests made by a check of 20 recorded apps from 20 repositories, against one
//             a repository; and those GitHub counts against a signed-in allowance when the check is
//             made again and every answer is "304 Not Modified", against none.
//   time:     the check with every reply 50 ms away, against the bound of one round trip per
//             repository in flight, six at a time (4 round trips for 20), as a ratio (1.0 is the bound).
//   bench_appchecks [--quick]

#include "awaittask.h"
#include "downloads/appdownloadrecord.h"
#include "downloads/appupdates.h"
#include "fakegithubthread.h"
#include "github/githubreplycache.h"
#include "platform/digest.h"
#include "platform/net/inflight.h"
#include "quickrun.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct Run {
    int requests = 0;
    int counted = 0;
    double seconds = 0;
};

Run check(FakeGitHubThread &github, const QList<DownloadedApp> &apps, const QString &cachePath)
{
    int before = 0;
    github.with([&before](FakeGitHub &fake) {
        fake.clearRequests();
        before = fake.remainingAllowance();
    });
    GitHubReplyCache cache(cachePath);
    QElapsedTimer timer;
    timer.start();
    const QList<AppUpdateStatus> statuses = awaitTask(AppUpdates::check(apps, u"gho_bench"_s, &cache));
    Run run;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    cache.save();
    for (const AppUpdateStatus &status : statuses) {
        if (status.state == AppUpdateStatus::State::Failed)
            qFatal("check failed: %s", qPrintable(status.failure));
    }
    github.with([&run, before](FakeGitHub &fake) {
        run.requests = int(fake.requests().size());
        run.counted = before - fake.remainingAllowance();
    });
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool quick = quickRun(argc, argv);
    const int count = quick ? 3 : 20;
    const std::chrono::milliseconds latency(quick ? 5 : 50);

    QTemporaryDir home(QDir::homePath() + u"/.bench-appchecks-XXXXXX"_s);
    FakeGitHubThread github;
    QList<DownloadedApp> apps;
    const QByteArray bytes = QByteArray("\x7F"
                                        "ELF\x02\x01\x01\x00"
                                        "AI\x02",
        11)
                                 .leftJustified(4096, '\0');
    const QString sha256 = QString::fromLatin1(Digest::hex(Digest::Algorithm::Sha256, bytes));
    for (int i = 0; i < count; ++i) {
        const QString repository = u"bench/app%1"_s.arg(i);
        const QString name = u"App%1-1.0-x86_64.AppImage"_s.arg(i);
        const QString path = home.filePath(name);
        if (!writeFile(path, bytes))
            qFatal("could not write %s", qPrintable(path));
        github.with([&](FakeGitHub &fake) {
            fake.publishRelease(repository, u"v1.%1"_s.arg(i % 2),
                {{u"App%1-1.%2-x86_64.AppImage"_s.arg(i).arg(i % 2), bytes, std::nullopt}});
        });
        apps.append({repository, u"v1.0"_s, name, u"appimage"_s, u"x86-64"_s, {}, sha256, bytes.size(), path,
            QDateTime::currentDateTimeUtc(), {}, {}});
    }
    github.with([latency](FakeGitHub &fake) {
        fake.setLatency(latency);
        fake.enforceRateLimit(5000, 5000);
    });

    const QString cachePath = home.filePath(u"replies.json"_s);
    const Run first = check(github, apps, cachePath);
    const Run second = check(github, apps, cachePath);
    const int roundTrips = (count + InFlight::maxRequests - 1) / InFlight::maxRequests;
    const double bound = double(roundTrips) * double(latency.count()) / 1000.0;

    std::printf("Check of %d recorded apps from %d repositories, every reply %lld ms away\n", count, count,
        static_cast<long long>(latency.count()));
    std::printf("  first check:   %2d requests (bound %d), %.3f s; bound %.3f s (%d round trips), ratio %.2f\n",
        first.requests, count, first.seconds, bound, roundTrips, first.seconds / bound);
    std::printf("  second check:  %2d requests, %d counted against the allowance (bound 0), %.3f s, ratio %.2f\n",
        second.requests, second.counted, second.seconds, second.seconds / bound);
    return 0;
}
