#pragma once

#include "platform/cancellation.h"
#include "platform/expected.h"
#include "platform/fd.h"
#include "skills/verifiedfetch.h"
#include "skills/skillrecords.h"
#include "skills/skilltarget.h"

#include <QCoroTask>
#include <QMap>

#include <optional>
#include <vector>

// One run of copying a chosen skill into the selected agents' folders. Every file is fetched and
// proven against the pinned tree before anything is written; each agent gets a hidden staging folder
// that appears under its final name in one exclusive rename. Destroying the run removes any staging
// folder still present, so no exit leaves one behind.
class SkillInstallation
{
public:
    using Failure = std::optional<InstallFailure>;

    SkillInstallation(QString rootHome, SkillInspection scan, SkillCandidate candidate, QList<SkillTarget> targets);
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
    [[nodiscard]] Expected<QString, InstallFailure> digestFirstDestination() const;
    [[nodiscard]] QList<ManagedSkill> records(const QString &digest) const;
    // Removes the folders this run moved into place, never following a link.
    void rollBack();

    [[nodiscard]] QString agentFolder(SkillTarget target) const;
    // The agents this run installs for, in the order it installs them.
    [[nodiscard]] const QList<SkillTarget> &targets() const { return m_targets; }

private:
    struct Staged {
        SkillTarget target;
        Fd agentFolder;
        QString stagingName;
    };

    [[nodiscard]] Failure checkDestination(const QString &folder, const QString &name) const;
    [[nodiscard]] QString destination(SkillTarget target) const;

    QString m_rootHome;
    SkillInspection m_scan;
    SkillCandidate m_candidate;
    QList<SkillTarget> m_targets;         // sorted by raw value
    VerifiedContents m_contents; // verified bytes by relative path, in path order
    std::vector<Staged> m_staged;         // descriptors are move-only
    QList<size_t> m_moved;                // indexes into m_staged
};
