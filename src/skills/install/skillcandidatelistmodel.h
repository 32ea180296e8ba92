// SPDX-License-Identifier: MIT
#pragma once

#include "skills/core/skillrecords.h"

#include <QAbstractListModel>

#include <vector>

// The skills of an inspection as the inspector lists them: grouped by the folder that holds their
// folders (a plugin's skills/ folder, a collection's skills/), by name within a group, and only
// those that match the filter. Matching is on prepared text, so a keystroke over a thousand skills
// costs a pass of substring searches and one reset of the rows.
class SkillCandidateListModel : public QAbstractListModel
{
    Q_OBJECT
    // Words that each must appear in a skill's name, description or folder, ignoring case.
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged FINAL)
    // The rows shown, and every skill of the inspection.
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countChanged FINAL)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        DescriptionRole,
        PathRole,
        // The skill's own folder, under its group's heading: "react-best-practices" for
        // plugins/frontend/skills/react-best-practices, "Repository root" for ".".
        FolderTextRole,
        // The folder its folder sits in ("plugins/frontend/skills"), empty at the repository root:
        // the section the row belongs to.
        GroupRole,
        GroupTextRole,
        // The first row shown of its group, which carries the group's heading.
        OpensGroupRole,
        FileCountRole,
        SizeTextRole,
        FormatWarningsRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    void setCandidates(const QList<SkillCandidate> &candidates);
    [[nodiscard]] QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    [[nodiscard]] int count() const { return int(m_shown.size()); }
    [[nodiscard]] int totalCount() const { return int(m_rows.size()); }
    // The row showing the skill at `path`, or -1 when it is filtered out or unknown.
    Q_INVOKABLE [[nodiscard]] int rowOfPath(const QString &path) const;
    // The skill's group: the folder holding its folder, empty for the root and a top-level folder.
    [[nodiscard]] static QString groupOf(const QString &path);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void filterChanged();
    void countChanged();

private:
    struct Row {
        SkillCandidate candidate;
        QString group;
        QString haystack; // name, description and folder, case-folded and composed
    };
    [[nodiscard]] std::vector<qsizetype> matchingRows() const;

    std::vector<Row> m_rows; // by group, then name
    std::vector<qsizetype> m_shown;
    QString m_filter;
};
