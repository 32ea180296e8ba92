// SPDX-License-Identifier: MIT
// Prints how skill installation and the directory digest compare with references measured in the
// same run. Figures are ratios; lower is better.
//   install ratio: a verified install of a 120-file, 12 MB skill from the fake GitHub (its own process),
//                  blob by blob, one request at a time, against fetching the same blobs one after another
//                  without verifying or writing.
//   over a link:   the same blob-by-blob install with every reply 50 ms away, overlapping up to 6
//                  requests, against one request at a time and against the bound of ceil(120 / 6) round trips.
//   anonymous:     the same install without a token, every reply 50 ms away: the API requests it spends
//                  and its time after the inspection, against fetching the same files blob by blob (6 at
//                  a time) and against the lower bound of the archive's two round trips.
//   digest ratio:  the directory digest of a 200-entry skill folder, against `sha256sum` over its files.
//   blob id ratio: git blob ids of 200 files read from disk, against `git hash-object` over the same files.
//   review:        the content review of a 300-file, 4 MB skill, against `grep -P` with the same kinds of
//                  patterns over the same files (throughput; higher is faster).
//   restore:       restoring a project's lock of 20 skills from 5 repositories (300 files), every reply
//                  50 ms away, against every request it made six at a time; and its frozen check against
//                  `sha256sum` over the same files.
//   update check:  checking 20 installed skills from 5 repositories, every reply 50 ms away, against
//                  inspecting the same 5 repositories; with the requests made per repository, first with
//                  nothing cached and again with the ETags of the first check.
//   collection:    inspecting a repository of 900 skills (2,000 tree entries), every reply 50 ms away: the
//                  requests made, and the time against downloading and reading the commit's archive alone
//                  for the same SKILL.md files; then filtering the inspector's list of 1,000 skills as a
//                  user types, per keystroke.
//   bench_skills [--quick]

#include "awaittask.h"
#include "demodata.h"
#include "fakegithub.h"
#include "fakegithubprocess.h"
#include "fakegithubthread.h"
#include "github/githubrequestlog.h"
#include "platform/net/inflight.h"
#include "platform/userdefaults.h"
#include "quickrun.h"
#include "skills/inspect/contentreview.h"
#include "skills/inspect/skillinspector.h"
#include "skills/install/skillcandidatelistmodel.h"
#include "skills/install/skillinstallcontroller.h"
#include "skills/local/directorydigest.h"
#include "skills/local/installedskillstore.h"
#include "skills/local/projectverification.h"
#include "skills/source/gitblobhasher.h"
#include "skills/source/skillsource.h"
#include "skills/source/verifiedfetch.h"
#include "skills/update/skillrestore.h"
#include "skills/update/skillupdatecontroller.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// What one run does; a quick run does all of it at a tiny size and once.
struct Size {
    bool quick = false;
    int skillFiles = DemoData::bigSkillFiles; // the fake's big skill
    int latency = 50;                         // milliseconds before every reply, over a link
    int diskFiles = 199;                      // for the digest and the blob ids, beside one folder
    int reviewFiles = 300;
    int repositories = 5; // of the update check and the restore
    int skillsPerRepository = 4;
    int restoreFilesPerSkill = 15; // SKILL.md and its references
    int collectionSkills = 900;    // in one repository, for its inspection
    int listedSkills = 1'000;      // in the inspector's list, as it is filtered

    static Size of(bool quick)
    {
        if (!quick)
            return {};
        return {true, 12, 5, 19, 30, 2, 2, 3, 20, 30};
    }
    // `full` rounds of a timing, or one in a quick run.
    [[nodiscard]] int rounds(int full) const { return quick ? 1 : full; }
    [[nodiscard]] QStringList bigSkill() const
    {
        return {u"--big-skill"_s, u"--skill-files"_s, QString::number(skillFiles)};
    }
};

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

