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

QCoro::Task<Expected<QList<ManagedSkill>, SkillFailure>> install(
    InstalledSkillStore *store, Request request, QString token, Cancellation cancellation, int inFlight)
{
    const QPointer<InstalledSkillStore> alive(store); // the application may close while files arrive
    SkillInstallation run(
        request.scope, store->rootHome(), store->manifestPath(), request.scan, request.candidate, request.targets);
    std::optional<SkillFailure> failure;
    if (!request.risksAccepted)
        failure = SkillFailure::unsafe(u"Review the source and acknowledge the risks first."_s);
    else if (!request.reviewFinished)
        failure = SkillFailure::unsafe(reviewUnfinishedText);
    else
        failure = store->refuseUnreadable(request.scope);
    // Only a record whose folder is really gone is replaced; the rest still hold their folders.
    QList<ManagedSkill> replacing = request.replacing;
    replacing.removeIf([store](const ManagedSkill &record) {
        return InstalledSkill::state(record, store->rootHome()) != InstalledSkill::State::Missing;
    });
    QList<ManagedSkill> others = store->installed();
    others.removeIf([&replacing](const ManagedSkill &record) { return replacing.contains(record); });
    if (!failure)
        failure = run.checkDestinations(others);
    if (!failure)
        failure = co_await run.fetchAndVerify(token, cancellation, inFlight, request.reviewedBlobs);
    if (!alive)
        co_return Unexpected(SkillFailure::platform(operationCanceledText()));
    if (!failure) {
        // Writing megabytes and reading them back for the digest happen on a worker, so the window
        // keeps drawing; the run is touched by nothing else meanwhile.
        const QFuture<std::optional<SkillFailure>> writing = QtConcurrent::run([&run, cancellation] {
            std::optional<SkillFailure> failed = run.stage(cancellation);
            if (!failed)
                failed = run.moveIntoPlace();
            if (!failed)
                failed = run.verifyWritten();
            return failed;
        });
        failure = co_await writing;
        if (!alive) {
            run.rollBack();
            co_return Unexpected(SkillFailure::platform(operationCanceledText()));
        }
    }
    const QList<ManagedSkill> records = run.records();
    if (!failure) {
        if (const std::optional<QString> written
            = store->change([&records, &replacing](QList<ManagedSkill> &skills) {
                  skills.removeIf([&replacing](const ManagedSkill &skill) { return replacing.contains(skill); });
                  skills += records;
              }))
            failure = SkillFailure::platform(*written);
    }
    if (failure) {
        run.rollBack(); // only what this run moved into place
        co_return Unexpected(*failure);
    }
    store->reload();
    co_return records;
}

QString doneNote(const QString &skillName, const QList<ManagedSkill> &records)
{
    QStringList targets;
    for (const ManagedSkill &record : records)
        targets.append(record.target);
    return u"Installed "_s + skillName + u" for "_s + targets.join(u", "_s) + u". No downloaded code was executed."_s;
}

} // namespace SkillInstall
