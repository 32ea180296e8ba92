// SPDX-License-Identifier: MIT
#include "skillmanifest.h"

#include "platform/atomicfile.h"
#include "platform/sharedrecordfile.h"
#include "skills/local/projectlock.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace SkillManifest {

namespace {

QString damaged(const QString &path, const QString &reason)
{
    return u"The record of installed skills “%1” can't be read (%2). Lumarin changes no skill until it is "
           u"repaired: “Start a new list” in Updates, or “lumarin skill repair-manifest”, keeps it aside."_s.arg(
               path, reason);
}

Expected<QList<ManagedSkill>, QString> readRecords(const QString &path)
{
    const Expected<std::optional<QByteArray>, QString> bytes = SharedRecordFile::read(path, sizeLimit);
    if (!bytes)
        return Unexpected(damaged(path, bytes.error()));
    if (!*bytes)
        return QList<ManagedSkill>{};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(**bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return Unexpected(damaged(path, error.errorString()));
    if (!document.isArray())
        return Unexpected(damaged(path, u"it is not a list of records"_s));
    QList<ManagedSkill> decoded;
    const QJsonArray array = document.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        std::optional<ManagedSkill> skill = ManagedSkill::fromJson(array.at(i));
        if (!skill)
            return Unexpected(damaged(path, u"record %1 is not one this version can read"_s.arg(i + 1)));
        decoded.append(*std::move(skill));
    }
    return decoded;
}

} // namespace

Expected<QList<ManagedSkill>, QString> read(const QString &path)
{
    return readRecords(path);
}

Expected<Lock, QString> lock(const QString &path)
{
    return SharedRecordFile::lock(path);
}

Expected<QList<ManagedSkill>, QString> update(const QString &path, const Change &change)
{
    const Expected<Lock, QString> held = lock(path);
    if (!held)
        return Unexpected(held.error());
    return update(*held, change);
}

Expected<QList<ManagedSkill>, QString> update(const Lock &lock, const Change &change)
{
    const QString &path = lock.path();
    Expected<QList<ManagedSkill>, QString> read = readRecords(path);
    if (!read)
        return read;
    QList<ManagedSkill> skills = std::move(read).value();
    const QList<ManagedSkill> before = skills;
    change(skills);
    // Each project's lock follows its records under this same lock, so two processes never interleave
    // their rewrites of it. A lock that can't be kept in step refuses the change.
    if (const std::optional<QString> failure = ProjectLock::follow(before, skills))
        return Unexpected(*failure);

    QJsonArray array;
    for (const ManagedSkill &skill : std::as_const(skills))
        array.append(skill.toJson());
    if (const std::optional<QString> failure
        = AtomicFile::replace(path, QJsonDocument(array).toJson(QJsonDocument::Compact)))
        return Unexpected(*failure);
    return skills;
}

Expected<QString, QString> repair(const QString &path, const QDateTime &now)
{
    const Expected<Lock, QString> held = lock(path);
    if (!held)
        return Unexpected(held.error());
    if (readRecords(path))
        return Unexpected(u"The record of installed skills can be read; there is nothing to repair."_s);

    const Expected<QString, QString> aside = SharedRecordFile::moveAside(*held, now, "[]");
    if (!aside)
        return Unexpected(QString(u"The record of installed skills couldn't be moved aside: "_s + aside.error()));
    return aside;
}

std::optional<QString> write(const QString &path, const QList<ManagedSkill> &skills)
{
    const auto written = update(path, [&skills](QList<ManagedSkill> &current) { current = skills; });
    return written ? std::nullopt : std::optional(written.error());
}

} // namespace SkillManifest
