// SPDX-License-Identifier: MIT
#include "githubreplycache.h"

#include "platform/atomicfile.h"
#include "platform/regularfile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

// Room for thousands of repositories' two small entries.
constexpr qint64 sizeLimit = 4'000'000;
// Longer than any ETag GitHub sends; a longer one in the file is not used.
constexpr qsizetype maxETagLength = 200;

} // namespace

GitHubReplyCache::GitHubReplyCache(QString path)
    : m_path(std::move(path))
{
    if (m_path.isEmpty())
        return;
    const std::optional<QByteArray> bytes = RegularFile::read(m_path, sizeLimit);
    if (bytes)
        m_entries = QJsonDocument::fromJson(*bytes).object();
}

std::optional<GitHubReplyCache::Entry> GitHubReplyCache::find(const QString &request) const
{
    const QJsonObject entry = m_entries.value(request).toObject();
    const QString etag = entry.value(u"etag"_s).toString();
    if (etag.isEmpty() || etag.size() > maxETagLength || !entry.contains(u"value"_s))
        return std::nullopt;
    return Entry{etag.toLatin1(), entry.value(u"value"_s)};
}

void GitHubReplyCache::store(const QString &request, const QByteArray &etag, const QJsonValue &value)
{
    m_entries.insert(request, QJsonObject{{u"etag"_s, QString::fromLatin1(etag)}, {u"value"_s, value}});
    m_changed = true;
}

void GitHubReplyCache::save()
{
    if (!m_changed || m_path.isEmpty() || !QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return;
    if (!AtomicFile::replace(m_path, QJsonDocument(m_entries).toJson(QJsonDocument::Compact)))
        m_changed = false;
}
