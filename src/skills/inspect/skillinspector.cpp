// SPDX-License-Identifier: MIT
#include "skillinspector.h"

#include "github/githubnames.h"
#include "github/githubratelimit.h"
#include "platform/text.h"

#include "skills/core/skilllimits.h"
#include "skills/core/skillnames.h"
#include "skills/inspect/skillsecurity.h"
#include "skills/source/verifiedfetch.h"

#include <QUrl>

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

bool isMember(const SkillTreeEntry &entry, const QString &prefix)
{
    // The prefix ends in "/", so "tools/pdf/" doesn't take in "tools/pdf2/a.md". Skills nested
    // deeper in the folder do count as members.
    if (!prefix.isEmpty())
        return entry.path.startsWith(prefix);
    // A root skill takes the top-level entries and the folders a skill conventionally brings along.
    const QStringList pieces = entry.path.split(u'/', Qt::SkipEmptyParts);
    static const QStringList companions{u"scripts"_s, u"assets"_s, u"references"_s};
    // At the root, "README.md" and "scripts/run.sh" belong to the skill but "src/main.py" doesn't.
    // The bare entry "src" still counts as a member, though skillFiles() lists no file for it.
    return pieces.size() == 1 || (!pieces.isEmpty() && companions.contains(pieces.first()));
}

// Wrapped in a struct so that a skipped marker stays distinct from a failed request, which travels
// as the SkillFailure.
struct MarkerOutcome {
    std::optional<SkillCandidate> candidate; // none: the marker is skipped
};

