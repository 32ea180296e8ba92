// SPDX-License-Identifier: MIT
#include "skillinventory.h"

#include "platform/directoryentries.h"
#include "platform/fd.h"
#include "platform/homepath.h"
#include "platform/regularfile.h"
#include "platform/text.h"
#include "skills/inspect/skillsecurity.h"
#include "skills/local/secureskillfs.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Whether the entry holds a SKILL.md at all (a file, or anything else under that name).
bool holdsSkillFile(int agentFolder, const QByteArray &entry)
{
    struct stat info = {};
    return ::fstatat(agentFolder, QByteArray(entry + "/SKILL.md").constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

QString linkTarget(int agentFolder, const QByteArray &entry)
{
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length = ::readlinkat(agentFolder, entry.constData(), target.data(), size_t(target.size()));
    return length < 0 ? QString() : QFile::decodeName(target.left(length));
}

// name → source recorded by the skills CLI in one of its lock files; a note when the file exists but
// can't be read. Its global lock names each entry's "source" (owner/repo) and "sourceUrl"; its project
// lock "source" and "sourceType".
QHash<QString, QString> readSources(const QString &path, const QString &shown, QString &note)
{
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return {};
    const std::optional<QByteArray> bytes = RegularFile::read(path, SkillInventory::lockFileLimit);
    const QJsonDocument document = bytes ? QJsonDocument::fromJson(*bytes) : QJsonDocument();
    const QJsonValue skills = document.object().value(u"skills"_s);
    if (!document.isObject() || !skills.isObject()) {
        note = shown + u" couldn't be read, so other installers' sources aren't shown. It was left as it is."_s;
        return {};
    }
    QHash<QString, QString> sources;
    const QJsonObject entries = skills.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const QJsonValue source
            = entry.value(u"source"_s).isString() ? entry.value(u"source"_s) : entry.value(u"sourceUrl"_s);
        if (source.isString() && !source.toString().isEmpty())
            sources.insert(it.key(), source.toString());
    }
    return sources;
}

std::optional<InventorySkill> examine(
    int agentFolder, const QByteArray &entry, AgentFolders::AgentFolder folder, const QString &folderPath)
{
    struct stat info = {};
    if (::fstatat(agentFolder, entry.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    InventorySkill skill;
    skill.folder = folder;
    skill.isLink = S_ISLNK(info.st_mode);
    if (!skill.isLink && !S_ISDIR(info.st_mode))
        return std::nullopt;
    if (!holdsSkillFile(agentFolder, entry))
        return std::nullopt;
    skill.path = folderPath + u'/' + QFile::decodeName(entry);
    if (skill.isLink)
        skill.linkTarget = linkTarget(agentFolder, entry);

    // Read through a link at the entry itself, never through one at SKILL.md, never blocking, capped.
    const std::optional<QByteArray> bytes
        = RegularFile::readAt(agentFolder, entry + "/SKILL.md", SkillInventory::skillFileLimit);
    const std::optional<QString> text = bytes ? strictUtf8(*bytes) : std::nullopt;
    const auto frontmatter = text ? SkillSecurity::frontmatter(*text) : std::nullopt;
    skill.name = frontmatter ? frontmatter->name : QFile::decodeName(entry);
    skill.description = frontmatter ? frontmatter->description : u"Unreadable SKILL.md"_s;
    skill.readable = frontmatter.has_value();
    if (frontmatter)
        skill.source = SkillInventory::frontMatterSource(frontmatter->fields);
    return skill;
}

// The first link on the way from a folder's base to the folder, if there is one.
QString linkOnTheWay(const AgentFolders::Place &place)
{
    QString walked = place.base;
    for (const QString &piece : place.pieces) {
        walked += u'/' + piece;
        struct stat info = {};
        if (::lstat(QFile::encodeName(walked).constData(), &info) == 0 && S_ISLNK(info.st_mode))
            return walked;
    }
    return {};
}

// One folder to list, with every agent that reads it under any of its names.
struct Walk {
    AgentFolders::AgentFolder folder;
    AgentFolders::Place place;
    QList<SkillTarget> readers;
};

// The table's folders under `root`, each place once: ~/.claude/skills is Claude Code's folder and the one
// the others read alike unless CLAUDE_CONFIG_DIR moves Claude Code's.
QList<Walk> walks(const QString &root, bool project)
{
    QList<Walk> list;
    for (const AgentFolders::FolderInfo &info : AgentFolders::kFolders) {
        const AgentFolders::Place place = AgentFolders::place(info.folder, root, project);
        const QList<SkillTarget> readers = AgentFolders::readersOf(info.folder, project);
        if (!place.isValid() || readers.isEmpty())
            continue;
        const auto same = std::ranges::find_if(list,
            [&](const Walk &walk) { return QDir::cleanPath(walk.place.path()) == QDir::cleanPath(place.path()); });
        if (same == list.end()) {
            list.append({info.folder, place, readers});
            continue;
        }
        for (SkillTarget reader : readers) {
            if (!same->readers.contains(reader))
                same->readers.append(reader);
        }
        std::ranges::sort(same->readers);
    }
    return list;
}

} // namespace

QString InventorySkill::displayPath() const
{
    return homeRelativePath(path);
}

QString InventorySkill::agent() const
{
    QStringList names;
    for (SkillTarget reader : readers)
        names.append(SkillTargets::rawValue(reader));
    return names.join(u", "_s);
}

namespace SkillInventory {

bool seemsPresent(SkillTarget agent, const QString &rootHome)
{
    return QFileInfo(AgentFolders::presenceFolder(agent, rootHome)).isDir();
}

QString globalLockPath(const QString &rootHome)
{
    const bool realHome = QDir::cleanPath(rootHome) == QDir::cleanPath(QDir::homePath());
    const QString state = realHome ? qEnvironmentVariable("XDG_STATE_HOME") : QString();
    if (QDir::isAbsolutePath(state))
        return QDir::cleanPath(state) + u"/skills/.skill-lock.json"_s;
    return rootHome + u"/.agents/.skill-lock.json"_s;
}

std::optional<QString> frontMatterSource(const QVariantMap &fields)
{
    const QVariantMap metadata = fields.value(u"metadata"_s).toMap();
    QString repository = metadata.value(u"github-repo"_s).toString();
    if (repository.isEmpty())
        return std::nullopt;
    repository.remove(QRegularExpression(u"^https://github\\.com/"_s));
    repository.remove(QRegularExpression(u"\\.git$"_s));
    const QString pinned = metadata.value(u"github-pinned"_s).toString();
    const QString ref = pinned.isEmpty() ? metadata.value(u"github-ref"_s).toString() : pinned;
    QString shownRef = ref;
    shownRef.remove(QRegularExpression(u"^refs/(heads|tags)/"_s));
    return shownRef.isEmpty() ? repository : repository + u" at "_s + shownRef;
}

Listing list(const QString &root, const QList<ManagedSkill> &managed, bool project)
{
    Listing listing;
    QStringList notes;
    notes.append(QString());
    const QString lockPath = project ? root + u"/skills-lock.json"_s : globalLockPath(root);
    const QString rootLabel = project ? homeRelativePath(root) : u"~"_s;
    // As the root's own paths, the way the user knows them.
    const auto shown = [&](const QString &path) -> QString {
        return QDir::cleanPath(path).startsWith(QDir::cleanPath(root) + u'/')
            ? rootLabel + u'/' + QDir(root).relativeFilePath(path)
            : homeRelativePath(path);
    };
    const QHash<QString, QString> sources = readSources(lockPath, shown(lockPath), notes.first());
    for (const Walk &walk : walks(root, project)) {
        const AgentFolders::AgentFolder folder = walk.folder;
        const AgentFolders::Place &place = walk.place;
        const QList<SkillTarget> &readers = walk.readers;
        const QString folderPath = QDir::cleanPath(place.path());
        const Fd agentFolder = SecureSkillFS::parent(place, false);
        if (!agentFolder) {
            if (const QString linked = linkOnTheWay(place); !linked.isEmpty())
                notes.append(shown(linked) + u" is a link, so the skills in "_s + shown(folderPath)
                    + u" aren't listed. Lumarin never installs through a link."_s);
            continue;
        }
        const std::optional<QList<QByteArray>> entries
            = directoryEntries(agentFolder.get(), SkillInventory::maxEntries + 1);
        if (!entries)
            continue;
        QList<QByteArray> names = *entries;
        if (names.size() > SkillInventory::maxEntries) {
            names.resize(SkillInventory::maxEntries);
            notes.append(u"%1 holds more than %2 entries; only %2 of them were looked at."_s.arg(
                shown(folderPath), QLocale().toString(SkillInventory::maxEntries)));
        }
        std::sort(names.begin(), names.end());
        for (const QByteArray &name : std::as_const(names)) {
            if (name.startsWith('.')) // staging folders and other hidden entries
                continue;
            std::optional<InventorySkill> skill = examine(agentFolder.get(), name, folder, folderPath);
            if (!skill)
                continue;
            skill->readers = readers;
            skill->managed = std::ranges::any_of(managed,
                [&skill](const ManagedSkill &record) { return QDir::cleanPath(record.directory) == skill->path; });
            const QString entryName = QFile::decodeName(name);
            if (skill->managed)
                skill->source.reset();
            else if (!skill->source && (sources.contains(skill->name) || sources.contains(entryName)))
                skill->source = sources.value(skill->name, sources.value(entryName));
            listing.skills.append(*std::move(skill));
        }
    }
    notes.removeAll(QString());
    listing.note = notes.join(u' ');
    return listing;
}

QList<AgentFolders::AgentFolder> foldersHolding(const QString &root, const QString &name, bool project)
{
    QList<AgentFolders::AgentFolder> folders;
    const QByteArray entry = QFile::encodeName(name);
    for (const AgentFolders::FolderInfo &info : AgentFolders::kFolders) {
        const Fd agentFolder = SecureSkillFS::parent(AgentFolders::place(info.folder, root, project), false);
        struct stat info2 = {};
        if (agentFolder && ::fstatat(agentFolder.get(), entry.constData(), &info2, AT_SYMLINK_NOFOLLOW) == 0)
            folders.append(info.folder);
    }
    return folders;
}

} // namespace SkillInventory
