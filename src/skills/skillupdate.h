#pragma once

#include "platform/cancellation.h"
#include "platform/expected.h"
#include "platform/fd.h"
#include "skills/skillupdatecheck.h"
#include "skills/verifiedfetch.h"

#include <QCoroTask>
#include <QMap>

#include <functional>
#include <optional>
#include <vector>

// One update of an installed skill for every agent it was installed for. The new version is fetched
// and proven file by file as an installation does, staged in a hidden folder beside each installed
// one, and swapped with it in one atomic exchange only while the installed folder is exactly as
// installed. Until the records are rewritten every step can be undone: a failure exchanges the
// folders back, and destroying the run removes what is left in staging, so edits are never lost.
class SkillUpdate
{
public:
    using Failure = std::optional<InstallFailure>;
    // Rewrites the manifest records to the updated ones; returns the failure's description, if any.
    using RecordWriter = std::function<std::optional<QString>(const QList<ManagedSkill> &updated)>;

    SkillUpdate(QString rootHome, SkillUpdateCheck::Plan plan);
    ~SkillUpdate();
    SkillUpdate(const SkillUpdate &) = delete;
    SkillUpdate &operator=(const SkillUpdate &) = delete;

    // Every file of the new version, proven by its blob id; files in `known` are proven again instead.
    [[nodiscard]] QCoro::Task<Failure> fetchAndVerify(
        QString token, Cancellation cancellation, int inFlight, VerifiedBlobs known);
    // Refuses an edited or missing installed folder before anything is written, then stages the new
    // version beside each installed folder.
    [[nodiscard]] Failure stage(const Cancellation &cancellation);
    // Swaps each installed folder with its staged version. A folder edited since staging is swapped
    // back at once and refused.
    [[nodiscard]] Failure exchange();
    // Writes the updated records; if that fails the old versions are swapped back. On success the old
    // versions are deleted.
    [[nodiscard]] Failure commit(const RecordWriter &write);

    [[nodiscard]] const SkillUpdateCheck::Plan &plan() const { return m_plan; }

private:
    struct Staged {
        ManagedSkill record;
        Fd agentFolder;
        QString stagingName;
        bool exchanged = false;
        bool keep = false; // holds the only copy of the installed version; never deleted
    };

    [[nodiscard]] Failure refuseEdited(const Staged &staged) const;
    void exchangeBack();
    [[nodiscard]] QList<ManagedSkill> updatedRecords(const QString &digest) const;

    QString m_rootHome;
    SkillUpdateCheck::Plan m_plan;
    VerifiedContents m_contents; // verified bytes by relative path
    std::vector<Staged> m_staged;
};
