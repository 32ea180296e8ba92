// SPDX-License-Identifier: MIT
#include "skillupdatecheck.h"

#include "github/githubratelimit.h"
#include "platform/net/inflight.h"
#include "skills/inspect/skillupstream.h"
#include "skills/local/installedskill.h"

#include <QMap>

using namespace Qt::StringLiterals;

namespace SkillUpdateCheck {

namespace {

using State = SkillUpdateStatus::State;

const QString markerName = u"SKILL.md"_s;

QString markerSHA(const QList<SkillSourceFile> &files)
{
    const auto marker = std::ranges::find(files, markerName, &SkillSourceFile::path);
    return marker == files.end() ? QString() : marker->sha;
}

// A record's pinned files against the newest commit's; no `after` when the skill is gone upstream,
// its SKILL.md no longer valid, or its front matter names another skill.
struct Comparison {
    QList<SkillSourceFile> before;
    std::optional<QList<SkillSourceFile>> after;
};

QCoro::Task<Expected<Comparison, SkillFailure>> compare(
    SkillUpstream *upstream, ManagedSkill record, SkillCommit latest)
{
    const auto after = co_await upstream->skillFiles(latest, record.skillPath);
    if (!after)
        co_return Unexpected(after.error());
    if (!*after)
        co_return Comparison{};
    const auto before = co_await upstream->installedFiles(record);
    if (!before)
        co_return Unexpected(before.error());
    if (markerSHA(*before) != markerSHA(**after)) {
        const auto renamed = co_await upstream->candidate(record.skillPath, **after);
        if (!renamed)
            co_return Unexpected(renamed.error());
        if (!*renamed || (*renamed)->name != record.skillName)
            co_return Comparison{*before, std::nullopt};
    }
    co_return Comparison{*before, *after};
}

QCoro::Task<SkillUpdateStatus> checkRecord(
    SkillUpstream *upstream, ManagedSkill record, Expected<SkillCommit, SkillFailure> latest, QString rootHome)
{
    SkillUpdateStatus status{record.id, record.skillName, record.target, record.repository, record.revision,
        latest ? latest->sha : QString(), SkillUpdateStatus::State::CouldNotCheck, {}, {}};
    switch (InstalledSkill::state(record, rootHome)) {
    case InstalledSkill::State::Missing:
        status.state = State::Missing;
        co_return status;
    case InstalledSkill::State::Edited:
        status.state = State::EditedHere;
        co_return status;
    case InstalledSkill::State::Intact:
        break;
    }
    if (!latest) {
        status.failure = latest.error().description();
        co_return status;
    }
    if (record.revision == latest->sha) {
        status.state = State::UpToDate;
        co_return status;
    }
    const Expected<Comparison, SkillFailure> compared = co_await compare(upstream, record, *latest);
    if (!compared) {
        status.failure = compared.error().description();
    } else if (!compared->after) {
        status.state = State::MovedUpstream;
    } else {
        status.changes = SkillFileChanges::between(compared->before, *compared->after);
        status.state = status.changes.isEmpty() ? State::UpToDate : State::UpdateAvailable;
    }
    co_return status;
}

QCoro::Task<QList<SkillUpdateStatus>> checkRepository(
    QString repository, QList<ManagedSkill> records, QString rootHome, QString token, GitHubReplyCache *cache)
{
    SkillUpstream upstream(repository, token, cache);
    const Expected<SkillCommit, SkillFailure> latest = co_await upstream.latestCommit();
    QList<SkillUpdateStatus> statuses;
    for (const ManagedSkill &record : std::as_const(records)) {
        QCoro::Task<SkillUpdateStatus> checking = checkRecord(&upstream, record, latest, rootHome);
        statuses.append(co_await checking);
    }
    co_return statuses;
}

} // namespace

QString Plan::compareUrl() const
{
    return u"https://github.com/"_s + records.first().repository + u"/compare/"_s + records.first().revision + u"..."_s
        + latestCommit.sha;
}

QCoro::Task<QList<SkillUpdateStatus>> check(
    QList<ManagedSkill> records, QString rootHome, QString token, GitHubReplyCache *cache)
{
    QMap<QString, QList<ManagedSkill>> byRepository;
    for (const ManagedSkill &record : std::as_const(records))
        byRepository[record.repository].append(record);
    const QStringList repositories = byRepository.keys();

    // Each repository costs at most three requests (repository, commit, tree); when GitHub's allowance
    // can't cover them, nothing is asked and each skill says why, its local state still told.
    if (const QString shortfall = GitHubRateLimit::instance().shortfall(repositories.size() * 3, !token.isEmpty());
        !shortfall.isEmpty()) {
        QList<SkillUpdateStatus> statuses;
        for (const ManagedSkill &record : std::as_const(records)) {
            QCoro::Task<SkillUpdateStatus> checking
                = checkRecord(nullptr, record, Unexpected(SkillFailure::response(shortfall)), rootHome);
            statuses.append(co_await checking);
        }
        co_return statuses;
    }

    QHash<QString, SkillUpdateStatus> found;
    const auto start = [&](qsizetype index) {
        return checkRepository(
            repositories.at(index), byRepository.value(repositories.at(index)), rootHome, token, cache);
    };
    const auto take = [&](qsizetype, QList<SkillUpdateStatus> statuses) {
        for (const SkillUpdateStatus &status : statuses)
            found.insert(status.recordID, status);
        return true;
    };
    QCoro::Task<bool> checking
        = InFlight::inOrder<QList<SkillUpdateStatus>>(repositories.size(), InFlight::maxRequests, start, take);
    co_await checking;

    QList<SkillUpdateStatus> statuses;
    for (const ManagedSkill &record : std::as_const(records))
        statuses.append(found.value(record.id));
    co_return statuses;
}

QCoro::Task<Expected<Plan, SkillFailure>> plan(
    QList<ManagedSkill> records, QString token, GitHubReplyCache *cache, Cancellation cancellation)
{
    const ManagedSkill first = records.first();
    SkillUpstream upstream(first.repository, token, cache, std::move(cancellation));
    const Expected<SkillCommit, SkillFailure> latest = co_await upstream.latestCommit();
    if (!latest)
        co_return Unexpected(latest.error());
    const Expected<Comparison, SkillFailure> compared = co_await compare(&upstream, first, *latest);
    if (!compared)
        co_return Unexpected(compared.error());
    if (!compared->after)
        co_return Unexpected(SkillUpstream::movedFailure());
    const SkillFileChanges changes = SkillFileChanges::between(compared->before, *compared->after);
    if (first.revision == latest->sha || changes.isEmpty())
        co_return Unexpected(upToDate(first.skillName));

    const auto before = co_await upstream.candidate(first.skillPath, compared->before);
    const auto after = co_await upstream.candidate(first.skillPath, *compared->after);
    if (!before)
        co_return Unexpected(before.error());
    if (!after)
        co_return Unexpected(after.error());
    if (!*after || (*after)->name != first.skillName)
        co_return Unexpected(SkillUpstream::movedFailure());
    // A pinned SKILL.md that no longer reads as a skill still compares; it just brings no notes.
    const SkillCandidate installed
        = before->value_or(SkillCandidate{first.skillPath, first.skillName, {}, compared->before, {}});
    co_return Plan{records, *latest, installed, **after, changes, upstream.blobs()};
}

SkillFailure upToDate(const QString &skillName)
{
    return SkillFailure::conflict(skillName + u" is up to date."_s);
}

} // namespace SkillUpdateCheck
