// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// What GitHub last answered to the update check's repository and commit requests, with each reply's
// ETag, so the next check can ask "If-None-Match" and take a "304 Not Modified" (which GitHub does not
// count against a signed-in caller's rate limit) as the same answer. Only the members the check reads
// are kept. A missing or damaged file is an empty cache: it only saves work.
class SkillUpdateCache
{
public:
    struct Entry {
        QByteArray etag;
        QJsonValue value;
    };

    // An empty path keeps the cache in memory only.
    explicit SkillUpdateCache(QString path = {});

    [[nodiscard]] std::optional<Entry> find(const QString &request) const;
    void store(const QString &request, const QByteArray &etag, const QJsonValue &value);
    // Writes the cache back if it changed; a failure is ignored.
    void save();

private:
    QString m_path;
    QJsonObject m_entries;
    bool m_changed = false;
};
