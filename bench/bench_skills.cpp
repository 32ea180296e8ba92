// Prints how skill installation and the directory digest compare with references measured in the
// same run. Figures are ratios; lower is better.
//   install ratio: a verified install of a 120-file, 12 MB skill from the fake GitHub (its own process),
//                  one request at a time, against fetching the same blobs one after another without
//                  verifying or writing.
//   over a link:   the same install with every reply 50 ms away, overlapping up to 6 requests, against
//                  one request at a time and against the lower bound of ceil(120 / 6) round trips.
//   digest ratio:  the directory digest of a 200-entry skill folder, against `sha256sum` over its files.
//   blob id ratio: git blob ids of 200 files read from disk, against `git hash-object` over the same files.

#include "awaittask.h"
#include "demodata.h"
#include "platform/net/inflight.h"
#include "platform/networkconfiguration.h"
#include "skills/directorydigest.h"
#include "skills/gitblobhasher.h"
#include "skills/githubskilltransport.h"
#include "skills/skillinstaller.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

template<typename Work>
double medianMilliseconds(int runs, Work work)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

QByteArray filler(int seed, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + seed * 7) % 251);
    return bytes;
}

// The fake GitHub as a process of its own, so its work is not counted as the installer's.
class FakeGitHubProcess
{
public:
    explicit FakeGitHubProcess(int latencyMilliseconds)
    {
        m_process.start(QStringLiteral(FAKE_GITHUB_BINARY),
            {u"--big-skill"_s, u"--latency"_s, QString::number(latencyMilliseconds)});
        if (!m_process.waitForReadyRead(60'000))
            qFatal("fake GitHub did not start");
        QThread::msleep(200);
        const QList<QByteArray> lines = m_process.readAllStandardOutput().split('\n');
        NetworkConfiguration network;
        network.proxy = QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, quint16(lines[0].mid(5).toInt()));
        network.extraCaCertificates = QSslCertificate::fromPath(QString::fromLocal8Bit(lines[1].mid(3)));
        network.install();
    }
    ~FakeGitHubProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

struct Install {
    double milliseconds = 0;
    SkillCandidate candidate;
};

// One verified install into a fresh home, inspected first (not timed).
Install timedInstall(int inFlight)
{
    QTemporaryDir home;
    SkillInstaller installer(home.path());
    installer.setFetchesInFlight(inFlight);
    awaitTask(installer.inspect(DemoData::bigSkillRepository, {}));
    installer.setApprovedRisk(true);
    const double elapsed = medianMilliseconds(1, [&] { awaitTask(installer.install({})); });
    if (!installer.error().isEmpty())
        qFatal("install failed: %s", qPrintable(installer.error()));
    return {elapsed, *installer.selectedCandidate()};
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void benchInstall()
{
    const FakeGitHubProcess github(0);
    QList<double> installs;
    SkillCandidate candidate;
    for (int run = 0; run < 5; ++run) {
        const Install install = timedInstall(1);
        installs.append(install.milliseconds);
        candidate = install.candidate;
    }
    const double install = median(installs);
    const double fetchOnly = medianMilliseconds(5, [&] {
        for (const SkillSourceFile &file : candidate.files)
            awaitTask(GitHubSkillTransport::requestJson(
                u"repos/bench/big/git/blobs/"_s + file.sha, {}, GitHubSkillTransport::blobLimit));
    });
    std::printf("install of %lld files, %.1f MB, one request at a time: %.1f ms; fetching the same blobs only: "
                "%.1f ms; ratio %.2f\n",
        qint64(candidate.files.size()), double(candidate.totalBytes()) / 1e6, install, fetchOnly, install / fetchOnly);
}

void benchInstallOverALink()
{
    constexpr int files = 120;
    constexpr int latency = 50;
    const FakeGitHubProcess github(latency);
    QList<double> overlapped;
    QList<double> serial;
    for (int run = 0; run < 3; ++run) {
        overlapped.append(timedInstall(InFlight::maxRequests).milliseconds);
        serial.append(timedInstall(1).milliseconds);
    }
    const double bound = double((files + InFlight::maxRequests - 1) / InFlight::maxRequests) * latency;
    std::printf("install of %d files at %d ms per request: %.0f ms with %d in flight; %.0f ms one at a time "
                "(%.2fx faster); lower bound %.0f ms; ratio to the bound %.2f (goal <= 1.5)\n",
        files, latency, median(overlapped), InFlight::maxRequests, median(serial), median(serial) / median(overlapped),
        bound, median(overlapped) / bound);
}

// 199 files of 60 kB in a folder and a subfolder.
QStringList writeFiles(const QTemporaryDir &folder)
{
    QStringList files;
    QDir().mkpath(folder.filePath(u"nested"_s));
    for (int i = 0; i < 199; ++i) { // 199 files and one folder: 200 entries
        const QString path = folder.filePath(i % 2 ? u"nested/f%1"_s.arg(i) : u"f%1"_s.arg(i));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(filler(i, 60'000));
        files.append(path);
    }
    return files;
}

void benchDigest()
{
    QTemporaryDir folder;
    const QStringList files = writeFiles(folder);
    const double digest = medianMilliseconds(9, [&] {
        if (!SkillSecurity::directoryDigest(folder.path()))
            qFatal("no digest");
    });
    const double reference = medianMilliseconds(9, [&] {
        QProcess sha;
        sha.start(u"sha256sum"_s, files);
        sha.waitForFinished();
    });
    std::printf("directory digest of 200 entries, 11.9 MB: %.2f ms; sha256sum over the same files: %.2f ms; "
                "ratio %.2f\n",
        digest, reference, digest / reference);
}

void benchBlobIds()
{
    QTemporaryDir folder;
    const QStringList files = writeFiles(folder);
    QByteArray ours;
    const double hashed = medianMilliseconds(9, [&] {
        ours.clear();
        for (const QString &path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                qFatal("unreadable");
            ours += GitBlobHasher::digest(file.readAll()) + '\n';
        }
    });
    QByteArray git;
    const double reference = medianMilliseconds(9, [&] {
        QProcess process;
        process.start(u"git"_s, QStringList{u"hash-object"_s} + files);
        process.waitForFinished();
        git = process.readAllStandardOutput();
    });
    if (ours != git)
        qFatal("blob ids differ from git's");
    std::printf("git blob ids of 199 files, 11.9 MB: %.2f ms; git hash-object over the same files: %.2f ms; "
                "ratio %.2f (ids identical)\n",
        hashed, reference, hashed / reference);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    benchInstall();
    benchInstallOverALink();
    benchDigest();
    benchBlobIds();
    return 0;
}
