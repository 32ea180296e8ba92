// SPDX-License-Identifier: MIT
#include "githubrepolistmodel.h"

#include <algorithm>

void GitHubRepoListModel::setRepos(const QList<GitHubRepo> &repos)
{
    if (repos == m_repos)
        return;
    const bool appends = repos.size() > m_repos.size() && std::equal(m_repos.cbegin(), m_repos.cend(), repos.cbegin());
    if (appends) {
        beginInsertRows({}, int(m_repos.size()), int(repos.size()) - 1);
        m_repos = repos;
        endInsertRows();
    } else {
        beginResetModel();
        m_repos = repos;
        endResetModel();
    }
    Q_EMIT countChanged();
    Q_EMIT fullNamesChanged();
}

QStringList GitHubRepoListModel::fullNames() const
{
    QStringList names;
    names.reserve(m_repos.size());
    for (const GitHubRepo &repo : m_repos)
        names.append(repo.full_name);
    return names;
}

int GitHubRepoListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_repos.size());
}

QVariant GitHubRepoListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const GitHubRepo &repo = m_repos.at(index.row());
    switch (role) {
    case RepoRole:
        return QVariant::fromValue(repo);
    case FullNameRole:
    case Qt::DisplayRole:
        return repo.full_name;
    }
    return {};
}

QHash<int, QByteArray> GitHubRepoListModel::roleNames() const
{
    return {{RepoRole, "repo"}, {FullNameRole, "fullName"}};
}
