// SPDX-License-Identifier: MIT
#include "projectlock.h"

#include "github/githubnames.h"
#include "platform/directoryentries.h"
#include "platform/jsonrepeatedkeys.h"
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
#include <chrono>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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
        if (!item.isString() || !agent || agents.contains(*agent))
            return Unexpected(u"the agents must be among %1, each once"_s.arg(SkillTargets::keys().join(u", "_s)));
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

// "skill 2: a file: “sha” is given twice", after the entries' own wording.
QString repeatedKeyText(const JsonRepeatedKeys::Repeat &repeat)
{
    QString where;
    const QStringList &path = repeat.path;
    if (path.size() >= 2 && path.at(0) == u"skills"_s)
        where = u"skill %1: "_s.arg(path.at(1).mid(1).chopped(1).toLongLong() + 1);
    if (path.size() >= 3 && path.at(2) == u"files"_s)
        where += u"a file: "_s;
    return where + u"“%1” is given twice, and a reader could take either"_s.arg(repeat.key);
}

} // namespace

QByteArray encode(QList<Entry> entries)
{
    for (Entry &entry : entries) {
        std::ranges::sort(entry.agents, {}, [](SkillTarget agent) { return SkillTargets::key(agent); });
        std::ranges::sort(entry.files, {}, &SkillSourceFile::path);
    }
    std::ranges::sort(entries, {}, [](const Entry &entry) {
        return std::make_tuple(
            entry.name, entry.repository, entry.skillPath, entry.commit, entry.digest, agentsText(entry.agents));
    });
    QByteArrayList texts;
    for (const Entry &entry : std::as_const(entries))
        texts.append(entryText(entry));
    const QByteArray skills = texts.isEmpty() ? QByteArray("[]") : "[\n" + texts.join(",\n") + "\n  ]";
    return "{\n  \"version\": " + QByteArray::number(version) + ",\n  \"skills\": " + skills + "\n}\n";
}

