// SPDX-License-Identifier: MIT
#include "skillrestore.h"

#include "skills/core/skillfilechanges.h"
#include "skills/inspect/skillcontentreview.h"
#include "skills/inspect/skillupstream.h"
#include "skills/install/skillinstall.h"
#include "skills/local/directorydigest.h"
#include "skills/local/installedskill.h"
#include "skills/local/installedskillstore.h"
#include "skills/update/skillupdateoperations.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;
using Placement = ProjectVerification::Placement;

namespace SkillRestore {

namespace {

QList<SkillSourceFile> byPath(QList<SkillSourceFile> files)
{
    std::ranges::sort(files, {}, &SkillSourceFile::path);
    return files;
}

QString agentsText(const QList<SkillTarget> &agents)
{
    QStringList names;
    for (SkillTarget agent : SkillTargets::sortedByRawValue(agents))
        names.append(SkillTargets::rawValue(agent));
    return names.join(u", "_s);
}

// Why a copy that differs from the lock is left as it is; empty when Lumarin may update it.
QString refusal(const std::optional<ManagedSkill> &record, const ProjectLock::Entry &entry, const QString &home)
{
    if (!record)
        return u"It differs from the lock, and Lumarin didn't put it here: nothing was replaced."_s;
    if (InstalledSkill::state(*record, home) != InstalledSkill::State::Intact)
        return u"It was edited here. Lumarin won't replace edited files."_s;
    if (record->repository != entry.repository || record->skillPath != entry.skillPath)
        return u"Lumarin installed it here from %1, and the lock names %2. Remove it first."_s.arg(
            record->repository, entry.repository);
    return {};
}

// The steps for one entry: its agents grouped by what their copies need.
QList<Step> stepsFor(const ProjectLock::Entry &entry, const QList<Placement> &placements,
    const QList<ManagedSkill> &records, const QString &home)
{
    Step nothing{entry, Step::Action::Nothing, {}, {}, {}, {}};
    Step install{entry, Step::Action::Install, {}, {}, {}, {}};
    QMap<QString, Step> updates; // by the version installed here
    QList<Step> refused;
    for (const Placement &placement : placements) {
        const auto found = std::ranges::find_if(records, [&](const ManagedSkill &record) {
            return record.skillName == entry.name && record.target == SkillTargets::rawValue(placement.agent);
        });
        const std::optional<ManagedSkill> record = found != records.end() ? std::optional(*found) : std::nullopt;
        if (!placement.blocked.isEmpty()) {
            refused.append({entry, Step::Action::Refuse, {placement.agent},
                record ? QList<ManagedSkill>{*record} : QList<ManagedSkill>(), placement.blocked, {}});
        } else if (placement.state == Placement::State::Exact) {
            nothing.agents.append(placement.agent);
        } else if (placement.state == Placement::State::Missing) {
            install.agents.append(placement.agent);
            if (record)
                install.records.append(*record); // its folder is gone: only the record is dropped
        } else if (const QString reason = refusal(record, entry, home); !reason.isEmpty()) {
            refused.append({entry, Step::Action::Refuse, {placement.agent},
                record ? QList<ManagedSkill>{*record} : QList<ManagedSkill>(), reason, placement.differences});
        } else {
            Step &update = updates[record->installationKey()];
            update.entry = entry;
            update.action = Step::Action::Update;
            update.agents.append(placement.agent);
            update.records.append(*record);
        }
    }
    QList<Step> steps;
    for (const Step &step : {nothing, install}) {
        if (!step.agents.isEmpty())
            steps.append(step);
    }
    return steps + updates.values() + refused;
}

SkillFailure notTheCommitsSkill(const ProjectLock::Entry &entry, const QString &what)
{
    return SkillFailure::invalidSkill(u"The lock's %1 for %2 are not those of %3 at %4. Nothing was written."_s.arg(
        what, entry.name, entry.repository, entry.commit.left(12)));
}

} // namespace

Expected<QList<ProjectLock::Entry>, SkillFailure> readLock(const SkillScope &scope)
{
    const Fd project = ProjectLock::openProject(scope.project);
    if (!project)
        return Unexpected(SkillFailure::projectUnavailable(scope.project));
    const Expected<std::optional<QList<ProjectLock::Entry>>, QString> lock
        = ProjectLock::read(project.get(), scope.project);
    if (!lock)
        return Unexpected(SkillFailure::platform(lock.error()));
    if (!*lock)
        return Unexpected(
            SkillFailure::platform(u"“%1” has no %2. Install a skill into the project to start one."_s.arg(
                scope.project, ProjectLock::fileName)));
    return **lock;
}

QList<Step> Plan::stepsThatWrite() const
{
    QList<Step> writing;
    for (const Step &step : steps) {
        if (step.action == Step::Action::Install || step.action == Step::Action::Update)
            writing.append(step);
    }
    return writing;
}

Expected<Plan, SkillFailure> plan(const InstalledSkillStore &store, const SkillScope &scope)
{
    const Expected<QList<ProjectLock::Entry>, SkillFailure> entries = readLock(scope);
    if (!entries)
        return Unexpected(entries.error());
    Plan plan{scope, *entries, ProjectVerification::verify(scope.project, *entries), {}};
    const QList<ManagedSkill> records = store.installedIn(scope);
    for (const ProjectLock::Entry &entry : *entries) {
        QList<Placement> placements;
        for (const Placement &placement : std::as_const(plan.placements)) {
            if (placement.name == entry.name && entry.agents.contains(placement.agent))
                placements.append(placement);
        }
        plan.steps += stepsFor(entry, placements, records, store.rootHome());
    }
    return plan;
}

namespace {

ManagedSkill pinnedAt(const ProjectLock::Entry &entry)
{
    ManagedSkill pinned;
    pinned.repository = entry.repository;
    pinned.skillPath = entry.skillPath;
    pinned.revision = entry.commit;
    return pinned;
}

// A lock is outside input: its files must be exactly the skill's at its commit, whatever it claims.
QCoro::Task<std::optional<SkillFailure>> proveFileList(ProjectLock::Entry entry, SkillUpstream *upstream)
{
    QCoro::Task<Expected<QList<SkillSourceFile>, SkillFailure>> listing = upstream->installedFiles(pinnedAt(entry));
    const Expected<QList<SkillSourceFile>, SkillFailure> files = co_await listing;
    if (!files)
        co_return files.error();
    if (byPath(*files) != byPath(entry.files))
        co_return notTheCommitsSkill(entry, u"files"_s);
    co_return std::nullopt;
}

// Every locked file of these entries, by its path in the repository, for one archive to bring.
QList<SkillSourceFile> repositoryFiles(const QList<Step> &steps)
{
    QList<SkillSourceFile> files;
    QSet<QString> blobs;
    for (const Step &step : steps) {
        const QString prefix = step.entry.skillPath == u"."_s ? QString() : step.entry.skillPath + u'/';
        for (const SkillSourceFile &file : step.entry.files) {
            if (!blobs.contains(file.sha))
                files.append({prefix + file.path, file.sha, file.size});
            blobs.insert(file.sha);
        }
    }
    return files;
}

// The step's skill read and reviewed from files already proven (any the archive left out come as
// blobs), its digest held against the lock.
QCoro::Task<Expected<Reviewed, SkillFailure>> reviewProven(
    Step step, SkillUpstream *upstream, QString token, Cancellation cancellation, int inFlight)
{
    const ProjectLock::Entry entry = step.entry;
    QCoro::Task<Expected<std::optional<SkillCandidate>, SkillFailure>> reading
        = upstream->candidate(entry.skillPath, entry.files);
    const Expected<std::optional<SkillCandidate>, SkillFailure> candidate = co_await reading;
    if (!candidate)
        co_return Unexpected(candidate.error());
    if (!*candidate || (*candidate)->name != entry.name)
        co_return Unexpected(notTheCommitsSkill(entry, u"name and files"_s));

    Reviewed reviewed{std::move(step), **candidate, {}, upstream->blobs()};
    QCoro::Task<Expected<ContentReview::Result, SkillFailure>> reviewing = SkillContentReview::review(
        {entry.repository, entry.commit, entry.skillPath}, entry.files, token, &reviewed.blobs, inFlight, cancellation);
    Expected<ContentReview::Result, SkillFailure> result = co_await reviewing;
    if (!result)
        co_return Unexpected(SkillFailure::platform(SkillContentReview::failureText(result.error())));
    reviewed.review = std::move(result).value();

    VerifiedContents contents;
    for (const SkillSourceFile &file : entry.files)
        contents.insert(file.path, reviewed.blobs.value(file.sha));
    if (DirectoryDigest::of(contents) != std::optional(entry.digest))
        co_return Unexpected(notTheCommitsSkill(entry, u"digest and files"_s));
    co_return reviewed;
}

using Review = Expected<Reviewed, SkillFailure>;

// The steps of one repository at one commit: its commit and tree are asked for once, every step's file
// list is proven against that tree before any file is fetched, and one archive brings the files of
// every skill locked there.
QCoro::Task<QList<Review>> reviewAtCommit(QList<Step> steps, QString token, Cancellation cancellation, int inFlight)
{
    const ProjectLock::Entry &first = steps.first().entry;
    SkillUpstream upstream(first.repository, token, nullptr, cancellation);
    QList<std::optional<SkillFailure>> refused;
    QList<Step> proven;
    for (const Step &step : std::as_const(steps)) {
        QCoro::Task<std::optional<SkillFailure>> proving = proveFileList(step.entry, &upstream);
        refused.append(co_await proving);
        if (!refused.last())
            proven.append(step);
    }
    if (!proven.isEmpty()) {
        QCoro::Task<std::optional<SkillFailure>> fetching
            = VerifiedFetch::fetch({first.repository, first.commit, u"."_s}, repositoryFiles(proven), token, inFlight,
                &upstream.blobs(), cancellation, std::function<void(qsizetype)>());
        if (const std::optional<SkillFailure> failure = co_await fetching) {
            for (std::optional<SkillFailure> &one : refused)
                one = one.value_or(*failure);
        }
    }
    // The skills are read side by side, each on a worker; nothing more is asked of GitHub unless the
    // archive left a file out.
    std::vector<QCoro::Task<Review>> reading;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (!refused.at(i))
            reading.push_back(reviewProven(steps.at(i), &upstream, token, cancellation, inFlight));
    }
    QList<Review> reviews;
    auto next = reading.begin();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (refused.at(i))
            reviews.append(Unexpected(*refused.at(i)));
        else
            reviews.append(co_await *next++);
    }
    co_return reviews;
}

} // namespace

