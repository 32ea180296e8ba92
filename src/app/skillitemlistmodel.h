// SPDX-License-Identifier: MIT
#pragma once

#include "app/samplecatalog.h"

#include <QAbstractListModel>

// Curated skills as a list the screens draw tile by tile.
class SkillItemListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)

public:
    // Starts above Qt::UserRole to stay clear of the roles Qt defines itself.
    enum Role { SkillRole = Qt::UserRole + 1 };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int count() const { return int(m_skills.size()); }
    void setSkills(const QList<SkillItem> &skills);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    // Lets a QML delegate read the whole item as `skill`.
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    // Sent only when the number of skills differs; a new list of equal length shows up as a model
    // reset alone.
    void countChanged();

private:
    QList<SkillItem> m_skills;
};
