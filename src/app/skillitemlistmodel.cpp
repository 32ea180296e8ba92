// SPDX-License-Identifier: MIT
#include "skillitemlistmodel.h"

void SkillItemListModel::setSkills(const QList<SkillItem> &skills)
{
    // Items compare by id, so a list with the same ids in the same order causes no reset.
    if (skills == m_skills)
        return;
    // Compared before the assignment below overwrites the old list; the signal waits until the
    // reset has ended, so listeners read the new count.
    const bool counted = skills.size() != m_skills.size();
    beginResetModel();
    m_skills = skills;
    endResetModel();
    if (counted)
        Q_EMIT countChanged();
}

int SkillItemListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows exist only under the invalid root index.
    return parent.isValid() ? 0 : int(m_skills.size());
}

QVariant SkillItemListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SkillItem &skill = m_skills.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return skill.name;
    case SkillRole:
        return QVariant::fromValue(skill);
    }
    return {};
}

QHash<int, QByteArray> SkillItemListModel::roleNames() const
{
    return {{SkillRole, "skill"}};
}
