// SPDX-License-Identifier: MIT
#include "skillmanifest.h"

#include "platform/atomicfile.h"
#include "platform/fd.h"
#include "platform/regularfile.h"
#include "skills/local/projectlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace SkillManifest {

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString damaged(const QString &path, const QString &reason)
{
    return u"The record of installed skills “%1” can't be read (%2). Lumarin changes no skill until it is "
           u"repaired: “Start a new list” in Updates, or “lumarin skill repair-manifest”, keeps it aside."_s.arg(path, reason);
}

// Why an existing manifest can't be read, for the message that names it.
QString unreadableReason(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return systemError();
    if (S_ISLNK(info.st_mode))
        return u"it is a link"_s;
    if (!S_ISREG(info.st_mode))
        return u"it is not a regular file"_s;
    if (info.st_size > sizeLimit)
        return u"it is larger than %1 MB"_s.arg(sizeLimit / 1'000'000);
    return u"it couldn't be read"_s;
}

Expected<QList<ManagedSkill>, QString> readRecords(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT)
        return QList<ManagedSkill>{};
    const std::optional<QByteArray> bytes = RegularFile::read(path, sizeLimit);
    if (!bytes)
        return Unexpected(damaged(path, unreadableReason(path)));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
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

// Held for one read-modify-write; closing the descriptor releases the lock, also if the process dies.
Expected<Fd, QString> lockBeside(const QString &path)
{
    const QByteArray lockPath = QFile::encodeName(path + u".lock"_s);
    Fd lock(::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    struct stat info = {};
    if (!lock || ::fstat(lock.get(), &info) != 0)
        return Unexpected(u"The manifest's lock file “%1” couldn't be opened: %2"_s.arg(QFile::decodeName(lockPath), systemError()));
    if (!S_ISREG(info.st_mode))
        return Unexpected(u"The manifest's lock file “%1” is not a regular file."_s.arg(QFile::decodeName(lockPath)));
    int locked = -1;
    do {
        locked = ::flock(lock.get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0)
        return Unexpected(systemError());
    return lock;
}

} // namespace

Expected<QList<ManagedSkill>, QString> read(const QString &path)
{
    return readRecords(path);
}

Expected<Lock, QString> lock(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return Unexpected(u"Couldn't create the folder “%1”."_s.arg(folder));
    Expected<Fd, QString> fd = lockBeside(path);
    if (!fd)
        return Unexpected(fd.error());
    return Lock(std::move(fd).value(), path);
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

    const QFileInfo manifest(path);
    const QString stem = manifest.absolutePath() + u'/' + manifest.completeBaseName() + u".damaged-"_s
        + now.toString(u"yyyyMMdd-HHmmss"_s);
    // Never over an earlier copy: a second repair in the same second gets a number.
    QString aside = stem + u".json"_s;
    for (int attempt = 2; ::renameat2(AT_FDCWD, QFile::encodeName(path).constData(), AT_FDCWD,
                              QFile::encodeName(aside).constData(), RENAME_NOREPLACE) != 0;
         ++attempt) {
        if (errno != EEXIST || attempt > 100)
            return Unexpected(QString(u"The record of installed skills couldn't be moved aside: "_s + systemError()));
        aside = stem + u'-' + QString::number(attempt) + u".json"_s;
    }
    if (const std::optional<QString> failure = AtomicFile::replace(path, "[]"))
        return Unexpected(*failure);
    return aside;
}

std::optional<QString> write(const QString &path, const QList<ManagedSkill> &skills)
{
    const auto written = update(path, [&skills](QList<ManagedSkill> &current) { current = skills; });
    return written ? std::nullopt : std::optional(written.error());
}

} // namespace SkillManifest
