#include "skillmanifest.h"

#include "platform/atomicfile.h"
#include "platform/fd.h"
#include "platform/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace SkillManifest {

namespace {

enum class Reading { Missing, Damaged, Read };

Reading readInto(const QString &path, QList<ManagedSkill> &skills)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT)
        return Reading::Missing;
    const std::optional<QByteArray> bytes = RegularFile::read(path, sizeLimit);
    if (!bytes)
        return Reading::Damaged;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isArray())
        return Reading::Damaged;
    QList<ManagedSkill> decoded;
    for (const QJsonValue value : document.array()) {
        std::optional<ManagedSkill> skill = ManagedSkill::fromJson(value);
        if (!skill)
            return Reading::Damaged;
        decoded.append(*std::move(skill));
    }
    skills = std::move(decoded);
    return Reading::Read;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Held for one read-modify-write; closing the descriptor releases the lock, also if the process dies.
Expected<Fd, QString> lockBeside(const QString &path)
{
    const QByteArray lockPath = QFile::encodeName(path + u".lock"_s);
    Fd lock(::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    struct stat info = {};
    if (!lock || ::fstat(lock.get(), &info) != 0)
        return Unexpected(systemError());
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

std::optional<QList<ManagedSkill>> read(const QString &path)
{
    QList<ManagedSkill> skills;
    if (readInto(path, skills) != Reading::Read)
        return std::nullopt;
    return skills;
}

Expected<QList<ManagedSkill>, QString> update(
    const QString &path, const QList<ManagedSkill> &fallback, const Change &change)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return Unexpected(u"Couldn't create the folder “%1”."_s.arg(folder));
    const Expected<Fd, QString> lock = lockBeside(path);
    if (!lock)
        return Unexpected(lock.error());

    QList<ManagedSkill> skills;
    if (readInto(path, skills) == Reading::Damaged)
        skills = fallback;
    change(skills);

    QJsonArray array;
    for (const ManagedSkill &skill : std::as_const(skills))
        array.append(skill.toJson());
    if (const std::optional<QString> failure
        = AtomicFile::replace(path, QJsonDocument(array).toJson(QJsonDocument::Compact)))
        return Unexpected(*failure);
    return skills;
}

std::optional<QString> write(const QString &path, const QList<ManagedSkill> &skills)
{
    const auto written = update(path, skills, [&skills](QList<ManagedSkill> &current) { current = skills; });
    return written ? std::nullopt : std::optional(written.error());
}

} // namespace SkillManifest
