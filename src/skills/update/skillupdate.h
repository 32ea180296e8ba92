// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cancellation.h"
#include "platform/expected.h"
#include "platform/fd.h"
#include "skills/local/skillintents.h"
#include "skills/local/skillmanifest.h"
#include "skills/source/verifiedfetch.h"
#include "skills/update/skillupdatecheck.h"

#include <QCoroTask>
#include <QMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One update of an installed skill for every agent it was installed for. The new version is fetched
// and proven file by file as an installation does, staged in a hidden folder beside each agent's
// skills folder (named in an intent first), and swapped with the installed folder in one atomic
// exchange only while that folder is exactly as installed. Until the records are rewritten every step
// can be undone: a failure exchanges the folders back, and destroying the run removes what is left in
// staging, so edits are never lost. A run killed part-way is settled by its intent at the next load.
class SkillUpdate
{
public:
    using Failure = std::optional<SkillFailure>;
    // Rewrites the manifest records to the updated ones while the lock is held; returns the failure's
    // description, if any.
    using RecordWriter
        = std::function<std::optional<QString>(const SkillManifest::Lock &lock, const QList<ManagedSkill> &updated)>;

    SkillUpdate(QString rootHome, QString manifestPath, SkillUpdateCheck::Plan plan);
    ~SkillUpdate();
    SkillUpdate(const SkillUpdate &) = delete;
    SkillUpdate &operator=(const SkillUpdate &) = delete;

    // Every file of the new version, proven by its blob id; files in `known` are proven again instead.
    [[nodiscard]] QCoro::Task<Failure> fetchAndVerify(
        QString token, Cancellation cancellation, int inFlight, VerifiedBlobs known);
    // Refuses an edited or missing installed folder before anything is written, then records the
    // intent and stages the new version beside each agent's skills folder.
    [[nodiscard]] Failure stage(const Cancellation &cancellation);
    // Under the manifest's lock, held through the commit so that no removal or other update comes in
    // between: swaps each installed folder with its staged version. A folder edited since staging is
    // swapped back at once and refused.
    [[nodiscard]] Failure exchange(const SkillManifest::Lock &lock);
    // Checks that every exchanged folder holds exactly the proven files, writes the updated records,
    // then deletes the old versions through the folders opened when they were checked. If anything
    // fails the old versions are swapped back.
    [[nodiscard]] Failure commit(const SkillManifest::Lock &lock, const RecordWriter &write);

private:
    struct Staged {
        ManagedSkill record;
        Fd agentFolder;
        Fd stagingParent;
        QString stagingName;
        Fd oldVersion; // the installed version once exchanged, opened where it was checked
        bool exchanged = false;
        bool keep = false; // holds the only copy of the installed version; never deleted
    };

    [[nodiscard]] Failure refuseEdited(const Staged &staged) const;
    // Swaps the exchanged folders back; returns `failure`, naming where the previous version of any
    // folder that couldn't be swapped back is kept.
    [[nodiscard]] SkillFailure exchangeBack(const SkillFailure &failure);
    [[nodiscard]] QList<ManagedSkill> updatedRecords() const;

    QString m_rootHome;
    QString m_manifestPath;
    SkillUpdateCheck::Plan m_plan;
    VerifiedContents m_contents; // verified bytes by relative path
    QString m_expectedDigest;    // of the proven files, as every exchanged folder must be
    SkillIntent m_intentRecord;
    std::unique_ptr<SkillIntents::Handle> m_intent;
    std::vector<Staged> m_staged;
};
