// SPDX-License-Identifier: MIT
#pragma once

#include "downloads/appupdates.h"
#include "github/githubtokensource.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QString>

// The Updates page's apps: each recorded download with what the last check found for it ("Update
// available", "Up to date", "Changed here", "Missing"), through the same operations as "lumarin app
// check" and "lumarin app update".
class RecordedAppListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged FINAL)
    Q_PROPERTY(QString error READ error NOTIFY outcomeChanged FINAL)
    Q_PROPERTY(QString note READ note NOTIFY outcomeChanged FINAL)

public:
    enum Role { NameRole = Qt::UserRole + 1, RepositoryRole, TagRole, StateRole, LatestRole, PathRole, CanUpdateRole };

    explicit RecordedAppListModel(QString recordPath, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString note() const { return m_note; }

    // Reads the record again; the states are those of the last check, none before one.
    Q_INVOKABLE void reload();
    // Where the check's and the update's token comes from; signed out until it is given one.
    void setTokenSource(GitHubTokenSource token) { m_tokenSource = std::move(token); }
    QCoro::Task<> check();
    QCoro::Task<> update(int row);
    Q_INVOKABLE void startCheck() { check(); }
    Q_INVOKABLE void startUpdate(int row) { update(row); }

Q_SIGNALS:
    void busyChanged();
    void outcomeChanged();

private:
    void setBusy(bool busy);
    void finish(const QString &error, const QString &note);

    QString m_recordPath;
    QList<AppUpdateStatus> m_rows;
    bool m_checked = false;
    bool m_busy = false;
    QString m_error;
    QString m_note;
    GitHubTokenSource m_tokenSource = [] { return QString(); };
};
