// SPDX-License-Identifier: MIT
#pragma once

#include "skills/core/skillrecords.h"
#include "skills/update/skillupdatestatus.h"

#include <QAbstractListModel>

class InstalledSkillStore;

// The skills Lumarin installed for the user (a project's are listed with its lock), one row per record, each with what
// the last check found for it. A status belongs to the install it was found for: once the record moved to another
// commit (an update or a reinstall since), the status is stale and the row reads as unchecked.
class InstalledSkillListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)

public:
    enum class Status { Unchecked, UpToDate, UpdateAvailable, EditedHere, Missing, MovedUpstream, CouldNotCheck };
    Q_ENUM(Status)
    enum Role {
        RecordRole = Qt::UserRole + 1, // the ManagedSkill
        RecordIdRole,
        StatusRole,       // Status
        StatusTextRole,   // "Update available", …; empty while unchecked
        StatusDetailRole, // the counts of an update, or why a check failed
        StaleRole,        // a status was found, but for an earlier install of this record
        ToneRole,         // Tone: the colour the status is shown in
    };
    Q_ENUM(Role)

    explicit InstalledSkillListModel(const InstalledSkillStore *store, QObject *parent = nullptr);

    [[nodiscard]] int count() const { return rowCount(); }
    // The statuses of the last checks, by record; rows without one read as unchecked.
    void setStatuses(const QList<SkillUpdateStatus> &statuses);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    // The status found for this very install, if any.
    [[nodiscard]] const SkillUpdateStatus *currentStatus(const ManagedSkill &record) const;
    [[nodiscard]] bool stale(const ManagedSkill &record) const;
    void reload();

    const InstalledSkillStore *m_store;
    QList<ManagedSkill> m_records;
    QHash<QString, SkillUpdateStatus> m_statuses; // by record id
};
