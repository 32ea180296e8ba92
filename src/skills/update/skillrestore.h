// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cancellation.h"
#include "platform/expected.h"
#include "platform/net/inflight.h"
#include "skills/core/skillrecords.h"
#include "skills/core/skillscope.h"
#include "skills/inspect/contentreview.h"
#include "skills/local/projectlock.h"
#include "skills/local/projectverification.h"
#include "skills/source/verifiedfetch.h"

#include <QCoroTask>

class InstalledSkillStore;

// Bringing a project's agent folders to exactly what its lumarin.lock.json names. Every entry is held
// against its folders first, offline: an exact copy is left alone, a missing one is installed, a copy
// Lumarin put here at another version and left unchanged is updated, and anything else (edited here,
// or put here by someone else) is refused and left as it is. What would be written is proven against
// the entry's commit on GitHub and reviewed before anything is written, as an install or update is.
namespace SkillRestore {

// The lock of the project `scope` names, checked field by field; refused when the project can't be
// opened without following a link, or has no lock, or its lock can't be read.
[[nodiscard]] Expected<QList<ProjectLock::Entry>, SkillFailure> readLock(const SkillScope &scope);

// What restoring does for one entry and some of its agents.
struct Step {
    enum class Action { Nothing, Install, Update, Refuse };

    ProjectLock::Entry entry;
    Action action = Action::Nothing;
    QList<SkillTarget> agents;
    // Install: records whose folders are gone, dropped before installing; Update: Lumarin's records of
    // the version here, one per agent; Refuse: Lumarin's record of the refused copy, if it has one.
    QList<ManagedSkill> records;
    QString reason;                   // Refuse: why, in a sentence
    SkillFileDifferences differences; // Refuse: how the first refused copy differs from the lock
};

struct Plan {
    SkillScope scope;
    QList<ProjectLock::Entry> entries;                // the lock as it was read
    QList<ProjectVerification::Placement> placements; // every entry and agent, against the lock
    QList<Step> steps;

    [[nodiscard]] QList<Step> stepsThatWrite() const;
};

// Offline: what a restore of the project would do.
[[nodiscard]] Expected<Plan, SkillFailure> plan(const InstalledSkillStore &store, const SkillScope &scope);

// A step that writes, once its files were proven to be the skill at the entry's commit and read.
struct Reviewed {
    Step step;
    SkillCandidate candidate; // the entry as a skill of its commit, with its risk notes
    ContentReview::Result review;
    VerifiedBlobs blobs; // every file, proven
};

// For every step, in the steps' order: asks GitHub for the entry's commit and tree and refuses a lock
// whose files or name are not the skill's at that commit; then fetches, proves and reads every file.
// Repositories are read side by side: each commit and its tree are asked for once, and one archive of a
// commit serves every skill locked at it.
[[nodiscard]] QCoro::Task<QList<Expected<Reviewed, SkillFailure>>> reviewAll(
    QList<Step> steps, QString token, Cancellation cancellation, int inFlight = InFlight::maxRequests);

// Installs or updates as each reviewed step says, and tells what was done ("Installed …"), one outcome
// each in order; the installs are written side by side and recorded in one change. A copy another run
// put in place meanwhile, exactly as locked, is the outcome asked for. Nothing is written unless the
// risks were accepted.
[[nodiscard]] QCoro::Task<QList<Expected<QString, SkillFailure>>> applyAll(InstalledSkillStore *store, SkillScope scope,
    QList<Reviewed> reviewed, bool risksAccepted, QString token, Cancellation cancellation,
    int inFlight = InFlight::maxRequests);

// "Installed", "Missing here", "Differs", for one placement.
[[nodiscard]] QString stateText(ProjectVerification::Placement::State state);
// One line for a step: "frontend-design for Claude Code, Codex: install at 1a2b3c4d5e6f".
[[nodiscard]] QString stepText(const Step &step);
// Once a step is done: "Installed frontend-design for Claude Code at 1a2b3c4d5e6f."
[[nodiscard]] QString doneText(const Step &step);

} // namespace SkillRestore
