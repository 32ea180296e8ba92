// SPDX-License-Identifier: MIT
#include "skillfolder.h"

#include "platform/directoryentries.h"
#include "platform/fd.h"
#include "platform/regularfile.h"
#include "platform/text.h"
#include "skills/core/skilllimits.h"
#include "skills/inspect/skillsecurity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace SkillFolder {

namespace {

struct Walk {
    Contents contents;
    qsizetype entries = 0;
    qint64 bytes = 0;
    QString problem;
};

// A clone's version-control folders are the tool's, not the skill's: the install never brings them either.
bool versionControl(const QByteArray &name)
{
    return name == ".git" || name == ".hg" || name == ".svn";
}

void walk(int directoryFd, const QString &prefix, Walk &state)
{
    const std::optional<QList<QByteArray>> names = directoryEntries(directoryFd, SkillLimits::maxMembers + 1);
    if (!names) {
        state.problem = u"a folder in it can't be listed"_s;
        return;
    }
    for (const QByteArray &rawName : *names) {
        if (!state.problem.isEmpty())
            return;
        if (versionControl(rawName))
            continue;
        if (++state.entries > SkillLimits::maxMembers) {
            state.problem = u"it holds more than %1 entries"_s.arg(SkillLimits::maxMembers);
            return;
        }
        const QString relative
            = prefix + strictUtf8(rawName).value_or(QString::fromLatin1(rawName.toPercentEncoding()));
        struct stat info = {};
        if (::fstatat(directoryFd, rawName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            state.contents.unread.append(relative);
        } else if (S_ISDIR(info.st_mode)) {
            const Fd folder(::openat(directoryFd, rawName.constData(), directoryOpenFlags));
            if (folder)
                walk(folder.get(), relative + u'/', state);
            else
                state.contents.unread.append(relative);
        } else if (S_ISLNK(info.st_mode)) {
            state.contents.links.append(relative);
        } else if (!S_ISREG(info.st_mode)) {
            state.contents.unread.append(relative);
        } else if (info.st_size > SkillLimits::maxFileBytes) {
            state.problem = u"“%1” is larger than a skill's file may be"_s.arg(relative);
        } else if (state.contents.files.size() == SkillLimits::maxFiles) {
            state.problem = u"it holds more than %1 files"_s.arg(SkillLimits::maxFiles);
        } else if (const std::optional<QByteArray> bytes
            = RegularFile::readAt(directoryFd, rawName, SkillLimits::maxFileBytes)) {
            state.bytes += bytes->size();
            if (state.bytes > SkillLimits::maxSkillBytes)
                state.problem = u"it is larger than a skill may be"_s;
            state.contents.files.append({relative, *bytes});
        } else {
            state.contents.unread.append(relative);
        }
    }
}

QString nameOf(const Contents &contents, const QString &path)
{
    for (const ContentReview::File &file : contents.files) {
        if (file.path != u"SKILL.md"_s)
            continue;
        const std::optional<QString> text = strictUtf8(file.bytes);
        if (const auto front = text ? SkillSecurity::frontmatter(*text) : std::nullopt)
            return front->name;
    }
    return QFileInfo(QDir::cleanPath(path)).fileName();
}

} // namespace

Expected<Contents, QString> read(const QString &path)
{
    const Fd folder(::open(QFile::encodeName(path).constData(), directoryOpenFlags));
    if (!folder)
        return Unexpected(u"“%1” can't be reviewed: it is missing, not a folder, or a link."_s.arg(path));
    Walk state;
    walk(folder.get(), {}, state);
    if (!state.problem.isEmpty())
        return Unexpected(u"“%1” can't be reviewed: %2."_s.arg(path, state.problem));
    std::ranges::sort(state.contents.files, {}, &ContentReview::File::path);
    state.contents.links.sort();
    state.contents.unread.sort();
    state.contents.name = nameOf(state.contents, path);
    return state.contents;
}

} // namespace SkillFolder
