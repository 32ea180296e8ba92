// SPDX-License-Identifier: MIT
#include "skillinspector.h"

#include "github/githubarchive.h"
#include "github/githubnames.h"
#include "github/githubratelimit.h"
#include "platform/text.h"

#include "skills/core/skilllimits.h"
#include "skills/core/skillnames.h"
#include "skills/inspect/skillformat.h"
#include "skills/inspect/skilllookup.h"
#include "skills/inspect/skillsecurity.h"
#include "skills/source/verifiedfetch.h"

#include <QLocale>
#include <QScopeGuard>
#include <QSet>
#include <QUrl>

#include <numeric>

using namespace Qt::StringLiterals;

namespace SkillInspector {

namespace {

// Turns a repository name into a sorted list of skills that may be offered. The inspection goes
// from repository to default branch, commit and tree, so all later reads refer to that one commit.
// Each SKILL.md found in the tree is then examined, using bytes from the commit's archive when
// there are many and single blob requests otherwise. A marker that breaks a rule is skipped, while
// a failed request ends the whole inspection.
const QString markerName = u"SKILL.md"_s;

// The slash in the suffix matters: "docs/SKILL.md" is a marker, "docs/MYSKILL.md" isn't.
bool isMarker(const SkillTreeEntry &entry)
{
    return entry.type == u"blob"_s && (entry.path == markerName || entry.path.endsWith(u"/"_s + markerName));
}

// The folder prefix of a marker: empty at the repository root, else ending in "/".
QString prefixOf(const SkillTreeEntry &marker)
{
    // Cuts the eight characters of the marker's name, so "tools/pdf/SKILL.md" gives "tools/pdf/".
    // Only meaningful for entries that passed isMarker().
    return marker.path.chopped(markerName.size());
}

// A root skill takes the top-level entries and the folders a skill conventionally brings along.
bool isRootMember(const SkillTreeEntry &entry)
{
    const QStringList pieces = entry.path.split(u'/', Qt::SkipEmptyParts);
    static const QStringList companions{u"scripts"_s, u"assets"_s, u"references"_s};
    return pieces.size() == 1 || (!pieces.isEmpty() && companions.contains(pieces.first()));
}

QList<SkillTreeEntry> rootMembers(const QList<SkillTreeEntry> &tree)
{
    QList<SkillTreeEntry> members;
    for (const SkillTreeEntry &entry : tree) {
        if (isRootMember(entry))
            members.append(entry);
    }
    return members;
}

// The tree's entries ordered by path: the entries under one folder are found by halving, not by a
// pass over the whole tree for each of hundreds of SKILL.md files.
class TreeIndex
{
public:
    explicit TreeIndex(const QList<SkillTreeEntry> &tree)
        : m_tree(tree)
        , m_byPath(size_t(tree.size()))
    {
        std::iota(m_byPath.begin(), m_byPath.end(), qsizetype(0));
        std::ranges::sort(m_byPath, {}, [this](qsizetype at) -> const QString & { return m_tree.at(at).path; });
    }

    // The entries whose path begins with `prefix`, in tree order; past `limit` of them, one more
    // than the limit and no further.
    [[nodiscard]] QList<SkillTreeEntry> under(const QString &prefix, qsizetype limit) const
    {
        const auto path = [this](qsizetype at) -> const QString & { return m_tree.at(at).path; };
        std::vector<qsizetype> found;
        for (auto at = std::ranges::lower_bound(m_byPath, prefix, {}, path);
             at != m_byPath.end() && path(*at).startsWith(prefix) && qsizetype(found.size()) <= limit; ++at)
            found.push_back(*at);
        std::ranges::sort(found);
        QList<SkillTreeEntry> entries;
        entries.reserve(qsizetype(found.size()));
        for (qsizetype at : found)
            entries.append(m_tree.at(at));
        return entries;
    }

private:
    const QList<SkillTreeEntry> &m_tree;
    std::vector<qsizetype> m_byPath;
};

std::optional<QList<SkillSourceFile>> filesOf(const QList<SkillTreeEntry> &members, const QString &prefix)
{
    if (members.size() > SkillLimits::maxMembers)
        return std::nullopt;
    for (const SkillTreeEntry &member : members) {
        if (member.type == u"commit"_s || member.mode == u"120000"_s)
            return std::nullopt;
    }

    QList<SkillSourceFile> files;
    qint64 total = 0;
    for (const SkillTreeEntry &member : members) {
        if (member.type != u"blob"_s)
            continue;
        if (files.size() == SkillLimits::maxFiles)
            return std::nullopt;
        const QString relative = member.path.mid(prefix.size());
        if (!SkillNames::safeRelative(relative) || !acceptedMode(member.mode) || !member.sha || !member.size
            || *member.size < 0 || *member.size > SkillLimits::maxFileBytes)
            return std::nullopt;
        files.append({relative, *member.sha, *member.size});
        total += *member.size;
    }
    if (total > SkillLimits::maxSkillBytes)
        return std::nullopt;
    return files;
}

// A SKILL.md whose folder may be offered, with the files it would bring along.
struct SkillFolder {
    SkillTreeEntry marker;
    QList<SkillSourceFile> files;