QCoro::Task<QList<Expected<Reviewed, SkillFailure>>> reviewAll(
    QList<Step> steps, QString token, Cancellation cancellation, int inFlight)
{
    QMap<std::pair<QString, QString>, QList<qsizetype>> atCommit; // step indexes by repository and commit
    for (qsizetype i = 0; i < steps.size(); ++i)
        atCommit[{steps.at(i).entry.repository, steps.at(i).entry.commit}].append(i);
    const QList<QList<qsizetype>> groups = atCommit.values();
    // Repositories are read side by side; the requests of all of them together stay within `inFlight`.
    const int together = int(std::min<qsizetype>(groups.size(), inFlight));
    const int perGroup = std::max(1, inFlight / std::max(1, together));
    QList<Review> reviews(steps.size(), Unexpected(SkillFailure::platform(operationCanceledText())));
    const auto start = [&](qsizetype group) {
        QList<Step> inGroup;
        for (qsizetype index : groups.at(group))
            inGroup.append(steps.at(index));
        return reviewAtCommit(inGroup, token, cancellation, perGroup);
    };
    const auto take = [&](qsizetype group, QList<Review> results) {
        for (qsizetype i = 0; i < results.size(); ++i)
            reviews[groups.at(group).at(i)] = std::move(results[i]);
        return true;
    };
    QCoro::Task<bool> reading = InFlight::inOrder<QList<Review>>(groups.size(), together, start, take);
    co_await reading;
    co_return reviews;
}

