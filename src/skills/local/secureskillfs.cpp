// SPDX-License-Identifier: MIT
#include "secureskillfs.h"

#include "platform/directoryentries.h"
#include "platform/regularfile.h"
#include "platform/xattrs.h"
#include "skills/core/skillnames.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace SecureSkillFS {

namespace {

constexpr int newFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

QByteArray encoded(const QString &name)
{
    return QFile::encodeName(name);
}

bool makeDirectoryIfMissing(int fd, const QByteArray &name)
{
    return ::mkdirat(fd, name.constData(), 0700) == 0 || errno == EEXIST;
}

} // namespace

namespace {

Fd openPieces(const QString &root, const QStringList &pieces, bool creates)
{
    Fd current(::open(encoded(root).constData(), directoryOpenFlags));
    if (!current)
        return {};
    for (const QString &piece : pieces) {
        const QByteArray name = encoded(piece);
        if (creates && !makeDirectoryIfMissing(current.get(), name))
            return {};
        Fd next(::openat(current.get(), name.constData(), directoryOpenFlags));
        if (!next)
            return {};
        current = std::move(next);
    }
    return current;
}

} // namespace

Fd parent(const AgentFolders::Place &place, bool creates)
{
    return place.isValid() ? openPieces(place.base, place.pieces, creates) : Fd();
}

Fd stagingParent(const AgentFolders::Place &place, bool creates)
{
    if (!place.isValid())
        return {};
    QStringList pieces = place.pieces;
    pieces.removeLast();
    return openPieces(place.base, pieces, creates);
}

AgentFolders::Place placeOf(const ManagedSkill &record, const QString &rootHome)
{
    const std::optional<SkillTarget> target = SkillTargets::fromRawValue(record.target);
    if (!target)
        return {};
    const bool project = !record.project.isEmpty();
    return AgentFolders::place(*target, project ? record.project : rootHome, project);
}

Fd openDirectory(int fd, const QString &name)
{
    return Fd(::openat(fd, encoded(name).constData(), directoryOpenFlags));
}

bool isVacant(const QString &name, int fd)
{
    struct stat info = {};
    return ::fstatat(fd, encoded(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

bool isAbsent(int fd, const QStringList &pieces)
{
    Fd current(::dup(fd));
    for (const QString &piece : pieces) {
        struct stat info = {};
        if (::fstatat(current.get(), encoded(piece).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        if (!S_ISDIR(info.st_mode))
            return false;
        current = openDirectory(current.get(), piece);
        if (!current)
            return false;
    }
    return false;
}

bool makeStage(const QString &name, int fd)
{
    return ::mkdirat(fd, encoded(name).constData(), 0700) == 0;
}

bool installStage(int fromFd, const QString &temporary, int toFd, const QString &name)
{
    return ::renameat2(fromFd, encoded(temporary).constData(), toFd, encoded(name).constData(), RENAME_NOREPLACE) == 0;
}

bool exchange(int firstFd, const QString &first, int secondFd, const QString &second)
{
    return ::renameat2(firstFd, encoded(first).constData(), secondFd, encoded(second).constData(), RENAME_EXCHANGE)
        == 0;
}

std::optional<SkillFailure> stageFile(
    const QString &path, const QByteArray &data, int stagingFd, const QString &originUrl)
{
    if (!SkillNames::safeRelative(path))
        return SkillFailure::unsafe(u"Invalid internal file path."_s);
    const QStringList pieces = path.split(u'/');

    Fd folder(::dup(stagingFd));
    if (!folder)
        return SkillFailure::unsafe(u"Could not open staging directory."_s);
    for (const QString &piece : pieces.first(pieces.size() - 1)) {
        const QByteArray name = encoded(piece);
        if (!makeDirectoryIfMissing(folder.get(), name))
            return SkillFailure::unsafe(u"Could not create internal directory."_s);
        Fd next(::openat(folder.get(), name.constData(), directoryOpenFlags));
        if (!next)
            return SkillFailure::unsafe(u"Refusing to follow a directory link."_s);
        folder = std::move(next);
    }

    const Fd file(::openat(folder.get(), encoded(pieces.last()).constData(), newFileFlags, 0600));
    if (!file)
        return SkillFailure::unsafe(u"Refusing to replace a staged file."_s);
    if (!RegularFile::writeAll(file.get(), data))
        return SkillFailure::unsafe(u"Unable to write staged skill file."_s);
    if (!Xattrs::markDownloaded(file.get(), originUrl))
        return SkillFailure::unsafe(u"Failed to mark the downloaded skill as coming from the internet."_s);
    return std::nullopt;
}

std::optional<SkillFailure> stageSkill(int agentFolderFd, const QString &stagingName,
    const QList<SkillSourceFile> &files, const QMap<QString, QByteArray> &contents, const QString &repository,
    const Cancellation &cancellation)
{
    if (!makeStage(stagingName, agentFolderFd))
        return SkillFailure::unsafe(u"Could not create a private staging directory."_s);
    const Fd stagingFolder = openDirectory(agentFolderFd, stagingName);
    if (!stagingFolder)
        return SkillFailure::unsafe(u"Staging path changed unexpectedly."_s);
    QMap<QString, QString> blobByPath;
    for (const SkillSourceFile &file : files)
        blobByPath.insert(file.path, file.sha);
    const QString origin = u"https://api.github.com/repos/"_s + repository + u"/git/blobs/"_s;
    for (auto it = contents.cbegin(); it != contents.cend(); ++it) {
        if (cancellation->isCancelled())
            return SkillFailure::platform(operationCanceledText());
        if (std::optional<SkillFailure> failure
            = stageFile(it.key(), it.value(), stagingFolder.get(), origin + blobByPath.value(it.key())))
            return failure;
    }
    return std::nullopt;
}

namespace {

bool removeTreeNamed(int fd, const QByteArray &name);

// Works on raw names so that names which are not valid UTF-8 are removed as well.
bool removeContentsOf(int directoryFd)
{
    const std::optional<QList<QByteArray>> names = directoryEntries(directoryFd);
    if (!names)
        return false;
    bool empty = true;
    for (const QByteArray &name : *names)
        empty = removeTreeNamed(directoryFd, name) && empty;
    return empty;
}

bool removeTreeNamed(int fd, const QByteArray &name)
{
    if (::unlinkat(fd, name.constData(), 0) == 0)
        return true; // a file or a link, removed without following it
    if (const Fd folder(::openat(fd, name.constData(), directoryOpenFlags)); folder)
        removeContentsOf(folder.get());
    return ::unlinkat(fd, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

} // namespace

bool removeContents(int directoryFd)
{
    return removeContentsOf(directoryFd);
}

bool removeTree(int fd, const QString &name)
{
    return removeTreeNamed(fd, encoded(name));
}

bool removeEmptyDirectory(int fd, const QString &name)
{
    return ::unlinkat(fd, encoded(name).constData(), AT_REMOVEDIR) == 0;
}

} // namespace SecureSkillFS
