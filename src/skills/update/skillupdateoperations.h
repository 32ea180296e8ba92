// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cancellation.h"
#include "platform/expected.h"
#include "platform/net/inflight.h"
#include "skills/core/skillrecords.h"
#include "skills/source/verifiedfetch.h"
#include "skills/update/skillupdatecheck.h"
#include "skills/update/skillupdateproposal.h"
#include "skills/update/skillupdatestatus.h"

#include <QCoroTask>

class InstalledSkillStore;
class UserDefaults;

// Checking and updating installed skills, as the window and the terminal both do it. A check writes
// nothing into any agent folder; an update replaces a skill's folders only once the risks are accepted
// and the content review of the new version has finished, and never over local edits.
namespace SkillUpdateOperations {

// Settings: when the last check ended.
inline const QString lastCheckKey = QStringLiteral("SkillUpdatesCheckedAt");

// One status per record, in the records' order; the replies are kept for the next check's
// conditional requests, and the time the check ended is remembered.
[[nodiscard]] QCoro::Task<QList<SkillUpdateStatus>> check(
    InstalledSkillStore *store, UserDefaults &defaults, QList<ManagedSkill> records, QString token);

// An update ready for review: what it would change, and the bytes already proven for it.
struct Reviewed {
    SkillUpdateCheck::Plan plan;
    SkillUpdateProposal proposal;
    VerifiedBlobs blobs;
};

// The update of `records` (one skill at one commit, for one or more agents) to the newest commit,
// with the files its diffs read fetched, proven and diffed on a worker.
[[nodiscard]] QCoro::Task<Expected<Reviewed, SkillFailure>> review(InstalledSkillStore *store,
    QList<ManagedSkill> records, QString token, Cancellation cancellation, int inFlight = InFlight::maxRequests);
// What a review that failed says; and whether it failed because the copies are already current.
[[nodiscard]] QString reviewFailedText(const SkillFailure &failure);
[[nodiscard]] bool foundUpToDate(const SkillFailure &failure, const QList<ManagedSkill> &records);

struct Request {
    SkillUpdateCheck::Plan plan;
    VerifiedBlobs blobs; // proven for the review and by the content review of the new version
    bool risksAccepted = false;
    bool reviewFinished = false; // the content review of the new version read every file to the end
};

// Replaces every agent's copy with the new version and rewrites their records.
[[nodiscard]] QCoro::Task<std::optional<SkillFailure>> apply(InstalledSkillStore *store, Request request, QString token,
    Cancellation cancellation, int inFlight = InFlight::maxRequests);

// "Updated NAME for AGENTS to COMMIT. No downloaded code was executed."
[[nodiscard]] QString doneNote(const SkillUpdateCheck::Plan &plan);
// The records' statuses once the update is done: up to date at the new commit.
[[nodiscard]] QList<SkillUpdateStatus> statusesAfter(const SkillUpdateCheck::Plan &plan);

} // namespace SkillUpdateOperations
