// SPDX-License-Identifier: MIT
#include "skillrestore.h"

#include "skills/core/skillfilechanges.h"
#include "skills/inspect/skillcontentreview.h"
#include "skills/inspect/skillupstream.h"
#include "skills/install/skillinstall.h"
#include "skills/local/directorydigest.h"
#include "skills/local/installedskill.h"
#include "skills/local/installedskillstore.h"
#include "skills/update/skillupdates.h"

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
        return Unexpected(SkillFailure::platform(
            u"“%1” has no %2. Install a skill into the project to start one."_s.arg(scope.project, ProjectLock::fileName)));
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

QCoro::Task<Expected<Reviewed, SkillFailure>> review(
    Step step, QString token, Cancellation cancellation, int inFlight)
{
    const ProjectLock::Entry entry = step.entry;
    SkillUpstream upstream(entry.repository, token, nullptr, cancellation);
    ManagedSkill pinned;
    pinned.repository = entry.repository;
    pinned.skillPath = entry.skillPath;
    pinned.revision = entry.commit;
    // A lock is outside input: its files must be exactly the skill's at its commit, whatever it claims.
    QCoro::Task<Expected<QList<SkillSourceFile>, SkillFailure>> listing = upstream.installedFiles(pinned);
    const Expected<QList<SkillSourceFile>, SkillFailure> files = co_await listing;
    if (!files)
        co_return Unexpected(files.error());
    if (byPath(*files) != byPath(entry.files))
        co_return Unexpected(notTheCommitsSkill(entry, u"files"_s));
    QCoro::Task<Expected<std::optional<SkillCandidate>, SkillFailure>> reading
        = upstream.candidate(entry.skillPath, entry.files);
    const Expected<std::optional<SkillCandidate>, SkillFailure> candidate = co_await reading;
    if (!candidate)
        co_return Unexpected(candidate.error());
    if (!*candidate || (*candidate)->name != entry.name)
        co_return Unexpected(notTheCommitsSkill(entry, u"name and files"_s));

    Reviewed reviewed{std::move(step), **candidate, {}, upstream.blobs()};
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

QCoro::Task<std::optional<SkillFailure>> apply(InstalledSkillStore *store, SkillScope scope, Reviewed reviewed,
    bool risksAccepted, QString token, Cancellation cancellation, int inFlight)
{
    if (!risksAccepted)
        co_return SkillFailure::unsafe(u"Review the risk notes and the content review first."_s);
    if (reviewed.step.action == Step::Action::Update) {
        SkillUpdates::Request request{updatePlan(reviewed), reviewed.blobs, true, true};
        QCoro::Task<std::optional<SkillFailure>> updating
            = SkillUpdates::apply(store, std::move(request), token, cancellation, inFlight);
        co_return co_await updating;
    }
    if (reviewed.step.action != Step::Action::Install)
        co_return std::nullopt;
    const ProjectLock::Entry &entry = reviewed.step.entry;
    SkillInstall::Request request{{entry.repository, entry.commit, {reviewed.candidate}}, reviewed.candidate,
        reviewed.step.agents, scope, true, true, reviewed.blobs, reviewed.step.records};
    QCoro::Task<Expected<QList<ManagedSkill>, SkillFailure>> installing
        = SkillInstall::install(store, std::move(request), token, cancellation, inFlight);
    const Expected<QList<ManagedSkill>, SkillFailure> records = co_await installing;
    co_return records ? std::nullopt : std::optional(records.error());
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