Expected<QList<Entry>, QString> decode(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return Unexpected(error.errorString());
    if (const std::optional<JsonRepeatedKeys::Repeat> repeat = JsonRepeatedKeys::first(bytes))
        return Unexpected(repeatedKeyText(*repeat));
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
        if (!entry)
            return Unexpected(u"skill %1: %2"_s.arg(entries.size() + 1).arg(entry.error()));
        for (SkillTarget agent : entry->agents) {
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

namespace {

// The lock's text once it decodes; none when the project has no lock.
Expected<std::optional<QByteArray>, QString> readText(int projectFd, const QString &projectPath)
{
    const QString path = projectPath + u'/' + fileName;
    struct stat info = {};
    if (::fstatat(projectFd, QFile::encodeName(fileName).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
        && errno == ENOENT)
        return std::optional<QByteArray>();
    const std::optional<QByteArray> bytes = RegularFile::readAt(projectFd, QFile::encodeName(fileName), maxBytes);
    if (!bytes)
        return Unexpected(u"“%1” can't be read: it is a link, not a regular file, or larger than 8 MB."_s.arg(path));
    if (const Expected<QList<Entry>, QString> entries = decode(*bytes); !entries)
        return Unexpected(u"“%1” can't be read: %2."_s.arg(path, entries.error()));
    return std::optional(*bytes);
}

} // namespace

Expected<std::optional<QList<Entry>>, QString> read(int projectFd, const QString &projectPath)
{
    const Expected<std::optional<QByteArray>, QString> text = readText(projectFd, projectPath);
    if (!text)
        return Unexpected(text.error());
    if (!*text)
        return std::optional<QList<Entry>>();
    return std::optional(*decode(**text));
}

Fd openProject(const QString &projectPath)
{
    return Fd(::open(QFile::encodeName(projectPath).constData(), directoryOpenFlags));
}

bool projectGone(const QString &projectPath)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(projectPath).constData(), &info) != 0 && errno == ENOENT;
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

// Whether `name` is a temporary file this code makes: the prefix and an upper-case UUID, exactly.
bool temporaryName(const QByteArray &name)
{
    static const QRegularExpression pattern(
        uR"(\A\.lumarin\.lock\.json-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\z)"_s);
    return pattern.match(QString::fromLatin1(name)).hasMatch();
}

// Writers of one project's lock take turns on the project folder itself, whatever user or home they
// run for, so a read-modify-write never loses another writer's entry and nothing is added to the
// project to hold the turn. Closing the descriptor gives the turn up, also when the process dies. A
// writer holds it for milliseconds; another program that holds it far longer is waited for only so
// long, since the caller may hold the manifest's lock meanwhile.
Fd waitForTurn(int projectFd)
{
    constexpr auto patience = std::chrono::seconds(20);
    Fd turn(::openat(projectFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (turn && ::flock(turn.get(), LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > giveUp)
            return Fd();
        ::usleep(20'000);
    }
    return turn;
}

// Temporary files that a killed writer left; every live writer holds the turn, so none is in use.
// Only regular files of exactly the name this code gives them go: a file or link of the user's whose
// name merely starts the same way stays.
void removeLeftTemporaries(int projectFd)
{
    for (const QByteArray &entry : directoryEntries(projectFd).value_or(QList<QByteArray>())) {
        struct stat info = {};
        if (temporaryName(entry) && ::fstatat(projectFd, entry.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(info.st_mode))
            ::unlinkat(projectFd, entry.constData(), 0);
    }
}

// Replaces the lock with `bytes` in one rename: a reader sees the old text or the new, never half, and
// a link planted at the lock's name is replaced, not followed. Called with the turn held.
std::optional<QString> replace(int projectFd, const QByteArray &bytes)
{
    removeLeftTemporaries(projectFd);
    const QByteArray temporary = temporaryPrefix.toByteArray() + upperCaseUuid().toLatin1();
    const Fd file(
        ::openat(projectFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file)
        return systemError();
    if (!RegularFile::writeAll(file.get(), bytes) || ::fsync(file.get()) != 0
        || ::renameat(projectFd, temporary.constData(), projectFd, QFile::encodeName(fileName).constData()) != 0) {
        const QString failure = systemError();
        ::unlinkat(projectFd, temporary.constData(), 0);
        return failure;
    }
    ::fsync(projectFd); // the rename itself reaches the disk
    return std::nullopt;
}

// A record's copy: one skill version in one agent's folder.
bool sameCopy(const ManagedSkill &a, const ManagedSkill &b)
{
    return a.skillName == b.skillName && a.repository == b.repository && a.skillPath == b.skillPath
        && a.revision == b.revision && a.digest == b.digest && a.target == b.target;
}

} // namespace

QList<Entry> afterChange(QList<Entry> entries, QList<ManagedSkill> removed, QList<ManagedSkill> added)
{
    const auto version = [](const Entry &entry) {
        return std::tie(entry.name, entry.repository, entry.skillPath, entry.commit, entry.digest);
    };
    const auto recordVersion = [](const ManagedSkill &record) {
        return std::tie(record.skillName, record.repository, record.skillPath, record.revision, record.digest);
    };
    // A copy that leaves and comes back as it was (a restore's reinstall, a record rewritten) changes
    // nothing, so entries a merge kept apart stay apart.
    added.removeIf([&removed](const ManagedSkill &record) {
        const auto back
            = std::ranges::find_if(removed, [&](const ManagedSkill &gone) { return sameCopy(gone, record); });
        if (back == removed.end())
            return false;
        removed.erase(back);
        return true;
    });
    for (const ManagedSkill &record : std::as_const(removed)) {
        const std::optional<SkillTarget> agent = SkillTargets::fromRawValue(record.target);
        for (Entry &entry : entries) {
            if (agent && version(entry) == recordVersion(record))
                entry.agents.removeAll(*agent);
        }
    }
    for (const ManagedSkill &record : std::as_const(added)) {
        const std::optional<SkillTarget> agent = SkillTargets::fromRawValue(record.target);
        if (!agent || !record.files)
            continue; // a record without its files can't be locked
        const auto listed = [&](const Entry &entry) {
            return version(entry) == recordVersion(record) && entry.agents.contains(*agent);
        };
        if (std::ranges::any_of(entries, listed))
            continue; // the lock already names this copy
        for (Entry &entry : entries) {
            if (entry.name == record.skillName)
                entry.agents.removeAll(*agent);
        }
        const auto same = std::ranges::find_if(
            entries, [&](const Entry &entry) { return version(entry) == recordVersion(record); });
        if (same != entries.end())
            same->agents.append(*agent);
        else
            entries.append({record.skillName, record.repository, record.skillPath, record.revision, {*agent},
                record.digest, *record.files});
    }
    entries.removeIf([](const Entry &entry) { return entry.agents.isEmpty(); });
    return entries;
}

std::optional<QString> change(
    const QString &projectPath, const QList<ManagedSkill> &removed, const QList<ManagedSkill> &added)
{
    if (added.isEmpty() && projectGone(projectPath))
        return std::nullopt; // forgetting records of a project that is gone
    const Fd project = openProject(projectPath);
    if (!project)
        return u"The project folder “%1” can't be opened, or it is a link."_s.arg(projectPath);
    const Fd turn = waitForTurn(project.get());
    if (!turn)
        return u"The project folder “%1” is held by another program, so its %2 couldn't be written. Try again once it is done."_s
            .arg(projectPath, fileName);
    const Expected<std::optional<QByteArray>, QString> current = readText(project.get(), projectPath);
    if (!current)
        return current.error();
    const QList<Entry> before = *current ? *decode(**current) : QList<Entry>();
    const QList<Entry> after = afterChange(before, removed, added);
    // Rewritten only when what it locks changes: a lock that names the same copies keeps its bytes, and
    // a project where nothing was ever installed gets no lock.
    if (encode(after) == encode(before))
        return std::nullopt;
    QByteArray bytes = encode(after);
    if (*current && (*current)->contains("\r\n"))
        bytes.replace("\n", "\r\n"); // as a checkout with Windows line ends has it
    if (const std::optional<QString> failure = replace(project.get(), bytes))
        return u"“%1” couldn't be written: %2"_s.arg(projectPath + u'/' + fileName, *failure);
    return std::nullopt;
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
        if (const std::optional<QString> failure = change(it.key(), it->removed, it->added))
            return failure;
    }
    return std::nullopt;
}

} // namespace ProjectLock
