// SPDX-License-Identifier: MIT
#include "recordedapplistmodel.h"

#include "github/githubreplycache.h"

#include <QPointer>

using namespace Qt::StringLiterals;

RecordedAppListModel::RecordedAppListModel(QString recordPath, QObject *parent)
    : QAbstractListModel(parent)
    , m_recordPath(std::move(recordPath))
{
    reload();
}

int RecordedAppListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RecordedAppListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const AppUpdateStatus &row = m_rows.at(index.row());
    switch (role) {
    case NameRole:
        return row.app.name();
    case RepositoryRole:
        return row.app.repository;
    case TagRole:
        return row.app.tag;
    case StateRole:
        return m_checked ? row.stateText() : QString();
    case LatestRole:
        return row.latestAsset;
    case PathRole:
        return row.app.path;
    case CanUpdateRole:
        return !m_busy && row.state == AppUpdateStatus::State::UpdateAvailable;
    default:
        return {};
    }
}

QHash<int, QByteArray> RecordedAppListModel::roleNames() const
{
    return {{NameRole, "name"}, {RepositoryRole, "repository"}, {TagRole, "tag"}, {StateRole, "state"},
        {LatestRole, "latest"}, {PathRole, "path"}, {CanUpdateRole, "canUpdate"}};
}

void RecordedAppListModel::reload()
{
    const Expected<AppRecordContents, QString> record = AppDownloadRecord(m_recordPath).read();
    beginResetModel();
    m_rows.clear();
    m_checked = false;
    if (record) {
        for (const DownloadedApp &app : record->apps)
            m_rows.append(AppUpdateStatus{app, AppUpdateStatus::State::Failed, {}, {}, {}});
    }
    endResetModel();
    finish(record ? QString() : record.error(), {});
}

QCoro::Task<> RecordedAppListModel::check()
{
    const QString token = m_tokenSource();
    if (m_busy)
        co_return;
    reload();
    setBusy(true);
    QList<DownloadedApp> apps;
    for (const AppUpdateStatus &row : std::as_const(m_rows))
        apps.append(row.app);
    QPointer<RecordedAppListModel> self(this);
    GitHubReplyCache cache(AppUpdates::cachePath());
    QCoro::Task<QList<AppUpdateStatus>> checking = AppUpdates::check(apps, token, &cache);
    const QList<AppUpdateStatus> statuses = co_await checking;
    cache.save();
    if (!self)
        co_return;
    beginResetModel();
    m_rows = statuses;
    m_checked = true;
    endResetModel();
    setBusy(false);
}

QCoro::Task<> RecordedAppListModel::update(int row)
{
    const QString token = m_tokenSource();
    if (m_busy || row < 0 || row >= m_rows.size())
        co_return;
    setBusy(true);
    QPointer<RecordedAppListModel> self(this);
    const DownloadedApp app = m_rows.at(row).app;
    QCoro::Task<Expected<AppSavedPackage, AppDownloadError>> updating
        = AppUpdates::update(app, m_recordPath, token, false);
    const Expected<AppSavedPackage, AppDownloadError> saved = co_await updating;
    if (!self)
        co_return;
    setBusy(false);
    reload();
    if (!saved)
        finish(saved.error().description(), {});
    else
        finish({}, saved->note + u' ' + u"The old file stays at %1."_s.arg(app.path));
}

void RecordedAppListModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {CanUpdateRole});
}

void RecordedAppListModel::finish(const QString &error, const QString &note)
{
    if (error == m_error && note == m_note)
        return;
    m_error = error;
    m_note = note;
    Q_EMIT outcomeChanged();
}