namespace {

SkillUpdateCheck::Plan updatePlan(const Reviewed &reviewed)
{
    SkillUpdateCheck::Plan plan;
    plan.records = reviewed.step.records;
    plan.latestCommit = {reviewed.step.entry.commit, {}};
    const ManagedSkill &here = plan.records.first();
    plan.installed = {here.skillPath, here.skillName, {}, here.files.value_or(QList<SkillSourceFile>()), {}};
    plan.latest = reviewed.candidate;
    plan.changes = SkillFileChanges::between(plan.installed.files, plan.latest.files);
    plan.blobs = reviewed.blobs;
    return plan;
}

} // namespace

namespace {

SkillInstall::Request installRequest(const SkillScope &scope, const Reviewed &reviewed)
{
    const ProjectLock::Entry &entry = reviewed.step.entry;
    return {{entry.repository, entry.commit, {reviewed.candidate}}, reviewed.candidate, reviewed.step.agents, scope,
        true, true, reviewed.blobs, reviewed.step.records};
}

// Every copy the step writes is now exactly as locked, whoever wrote it.
bool inPlace(const SkillScope &scope, const Step &step)
{
    ProjectLock::Entry entry = step.entry;
    entry.agents = step.agents;
    return ProjectVerification::allExact(ProjectVerification::verify(scope.project, {entry}));
}

// What a step that wrote, or failed to, tells the user. Another restore of the same clone may have got
// there first: the copy it wrote is the one asked for.
Expected<QString, SkillFailure> outcome(const SkillScope &scope, const Step &step,
    const std::optional<SkillFailure> &failure, const Cancellation &cancellation)
{
    if (failure && !cancellation->isCancelled() && inPlace(scope, step))
        return u"%1 for %2 was already in place at %3."_s.arg(
            step.entry.name, agentsText(step.agents), step.entry.commit.left(12));
    if (failure)
        return Unexpected(*failure);
    return doneText(step);
}

} // namespace