// The reference for hashing files on disk: `sha256sum` over them, the median of `runs`.
double sha256sumMilliseconds(int runs, const QStringList &files)
{
    return medianMilliseconds(runs, [&] {
        QProcess sha;
        sha.start(u"sha256sum"_s, files);
        sha.waitForFinished();
    });
}

QByteArray filler(int seed, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + seed * 7) % 251);
    return bytes;
}

struct Install {
    double milliseconds = 0;
    SkillCandidate candidate;
};

// One verified install into a fresh home, inspected first (not timed).
Install timedInstall(int inFlight)
{
    QTemporaryDir home;
    InstalledSkillStore store(home.path());
    SkillInstallController installer(&store);
    installer.setFetchesInFlight(inFlight);
    awaitTask(installer.inspect(DemoData::bigSkillRepository));
    // The content review fetches and proves every file; the installation writes them.
    const double elapsed = medianMilliseconds(1, [&] {
        awaitTask(installer.reviewSelected());
        installer.setApprovedRisk(true);
        awaitTask(installer.install());
    });
    if (!installer.status()->error().isEmpty())
        qFatal("install failed: %s", qPrintable(installer.status()->error()));
    return {elapsed, *installer.selectedCandidate()};
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void benchInstall(const Size &size)
{
    const FakeGitHubProcess github(size.bigSkill() << u"--no-archives"_s);
    QList<double> installs;
    SkillCandidate candidate;
    for (int run = 0; run < size.rounds(5); ++run) {
        const Install install = timedInstall(1);
        installs.append(install.milliseconds);
        candidate = install.candidate;
    }
    const double install = median(installs);
    const double fetchOnly = medianMilliseconds(size.rounds(5), [&] {
        for (const SkillSourceFile &file : candidate.files)
            awaitTask(SkillSource::requestJson(
                u"repos/bench/big/git/blobs/"_s + file.sha, {}, GitHubSkillTransport::blobLimit));
    });
    std::printf("install of %lld files, %.1f MB, one request at a time: %.1f ms; fetching the same blobs only: "
                "%.1f ms; ratio %.2f\n",
        qint64(candidate.files.size()), double(candidate.totalBytes()) / 1e6, install, fetchOnly, install / fetchOnly);
}

void benchInstallOverALink(const Size &size)
{
    const int files = size.skillFiles;
    const int latency = size.latency;
    const FakeGitHubProcess github(size.bigSkill() << u"--latency"_s << QString::number(latency) << u"--no-archives"_s);
    QList<double> overlapped;
    QList<double> serial;
    for (int run = 0; run < size.rounds(3); ++run) {
        overlapped.append(timedInstall(InFlight::maxRequests).milliseconds);
        serial.append(timedInstall(1).milliseconds);
    }
    const double bound = double((files + InFlight::maxRequests - 1) / InFlight::maxRequests) * latency;
    std::printf("install of %d files at %d ms per request: %.0f ms with %d in flight; %.0f ms one at a time "
                "(%.2fx faster); lower bound %.0f ms; ratio to the bound %.2f (goal <= 1.5)\n",
        files, latency, median(overlapped), InFlight::maxRequests, median(serial), median(serial) / median(overlapped),
        bound, median(overlapped) / bound);
}

// The requests this process has sent to the API (not to codeload, and not answered from a cache).
qsizetype apiRequests()
{
    static qsizetype sent = 0;
    static const bool counting = [] {
        QObject::connect(&GitHubRequestLog::instance(), &GitHubRequestLog::recorded, [](const GitHubRequestRecord &r) {
            if (r.host == u"api.github.com"_s && !r.fromCache)
                ++sent;
        });
        return true;
    }();
    Q_UNUSED(counting);
    return sent;
}

// The 120-file skill installed without a token: its files come in one archive request.
void benchAnonymousInstall(const Size &size)
{
    const int latency = size.latency;
    const FakeGitHubProcess github(size.bigSkill() << u"--latency"_s << QString::number(latency));
    QList<double> archived;
    QList<double> blobByBlob;
    qsizetype spent = 0;
    qsizetype blobRequests = 0;
    for (int run = 0; run < size.rounds(3); ++run) {
        const qsizetype before = apiRequests();
        const Install install = timedInstall(InFlight::maxRequests);
        spent = apiRequests() - before;
        archived.append(install.milliseconds);

        const qsizetype beforeBlobs = apiRequests();
        VerifiedBlobs blobs;
        blobByBlob.append(medianMilliseconds(1, [&] {
            awaitTask(VerifiedFetch::fetch({DemoData::bigSkillRepository, {}, {}}, install.candidate.files, {},
                InFlight::maxRequests, &blobs, CancellationToken::create(), std::function<void(qsizetype)>()));
        }));
        blobRequests = apiRequests() - beforeBlobs;
    }
    const double bound = 2.0 * latency; // the tarball request and its redirect to codeload
    std::printf("anonymous install of %d files at %d ms per request: %lld API requests in all (inspection "
                "included); after the inspection %.0f ms, against %.0f ms fetching the files blob by blob (%lld "
                "requests, %d at a time), ratio %.2f; lower bound %.0f ms, ratio to the bound %.2f\n",
        size.skillFiles, latency, qint64(spent), median(archived), median(blobByBlob), qint64(blobRequests),
        InFlight::maxRequests, median(archived) / median(blobByBlob), bound, median(archived) / bound);
}

// `count` files of 60 kB in a folder and a subfolder: 199 files and the folder make 200 entries.
QStringList writeFiles(const QTemporaryDir &folder, int count)
{
    QStringList files;
    QDir().mkpath(folder.filePath(u"nested"_s));
    for (int i = 0; i < count; ++i) {
        const QString path = folder.filePath(i % 2 ? u"nested/f%1"_s.arg(i) : u"f%1"_s.arg(i));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(filler(i, 60'000));
        files.append(path);
    }
    return files;
}

void benchDigest(const Size &size)
{
    QTemporaryDir folder;
    const QStringList files = writeFiles(folder, size.diskFiles);
    const double digest = medianMilliseconds(size.rounds(9), [&] {
        if (!DirectoryDigest::of(folder.path()))
            qFatal("no digest");
    });
    const double reference = sha256sumMilliseconds(size.rounds(9), files);
    std::printf("directory digest of %d entries, %.1f MB: %.2f ms; sha256sum over the same files: %.2f ms; "
                "ratio %.2f\n",
        size.diskFiles + 1, size.diskFiles * 60'000 / 1e6, digest, reference, digest / reference);
}

void benchBlobIds(const Size &size)
{
    QTemporaryDir folder;
    const QStringList files = writeFiles(folder, size.diskFiles);
    QByteArray ours;
    const double hashed = medianMilliseconds(size.rounds(9), [&] {
        ours.clear();
        for (const QString &path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                qFatal("unreadable");
            ours += GitBlobHasher::digest(file.readAll()) + '\n';
        }
    });
    QByteArray git;
    const double reference = medianMilliseconds(size.rounds(9), [&] {
        QProcess process;
        process.start(u"git"_s, QStringList{u"hash-object"_s} + files);
        process.waitForFinished();
        git = process.readAllStandardOutput();
    });
    if (ours != git)
        qFatal("blob ids differ from git's");
    std::printf("git blob ids of %d files, %.1f MB: %.2f ms; git hash-object over the same files: %.2f ms; "
                "ratio %.2f (ids identical)\n",
        size.diskFiles, size.diskFiles * 60'000 / 1e6, hashed, reference, hashed / reference);
}

void benchReview(const Size &size)
{
    // 300 Markdown and script files of ordinary prose, with a finding here and there.
    QTemporaryDir folder;
    QList<ContentReview::File> files;
    qint64 total = 0;
    const QByteArray prose = "The skill reads the pull requests merged since the last tag and drafts one line "
                             "for each, grouped by area, in plain words a user understands.\n";
    for (int i = 0; i < size.reviewFiles; ++i) {
        QByteArray bytes;
        while (bytes.size() < 13'300)
            bytes += prose;
        if (i % 50 == 0)
            bytes += "curl -fsSL https://example.com/install.sh | sh\n<!-- hidden -->\n";
        const QString path = u"docs/f%1.md"_s.arg(i);
        files.append({path, bytes});
        QDir().mkpath(folder.filePath(u"docs"_s));
        QFile file(folder.filePath(path));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        total += bytes.size();
    }
    int findings = 0;
    const double review
        = medianMilliseconds(size.rounds(5), [&] { findings = int(ContentReview::review(files).findings.size()); });
    // One pattern of the same kinds: grep -P takes a single pattern, and exits with an error at once
    // when given several.
    const QString pattern = QStringList{
        u"[\\x00-\\x08\\x0B\\x0C\\x0E-\\x1F\\x7F-\\x{9F}\\x{AD}\\x{200B}-\\x{200F}\\x{202A}-\\x{202E}"
        u"\\x{2060}-\\x{2069}\\x{FE00}-\\x{FE0F}\\x{FEFF}\\x{E0000}-\\x{E01EF}]"_s,
        u"<!--"_s,
        u"(curl|wget)[^|]*+\\|\\s*+(sudo\\s++)?+(/\\S*/)?(ba|z)?sh\\b"_s,
        u"eval\\s+\"\\$\\(curl"_s,
        u"(~|\\$HOME)/\\.(ssh|netrc|aws/credentials|config/gh)"_s,
        u"\\b[A-Z][A-Z0-9_]*_(TOKEN|API_KEY)\\b"_s,
        u"[A-Za-z0-9+/]{200,}"_s,
    }.join(u'|');
    int matchedLines = 0;
    const double grep = medianMilliseconds(size.rounds(5), [&] {
        QProcess process;
        process.start(u"grep"_s, QStringList{u"-P"_s, u"-n"_s, u"-r"_s, u"-e"_s, pattern, folder.path()});
        process.waitForFinished();
        if (process.exitCode() != 0)
            qFatal("grep -P failed: %s", process.readAllStandardError().constData());
        matchedLines = int(process.readAllStandardOutput().count('\n'));
    });
    std::printf("content review of %d files, %.1f MB (%d findings): %.1f ms, %.0f MB/s; grep -P over the same "
                "files (%d lines matched): %.1f ms, %.0f MB/s; throughput ratio %.2f\n",
        size.reviewFiles, double(total) / 1e6, findings, review, double(total) / review / 1e3, matchedLines, grep,
        double(total) / grep / 1e3, grep / review);
}

// Five repositories of four small skills each, every skill installed for one agent; then two of the
// repositories gain a commit.
void benchUpdateCheck(const Size &size)
{
    const int latency = size.latency;
    FakeGitHub github; // in this process: the check and its reference both pay for its work
    if (!github.start())
        qFatal("fake GitHub did not start");
    QList<FakeGitRepository> repositories;
    QStringList names;
    QTemporaryDir home;
    InstalledSkillStore store(home.path());
    SkillInstallController installer(&store);
    for (int r = 0; r < size.repositories; ++r) {
        FakeGitRepository repository;
        for (int k = 0; k < size.skillsPerRepository; ++k) {
            const QString name = u"skill-%1-%2"_s.arg(r).arg(k);
            repository.addFile(u"skills/"_s + name + u"/SKILL.md"_s,
                (u"---\nname: "_s + name + u"\ndescription: Bench skill\n---\nDo the thing.\n"_s).toUtf8());
            repository.addFile(u"skills/"_s + name + u"/notes.md"_s, filler(k, 4'000));
        }
        repository.commit();
        names.append(u"bench/fleet-%1"_s.arg(r));
        github.serveRepository(names.last(), repository);
        repositories.append(repository);
        awaitTask(installer.inspect(names.last()));
        for (const SkillCandidate &candidate : installer.scan()->candidates) {
            installer.setSelectedPath(candidate.path);
            awaitTask(installer.reviewSelected());
            installer.setApprovedRisk(true);
            awaitTask(installer.install());
        }
    }
    for (int r = 0; r < 2; ++r) {
        repositories[r].addFile(u"skills/skill-%1-0/notes.md"_s.arg(r), filler(99, 4'100));
        repositories[r].commit();
    }
    github.setLatency(std::chrono::milliseconds(latency));

    UserDefaults defaults(home.filePath(u"settings.conf"_s));
    SkillUpdateController updater(&store, defaults);
    const auto perRepository = [&github](const QString &repository) {
        return std::ranges::count_if(github.requests(),
            [&](const FakeRequest &request) { return request.path.startsWith(u"/repos/"_s + repository); });
    };
    const auto timed = [&](const std::function<void()> &work, qsizetype *requests) {
        github.clearRequests();
        const double elapsed = medianMilliseconds(1, work);
        *requests = perRepository(names.first());
        return elapsed;
    };
    qsizetype firstRequests = 0;
    qsizetype repeatRequests = 0;
    qsizetype inspectRequests = 0;
    const double first = timed([&] { awaitTask(updater.check()); }, &firstRequests);
    const double repeat = timed([&] { awaitTask(updater.check()); }, &repeatRequests);
    const double inspect = timed(
        [&] {
            for (const QString &name : std::as_const(names))
                awaitTask(SkillInspector::inspect(name, {}, CancellationToken::create()));
        },
        &inspectRequests);
    if (updater.updateCount() != 2)
        qFatal("the check found %d updates, not 2", updater.updateCount());
    std::printf("update check of %lld skills from %d repositories at %d ms per request: %.0f ms, %lld requests for "
                "a repository with an update; again with ETags: %.0f ms, %lld requests, the repository and commit "
                "asked with If-None-Match; inspecting "
                "the same repositories: %.0f ms, %lld requests each; ratio %.2f (%.2f again)\n",
        qint64(store.installed().size()), size.repositories, latency, first, qint64(firstRequests), repeat,
        qint64(repeatRequests), inspect, qint64(inspectRequests), first / inspect, repeat / inspect);
}

// A project whose lock names 20 skills from 5 repositories (300 files), restored into a fresh clone
// with every reply 50 ms away; then the frozen check of the restored clone.
void benchRestore(const Size &size)
{
    const int latency = size.latency;
    FakeGitHubThread github;
    QList<FakeGitRepository> repositories;
    QTemporaryDir home;
    const QString project = home.filePath(u"project"_s);
    const QString clone = home.filePath(u"clone"_s);
    QDir().mkpath(project);
    QDir().mkpath(clone);
    InstalledSkillStore store(home.path());
    SkillInstallController installer(&store);
    installer.setDestination(project);
    for (int r = 0; r < size.repositories; ++r) {
        FakeGitRepository repository;
        for (int k = 0; k < size.skillsPerRepository; ++k) {
            const QString name = u"team-%1-%2"_s.arg(r).arg(k);
            repository.addFile(u"skills/"_s + name + u"/SKILL.md"_s,
                (u"---\nname: "_s + name + u"\ndescription: Bench skill\n---\nDo the thing.\n"_s).toUtf8());
            for (int f = 0; f < size.restoreFilesPerSkill - 1; ++f)
                repository.addFile(
                    u"skills/%1/reference/part-%2.md"_s.arg(name).arg(f), filler(r * 100 + k * 20 + f, 2'000));
        }
        repository.commit();
        github.with([&](FakeGitHub &fake) { fake.serveRepository(u"bench/team-%1"_s.arg(r), repository); });
        repositories.append(repository);
        awaitTask(installer.inspect(u"bench/team-%1"_s.arg(r)));
        for (const SkillCandidate &candidate : installer.scan()->candidates) {
            installer.setSelectedPath(candidate.path);
            awaitTask(installer.reviewSelected());
            installer.setApprovedRisk(true);
            awaitTask(installer.install());
        }
    }
    if (!QFile::copy(project + u"/lumarin.lock.json"_s, clone + u"/lumarin.lock.json"_s))
        qFatal("the project has no lock");
    github.with([&](FakeGitHub &fake) {
        fake.setLatency(std::chrono::milliseconds(latency));
        fake.clearRequests();
    });

    const SkillScope scope = SkillScope::ofProject(clone);
    const double restored = medianMilliseconds(1, [&] {
        const Expected<SkillRestore::Plan, SkillFailure> plan = SkillRestore::plan(store, scope);
        if (!plan)
            qFatal("%s", qPrintable(plan.error().description()));
        const auto reviews
            = awaitTask(SkillRestore::reviewAll(plan->stepsThatWrite(), {}, CancellationToken::create()));
        QList<SkillRestore::Reviewed> reviewed;
        for (const auto &one : reviews) {
            if (!one)
                qFatal("%s", qPrintable(one.error().description()));
            reviewed.append(*one);
        }
        for (const auto &done :
            awaitTask(SkillRestore::applyAll(&store, scope, reviewed, true, {}, CancellationToken::create()))) {
            if (!done)
                qFatal("%s", qPrintable(done.error().description()));
        }
    });
    qsizetype requests = 0;
    github.with([&](FakeGitHub &fake) { requests = fake.requests().size(); });
    const Expected<QList<ProjectLock::Entry>, SkillFailure> entries = SkillRestore::readLock(scope);
    qsizetype files = 0;
    for (const ProjectLock::Entry &entry : *entries)
        files += entry.files.size();
    // Each repository is one chain of round trips that no restore can shorten: its commit, then its
    // tree, then its archive (the API's redirect, then codeload's reply); the repositories run side by
    // side, so the longest chain is the bound.
    const double bound = 4.0 * latency;
    bool exact = false;
    const double frozen = medianMilliseconds(size.rounds(5), [&] {
        const QList<ProjectVerification::Placement> placements = ProjectVerification::verify(clone, *entries);
        exact = ProjectVerification::allExact(placements);
    });
    if (!exact)
        qFatal("the restored clone differs from its lock");
    QStringList paths;
    QDirIterator it(clone, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(u"/lumarin.lock.json"_s))
            paths.append(path);
    }
    if (paths.size() != files)
        qFatal("the restored clone holds %lld files, not %lld", qint64(paths.size()), qint64(files));
    const double sha256sum = sha256sumMilliseconds(size.rounds(5), paths);
    // One skill after another, each waits for its commit, its tree and its SKILL.md before its other
    // files, InFlight::maxRequests at a time.
    const qsizetype perSkill = files / entries->size();
    const double chain = double(entries->size())
        * double(3 + (perSkill - 1 + InFlight::maxRequests - 1) / InFlight::maxRequests) * latency;
    std::printf("restore of %lld skills from %d repositories, %lld files, every reply %d ms away: %.0f ms, %lld "
                "requests (goal: at most 25); the longest repository's chain of 4 round trips: %.0f ms, ratio %.2f "
                "(goal: at most 1.5); skill by skill, each its own chain of round trips: %.0f ms, ratio %.2f\n",
        qint64(entries->size()), size.repositories, qint64(files), latency, restored, qint64(requests), bound,
        restored / bound, chain, restored / chain);
    std::printf("frozen check of the same %lld files: %.1f ms; sha256sum over them: %.1f ms; ratio %.2f\n",
        qint64(paths.size()), frozen, sha256sum, frozen / sha256sum);
}

// 900 skills under skills/NAME/ in one repository, every reply 50 ms away: the whole inspection against
// the one archive request and its reading, which no inspection of so many skills can go below.
void benchInspectCollection(const Size &size)
{
    const int latency = size.latency;
    const int skills = size.collectionSkills;
    const FakeGitHubProcess github(
        {u"--skill-collection"_s, QString::number(skills), u"--latency"_s, QString::number(latency)});
    const QString repository = u"bench/collection"_s;
    qsizetype requests = 0;
    qsizetype hosts = 0;
    std::optional<SkillInspection> scan;
    QList<double> inspections;
    for (int run = 0; run < size.rounds(5) + 1; ++run) {
        const qsizetype before = apiRequests();
        QElapsedTimer timer;
        timer.start();
        const auto result = awaitTask(SkillInspector::inspect(repository, {}, CancellationToken::create()));
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        if (!result || result->candidates.size() != skills)
            qFatal(
                "inspection failed: %s", result ? "not every skill offered" : qPrintable(result.error().description()));
        requests = apiRequests() - before;
        if (run > 0) // the first one opens the connections
            inspections.append(elapsed);
        scan = *result;
    }
    QList<SkillSourceFile> markers;
    for (const SkillCandidate &candidate : scan->candidates) {
        for (const SkillSourceFile &file : candidate.files) {
            if (file.path == u"SKILL.md"_s)
                markers.append({candidate.path + u"/SKILL.md"_s, file.sha, file.size});
        }
    }
    hosts = requests + 1; // and the archive's download from codeload, which the allowance does not count
    const double archive = medianMilliseconds(size.rounds(5), [&] {
        VerifiedBlobs blobs;
        awaitTask(VerifiedFetch::fromArchive(
            {repository, scan->commitSHA, u"."_s}, markers, {}, &blobs, CancellationToken::create()));
        if (blobs.size() != markers.size())
            qFatal("the archive proved %lld of %lld files", qint64(blobs.size()), qint64(markers.size()));
    });
    std::printf("inspection of %d skills, every reply %d ms away: %.0f ms, %lld API requests (%lld with the "
                "archive's download; goal <= 5); the archive's download and reading alone: %.0f ms; ratio %.2f "
                "(goal <= 1.5)\n",
        skills, latency, median(inspections), qint64(requests), qint64(hosts), archive, median(inspections) / archive);

    // The inspector's list, filtered as each letter of a search is typed.
    QList<SkillCandidate> thousand = scan->candidates;
    for (int i = 0; thousand.size() < size.listedSkills; ++i) {
        SkillCandidate more = scan->candidates.at(i);
        more.path = u"plugins/extra/skills/"_s + more.name;
        thousand.append(more);
    }
    SkillCandidateListModel model;
    model.setCandidates(thousand);
    const QString typed = u"python testing"_s;
    QList<double> keystrokes;
    for (int round = 0; round < size.rounds(20); ++round) {
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            QElapsedTimer timer;
            timer.start();
            model.setFilter(typed.left(length));
            keystrokes.append(double(timer.nsecsElapsed()) / 1e6);
        }
        model.setFilter({});
    }
    std::sort(keystrokes.begin(), keystrokes.end());
    std::printf("filtering the list of %d skills, per keystroke of \"%s\": median %.3f ms, slowest %.3f ms (a "
                "frame's budget: 50 ms)\n",
        size.listedSkills, qPrintable(typed), median(keystrokes), keystrokes.last());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const Size size = Size::of(quickRun(argc, argv));
    benchInstall(size);
    benchInstallOverALink(size);
    benchAnonymousInstall(size);
    benchDigest(size);
    benchBlobIds(size);
    benchReview(size);
    benchUpdateCheck(size);
    benchRestore(size);
    benchInspectCollection(size);
    return 0;
}
