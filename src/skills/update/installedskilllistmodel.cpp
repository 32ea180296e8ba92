// SPDX-License-Identifier: MIT
#include "installedskilllistmodel.h"

#include "skills/local/installedskillstore.h"

using namespace Qt::StringLiterals;

namespace {

InstalledSkillListModel::Status statusOf(SkillUpdateStatus::State state)
{
    using Status = InstalledSkillListModel::Status;
    switch (state) {
    case SkillUpdateStatus::State::UpToDate:
        return Status::UpToDate;
    case SkillUpdateStatus::State::UpdateAvailable:
        return Status::UpdateAvailable;
    case SkillUpdateStatus::State::EditedHere:
        return Status::EditedHere;
    case SkillUpdateStatus::State::Missing:
        return Status::Missing;
    case SkillUpdateStatus::State::MovedUpstream:
        return Status::MovedUpstream;
    case SkillUpdateStatus::State::CouldNotCheck:
        return Status::CouldNotCheck;
    }
    return Status::CouldNotCheck;
}

} // namespace

InstalledSkillListModel::InstalledSkillListModel(const InstalledSkillStore *store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_records(store->installedIn(SkillScope::user()))
{
    connect(store, &InstalledSkillStore::installedChanged, this, &InstalledSkillListModel::reload);
}

void InstalledSkillListModel::reload()
{
    const qsizetype before = m_records.size();
    beginResetModel();
    m_records = m_store->installedIn(SkillScope::user());
    endResetModel();
    if (m_records.size() != before)
        Q_EMIT countChanged();
}

void InstalledSkillListModel::setStatuses(const QList<SkillUpdateStatus> &statuses)
{
    m_statuses.clear();
    for (const SkillUpdateStatus &status : statuses)
        m_statuses.insert(status.recordID, status);
    if (!m_records.isEmpty())
        Q_EMIT dataChanged(
            index(0), index(int(m_records.size()) - 1), {StatusRole, StatusTextRole, StatusDetailRole, StaleRole});
}

const SkillUpdateStatus *InstalledSkillListModel::currentStatus(const ManagedSkill &record) const
{
    const auto found = m_statuses.constFind(record.id);
    if (found == m_statuses.cend() || found->installedCommit != record.revision)
        return nullptr;
    return &*found;
}

bool InstalledSkillListModel::stale(const ManagedSkill &record) const
{
    return m_statuses.contains(record.id) && !currentStatus(record);
}

int InstalledSkillListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant InstalledSkillListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ManagedSkill &record = m_records.at(index.row());
    const SkillUpdateStatus *status = currentStatus(record);
    switch (role) {
    case Qt::DisplayRole:
        return record.skillName;
    case RecordRole:
        return QVariant::fromValue(record);
    case RecordIdRole:
        return record.id;
    case StatusRole:
        return int(status ? statusOf(status->state) : Status::Unchecked);
    case StatusTextRole:
        return status ? status->text() : QString();
    case StatusDetailRole:
        // Read in a tooltip away from its row, a failure says which skill it is about.
        if (status && status->state == SkillUpdateStatus::State::CouldNotCheck)
            return u"%1 %2: %3"_s.arg(status->text(), record.skillName, status->detail());
        return status ? status->detail() : QString();
    case StaleRole:
        return stale(record);
    case ToneRole:
        return int(status ? status->tone() : Tone::Neutral);
    }
    return {};
}

QHash<int, QByteArray> InstalledSkillListModel::roleNames() const
{
    return {{RecordRole, "record"}, {RecordIdRole, "recordId"}, {StatusRole, "status"}, {StatusTextRole, "statusText"},
        {StatusDetailRole, "statusDetail"}, {StaleRole, "stale"}, {ToneRole, "tone"}};
}