    [[nodiscard]] QString path() const
    {
        const QString prefix = prefixOf(marker);
        return prefix.isEmpty() ? u"."_s : prefix.chopped(1);
    }
    [[nodiscard]] QString folderName() const { return SkillFormat::folderName(path()); }
    [[nodiscard]] SkillSourceFile markerFile() const { return {marker.path, *marker.sha, *marker.size}; }
};

std::optional<SkillFolder> folderOf(
    const TreeIndex &index, const QList<SkillTreeEntry> &tree, const SkillTreeEntry &marker)
{
    if (!SkillNames::safeRelative(marker.path) || !acceptedMode(marker.mode) || !marker.sha || !marker.size
        || *marker.size > SkillLimits::maxFileBytes)
        return std::nullopt;
    const QString prefix = prefixOf(marker);
    const QList<SkillTreeEntry> members
        = prefix.isEmpty() ? rootMembers(tree) : index.under(prefix, SkillLimits::maxMembers);
    std::optional<QList<SkillSourceFile>> files = filesOf(members, prefix);
    if (!files)
        return std::nullopt;
    return SkillFolder{marker, *std::move(files)};
}

// The candidate a SKILL.md's bytes make, or none when they are not UTF-8 or their front matter is
// not acceptable.
std::optional<SkillCandidate> candidateOf(const SkillFolder &folder, const QByteArray &bytes)
{
    const std::optional<QString> text = strictUtf8(bytes);
    const std::optional<SkillSecurity::Frontmatter> front = text ? SkillSecurity::frontmatter(*text) : std::nullopt;
    if (!front)
        return std::nullopt;
    return SkillCandidate{folder.path(), front->name, front->description, folder.files,
        SkillSecurity::warnings(folder.files, *text), SkillFormat::warnings(*front, folder.folderName())};
}

// A SKILL.md's bytes from its blob; none when the blob does not decode to the size it claims.
QCoro::Task<Expected<std::optional<QByteArray>, SkillFailure>> blobOf(
    QString repository, QString token, QString sha, Cancellation cancellation)
{
    const auto blob = co_await SkillSource::request<SkillBlob>(
        u"repos/"_s + repository + u"/git/blobs/"_s + sha, token, GitHubSkillTransport::blobLimit, cancellation);
    if (!blob)
        co_return Unexpected(blob.error());
    std::optional<QByteArray> bytes = blob->decoded();
    if (!bytes || bytes->size() != blob->size)
        co_return std::optional<QByteArray>();
    co_return bytes;
}

// How many of `needed` blob requests to make: all of them when GitHub's allowance covers them (or
// has not been told), else what it covers short of the few kept back.
qsizetype affordable(qsizetype needed)
{
    const std::optional<RateLimitFigures> core = GitHubRateLimit::instance().figures(u"core"_s);
    if (!core || needed <= core->remaining)
        return needed;
    return std::max<qsizetype>(0, core->remaining - reservedRequests);
}

// Why `leftOut` of `total` SKILL.md files were not read: past the cap, past the allowance, or both.
QString leftOutNote(qsizetype leftOut, qsizetype total, bool capped, bool budget, bool signedIn)
{
    if (leftOut == 0)
        return {};
    QStringList reasons;
    if (capped)
        reasons.append(u"Lumarin reads at most %1 from one repository"_s.arg(QLocale().toString(maxSkillFiles)));
    QString advice;
    if (const std::optional<RateLimitFigures> core = GitHubRateLimit::instance().figures(u"core"_s); budget && core) {
        reasons.append(
            u"GitHub's request allowance covers no more until %1"_s.arg(GitHubRateLimit::timeText(core->reset)));
        advice = signedIn ? u" Try again after then."_s
                          : u" Sign in to GitHub to raise the limit to 5,000 requests an hour."_s;
    }
    return u"%1 of %2 SKILL.md files %3 left out: %4.%5"_s.arg(QLocale().toString(leftOut), QLocale().toString(total),
        leftOut == 1 ? u"was"_s : u"were"_s, reasons.join(u", and "_s), advice);
}

using ArchiveDownload = QCoro::Task<Expected<std::unique_ptr<QTemporaryFile>, GitHubFailure>>;

// A repository up to this size (GitHub's figure, in kilobytes) has its archive asked for beside the
// commit and the tree: waiting for so small an archive costs no more than a blob request, so it pays
// even for a single SKILL.md.
constexpr qint64 earlyArchiveKilobytes = 5'000;

// What archives prove of `unread` goes into `proven`: the default branch's archive asked for early,
// then the pinned commit's for many SKILL.md files still unproven (the branch may have moved
// meanwhile), unless GitHub refused the first already.
QCoro::Task<std::optional<SkillFailure>> readArchives(SkillOrigin origin, QString token, ArchiveDownload *early,
    QList<SkillSourceFile> unread, VerifiedBlobs *proven, Cancellation cancellation)
{
    const auto isProven = [proven](const SkillSourceFile &file) { return proven->contains(file.sha); };
    bool pinnedMayServe = true;
    if (early) {
        Expected<std::unique_ptr<QTemporaryFile>, GitHubFailure> archive = co_await *early;
        if (cancellation->isCancelled())
            co_return SkillFailure::platform(operationCanceledText());
        if (archive) {
            QCoro::Task<> reading = VerifiedFetch::readArchive(std::move(archive).value(), origin, unread, proven);
            co_await reading;
            unread.removeIf(isProven);
        } else {
            pinnedMayServe = archive.error().kind != GitHubFailure::Kind::Status
                && archive.error().kind != GitHubFailure::Kind::TooLarge;
        }
    }
    if (unread.size() > VerifiedFetch::archiveThreshold && pinnedMayServe
        && GitHubRateLimit::instance().shortfall(1, !token.isEmpty()).isEmpty()) {
        QCoro::Task<std::optional<SkillFailure>> unpacking
            = VerifiedFetch::fromArchive(origin, unread, token, proven, cancellation);
        if (const std::optional<SkillFailure> failure = co_await unpacking)
            co_return failure;
    }
    co_return std::nullopt;
}

// Whether the folder is the skill asked for, as far as its path tells: its folder, or a folder
// named like the skill.
bool isWanted(const SkillFolder &folder, const QString &wanted)
{
    return !wanted.isEmpty() && (folder.path() == SkillLookup::folderOf(wanted) || folder.folderName() == wanted);
}

// The blob ids of the SKILL.md files to request, up to `requests` of them: the skill asked for first,
// then the others in tree order.
QSet<QString> toFetch(
    const QList<SkillFolder> &folders, const VerifiedBlobs &proven, const QString &wanted, qsizetype requests)
{
    QSet<QString> chosen;
    for (const bool first : {true, false}) {
        for (const SkillFolder &folder : folders) {
            const QString &sha = *folder.marker.sha;
            if (qsizetype(chosen.size()) < requests && isWanted(folder, wanted) == first && !proven.contains(sha))
                chosen.insert(sha);
        }
    }
    return chosen;
}

} // namespace

QString escapedBranch(const QString &branch)
{
    // Keeps what a URL path may hold as it is ("/" included) and escapes the rest, "#" and "?" among them.
    return QString::fromLatin1(QUrl::toPercentEncoding(branch, "/!$&'()*+,;=:@"));
}

bool acceptedMode(const QString &mode)
{
    // Git's modes for a plain and an executable file; links and submodules have others.
    return mode == u"100644"_s || mode == u"100755"_s;
}

std::optional<QList<SkillSourceFile>> skillFiles(const QList<SkillTreeEntry> &tree, const SkillTreeEntry &marker)
{
    const QString prefix = prefixOf(marker);
    if (prefix.isEmpty())
        return filesOf(rootMembers(tree), prefix);
    QList<SkillTreeEntry> members;
    for (const SkillTreeEntry &entry : tree) {
        if (entry.path.startsWith(prefix))
            members.append(entry);
    }
    return filesOf(members, prefix);
}

QCoro::Task<Expected<SkillInspection, SkillFailure>> inspect(
    QString repository, QString token, Cancellation cancellation, QString wanted)
{
    using namespace GitHubSkillTransport;
    using SkillSource::request;
    if (!GitHubNames::validRepository(repository))
        co_return Unexpected(SkillFailure::invalidRepository());

    const QString base = u"repos/"_s + repository;
    const auto info = co_await request<SkillRepositoryInfo>(base, token, repositoryLimit, cancellation);
    if (!info)
        co_return Unexpected(info.error());
    // A small repository's archive (of its default branch) is asked for now, so that its download
    // overlaps the commit and tree requests. It proves nothing by itself: a SKILL.md in it counts only
    // where its size and blob id are the pinned tree's.
    const Cancellation earlyCancellation = CancellationToken::create();
    const QMetaObject::Connection cascade = QObject::connect(
        cancellation.get(), &CancellationToken::cancelled, earlyCancellation.get(), &CancellationToken::cancel);
    const auto settled = qScopeGuard([&] {
        QObject::disconnect(cascade);
        earlyCancellation->cancel(); // a download nobody waits for any more
    });
    std::optional<ArchiveDownload> early;
    if (info->size && *info->size <= earlyArchiveKilobytes
        && GitHubRateLimit::instance().shortfall(3 + reservedRequests, !token.isEmpty()).isEmpty())
        early.emplace(GitHubArchive::fetch(repository, {}, token, VerifiedFetch::archiveLimit, earlyCancellation));
    const auto commit = co_await request<SkillCommit>(
        base + u"/commits/"_s + escapedBranch(info->default_branch), token, commitLimit, cancellation);
    if (!commit)
        co_return Unexpected(commit.error());
    const auto tree = co_await request<SkillTree>(
        base + u"/git/trees/"_s + commit->treeSHA + u"?recursive=1"_s, token, treeLimit, cancellation);
    if (!tree)
        co_return Unexpected(tree.error());
    if (tree->truncated || tree->tree.size() > SkillLimits::maxTreeEntries)
        co_return Unexpected(SkillFailure::unsafe(u"GitHub returned a truncated or oversized repository tree."_s));

    QList<SkillTreeEntry> markers;
    for (const SkillTreeEntry &entry : tree->tree) {
        if (isMarker(entry))
            markers.append(entry);
    }
    if (markers.isEmpty())
        co_return Unexpected(SkillFailure::invalidSkill(u"No SKILL.md files were found."_s));
    const qsizetype capped = std::max<qsizetype>(0, markers.size() - maxSkillFiles);
    const TreeIndex index(tree->tree);
    QList<SkillFolder> folders;
    for (const SkillTreeEntry &marker : markers.first(markers.size() - capped)) {
        if (std::optional<SkillFolder> folder = folderOf(index, tree->tree, marker))
            folders.append(*std::move(folder));
    }

    // Many SKILL.md files come in one request, from the commit's archive, each proven by its blob id.
    VerifiedBlobs proven;
    QList<SkillSourceFile> unread;
    for (const SkillFolder &folder : std::as_const(folders))
        unread.append(folder.markerFile());
    QCoro::Task<std::optional<SkillFailure>> archives = readArchives(
        {repository, commit->sha, u"."_s}, token, early ? &*early : nullptr, unread, &proven, cancellation);
    if (const std::optional<SkillFailure> failure = co_await archives)
        co_return Unexpected(*failure);
    unread.removeIf([&proven](const SkillSourceFile &file) { return proven.contains(file.sha); });
    // One request for each SKILL.md still to read, as many as GitHub's allowance covers; the skill
    // asked for first.
    QSet<QString> needed;
    for (const SkillSourceFile &file : std::as_const(unread))
        needed.insert(file.sha);
    const qsizetype requests = affordable(needed.size());
    if (requests == 0 && !needed.isEmpty() && unread.size() == folders.size())
        co_return Unexpected(
            SkillFailure::response(GitHubRateLimit::instance().shortfall(needed.size(), !token.isEmpty())));
    const QSet<QString> fetched = toFetch(folders, proven, wanted, requests);

    SkillInspection scan(repository, commit->sha, {});
    scan.skillFileCount = int(markers.size());
    scan.leftOutCount = int(capped);
    QSet<QString> broken;
    for (const SkillFolder &folder : std::as_const(folders)) {
        if (cancellation->isCancelled())
            co_return Unexpected(SkillFailure::platform(operationCanceledText()));
        const QString sha = *folder.marker.sha;
        if (!proven.contains(sha) && !fetched.contains(sha)) {
            ++scan.leftOutCount;
            continue;
        }
        ++scan.readCount;
        if (!proven.contains(sha) && !broken.contains(sha)) {
            const auto bytes = co_await blobOf(repository, token, sha, cancellation);
            if (!bytes)
                co_return Unexpected(bytes.error());
            if (*bytes)
                proven.insert(sha, **bytes);
            else
                broken.insert(sha);
        }
        if (std::optional<SkillCandidate> candidate
            = proven.contains(sha) ? candidateOf(folder, proven.value(sha)) : std::nullopt)
            scan.candidates.append(*std::move(candidate));
    }
    scan.leftOutNote
        = leftOutNote(scan.leftOutCount, markers.size(), capped > 0, scan.leftOutCount > capped, !token.isEmpty());
    if (scan.candidates.isEmpty() && scan.leftOutCount > 0)
        co_return Unexpected(SkillFailure::response(scan.leftOutNote));
    if (scan.candidates.isEmpty())
        co_return Unexpected(SkillFailure::invalidSkill(u"Skill files failed metadata or path validation."_s));

    std::stable_sort(scan.candidates.begin(), scan.candidates.end(),
        [](const SkillCandidate &a, const SkillCandidate &b) { return a.name < b.name; });
    co_return scan;
}

} // namespace SkillInspector
