// SPDX-License-Identifier: MIT
#pragma once

#include "platform/expected.h"
#include "platform/fd.h"
#include "skills/core/skillrecords.h"
#include "skills/local/skillmanifest.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// What an installation, update or removal means to do, written before it changes anything: the hidden
// folders it stages in (or moves a removed copy to), beside each agent's skills folder, and the record
// each agent gets once the new version is in place (or loses once the old one is gone). The run holds a
// lock on its intent while it lives; an intent whose lock is free was left by a run that was killed,
// and the next load settles it by the digests it finds, so no half-done run leaves a wrong record, a
// lock out of step or an unexplained folder behind.
struct SkillIntent {
    struct Folder {
        QString stagingName; // ".lumarin-…" in the folder that holds the agent's skills folder
        ManagedSkill record; // committed once the skill's folder has record.digest; a removal's record
        QString oldDigest;   // the version an update replaces; empty for an installation
    };
    QString id;
    QList<Folder> folders;
    bool committed = false; // the records are written; the old versions, checked, are being deleted
    // A removal: each folder's record leaves once its copy, checked, is moved to the staging name.
    bool removal = false;
    bool moved = false; // a removal's copies are aside, being deleted

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static std::optional<SkillIntent> fromJson(const QJsonValue &value);
};

namespace SkillIntents {

// Held by a running run: its intent stays on disk, locked, until the handle goes, which deletes it.
class Handle
{
public:
    Handle(QString path, Fd file);
    ~Handle();
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    // Rewrites the intent as the run moves on; false when it couldn't be written.
    bool update(const SkillIntent &intent);
    // Leaves the intent for the next load to settle, as a killed run's would be.
    void keep();

private:
    QString m_path;
    Fd m_file;
};

// Writes the intent under the manifest's lock, beside the manifest, and keeps it locked.
[[nodiscard]] Expected<std::unique_ptr<Handle>, QString> begin(const QString &manifestPath, const SkillIntent &intent);
// The same while the caller holds the manifest's lock.
[[nodiscard]] Expected<std::unique_ptr<Handle>, QString> begin(
    const SkillManifest::Lock &lock, const SkillIntent &intent);

// Settles every intent whose run is gone, under the manifest's lock. For each of its folders: the new
// version in place commits the record and deletes the old copy; anything else deletes the staging
// copy, which then holds downloaded bytes only. A staging folder that may hold the only copy of
// something else is kept, with its intent, so it stays explained. A removal that moved its copy aside
// is finished (the copy deleted, the record and its lock entry gone); one that hadn't keeps the copy,
// its record and its lock entry. Only the staging folders an intent names are ever deleted.
void reconcile(const QString &manifestPath, const QString &rootHome);

} // namespace SkillIntents
