// SPDX-License-Identifier: MIT
#pragma once

#include "platform/expected.h"
#include "skills/core/skillrecords.h"
#include "skills/core/skillscope.h"
#include "skills/local/installedskill.h"
#include "skills/local/otherskilllistmodel.h"
#include "skills/local/skillinventory.h"
#include "skills/local/skillmanifest.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QVariantList>

#include <optional>

// The skills on this computer, for the whole application: the record of what Lumarin installed (read
// and changed only here, under the manifest's lock), the skills other tools put into the agent folders,
// and the two operations on an installed skill that need no new version: verify and remove. The window
// and the terminal share one store; the screens' controllers keep only what their screens show.
class InstalledSkillStore : public QObject
{
    Q_OBJECT
    // Why the record of installed skills can't be read; empty while it can. Nothing installs, updates or
    // removes a skill until it is repaired.
    Q_PROPERTY(QString manifestProblem READ manifestProblem NOTIFY manifestProblemChanged FINAL)
    Q_PROPERTY(QString inventoryNote READ inventoryNote NOTIFY otherSkillsChanged FINAL)
    // Skills in the agent folders that Lumarin did not install, as rows for a list that filters them by
    // the search text.
    Q_PROPERTY(OtherSkillListModel *otherSkillList READ otherSkillList CONSTANT FINAL)

public:
    // Without a home root the user's home folder and data folder are used. The root is normalised
    // ("." and ".." removed) without resolving symbolic links.
    explicit InstalledSkillStore(std::optional<QString> homeRoot = std::nullopt, QObject *parent = nullptr);

    [[nodiscard]] QString rootHome() const { return m_rootHome; }
    [[nodiscard]] QString manifestPath() const { return m_manifestPath; }
    [[nodiscard]] const QList<ManagedSkill> &installed() const { return m_installed; }
    [[nodiscard]] QString manifestProblem() const { return m_manifestProblem; }
    [[nodiscard]] const QList<InventorySkill> &otherSkills() const { return inventory().skills; }
    // The skills in a scope's agent folders that Lumarin did not install there.
    [[nodiscard]] QList<InventorySkill> otherSkills(const SkillScope &scope) const;
    [[nodiscard]] QString inventoryNote() const { return inventory().note; }
    [[nodiscard]] OtherSkillListModel *otherSkillList() const { return m_otherSkillList; }
    // Agents that would load a skill of that name from more than one folder, one sentence each.
    // For a project, its agent folders and the user's own both count. For the user's own, so do the
    // folders of `projects` (those the user works in), each on its own: an agent loads one project.
    [[nodiscard]] QStringList duplicateNotes(const QString &skillName, const QList<SkillTarget> &agents,
        const SkillScope &scope = SkillScope::user(), const QStringList &projects = {}) const;
    // The records installed together with `record`: same repository, skill, path and commit.
    [[nodiscard]] QList<ManagedSkill> installedTogether(const ManagedSkill &record) const;

    // Settles what killed runs left behind, re-reads the manifest (a damaged file leaves the list as it
    // is and sets the problem) and looks again at the skills other tools put into the agent folders.
    Q_INVOKABLE void reload();
    // Reads the manifest again and refuses, naming the file, while it can't be read, and for a project
    // while its folder can't be opened or its lock can't be read: every change of skills starts here,
    // before anything is fetched, written or deleted.
    [[nodiscard]] std::optional<SkillFailure> refuseUnreadable(const SkillScope &scope = SkillScope::user());
    // The records of one scope, in the manifest's order.
    [[nodiscard]] QList<ManagedSkill> installedIn(const SkillScope &scope) const;
    // Keeps an unreadable manifest aside under a dated name and starts a new list; the kept file's name.
    [[nodiscard]] Expected<QString, QString> repair(const QDateTime &now);
    // Applies `change` to the manifest as it is on disk now, under its lock (taken here, or held by the
    // caller), and shows the result; the failure's description, if any.
    [[nodiscard]] std::optional<QString> change(const SkillManifest::Change &change);
    [[nodiscard]] std::optional<QString> change(const SkillManifest::Lock &lock, const SkillManifest::Change &change);
    // Deletes an installed skill's folder, only while it is exactly as installed, and its record.
    [[nodiscard]] std::optional<SkillFailure> remove(const ManagedSkill &record);
    // What a removal and a repair tell the user once done.
    [[nodiscard]] static QString removedNote(const ManagedSkill &record);
    [[nodiscard]] static QString repairedNote(const QString &keptAs);
    // The installed folder, file by file, against its pinned files (fetched when the record has none).
    [[nodiscard]] QCoro::Task<Expected<SkillFileDifferences, SkillFailure>> verify(
        ManagedSkill record, QString token) const;
    // Marks the listing of the agent folders out of date; it is read again when next asked for, so
    // start-up and terminal commands that never show it don't pay for walking the folders.
    void refreshInventory();

Q_SIGNALS:
    void installedChanged();
    void manifestProblemChanged();
    void otherSkillsChanged();

private:
    [[nodiscard]] std::optional<SkillFailure> refuseUnreadableManifest();
    // Takes the record by value: the caller's may live in the list this replaces.
    [[nodiscard]] std::optional<SkillFailure> removeFolderAndRecord(ManagedSkill record);
    // Renames the checked folder out of the skills folder to the hidden `name` beside it; false when it
    // couldn't be moved (then nothing moved).
    [[nodiscard]] bool moveAside(
        const ManagedSkill &record, const InstalledSkill::Folder &folder, const QString &name) const;
    // Renames it back from `name` to the record's own, only while nothing took that name meanwhile.
    [[nodiscard]] bool moveBack(
        const ManagedSkill &record, const InstalledSkill::Folder &folder, const QString &name) const;
    // Nothing at all is left where the record's folder was (no link, no file), and its root is there.
    [[nodiscard]] bool goneWithoutTrace(const ManagedSkill &record) const;
    void setInstalled(const QList<ManagedSkill> &installed);
    void watchManifestFolder();
    [[nodiscard]] const SkillInventory::Listing &inventory() const;

    QString m_rootHome;
    QString m_manifestPath;
    QList<ManagedSkill> m_installed;
    QString m_manifestProblem;
    QFileSystemWatcher m_manifestWatcher;
    OtherSkillListModel *m_otherSkillList = nullptr;
    mutable std::optional<SkillInventory::Listing> m_inventory; // the other skills; none while out of date
};
