// SPDX-License-Identifier: MIT
#pragma once

#include "skills/local/skillinventory.h"

#include <QAbstractListModel>

class InstalledSkillStore;

// The skills other tools put into the agent folders, as rows, each saying whether it matches the
// search text. The folders are walked only once a view asks for the rows.
class OtherSkillListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)

public:
    enum Role { SkillRole = Qt::UserRole + 1, MatchesRole };
    Q_ENUM(Role)

    explicit OtherSkillListModel(const InstalledSkillStore *store, QObject *parent = nullptr);

    [[nodiscard]] QString filter() const { return m_filter; }
    [[nodiscard]] int count() const { return rowCount(); }
    void setFilter(const QString &filter);
    // Whether the skill's name, description, source or agent holds `filter`, ignoring case and the
    // spaces around it; every skill matches an empty one.
    [[nodiscard]] static bool matches(const InventorySkill &skill, const QString &filter);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void filterChanged();
    void countChanged();

private:
    const InstalledSkillStore *m_store;
    QString m_filter;
};
