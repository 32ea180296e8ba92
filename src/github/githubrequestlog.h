// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QString>

// One request Lumarin made in this run, or one it answered from its own cache. No token, header or
// query is kept: only where the request went, whether it was signed in, and how it ended.
struct GitHubRequestRecord {
    QDateTime time;
    QByteArray method;
    QString host;
    QString path;
    int status = 0;   // 0: no HTTP reply (a transport failure or an abort)
    qint64 bytes = 0; // of the reply's body, as received
    qint64 milliseconds = 0;
    bool fromCache = false; // answered by Lumarin's own cache, without a request
    bool signedIn = false;  // sent with an Authorization header

    [[nodiscard]] bool notModified() const { return status == 304; }
    // GitHub leaves a "304 Not Modified" out of the allowance only for a signed-in request; an anonymous
    // one is counted like any other.
    [[nodiscard]] bool uncounted() const { return notModified() && signedIn; }
    // "19:04:31  GET  api.github.com/repos/o/r  200  1.2 kB  83 ms"
    [[nodiscard]] QString line() const;
};

// Every request of this run, newest last, in a bounded list the "Network activity" sheet shows and
// `--verbose` prints. Every session reports here; screens and the terminal only read it.
class GitHubRequestLog : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)

public:
    enum Role { TimeRole = Qt::UserRole + 1, MethodRole, AddressRole, StatusRole, DetailRole, CachedRole };
    static constexpr qsizetype limit = 500;

    // The one log, made on first use; it belongs to the main thread, where records are added.
    [[nodiscard]] static GitHubRequestLog &instance();

    // Adds a record; from another thread, it is handed to the main thread first.
    void record(GitHubRequestRecord record);
    [[nodiscard]] const QList<GitHubRequestRecord> &records() const { return m_records; }
    [[nodiscard]] int count() const { return int(m_records.size()); }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void recorded(const GitHubRequestRecord &record);
    void countChanged();

private:
    using QAbstractListModel::QAbstractListModel;
    void append(const GitHubRequestRecord &record);

    QList<GitHubRequestRecord> m_records;
};
