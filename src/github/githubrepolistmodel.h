// SPDX-License-Identifier: MIT
#pragma once

#include "github/githubrepo.h"

#include <QAbstractListModel>
#include <QStringList>

// Repositories as a list the screens draw card by card. Appending adds rows, so the cards already
// shown stay as they are; replacing the whole list resets it.
class GitHubRepoListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    // The rows' full names, so that a binding can ask whether a repository is in the list.
    Q_PROPERTY(QStringList fullNames READ fullNames NOTIFY fullNamesChanged FINAL)

public:
    enum Role { RepoRole = Qt::UserRole + 1, FullNameRole };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] const QList<GitHubRepo> &repos() const { return m_repos; }
    [[nodiscard]] int count() const { return int(m_repos.size()); }
    [[nodiscard]] QStringList fullNames() const;
    // Keeps the rows the list starts with and adds the rest; anything else replaces the list.
    void setRepos(const QList<GitHubRepo> &repos);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void fullNamesChanged();

private:
    QList<GitHubRepo> m_repos;
};
