// SPDX-License-Identifier: MIT
#include "skillinventory.h"

#include "platform/directoryentries.h"
#include "platform/fd.h"
#include "platform/regularfile.h"
#include "platform/text.h"
#include "skills/inspect/skillsecurity.h"
#include "skills/local/secureskillfs.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString lockFile = u".agents/.skill-lock.json"_s;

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

// name → source recorded by other installers; a note when the file exists but can't be read.
QHash<QString, QString> readSources(const QString &rootHome, QString &note)
{
    const QString path = rootHome + u'/' + lockFile;
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return {};
    const std::optional<QByteArray> bytes = RegularFile::read(path, SkillInventory::lockFileLimit);
    const QJsonDocument document = bytes ? QJsonDocument::fromJson(*bytes) : QJsonDocument();
    const QJsonValue skills = document.object().value(u"skills"_s);
    if (!document.isObject() || !skills.isObject()) {
        note = u"~/"_s + lockFile
            + u" couldn't be read, so other installers' sources aren't shown. It was left as it is."_s;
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
    int agentFolder, const QByteArray &entry, SkillTarget folder, const QString &folderPath)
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
    return skill;
}

// The first link on the way from the home root to the target's skills folder, if there is one.
QString linkOnTheWay(const QString &rootHome, SkillTarget folder)
{
    QString walked = rootHome;
    for (const QString &piece : SkillTargets::pathComponent(folder).split(u'/')) {
        walked += u'/' + piece;
        struct stat info = {};
        if (::lstat(QFile::encodeName(walked).constData(), &info) == 0 && S_ISLNK(info.st_mode))
            return walked;
    }
    return {};
}

} // namespace

QString InventorySkill::displayPath() const
{
    return homeRelativePath(path);
}

namespace SkillInventory {

Listing list(const QString &rootHome, const QList<ManagedSkill> &managed)
{
    Listing listing;
    QStringList notes;
    notes.append(QString());
    const QHash<QString, QString> sources = readSources(rootHome, notes.first());
    // As the home root's own paths, the way the user knows them.
    const auto shown
        = [&rootHome](const QString &path) -> QString { return u"~/"_s + QDir(rootHome).relativeFilePath(path); };
    for (SkillTarget folder : SkillTargets::all) {
        const QString folderPath = QDir::cleanPath(rootHome + u'/' + SkillTargets::pathComponent(folder));
        const Fd agentFolder = SecureSkillFS::parent(rootHome, folder, false);
        if (!agentFolder) {
            if (const QString linked = linkOnTheWay(rootHome, folder); !linked.isEmpty())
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
            skill->managed = std::ranges::any_of(managed,
                [&skill](const ManagedSkill &record) { return QDir::cleanPath(record.directory) == skill->path; });
            const QString entryName = QFile::decodeName(name);
            if (!skill->managed && (sources.contains(skill->name) || sources.contains(entryName)))
                skill->source = sources.value(skill->name, sources.value(entryName));
            listing.skills.append(*std::move(skill));
        }
    }
    notes.removeAll(QString());
    listing.note = notes.join(u' ');
    return listing;
}

QList<SkillTarget> foldersHolding(const QString &rootHome, const QString &name)
{
    QList<SkillTarget> folders;
    const QByteArray entry = QFile::encodeName(name);
    for (SkillTarget folder : SkillTargets::all) {
        const Fd agentFolder = SecureSkillFS::parent(rootHome, folder, false);
        struct stat info = {};
        if (agentFolder && ::fstatat(agentFolder.get(), entry.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            folders.append(folder);
    }
    return folders;
}

} // namespace SkillInventory
