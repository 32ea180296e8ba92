// SPDX-License-Identifier: MIT
#include "otherskilllistmodel.h"

#include "skills/local/installedskillstore.h"

using namespace Qt::StringLiterals;

// Holds no rows of its own: the count and the data are read from the store on each call, so
// `store` must stay alive as long as the model is used.
OtherSkillListModel::OtherSkillListModel(const InstalledSkillStore *store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
{
    // The store has already dropped its listing when it says so; the rows are read again on demand.
    connect(store, &InstalledSkillStore::otherSkillsChanged, this, [this] {
        beginResetModel();
        endResetModel();
        Q_EMIT countChanged();
    });
}

void OtherSkillListModel::setFilter(const QString &filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    Q_EMIT filterChanged();
    // No row is hidden here; only its match flag can change, so one signal covers rows 0 to rows -
    // 1 and names that role alone.
    if (const int rows = rowCount(); rows > 0)
        Q_EMIT dataChanged(index(0), index(rows - 1), {MatchesRole});
}

bool OtherSkillListModel::matches(const InventorySkill &skill, const QString &filter)
{
    const QString wanted = filter.trimmed();
    if (wanted.isEmpty())
        return true;
    // The spaces keep the fields apart: a name ending in "git" before a description starting with
    // "hub" doesn't match "github".
    const QString text = skill.name + u' ' + skill.description + u' ' + skill.sourceText() + u' ' + skill.agent();
    return text.contains(wanted, Qt::CaseInsensitive);
}

int OtherSkillListModel::rowCount(const QModelIndex &parent) const
{
    // Only the invalid parent, the root of the list, has rows; a row has no children.
    return parent.isValid() ? 0 : int(m_store->otherSkills().size());
}

QVariant OtherSkillListModel::data(const QModelIndex &index, int role) const
{
    // Refuses an index of another model or past the last row before at() relies on it.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const InventorySkill &skill = m_store->otherSkills().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return skill.name;
    case SkillRole:
        return QVariant::fromValue(skill);
    case MatchesRole:
        return matches(skill, m_filter);
    }
    return {};
}

QHash<int, QByteArray> OtherSkillListModel::roleNames() const
{
    return {{SkillRole, "skill"}, {MatchesRole, "matches"}};
}
