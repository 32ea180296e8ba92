// SPDX-License-Identifier: MIT
#pragma once

#include "skills/core/skilltarget.h"
#include "skills/local/installedskill.h"
#include "skills/local/projectlock.h"

#include <QList>
#include <QString>

// A project's skills held against its lock, offline: for each entry and each of its agents, the folder
// PROJECT/<agent folder>/<name> is opened without following a link anywhere below the project folder,
// and every file's blob id and the folder's digest are compared with the lock. A copy is Missing only
// when nothing at all is on its way; a link or a file there makes it differ. Nothing is written.
namespace ProjectVerification {

struct Placement {
    enum class State { Exact, Missing, Differs };

    QString name;
    SkillTarget agent = SkillTarget::Codex;
    State state = State::Missing;
    SkillFileDifferences differences; // for Differs: what is modified, missing or extra
    // For Differs: a link, a file or anything but a folder stands where the copy or its agent folder
    // belongs. Nothing is ever written through it.
    QString blocked;
};

// One placement per entry and agent, in the lock's order and the agents' key order.
[[nodiscard]] QList<Placement> verify(const QString &projectPath, const QList<ProjectLock::Entry> &entries);
// Every copy is present and exactly as locked.
[[nodiscard]] bool allExact(const QList<Placement> &placements);

// A skill folder in one of the project's agent folders that no lock entry names there: an agent loads
// it, yet nothing holds it exact.
struct Unlocked {
    QString name;
    QString path;   // relative to the project: ".github/skills/review"
    QString agents; // every agent that loads it: "GitHub Copilot"
};
// Every such folder in every project folder of the agent table, by folder then name.
[[nodiscard]] QList<Unlocked> unlocked(const QString &projectPath, const QList<ProjectLock::Entry> &entries);

} // namespace ProjectVerification
