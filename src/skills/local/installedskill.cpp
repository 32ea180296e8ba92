// SPDX-License-Identifier: MIT
#include "installedskill.h"

#include "platform/directoryentries.h"
#include "platform/regularfile.h"
#include "platform/text.h"
#include "skills/core/skillfilechanges.h"
#include "skills/core/skilllimits.h"
#include "skills/core/skillnames.h"
#include "skills/core/skillscope.h"
#include "skills/local/directorydigest.h"
#include "skills/local/secureskillfs.h"
#include "skills/source/gitblobhasher.h"

#include <QDir>
#include <QHash>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace InstalledSkill {

namespace {

// A folder holding far more than any skill is reported as it stands once this many entries are read.
constexpr qsizetype maxEntries = 2'000;

// Deeper than any skill is laid out: a folder nested further is reported as it stands, not walked.
constexpr int maxDepth = 64;

// Modes a checkout never gives: set-uid or set-gid on a file (it would run with another's rights), or
// writable by the group or everyone (someone else could change it after any check).
QString unsafeMode(const struct stat &info)
{
    QStringList reasons;
    if (S_ISREG(info.st_mode) && (info.st_mode & S_ISUID))
        reasons.append(u"set-uid"_s);
    if (S_ISREG(info.st_mode) && (info.st_mode & S_ISGID))
        reasons.append(u"set-gid"_s);
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        reasons.append(u"writable by other users"_s);
    return reasons.join(u", "_s);
}

struct Walk {
    QHash<QString, QString> found; // blob ids by relative path
    QStringList emptyFolders;
    QStringList unsafe;
    qsizetype entries = 0;
};

// An entry that is not a readable plain file of a skill's size maps to an empty id, so it never
// matches a pinned file. Folders count against the limit as files do.
void walk(int directoryFd, const QString &prefix, Walk &walked, int depth = 0)
{
    const std::optional<QList<QByteArray>> names = directoryEntries(directoryFd);
    if (names && names->isEmpty() && !prefix.isEmpty())
        walked.emptyFolders.append(prefix);
    for (const QByteArray &rawName : names.value_or(QList<QByteArray>())) {
        if (++walked.entries > maxEntries)
            return;
        const QString relative
            = prefix + strictUtf8(rawName).value_or(QString::fromLatin1(rawName.toPercentEncoding()));
        struct stat info = {};
        if (::fstatat(directoryFd, rawName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (const QString mode = unsafeMode(info); !mode.isEmpty() && !S_ISLNK(info.st_mode))
            walked.unsafe.append(relative + u": "_s + mode);
        if (S_ISDIR(info.st_mode)) {
            const Fd folder(depth < maxDepth ? ::openat(directoryFd, rawName.constData(), directoryOpenFlags) : -1);
            if (folder)
                walk(folder.get(), relative + u'/', walked, depth + 1);
            else
                walked.found.insert(relative, {});
            continue;
        }
        const std::optional<QByteArray> bytes = S_ISREG(info.st_mode)
            ? RegularFile::readAt(directoryFd, rawName, SkillLimits::maxFileBytes)
            : std::nullopt;
        walked.found.insert(relative, bytes ? QString::fromLatin1(GitBlobHasher::digest(*bytes)) : QString());
    }
}

} // namespace

Expected<Folder, SkillFailure> open(const ManagedSkill &record, const QString &rootHome)
{
    const AgentFolders::Place place = SecureSkillFS::placeOf(record, rootHome);
    if (!place.isValid())
        return Unexpected(SkillFailure::unsafe(u"Unknown install target."_s));
    const QString invalid = u"Recorded skill location is invalid or contains a directory link."_s;
    if (!SkillNames::safeName(record.skillName))
        return Unexpected(SkillFailure::unsafe(invalid));
    // Checked before opening: a folder an agent's setting moved since the install says nothing of the copy.
    const QString expected = QDir::cleanPath(place.path() + u'/' + record.skillName);
    if (QDir::cleanPath(record.directory) != expected)
        return Unexpected(SkillFailure::unsafe(u"Install location differs from its recorded path."_s));
    Fd agentFolder = SecureSkillFS::parent(place, false);
    if (!agentFolder)
        return Unexpected(SkillFailure::unsafe(invalid));
    Fd skillFolder = SecureSkillFS::openDirectory(agentFolder.get(), record.skillName);
    if (!skillFolder)
        return Unexpected(SkillFailure::unsafe(u"Recorded skill is missing or is a symbolic link."_s));
    return Folder{std::move(agentFolder), std::move(skillFolder)};
}

State state(const ManagedSkill &record, const QString &rootHome)
{
    const Expected<Folder, SkillFailure> folder = open(record, rootHome);
    if (!folder)
        return State::Missing;
    return DirectoryDigest::of(folder->skillFolder.get()) == record.digest ? State::Intact : State::Edited;
}

SkillFileDifferences verify(int folderFd, const QList<SkillSourceFile> &pinned)
{
    Walk walked;
    struct stat folder = {};
    if (::fstat(folderFd, &folder) == 0 && !unsafeMode(folder).isEmpty())
        walked.unsafe.append(u"the skill's folder: "_s + unsafeMode(folder));
    walk(folderFd, {}, walked);
    QList<SkillSourceFile> onDisk;
    for (auto it = walked.found.cbegin(); it != walked.found.cend(); ++it)
        onDisk.append({it.key(), it.value(), 0});
    const SkillFileChanges changes = SkillFileChanges::between(pinned, onDisk);
    walked.emptyFolders.sort();
    walked.unsafe.sort();
    return {changes.changed, changes.removed, changes.added + walked.emptyFolders, walked.unsafe};
}

} // namespace InstalledSkill
