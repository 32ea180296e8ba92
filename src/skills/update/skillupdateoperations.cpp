// SPDX-License-Identifier: MIT
#include "skillupdateoperations.h"

#include "github/githubreplycache.h"
#include "platform/userdefaults.h"
#include "skills/local/installedskillstore.h"
#include "skills/local/skillmanifest.h"
#include "skills/update/skillupdate.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace SkillUpdateOperations {

namespace {

// The name dates from when only the update check kept replies; a new one would start every cache empty.
QString cachePath(const InstalledSkillStore &store)
{
    // The cache sits in the manifest's own folder: a manifest at /a/b/m.json gives
    // /a/b/skill-update-cache.json. Both check() and review() open this path, so replies kept by
    // one serve the other.
    return QFileInfo(store.manifestPath()).absolutePath() + u"/skill-update-cache.json"_s;
}

// Rewrites the updated records, only while every one of them is still in the manifest.
std::optional<QString> writeRecords(const SkillManifest::Lock &lock, const QList<ManagedSkill> &updated)
{
    // Captured by reference below, because the callback returns nothing and this flag is how its
    // finding gets out to the checks after the update.
    bool allThere = true;
    const auto written = SkillManifest::update(lock, [&](QList<ManagedSkill> &skills) {
        for (const ManagedSkill &record : updated)
            allThere = allThere && std::ranges::find(skills, record.id, &ManagedSkill::id) != skills.end();
        // Leaves before the first assignment, so one missing record means none is replaced. With
        // records A and B updated and B gone from the manifest, A keeps its old record too.
        if (!allThere)
            return;
        for (ManagedSkill &skill : skills) {
            // Matching is by id, so the order of `updated` doesn't matter and records outside the
            // update stay as they are.
            const auto replacement = std::ranges::find(updated, skill.id, &ManagedSkill::id);
            if (replacement != updated.end())
                skill = *replacement;
        }
    });
    // A failed write is reported ahead of a missing record.
    if (!written)
        return written.error();
    if (!allThere)
        return u"The installed skills changed during the update. Nothing was replaced."_s;
    return std::nullopt;
}

SkillFailure canceled()
{
    // One text for every early end: review() returns it after a cancellation, apply() also when
    // the store is gone after a wait.
    return SkillFailure::platform(operationCanceledText());
}

} // namespace

