// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// What GitHub last answered to a request, with the reply's ETag, so the next one can ask
// "If-None-Match" and take a "304 Not Modified" (which GitHub does not count against a signed-in
// caller's rate limit) as the same answer. Callers keep only the members they read. A missing or
// damaged file is an empty cache: it only saves work.
class GitHubReplyCache
{
public:
    struct Entry {
        QByteArray etag;
        QJsonValue value;
    };

    // An empty path keeps the cache in memory only.
    explicit GitHubReplyCache(QString path = {});

    [[nodiscard]] std::optional<Entry> find(const QString &request) const;
    void store(const QString &request, const QByteArray &etag, const QJsonValue &value);
    // Writes the cache back if it changed; a failure is ignored.
    void save();

private:
    QString m_path;
    QJsonObject m_entries;
    bool m_changed = false;
};