QCoro::Task<QList<Expected<QString, SkillFailure>>> applyAll(InstalledSkillStore *store, SkillScope scope,
    QList<Reviewed> reviewed, bool risksAccepted, QString token, Cancellation cancellation, int inFlight)
{
    QList<Expected<QString, SkillFailure>> outcomes(reviewed.size(), QString());
    if (!risksAccepted) {
        for (Expected<QString, SkillFailure> &one : outcomes)
            one = Unexpected(SkillFailure::unsafe(u"Review the risk notes and the content review first."_s));
        co_return outcomes;
    }
    QList<qsizetype> installing;
    QList<SkillInstall::Request> requests;
    for (qsizetype i = 0; i < reviewed.size(); ++i) {
        const Step &step = reviewed.at(i).step;
        if (step.action == Step::Action::Install) {
            installing.append(i);
            requests.append(installRequest(scope, reviewed.at(i)));
        } else if (step.action == Step::Action::Update) {
            SkillUpdateOperations::Request request{updatePlan(reviewed.at(i)), reviewed.at(i).blobs, true, true};
            QCoro::Task<std::optional<SkillFailure>> updating
                = SkillUpdateOperations::apply(store, std::move(request), token, cancellation, inFlight);
            const std::optional<SkillFailure> failure = co_await updating;
            outcomes[i] = outcome(scope, step, failure, cancellation);
        }
    }
    // The copies to install are written side by side, and their records in one change.
    QCoro::Task<QList<Expected<QList<ManagedSkill>, SkillFailure>>> installs
        = SkillInstall::installAll(store, requests, token, cancellation, inFlight);
    const QList<Expected<QList<ManagedSkill>, SkillFailure>> installed = co_await installs;
    for (qsizetype k = 0; k < installing.size(); ++k) {
        const qsizetype i = installing.at(k);
        const std::optional<SkillFailure> failure
            = installed.at(k) ? std::nullopt : std::optional(installed.at(k).error());
        outcomes[i] = outcome(scope, reviewed.at(i).step, failure, cancellation);
    }
    co_return outcomes;
}

QString stateText(Placement::State state)
{
    switch (state) {
    case Placement::State::Exact:
        return u"Installed"_s;
    case Placement::State::Missing:
        return u"Missing here"_s;
    case Placement::State::Differs:
        return u"Differs"_s;
    }
    return {};
}

QString stepText(const Step &step)
{
    const QString who = step.entry.name + u" for "_s + agentsText(step.agents);
    const QString commit = step.entry.commit.left(12);
    switch (step.action) {
    case Step::Action::Nothing:
        return who + u": in place at "_s + commit;
    case Step::Action::Install:
        return who + u": install at "_s + commit;
    case Step::Action::Update:
        return who + u": update from "_s + step.records.first().revision.left(12) + u" to "_s + commit;
    case Step::Action::Refuse:
        return who + u": left as it is. "_s + step.reason;
    }
    return who;
}

QString doneText(const Step &step)
{
    const QString verb = step.action == Step::Action::Update ? u"Updated"_s : u"Installed"_s;
    const QString preposition = step.action == Step::Action::Update ? u"to"_s : u"at"_s;
    return u"%1 %2 for %3 %4 %5."_s.arg(
        verb, step.entry.name, agentsText(step.agents), preposition, step.entry.commit.left(12));
}

} // namespace SkillRestore