QCoro::Task<QList<SkillUpdateStatus>> check(
    InstalledSkillStore *store, UserDefaults &defaults, QList<ManagedSkill> records, QString token)
{
    GitHubReplyCache cache(cachePath(*store));
    QCoro::Task<QList<SkillUpdateStatus>> checking = SkillUpdateCheck::check(records, store->rootHome(), token, &cache);
    QList<SkillUpdateStatus> found = co_await checking;
    cache.save();
    // Stored whatever the single statuses say, since a check returns a list and has no failure of
    // its own.
    defaults.setString(lastCheckKey, QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    co_return found;
}

QCoro::Task<Expected<Reviewed, SkillFailure>> review(
    InstalledSkillStore *store, QList<ManagedSkill> records, QString token, Cancellation cancellation, int inFlight)
{
    GitHubReplyCache cache(cachePath(*store));
    QCoro::Task<Expected<SkillUpdateCheck::Plan, SkillFailure>> planning
        = SkillUpdateCheck::plan(records, token, &cache, cancellation);
    Expected<SkillUpdateCheck::Plan, SkillFailure> plan = co_await planning;
    // Looked at before the plan's own result, so a cancelled review says so rather than showing an
    // error the cancellation may have caused. It also ends before the cache is written.
    if (cancellation->isCancelled())
        co_return Unexpected(canceled());
    // Comes before the plan's failure is returned, so replies received by a failed plan are still
    // kept.
    cache.save();
    if (!plan)
        co_return Unexpected(plan.error());
    // The blobs start as those the plan already carries; the fetch below adds to this same
    // collection through a pointer.
    Reviewed reviewed{*plan, {}, plan->blobs};
    QCoro::Task<std::optional<SkillFailure>> reading
        = VerifiedFetch::fetch({records.first().repository, plan->latestCommit.sha, plan->latest.path},
            SkillUpdateProposal::filesToRead(*plan), token, inFlight, &reviewed.blobs, cancellation,
            std::function<void(qsizetype)>());
    if (const std::optional<SkillFailure> failure = co_await reading)
        co_return Unexpected(*failure);
    if (cancellation->isCancelled())
        co_return Unexpected(canceled());
    // A few large changed files take seconds to diff: that happens on a worker, as the content review does.
    const QFuture<SkillUpdateProposal> diffing = QtConcurrent::run(
        [plan = reviewed.plan, blobs = reviewed.blobs] { return SkillUpdateProposal::make(plan, blobs); });
    // The worker has its own copies of the plan and blobs and no cancellation token, so a cancel
    // during the diffing takes effect only once it ends, at the check below.
    reviewed.proposal = co_await diffing;
    if (cancellation->isCancelled())
        co_return Unexpected(canceled());
    co_return reviewed;
}

QString reviewFailedText(const SkillFailure &failure)
{
    return u"The update couldn't be reviewed: "_s + failure.description();
}

bool foundUpToDate(const SkillFailure &failure, const QList<ManagedSkill> &records)
{
    // Compares the text with the one upToDate() builds for the same skill name, so `records` must
    // be those the failed review was given. The emptiness test guards first().
    return !records.isEmpty()
        && failure.description() == SkillUpdateCheck::upToDate(records.first().skillName).description();
}

QCoro::Task<std::optional<SkillFailure>> apply(
    InstalledSkillStore *store, Request request, QString token, Cancellation cancellation, int inFlight)
{
    // Both conditions are tested before the store or the network is touched. When neither holds,
    // the answer is the one about the risks.
    if (!request.risksAccepted)
        co_return SkillFailure::platform(u"Review the changes and acknowledge the risks first."_s);
    if (!request.reviewFinished)
        co_return SkillFailure::platform(
            u"The content review of the new version hasn't finished. Nothing is replaced before it has."_s);
    // value(0) yields a default record for an empty list instead of reading past its end.
    if (std::optional<SkillFailure> failure
        = store->refuseUnreadable(SkillScope{request.plan.records.value(0).project}))
        co_return failure;
    const QPointer<InstalledSkillStore> alive(store); // the application may close while files arrive
    // Carries the update through its steps, which must run in this order: fetchAndVerify, stage,
    // exchange, commit. Each starts only if the one before reported no failure.
    SkillUpdate run(store->rootHome(), store->manifestPath(), request.plan);
    QCoro::Task<std::optional<SkillFailure>> fetching
        = run.fetchAndVerify(token, cancellation, inFlight, request.blobs);
    std::optional<SkillFailure> failure = co_await fetching;
    // Tested after each wait and before `store` is used again, as the raw pointer may dangle by
    // then.
    if (!alive)
        co_return canceled();
    if (!failure) {
        // The new version is written on a worker, as an installation's is, so the window keeps drawing.
        const QFuture<std::optional<SkillFailure>> staging
            = QtConcurrent::run([&run, cancellation] { return run.stage(cancellation); });
        failure = co_await staging;
        if (!alive)
            co_return canceled();
    }
    if (!failure) {
        // One lock from the final check through the commit: a removal or update in another process
        // waits for it, and then sees the new record.
        const Expected<SkillManifest::Lock, QString> lock = SkillManifest::lock(store->manifestPath());
        // Without the lock nothing is exchanged, and the lock's error becomes the failure.
        // commit() gets writeRecords as its way to change the manifest under the same lock.
        failure = lock ? run.exchange(*lock) : std::optional(SkillFailure::platform(lock.error()));
        if (!failure)
            failure = run.commit(*lock, writeRecords);
    }
    // Runs after a failure too, so the store shows what is on disk. The lock's block has ended by
    // now.
    store->reload();
    co_return failure;
}

QString doneNote(const SkillUpdateCheck::Plan &plan)
{
    QStringList agents;
    for (const ManagedSkill &record : plan.records)
        agents.append(record.target);
    // For a skill "pdf" with targets "a" and "b" this starts "Updated pdf for a, b to " and then
    // gives the first 12 characters of the commit.
    return u"Updated "_s + plan.latest.name + u" for "_s + agents.join(u", "_s) + u" to "_s
        + plan.latestCommit.sha.left(12) + u". No downloaded code was executed."_s;
}

QList<SkillUpdateStatus> statusesAfter(const SkillUpdateCheck::Plan &plan)
{
    QList<SkillUpdateStatus> current;
    // The new commit is both installed and latest, so no further check is needed; changes and
    // failure stay empty.
    for (const ManagedSkill &record : plan.records)
        current.append({record.id, record.skillName, record.target, record.repository, plan.latestCommit.sha,
            plan.latestCommit.sha, SkillUpdateStatus::State::UpToDate, {}, {}});
    return current;
}

} // namespace SkillUpdateOperations
