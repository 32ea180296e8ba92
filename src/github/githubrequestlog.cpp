// SPDX-License-Identifier: MIT
#include "githubrequestlog.h"

#include <QCoreApplication>
#include <QLocale>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

QString sizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString statusText(const GitHubRequestRecord &record)
{
    if (record.fromCache)
        return u"cache"_s;
    return record.status == 0 ? u"failed"_s : QString::number(record.status);
}

// What the row says beside the status: size and time, or where the answer came from.
QString detailText(const GitHubRequestRecord &record)
{
    if (record.fromCache)
        return u"answered from Lumarin's cache"_s;
    const QString time = QString::number(record.milliseconds) % u" ms"_s;
    if (record.notModified())
        return (record.uncounted() ? u"not modified, not counted · "_s : u"not modified, counted · "_s) % time;
    return sizeText(record.bytes) % u" · "_s % time;
}

} // namespace

QString GitHubRequestRecord::line() const
{
    return time.toString(u"HH:mm:ss"_s) % u"  "_s % QString::fromLatin1(method) % u"  "_s % host % path % u"  "_s
        % statusText(*this) % u"  "_s % detailText(*this);
}

GitHubRequestLog &GitHubRequestLog::instance()
{
    static GitHubRequestLog *const log = [] {
        auto *made = new GitHubRequestLog;
        if (QCoreApplication *application = QCoreApplication::instance())
            made->moveToThread(application->thread());
        return made;
    }();
    return *log;
}

void GitHubRequestLog::record(GitHubRequestRecord record)
{
    if (QThread::currentThread() == thread())
        append(record);
    else
        QMetaObject::invokeMethod(
            this, [this, record] { append(record); }, Qt::QueuedConnection);
}

void GitHubRequestLog::append(const GitHubRequestRecord &record)
{
    if (m_records.size() >= limit) {
        beginRemoveRows({}, 0, 0);
        m_records.removeFirst();
        endRemoveRows();
    }
    beginInsertRows({}, int(m_records.size()), int(m_records.size()));
    m_records.append(record);
    endInsertRows();
    Q_EMIT countChanged();
    Q_EMIT recorded(record);
}

int GitHubRequestLog::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant GitHubRequestLog::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const GitHubRequestRecord &record = m_records.at(index.row());
    switch (role) {
    case TimeRole:
        return record.time.toString(u"HH:mm:ss"_s);
    case MethodRole:
        return QString::fromLatin1(record.method);
    case AddressRole:
        return QString(record.host + record.path);
    case StatusRole:
        return statusText(record);
    case DetailRole:
        return detailText(record);
    case CachedRole:
        return record.fromCache || record.notModified();
    default:
        return {};
    }
}

QHash<int, QByteArray> GitHubRequestLog::roleNames() const
{
    return {{TimeRole, "time"}, {MethodRole, "method"}, {AddressRole, "address"}, {StatusRole, "status"},
        {DetailRole, "detail"}, {CachedRole, "cached"}};
}
