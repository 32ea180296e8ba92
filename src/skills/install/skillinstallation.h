// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cancellation.h"
#include "platform/expected.h"
#include "platform/fd.h"
#include "skills/core/agentfolders.h"
#include "skills/core/skillrecords.h"
#include "skills/core/skillscope.h"
#include "skills/core/skilltarget.h"
#include "skills/local/skillintents.h"
#include "skills/source/verifiedfetch.h"

#include <QCoroTask>
#include <QMap>

#include <optional>
#include <vector>

// One run of copying a chosen skill into the selected agents' folders. Every file is fetched and
// proven against the pinned tree before anything is written; each agent gets a hidden staging folder
// beside its skills folder, recorded in an intent first, that appears under its final name in one
// exclusive rename. Destroying the run removes any staging folder still present, so no exit leaves one
// behind, and a killed run's intent lets the next load clean up after it.
class SkillInstallation
{
public:
    using Failure = std::optional<SkillFailure>;

    // Installs into the agent folders of `scope`: a project's, or those under `rootHome`.
    SkillInstallation(SkillScope scope, const QString &rootHome, QString manifestPath, SkillInspection scan,
        SkillCandidate candidate, QList<SkillTarget> targets);
    ~SkillInstallation();
    SkillInstallation(const SkillInstallation &) = delete;
    SkillInstallation &operator=(const SkillInstallation &) = delete;

    // Before any download: names, links on the way, existing folders, and earlier installs.
    [[nodiscard]] Failure checkDestinations(const QList<ManagedSkill> &installed) const;
    // Every file, proven by its blob id, with up to `inFlight` requests overlapping; the failure
    // reported is the first in tree order. Files in `known` are proven again instead of fetched.
    [[nodiscard]] QCoro::Task<Failure> fetchAndVerify(
        QString token, Cancellation cancellation, int inFlight, VerifiedBlobs known);
    [[nodiscard]] Failure stage(const Cancellation &cancellation);
    [[nodiscard]] Failure moveIntoPlace();
    // Every folder moved into place must hold exactly the proven files before any record is written.
    [[nodiscard]] Failure verifyWritten() const;
    [[nodiscard]] QList<ManagedSkill> records() const;
    // Removes the folders this run moved into place, never following a link.
    void rollBack();

    [[nodiscard]] QString agentFolder(SkillTarget target) const;

private:
    struct Staged {
        SkillTarget target;
        Fd agentFolder;
        Fd stagingParent;
        QString stagingName;
        ManagedSkill record; // as the intent names it
    };

    [[nodiscard]] Failure checkDestination(const AgentFolders::Place &place, const QString &name) const;
    [[nodiscard]] QString destination(SkillTarget target) const;
    [[nodiscard]] QString recordedBy(const QString &path) const;
    [[nodiscard]] ManagedSkill record(SkillTarget target) const;

    SkillScope m_scope;
    QString m_root; // the folder holding the agent folders
    QString m_manifestPath;
    SkillInspection m_scan;
    SkillCandidate m_candidate;
    QList<SkillTarget> m_targets; // sorted by raw value
    VerifiedContents m_contents;  // verified bytes by relative path, in path order
    QString m_expectedDigest;     // of the proven files, as every written folder must be
    std::unique_ptr<SkillIntents::Handle> m_intent;
    std::vector<Staged> m_staged; // descriptors are move-only
    QList<size_t> m_moved;        // indexes into m_staged
};