// The reference parameters must outlive every suspension; they do because inspect() awaits the
// task at once and keeps the referenced objects in its own frame.
QCoro::Task<Expected<MarkerOutcome, SkillFailure>> examine(const QString &repository, const QString &token,
    const QList<SkillTreeEntry> &tree, const SkillTreeEntry &marker, const VerifiedBlobs &proven,
    const Cancellation &cancellation)
{
    if (!SkillNames::safeRelative(marker.path) || !acceptedMode(marker.mode) || !marker.sha || !marker.size
        || *marker.size > SkillLimits::maxFileBytes)
        co_return MarkerOutcome{};
    // Done before any request, so a skill refused for its file list costs nothing from the rate
    // limit.
    const std::optional<QList<SkillSourceFile>> files = skillFiles(tree, marker);
    if (!files)
        co_return MarkerOutcome{};

    std::optional<QByteArray> bytes = proven.contains(*marker.sha) ? std::optional(proven.value(*marker.sha)) : std::nullopt;
    if (!bytes) {
        const auto blob = co_await SkillSource::request<SkillBlob>(
            u"repos/"_s + repository + u"/git/blobs/"_s + *marker.sha, token, GitHubSkillTransport::blobLimit,
            cancellation);
        if (!blob)
            co_return Unexpected(blob.error());
        // Bytes that don't decode, or whose length differs from the size the blob states, skip the
        // marker rather than end the inspection.
        bytes = blob->decoded();
        if (!bytes || bytes->size() != blob->size)
            co_return MarkerOutcome{};
    }
    // Invalid UTF-8 leaves `text` empty and so `front` too, which is why `*text` can be read below
    // once `front` is set.
    const std::optional<QString> text = strictUtf8(*bytes);
    const std::optional<SkillSecurity::Frontmatter> front = text ? SkillSecurity::frontmatter(*text) : std::nullopt;
    if (!front)
        co_return MarkerOutcome{};

    const QString prefix = prefixOf(marker);
    // A root skill gets the path "."; the prefix "tools/pdf/" becomes "tools/pdf".
    SkillCandidate candidate{prefix.isEmpty() ? u"."_s : prefix.chopped(1), front->name, front->description, *files,
        SkillSecurity::warnings(*files, *text)};
    co_return MarkerOutcome{std::move(candidate)};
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

// One unacceptable member rejects the whole skill, so a skill is never offered with part of its
// files left out.
std::optional<QList<SkillSourceFile>> skillFiles(const QList<SkillTreeEntry> &tree, const SkillTreeEntry &marker)
{
    const QString prefix = prefixOf(marker);
    QList<SkillTreeEntry> members;
    for (const SkillTreeEntry &entry : tree) {
        if (isMember(entry, prefix))
            members.append(entry);
    }
    // Counts folder entries too, unlike the maxFiles check below.
    if (members.size() > SkillLimits::maxMembers)
        return std::nullopt;
    // A submodule isn't a blob, so the loop below would pass over it and list the skill without
    // that content.
    for (const SkillTreeEntry &member : members) {
        if (member.type == u"commit"_s || member.mode == u"120000"_s)
            return std::nullopt;
    }

    QList<SkillSourceFile> files;
    qint64 total = 0;
    for (const SkillTreeEntry &member : members) {
        if (member.type != u"blob"_s)
            continue;
        // Checked before appending, so exactly maxFiles files are still accepted.
        if (files.size() == SkillLimits::maxFiles)
            return std::nullopt;
        // Paths are relative to the skill's folder: "tools/pdf/scripts/a.py" becomes
        // "scripts/a.py".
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

QCoro::Task<Expected<SkillInspection, SkillFailure>> inspect(
    QString repository, QString token, Cancellation cancellation)
{
    using namespace GitHubSkillTransport;
    using SkillSource::request;
    // Comes first because the name is placed into every request path below.
    if (!GitHubNames::validRepository(repository))
        co_return Unexpected(SkillFailure::invalidRepository());

    const QString base = u"repos/"_s + repository;
    const auto info = co_await request<SkillRepositoryInfo>(base, token, repositoryLimit, cancellation);
    if (!info)
        co_return Unexpected(info.error());
    const auto commit = co_await request<SkillCommit>(
        base + u"/commits/"_s + escapedBranch(info->default_branch), token, commitLimit, cancellation);
    if (!commit)
        co_return Unexpected(commit.error());
    const auto tree = co_await request<SkillTree>(
        base + u"/git/trees/"_s + commit->treeSHA + u"?recursive=1"_s, token, treeLimit, cancellation);
    if (!tree)
        co_return Unexpected(tree.error());
    // A truncated listing could lack some of a skill's files, and its file list would then look
    // complete when it isn't.
    if (tree->truncated || tree->tree.size() > SkillLimits::maxTreeEntries)
        co_return Unexpected(SkillFailure::unsafe(u"GitHub returned a truncated or oversized repository tree."_s));

    QList<SkillTreeEntry> markers;
    for (const SkillTreeEntry &entry : tree->tree) {
        if (isMarker(entry))
            markers.append(entry);
    }
    if (markers.isEmpty())
        co_return Unexpected(SkillFailure::invalidSkill(u"No SKILL.md files were found."_s));
    markers = markers.mid(0, SkillLimits::maxMarkers);
    // Many SKILL.md files come in one request, from the commit's archive, each proven by its blob id.
    VerifiedBlobs proven;
    // Markers without an id or size, or over the size limit, are left out because examine() skips
    // them without a request.
    QList<SkillSourceFile> readable;
    for (const SkillTreeEntry &marker : std::as_const(markers)) {
        if (marker.sha && marker.size && *marker.size <= SkillLimits::maxFileBytes)
            readable.append({marker.path, *marker.sha, *marker.size});
    }
    qsizetype reads = readable.size();
    // The archive is tried only if the rate limit has room for its request; otherwise the check
    // below decides on the single reads.
    if (reads > VerifiedFetch::archiveThreshold && GitHubRateLimit::instance().shortfall(1, !token.isEmpty()).isEmpty()) {
        QCoro::Task<std::optional<SkillFailure>> unpacking
            = VerifiedFetch::fromArchive({repository, commit->sha, u"."_s}, readable, token, &proven, cancellation);
        if (const std::optional<SkillFailure> failure = co_await unpacking)
            co_return Unexpected(*failure);
        // Counts what the archive didn't prove; those markers are fetched one by one in examine().
        reads = std::ranges::count_if(
            readable, [&proven](const SkillSourceFile &file) { return !proven.contains(file.sha); });
    }
    // One request for each SKILL.md still to read: refused now rather than failing halfway.
    if (const QString shortfall = GitHubRateLimit::instance().shortfall(reads, !token.isEmpty()); !shortfall.isEmpty())
        co_return Unexpected(SkillFailure::response(shortfall));

    QList<SkillCandidate> candidates;
    for (const SkillTreeEntry &marker : std::as_const(markers)) {
        if (cancellation->isCancelled())
            co_return Unexpected(SkillFailure::platform(operationCanceledText()));
        const auto outcome = co_await examine(repository, token, tree->tree, marker, proven, cancellation);
        if (!outcome)
            co_return Unexpected(outcome.error());
        if (outcome->candidate)
            candidates.append(*outcome->candidate);
    }
    if (candidates.isEmpty())
        co_return Unexpected(SkillFailure::invalidSkill(u"Skill files failed metadata or path validation."_s));

    // The stable sort keeps skills of the same name in tree order.
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const SkillCandidate &a, const SkillCandidate &b) { return a.name < b.name; });
    co_return SkillInspection{repository, commit->sha, candidates};
}

} // namespace SkillInspector
