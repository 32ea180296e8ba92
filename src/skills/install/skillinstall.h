// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cancellation.h"
#include "platform/expected.h"
#include "platform/net/inflight.h"
#include "skills/core/skillrecords.h"
#include "skills/core/skillscope.h"
#include "skills/core/skilltarget.h"
#include "skills/source/verifiedfetch.h"

#include <QCoroTask>

#include <optional>

class InstalledSkillStore;

// Installing one skill of a pinned repository for one or more agents, as the window and the terminal
// both do it: nothing is fetched before the destinations pass, nothing is written before the risks are
// accepted and the content review of exactly these files has finished, and the records are written
// only once every copy holds exactly the proven files.
namespace SkillInstall {

struct Request {
    SkillInspection scan;
    SkillCandidate candidate;
    QList<SkillTarget> targets;
    SkillScope scope; // the user's own agent folders, or a project's
    bool risksAccepted = false;
    bool reviewFinished = false; // the content review of these files read every one to the end
    VerifiedBlobs reviewedBlobs; // what that review proved, checked once more instead of fetched again
    // Records of earlier copies whose folders are gone, replaced by the new ones in the same change of
    // the record, so a project's lock never loses the skill in between.
    QList<ManagedSkill> replacing;
};

// Whether the skill could go into those agents' folders; needs no network.
[[nodiscard]] std::optional<SkillFailure> checkDestinations(const InstalledSkillStore &store,
    const SkillInspection &scan, const SkillCandidate &candidate, const QList<SkillTarget> &targets,
    const SkillScope &scope = SkillScope::user());

// The records written, one per agent in the order installed; on failure nothing is left behind.
[[nodiscard]] QCoro::Task<Expected<QList<ManagedSkill>, SkillFailure>> install(InstalledSkillStore *store,
    Request request, QString token, Cancellation cancellation, int inFlight = InFlight::maxRequests);

// `install` for each request, one result each in order, their copies written side by side and all of
// their records in one change: a restore of many skills writes the record once.
[[nodiscard]] QCoro::Task<QList<Expected<QList<ManagedSkill>, SkillFailure>>> installAll(InstalledSkillStore *store,
    QList<Request> requests, QString token, Cancellation cancellation, int inFlight = InFlight::maxRequests);

// "Installed NAME for AGENTS. No downloaded code was executed."
[[nodiscard]] QString doneNote(const QString &skillName, const QList<ManagedSkill> &records);

} // namespace SkillInstall
