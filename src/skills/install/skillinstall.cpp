// SPDX-License-Identifier: MIT
#include "skillinstall.h"

#include "skills/install/skillinstallation.h"
#include "skills/local/installedskill.h"
#include "skills/local/installedskillstore.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace SkillInstall {

namespace {

// Findings that arrived after the files were written would come too late to be read.
const QString reviewUnfinishedText
    = u"The content review of these files hasn't finished. Nothing is written before it has."_s;

} // namespace

std::optional<SkillFailure> checkDestinations(const InstalledSkillStore &store, const SkillInspection &scan,
    const SkillCandidate &candidate, const QList<SkillTarget> &targets, const SkillScope &scope)
{
    const SkillInstallation run(scope, store.rootHome(), store.manifestPath(), scan, candidate, targets);
    return run.checkDestinations(store.installed());
}

namespace {

// One request of a batch on its way: its transaction, the records it replaces, and how it failed.
struct Run {
    std::unique_ptr<SkillInstallation> installation;
    QList<ManagedSkill> replacing;
    std::optional<SkillFailure> failure;
};

// `refused`: why the request's scope can't be changed now, asked once for every request of that scope.
Run prepared(InstalledSkillStore *store, const Request &request, const std::optional<SkillFailure> &refused)
{
    Run run{std::make_unique<SkillInstallation>(request.scope, store->rootHome(), store->manifestPath(), request.scan,
                request.candidate, request.targets),
        request.replacing, std::nullopt};
    if (!request.risksAccepted)
        run.failure = SkillFailure::unsafe(u"Review the source and acknowledge the risks first."_s);
    else if (!request.reviewFinished)
        run.failure = SkillFailure::unsafe(reviewUnfinishedText);
    else
        run.failure = refused;
    // Only a record whose folder is really gone is replaced; the rest still hold their folders.
    run.replacing.removeIf([store](const ManagedSkill &record) {
        return InstalledSkill::state(record, store->rootHome()) != InstalledSkill::State::Missing;
    });
    QList<ManagedSkill> others = store->installed();
    others.removeIf([&run](const ManagedSkill &record) { return run.replacing.contains(record); });
    if (!run.failure)
        run.failure = run.installation->checkDestinations(others);
    return run;
}

// Writes one run's copies and reads them back; on a worker, touched by nothing else meanwhile.
void write(Run &run, const Cancellation &cancellation)
{
    if (run.failure)
        return;
    run.failure = run.installation->stage(cancellation);
    if (!run.failure)
        run.failure = run.installation->moveIntoPlace();
    if (!run.failure)
        run.failure = run.installation->verifyWritten();
}

} // namespace

QCoro::Task<Expected<QList<ManagedSkill>, SkillFailure>> install(
    InstalledSkillStore *store, Request request, QString token, Cancellation cancellation, int inFlight)
{
    QCoro::Task<QList<Expected<QList<ManagedSkill>, SkillFailure>>> installing
        = installAll(store, {std::move(request)}, std::move(token), std::move(cancellation), inFlight);
    co_return (co_await installing).first();
}

QCoro::Task<QList<Expected<QList<ManagedSkill>, SkillFailure>>> installAll(
    InstalledSkillStore *store, QList<Request> requests, QString token, Cancellation cancellation, int inFlight)
{
    const QPointer<InstalledSkillStore> alive(store); // the application may close while files arrive
    const auto canceled = [&requests] {
        return QList<Expected<QList<ManagedSkill>, SkillFailure>>(
            requests.size(), Unexpected(SkillFailure::platform(operationCanceledText())));
    };
    std::vector<Run> runs;
    QMap<QString, std::optional<SkillFailure>> refusals; // by project; the user's own under ""
    for (const Request &request : std::as_const(requests)) {
        if (!refusals.contains(request.scope.project))
            refusals.insert(request.scope.project, store->refuseUnreadable(request.scope));
        runs.push_back(prepared(store, request, refusals.value(request.scope.project)));
        Run &run = runs.back();
        if (!run.failure) {
            QCoro::Task<std::optional<SkillFailure>> fetching
                = run.installation->fetchAndVerify(token, cancellation, inFlight, request.reviewedBlobs);
            run.failure = co_await fetching;
        }
        if (!alive)
            co_return canceled();
    }
    // Writing megabytes and reading them back for the digest happen on workers, so the window keeps
    // drawing; the runs are independent (each has folders of its own) and are written side by side.
    const QFuture<void> writing = QtConcurrent::map(runs, [cancellation](Run &run) { write(run, cancellation); });
    co_await writing;
    if (!alive) {
        for (Run &run : runs)
            run.installation->rollBack();
        co_return canceled();
    }
    // One change of the record for every run that wrote its copies.
    const bool anyWritten = std::ranges::any_of(runs, [](const Run &run) { return !run.failure; });
    const std::optional<QString> written
        = !anyWritten ? std::nullopt : store->change([&runs](QList<ManagedSkill> &skills) {
              for (const Run &run : runs) {
                  if (run.failure)
                      continue;
                  skills.removeIf([&run](const ManagedSkill &skill) { return run.replacing.contains(skill); });
                  skills += run.installation->records();
              }
          });
    QList<Expected<QList<ManagedSkill>, SkillFailure>> results;
    for (Run &run : runs) {
        if (!run.failure && written)
            run.failure = SkillFailure::platform(*written);
        if (run.failure)
            run.installation->rollBack(); // only what this run moved into place
        results.append(run.failure ? Expected<QList<ManagedSkill>, SkillFailure>(Unexpected(*run.failure))
                                   : Expected<QList<ManagedSkill>, SkillFailure>(run.installation->records()));
    }
    store->reload();
    co_return results;
}

QString doneNote(const QString &skillName, const QList<ManagedSkill> &records)
{
    QStringList targets;
    for (const ManagedSkill &record : records)
        targets.append(record.target);
    return u"Installed "_s + skillName + u" for "_s + targets.join(u", "_s) + u". No downloaded code was executed."_s;
}

} // namespace SkillInstall
