// SPDX-License-Identifier: MIT
#include "projectlock.h"

#include "github/githubnames.h"
#include "platform/directoryentries.h"
#include "platform/regularfile.h"
#include "platform/text.h"
#include "skills/core/skilllimits.h"
#include "skills/core/skillnames.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ProjectLock {

namespace {

// A JSON string literal, escaped as the JSON writer escapes it.
QByteArray quoted(const QString &text)
{
    // The JSON writer takes an array or object here, so the text goes in as a one-item array and
    // the two brackets are cut off: a"b becomes ["a\"b"], 8 bytes, of which the middle 6 are kept.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Writes the agents on one line in the order given; encode sorts them first, and also uses this
// text as its last sort key.
QByteArray agentsText(const QList<SkillTarget> &agents)
{
    QByteArrayList keys;
    for (SkillTarget agent : agents)
        keys.append(quoted(SkillTargets::key(agent)));
    return '[' + keys.join(", ") + ']';
}

// The layout is written by hand because QJsonObject keeps its keys in alphabetical order, while
// the lock has its own key order and puts each file on one line. A change of spacing here changes
// the text of every lock that holds an entry, and write then replaces it.
QByteArray entryText(const Entry &entry)
{
    QByteArray text = "    {\n";
    text += "      \"name\": " + quoted(entry.name) + ",\n";
    text += "      \"repository\": " + quoted(entry.repository) + ",\n";
    text += "      \"path\": " + quoted(entry.skillPath) + ",\n";
    text += "      \"commit\": " + quoted(entry.commit) + ",\n";
    text += "      \"agents\": " + agentsText(entry.agents) + ",\n";
    text += "      \"digest\": " + quoted(entry.digest) + ",\n";
    text += "      \"files\": [";
    for (qsizetype i = 0; i < entry.files.size(); ++i) {
        const SkillSourceFile &file = entry.files.at(i);
        // The comma goes before each file but the first, so none trails after the last.
        text += (i == 0 ? "\n" : ",\n");
        text += "        {\"path\": " + quoted(file.path) + ", \"sha\": " + quoted(file.sha)
            + ", \"size\": " + QByteArray::number(file.size) + '}';
    }
    // With no files the bracket closes on the line that opened it, giving "files": [].
    text += entry.files.isEmpty() ? "]\n" : "\n      ]\n";
    text += "    }";
    return text;
}

bool sha256Hex(const QString &text)
{
    // \A and \z hold the match to the whole text; a $ would also accept a newline after the 64th
    // digit. Upper-case digits are refused.
    static const QRegularExpression pattern(uR"(\A[0-9a-f]{64}\z)"_s);
    return pattern.match(text).hasMatch();
}

// Reads one JSON member of an exact type; `problem` names the first that is missing or of another type.
class Fields
{
public:
    // `problem` is held by reference and must outlive this object. A getter that fails still
    // returns a value, an empty one for text and arrays, so the caller checks `problem` before it
    // uses any of them.
    Fields(const QJsonObject &object, QString &problem)
        : m_object(object)
        , m_problem(problem)
    {
    }

    QString text(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (!value.isString())
            fail(key);
        return value.toString();
    }

    QJsonArray array(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (!value.isArray())
            fail(key);
        return value.toArray();
    }

    // A whole number of bytes within JSON's exact integer range.
    std::optional<qint64> size(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        const double number = value.toDouble(-1);
        // The range is checked before the cast, since converting a double that qint64 can't hold
        // is undefined. The cast back finds fractions: 12.5 becomes 12, which differs, and is
        // refused. 9e15 lies just below 2^53, up to which a double holds every whole number
        // exactly.
        if (!value.isDouble() || number < 0 || number > 9e15 || number != double(qint64(number))) {
            fail(key);
            return std::nullopt;
        }
        return qint64(number);
    }

private:
    void fail(const QString &key)
    {
        // Only the first failure is kept, so the message names the earliest bad member in reading
        // order.
        if (m_problem.isEmpty())
            m_problem = u"“%1” is missing or not the right kind of value"_s.arg(key);
    }

    QJsonObject m_object;
    QString &m_problem;
};

Expected<QList<SkillSourceFile>, QString> decodeFiles(const QJsonArray &items)
{
    // The count is checked first, so an overlong list is refused before any item is decoded.
    if (items.size() > SkillLimits::maxFiles)
        return Unexpected(u"more than %1 files"_s.arg(SkillLimits::maxFiles));
    QList<SkillSourceFile> files;
    QSet<QString> paths;
    qint64 total = 0;
    for (const QJsonValue item : items) {
        QString problem;
        Fields in(item.toObject(), problem);
        // Braced initialisers run from left to right, so a missing path is reported before a
        // missing sha. The size stays 0 until it has passed its own checks.
        SkillSourceFile file{in.text(u"path"_s), in.text(u"sha"_s), 0};
        const std::optional<qint64> size = in.size(u"size"_s);
        if (!item.isObject() || !problem.isEmpty())
            return Unexpected(QString(u"a file: "_s + (problem.isEmpty() ? u"not an object"_s : problem)));
        // A path listed twice would pin one file to two contents, so the second is refused like an
        // unsafe path.
        if (!SkillNames::safeRelative(file.path) || paths.contains(file.path))
            return Unexpected(u"the file path “%1” is not a safe, unique relative path"_s.arg(file.path));
        if (!GitHubNames::gitObjectId(file.sha))
            return Unexpected(u"the blob id of “%1” is not a 40-digit id"_s.arg(file.path));
        if (!size || *size > SkillLimits::maxFileBytes)
            return Unexpected(u"“%1” is larger than a skill's file may be"_s.arg(file.path));
        file.size = *size;
        total += *size;
        paths.insert(file.path);
        files.append(file);
    }
    if (total > SkillLimits::maxSkillBytes)
        return Unexpected(u"its files are larger than a skill may be"_s);
    if (!paths.contains(u"SKILL.md"_s))
        return Unexpected(u"its files have no SKILL.md"_s);
    // Sorted whatever the order in the text, so that two entries with the same files compare
    // equal.
    std::ranges::sort(files, {}, &SkillSourceFile::path);
    return files;
}

Expected<QList<SkillTarget>, QString> decodeAgents(const QJsonArray &items)
{
    QList<SkillTarget> agents;
    for (const QJsonValue item : items) {
        const std::optional<SkillTarget> agent = SkillTargets::fromKey(item.toString());
        // An item that isn't text, an unknown key and a repeated agent are all refused with the
        // same message.
        if (!item.isString() || !agent || agents.contains(*agent))
            return Unexpected(u"the agents must be codex, claude or cursor, each once"_s);
        agents.append(*agent);
    }
    if (agents.isEmpty())
        return Unexpected(u"it names no agent"_s);
    std::ranges::sort(agents, {}, [](SkillTarget agent) { return SkillTargets::key(agent); });
    return agents;
}

Expected<Entry, QString> decodeEntry(const QJsonValue &value)
{
    // Every member is read before anything is judged; the checks below then run from the shape of
    // the value to its contents, and the first that fails gives the message.
    QString problem;
    Fields in(value.toObject(), problem);
    Entry entry{in.text(u"name"_s), in.text(u"repository"_s), in.text(u"path"_s), in.text(u"commit"_s), {},
        in.text(u"digest"_s), {}};
    const QJsonArray agents = in.array(u"agents"_s);
    const QJsonArray files = in.array(u"files"_s);
    // Asked before `problem`: a value that isn't an object reads as an empty one, and the message
    // would otherwise complain of a missing name.
    if (!value.isObject())
        return Unexpected(u"not an object"_s);
    if (!problem.isEmpty())
        return Unexpected(problem);
    if (!SkillNames::safeName(entry.name))
        return Unexpected(u"the name “%1” is not a skill name"_s.arg(entry.name));
    if (!GitHubNames::validRepository(entry.repository))
        return Unexpected(u"“%1” is not a GitHub owner/repository"_s.arg(entry.repository));
    // "." stands for the repository's root and is let through by name, apart from the relative
    // path check.
    if (entry.skillPath != u"."_s && !SkillNames::safeRelative(entry.skillPath))
        return Unexpected(u"the skill path “%1” is not a safe relative path"_s.arg(entry.skillPath));
    if (!GitHubNames::gitObjectId(entry.commit))
        return Unexpected(u"the commit is not a 40-digit id"_s);
    if (!sha256Hex(entry.digest))
        return Unexpected(u"the digest is not 64 hexadecimal digits"_s);
    Expected<QList<SkillTarget>, QString> agentList = decodeAgents(agents);
    if (!agentList)
        return Unexpected(agentList.error());
    Expected<QList<SkillSourceFile>, QString> fileList = decodeFiles(files);
    if (!fileList)
        return Unexpected(fileList.error());
    entry.agents = *agentList;
    entry.files = *fileList;
    return entry;
}

} // namespace

// Takes the entries by value because it sorts them. The same entries in another order, with their
// agents or files shuffled, give the same bytes, and write depends on that to tell whether
// anything changed.
QByteArray encode(QList<Entry> entries)
{
    for (Entry &entry : entries) {
        std::ranges::sort(entry.agents, {}, [](SkillTarget agent) { return SkillTargets::key(agent); });
        std::ranges::sort(entry.files, {}, &SkillSourceFile::path);
    }
    // Name, repository and path may be equal when two agents hold different commits of one skill,
    // so commit, digest and agents settle the order too. The tuple holds copies, as agentsText
    // returns a temporary that a tuple of references couldn't keep.
    std::ranges::sort(entries, {}, [](const Entry &entry) {
        return std::make_tuple(entry.name, entry.repository, entry.skillPath, entry.commit, entry.digest,
            agentsText(entry.agents));
    });
    QByteArrayList texts;
    for (const Entry &entry : std::as_const(entries))
        texts.append(entryText(entry));
    const QByteArray skills = texts.isEmpty() ? QByteArray("[]") : "[\n" + texts.join(",\n") + "\n  ]";
    return "{\n  \"version\": " + QByteArray::number(version) + ",\n  \"skills\": " + skills + "\n}\n";
}

// All or nothing: the first bad entry refuses the whole lock, so a caller never gets part of a
// list that it might write back with the rest lost.
Expected<QList<Entry>, QString> decode(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return Unexpected(error.errorString());
    const QJsonObject root = document.object();
    if (!document.isObject() || root.value(u"version"_s) != QJsonValue(version))
        return Unexpected(u"it is not a version %1 lock"_s.arg(version));
    const QJsonValue skills = root.value(u"skills"_s);
    if (!skills.isArray())
        return Unexpected(u"“skills” is missing or not a list"_s);
    if (skills.toArray().size() > maxEntries)
        return Unexpected(u"it locks more than %1 skills"_s.arg(maxEntries));
    QList<Entry> entries;
    QSet<QString> folders; // one skill per name in each agent's folder
    for (const QJsonValue item : skills.toArray()) {
        Expected<Entry, QString> entry = decodeEntry(item);
        // Entries are appended only once accepted, so size() + 1 is the position counted from one:
        // when the third fails, two are in the list and the message says skill 3.
        if (!entry)
            return Unexpected(u"skill %1: %2"_s.arg(entries.size() + 1).arg(entry.error()));
        for (SkillTarget agent : entry->agents) {
            // The key is the agent and the name together, so one name may appear in two entries as
            // long as they share no agent.
            const QString folder = SkillTargets::key(agent) + u'/' + entry->name;
            if (folders.contains(folder))
                return Unexpected(u"skill %1: “%2” is locked twice for %3"_s.arg(entries.size() + 1)
                                      .arg(entry->name, SkillTargets::key(agent)));
            folders.insert(folder);
        }
        entries.append(*std::move(entry));
    }
    return entries;
}

Expected<std::optional<QList<Entry>>, QString> read(int projectFd, const QString &projectPath)
{
    const QString path = projectPath + u'/' + fileName;
    struct stat info = {};
    // Only a missing name counts as "no lock"; any other error goes on to the read below. Without
    // AT_SYMLINK_NOFOLLOW a link to a missing file would also give ENOENT and pass for no lock.
    if (::fstatat(projectFd, QFile::encodeName(fileName).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
        && errno == ENOENT)
        return std::optional<QList<Entry>>();
    const std::optional<QByteArray> bytes = RegularFile::readAt(projectFd, QFile::encodeName(fileName), maxBytes);
    if (!bytes)
        return Unexpected(u"“%1” can't be read: it is a link, not a regular file, or larger than 8 MB."_s.arg(path));
    Expected<QList<Entry>, QString> entries = decode(*bytes);
    if (!entries)
        return Unexpected(u"“%1” can't be read: %2."_s.arg(path, entries.error()));
    return std::optional(*std::move(entries));
}

Fd openProject(const QString &projectPath)
{
    return Fd(::open(QFile::encodeName(projectPath).constData(), directoryOpenFlags));
}

namespace {

// Shared by the sweep and the new file's name in write, so that leftovers are recognised. The
// leading dot keeps the prefix from matching the lock's own name.
constexpr QByteArrayView temporaryPrefix = ".lumarin.lock.json-";

// Reads errno, so it must be called straight after the call that failed, before another can change
// it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}


} // namespace

std::optional<QString> write(int projectFd, const QList<Entry> &entries)
{
    const QByteArray bytes = encode(entries);
    const QByteArray name = QFile::encodeName(fileName);
    // A lock that can't be read this way, such as a missing one or a link, never equals the new
    // bytes and goes on to be replaced.
    if (RegularFile::readAt(projectFd, name, maxBytes) == std::optional(bytes))
        return std::nullopt;
    // Every write happens under the manifest's lock, so a temporary file found now was left by a run
    // that was killed; it goes before it could be committed with the project.
    for (const QByteArray &entry : directoryEntries(projectFd).value_or(QList<QByteArray>())) {
        if (entry.startsWith(temporaryPrefix))
            ::unlinkat(projectFd, entry.constData(), 0);
    }
    // A new file beside the lock, renamed over it: a reader sees the old text or the new, never half,
    // and a link planted at the lock's name is replaced, not followed.
    const QByteArray temporary = temporaryPrefix.toByteArray() + upperCaseUuid().toLatin1();
    // O_EXCL makes the open fail if the name exists, so the bytes go only into a file made here.
    const Fd file(::openat(projectFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file)
        return systemError();
    // The order matters: the bytes are written and flushed before the rename, so that a crash
    // can't leave the lock's name on a file whose contents never reached the disk.
    if (!RegularFile::writeAll(file.get(), bytes) || ::fsync(file.get()) != 0
        || ::renameat(projectFd, temporary.constData(), projectFd, name.constData()) != 0) {
        // Taken before the unlink, which may overwrite errno.
        const QString failure = systemError();
        ::unlinkat(projectFd, temporary.constData(), 0);
        return failure;
    }
    ::fsync(projectFd); // the rename itself reaches the disk
    return std::nullopt;
}

// Removals run first, then additions. In an update from commit A to B for one agent, the agent
// leaves the entry at A, then joins or starts the one at B, and A's entry goes at the end if no
// other agent holds it.
QList<Entry> afterChange(QList<Entry> entries, const QList<ManagedSkill> &removed, const QList<ManagedSkill> &added)
{
    const auto version = [](const Entry &entry) {
        return std::tie(entry.name, entry.repository, entry.skillPath, entry.commit);
    };
    const auto recordVersion = [](const ManagedSkill &record) {
        return std::tie(record.skillName, record.repository, record.skillPath, record.revision);
    };
    for (const ManagedSkill &record : removed) {
        const std::optional<SkillTarget> agent = SkillTargets::fromRawValue(record.target);
        for (Entry &entry : entries) {
            // An agent that isn't in the entry is no error; removeAll then does nothing.
            if (agent && version(entry) == recordVersion(record))
                entry.agents.removeAll(*agent);
        }
    }
    for (const ManagedSkill &record : added) {
        const std::optional<SkillTarget> agent = SkillTargets::fromRawValue(record.target);
        if (!agent || !record.files)
            continue; // a record without its files can't be locked
        for (Entry &entry : entries) {
            // Matches by name alone, whatever the repository or commit, because an agent's folder
            // holds one skill of a name; decode refuses a lock that breaks this.
            if (entry.name == record.skillName)
                entry.agents.removeAll(*agent);
        }
        // The digest must agree as well, since an entry has one digest for all its agents; a
        // record of the same commit with another digest starts its own entry.
        const auto same = std::ranges::find_if(entries, [&](const Entry &entry) {
            return version(entry) == recordVersion(record) && entry.digest == record.digest;
        });
        if (same != entries.end())
            same->agents.append(*agent);
        else
            entries.append({record.skillName, record.repository, record.skillPath, record.revision, {*agent},
                record.digest, *record.files});
    }
    // Done last, so that an entry emptied above can still be joined by an added record of its
    // version, and so that no loop loses its place.
    entries.removeIf([](const Entry &entry) { return entry.agents.isEmpty(); });
    return entries;
}

namespace {

// Records of one project, as the lock's entries follow them.
struct ProjectChange {
    QList<ManagedSkill> removed;
    QList<ManagedSkill> added;
};

// Compares whole records: one that changed in any compared field is in both lists, its old form as
// removed and its new form as added. Records without a project have no lock and are passed over.
QMap<QString, ProjectChange> projectChanges(const QList<ManagedSkill> &before, const QList<ManagedSkill> &after)
{
    QMap<QString, ProjectChange> changes;
    for (const ManagedSkill &record : before) {
        if (!record.project.isEmpty() && !after.contains(record))
            changes[record.project].removed.append(record);
    }
    for (const ManagedSkill &record : after) {
        if (!record.project.isEmpty() && !before.contains(record))
            changes[record.project].added.append(record);
    }
    return changes;
}

} // namespace

std::optional<QString> follow(const QList<ManagedSkill> &before, const QList<ManagedSkill> &after)
{
    const QMap<QString, ProjectChange> changes = projectChanges(before, after);
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        // The read and the write below go through this one open folder, so both reach the same
        // directory even if its path is renamed in between.
        const Fd project = openProject(it.key());
        if (!project)
            return u"The project folder “%1” can't be opened, or it is a link."_s.arg(it.key());
        const Expected<std::optional<QList<Entry>>, QString> current = read(project.get(), it.key());
        if (!current)
            return current.error();
        // A project without a lock starts from an empty list. When the last entry leaves, the file
        // stays, with an empty list of skills.
        const QList<Entry> next = afterChange(current->value_or(QList<Entry>()), it->removed, it->added);
        if (const std::optional<QString> failure = write(project.get(), next))
            return u"“%1” couldn't be written: %2"_s.arg(it.key() + u'/' + fileName, *failure);
    }
    return std::nullopt;
}

} // namespace ProjectLock
