// SPDX-License-Identifier: MIT
#include "installedskill.h"

#include "platform/directoryentries.h"
#include "platform/regularfile.h"
#include "platform/text.h"
#include "skills/core/skillfilechanges.h"
#include "skills/core/skilllimits.h"
#include "skills/core/skillscope.h"
#include "skills/core/skillnames.h"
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

// Blob ids by relative path; an entry that is not a readable plain file of a skill's size maps to an
// empty id, so it never matches a pinned file. Folders count against the limit as files do.
void walk(int directoryFd, const QString &prefix, QHash<QString, QString> &found, qsizetype &entries, int depth = 0)
{
    const std::optional<QList<QByteArray>> names = directoryEntries(directoryFd);
    for (const QByteArray &rawName : names.value_or(QList<QByteArray>())) {
        if (++entries > maxEntries)
            return;
        const QString relative
            = prefix + strictUtf8(rawName).value_or(QString::fromLatin1(rawName.toPercentEncoding()));
        struct stat info = {};
        if (::fstatat(directoryFd, rawName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            const Fd folder(
                depth < maxDepth ? ::openat(directoryFd, rawName.constData(), directoryOpenFlags) : -1);
            if (folder)
                walk(folder.get(), relative + u'/', found, entries, depth + 1);
            else
                found.insert(relative, {});
            continue;
        }
        const std::optional<QByteArray> bytes = S_ISREG(info.st_mode)
            ? RegularFile::readAt(directoryFd, rawName, SkillLimits::maxFileBytes)
            : std::nullopt;
        found.insert(relative, bytes ? QString::fromLatin1(GitBlobHasher::digest(*bytes)) : QString());
    }
}

} // namespace

Expected<Folder, SkillFailure> open(const ManagedSkill &record, const QString &rootHome)
{
    const QString root = SkillScope{record.project}.root(rootHome);
    const std::optional<SkillTarget> target = SkillTargets::fromRawValue(record.target);
    if (!target)
        return Unexpected(SkillFailure::unsafe(u"Unknown install target."_s));
    Fd agentFolder = SkillNames::safeName(record.skillName) ? SecureSkillFS::parent(root, *target, false) : Fd();
    if (!agentFolder)
        return Unexpected(SkillFailure::unsafe(u"Recorded skill location is invalid or contains a directory link."_s));
    Fd skillFolder = SecureSkillFS::openDirectory(agentFolder.get(), record.skillName);
    if (!skillFolder)
        return Unexpected(SkillFailure::unsafe(u"Recorded skill is missing or is a symbolic link."_s));
    const QString expected
        = QDir::cleanPath(root + u'/' + SkillTargets::pathComponent(*target) + u'/' + record.skillName);
    if (QDir::cleanPath(record.directory) != expected)
        return Unexpected(SkillFailure::unsafe(u"Install location differs from its recorded path."_s));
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
    QHash<QString, QString> found;
    qsizetype entries = 0;
    walk(folderFd, {}, found, entries);
    QList<SkillSourceFile> onDisk;
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        onDisk.append({it.key(), it.value(), 0});
    const SkillFileChanges changes = SkillFileChanges::between(pinned, onDisk);
    return {changes.changed, changes.removed, changes.added};
}

} // namespace InstalledSkill
