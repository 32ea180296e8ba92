// SPDX-License-Identifier: MIT
#include "skillintents.h"

#include "platform/logging.h"

#include "platform/atomicfile.h"
#include "platform/directoryentries.h"
#include "platform/regularfile.h"
#include "skills/core/skillnames.h"
#include "skills/core/skillscope.h"
#include "skills/local/directorydigest.h"
#include "skills/local/projectlock.h"
#include "skills/local/secureskillfs.h"
#include "skills/local/skillmanifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/file.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 intentLimit = 4'000'000;

QString intentsFolder(const QString &manifestPath)
{
    return QFileInfo(manifestPath).absolutePath() + u"/intents"_s;
}

bool stagingName(const QString &name)
{
    return name.startsWith(u".lumarin-"_s) && !name.contains(u'/') && name.size() <= 64;
}

} // namespace

QJsonObject SkillIntent::toJson() const
{
    QJsonArray list;
    for (const Folder &folder : folders)
        list.append(QJsonObject{{u"stagingName"_s, folder.stagingName}, {u"record"_s, folder.record.toJson()},
            {u"oldDigest"_s, folder.oldDigest}});
    QJsonObject object{{u"id"_s, id}, {u"folders"_s, list}, {u"committed"_s, committed}};
    if (removal)
        object.insert(u"removal"_s, true);
    if (moved)
        object.insert(u"moved"_s, true);
    return object;
}

std::optional<SkillIntent> SkillIntent::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    SkillIntent intent{object.value(u"id"_s).toString(), {}, object.value(u"committed"_s).toBool(),
        object.value(u"removal"_s).toBool(), object.value(u"moved"_s).toBool()};
    for (const QJsonValue entry : object.value(u"folders"_s).toArray()) {
        const QJsonObject folder = entry.toObject();
        std::optional<ManagedSkill> record = ManagedSkill::fromJson(folder.value(u"record"_s));
        const QString staging = folder.value(u"stagingName"_s).toString();
        if (!record || !stagingName(staging) || !SkillNames::safeName(record->skillName)
            || !SkillTargets::fromRawValue(record->target))
            return std::nullopt;
        intent.folders.append({staging, *std::move(record), folder.value(u"oldDigest"_s).toString()});
    }
    if (intent.id.isEmpty() || intent.folders.isEmpty())
        return std::nullopt;
    return intent;
}

namespace SkillIntents {

Handle::Handle(QString path, Fd file)
    : m_path(std::move(path))
    , m_file(std::move(file))
{
}

bool Handle::update(const SkillIntent &intent)
{
    const QByteArray bytes = QJsonDocument(intent.toJson()).toJson(QJsonDocument::Compact);
    return ::ftruncate(m_file.get(), 0) == 0
        && ::pwrite(m_file.get(), bytes.constData(), size_t(bytes.size()), 0) == bytes.size()
        && ::fsync(m_file.get()) == 0;
}

void Handle::keep()
{
    m_path.clear();
}

Handle::~Handle()
{
    // Without the manifest's lock, which the run's own thread may hold. A load that reads the intent
    // just after this settles it to what the run already did.
    if (!m_path.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
}

Expected<std::unique_ptr<Handle>, QString> begin(const QString &manifestPath, const SkillIntent &intent)
{
    const Expected<SkillManifest::Lock, QString> lock = SkillManifest::lock(manifestPath);
    if (!lock)
        return Unexpected(lock.error());
    return begin(*lock, intent);
}

Expected<std::unique_ptr<Handle>, QString> begin(const SkillManifest::Lock &lock, const SkillIntent &intent)
{
    const QString folder = intentsFolder(lock.path());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    const QString path = folder + u'/' + intent.id + u".json"_s;
    Fd file(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return Unexpected(u"Couldn't record what the installation will do in “%1”."_s.arg(folder));
    const QByteArray bytes = QJsonDocument(intent.toJson()).toJson(QJsonDocument::Compact);
    if (::write(file.get(), bytes.constData(), size_t(bytes.size())) != bytes.size() || ::fsync(file.get()) != 0) {
        ::unlink(QFile::encodeName(path).constData());
        return Unexpected(u"Couldn't record what the installation will do in “%1”."_s.arg(folder));
    }
    return std::make_unique<Handle>(path, std::move(file));
}

namespace {

struct Outcome {
    std::optional<ManagedSkill> commit; // the record to write
    bool settled = true;                // false: the staging folder stays, and so does the intent
};

// `committed`: the run had written its records and was deleting the old versions, which it had
// checked, when it stopped; what is left of such a copy goes too.
Outcome settle(const SkillIntent::Folder &folder, const QString &rootHome, bool committed)
{
    const AgentFolders::Place place = SecureSkillFS::placeOf(folder.record, rootHome);
    if (!place.isValid())
        return {std::nullopt, false};
    const Fd agentFolder = SecureSkillFS::parent(place, false);
    const Fd stagingParent = SecureSkillFS::stagingParent(place, false);
    if (!stagingParent)
        return {}; // nothing was staged
    const std::optional<QString> current
        = agentFolder ? DirectoryDigest::of(agentFolder.get(), folder.record.skillName) : std::nullopt;
    const bool staged = !SecureSkillFS::isVacant(folder.stagingName, stagingParent.get());
    const std::optional<QString> staging
        = staged ? DirectoryDigest::of(stagingParent.get(), folder.stagingName) : std::nullopt;
    const bool installation = folder.oldDigest.isEmpty();
    // A copy at the name is this run's only once its own staging folder went there: an installation's
    // is moved, an update's exchanged for the old version. Else it was put there by another run.
    const bool moved = installation ? !staged : !(staged && staging == folder.record.digest);
    const bool newInPlace = moved && current == folder.record.digest;

    // An installation only ever stages downloaded bytes. An update's staging folder holds the installed
    // version once the exchange happened: then it is deleted only while exactly that version.
    bool deletable = installation || !staged || staging == folder.record.digest;
    if (!installation && newInPlace)
        deletable = deletable || staging == folder.oldDigest || committed;
    if (!installation && !newInPlace)
        deletable = deletable || current == folder.oldDigest;
    const bool removed = staged && deletable && SecureSkillFS::removeTree(stagingParent.get(), folder.stagingName);
    return {newInPlace ? std::optional(folder.record) : std::nullopt, !staged || removed};
}

// What settling a removal does with one copy's record and its project lock entry.
enum class RemovalOutcome {
    Finished,   // the copy went aside (what is left of it is deleted): the record goes; the lock was written
    RolledBack, // the removal never moved it: the copy keeps its record and lock entry
    Dropped,    // nothing stands at its name: the record goes, and so does the lock entry
};

// A removal's copy, by where the run had got to: once it was moved aside, whatever is at its name is not
// this run's, and only what it moved aside is deleted.
RemovalOutcome settleRemoval(
    const SkillIntent::Folder &folder, const SkillIntent &intent, const QString &rootHome, bool &settled)
{
    const AgentFolders::Place place = SecureSkillFS::placeOf(folder.record, rootHome);
    const Fd stagingParent = SecureSkillFS::stagingParent(place, false);
    if (stagingParent && !SecureSkillFS::isVacant(folder.stagingName, stagingParent.get())) {
        settled = SecureSkillFS::removeTree(stagingParent.get(), folder.stagingName) && settled;
        return RemovalOutcome::Finished;
    }
    if (intent.moved)
        return RemovalOutcome::Finished;
    const Fd agentFolder = SecureSkillFS::parent(place, false);
    if (agentFolder && !SecureSkillFS::isVacant(folder.record.skillName, agentFolder.get()))
        return RemovalOutcome::RolledBack;
    return RemovalOutcome::Dropped;
}

void commit(QList<ManagedSkill> &skills, const ManagedSkill &record, const QString &oldDigest)
{
    const bool installation = oldDigest.isEmpty();
    for (ManagedSkill &skill : skills) {
        if (skill.id == record.id) {
            if (!installation && skill.digest == oldDigest)
                skill = record; // still at the version the update replaced
            return;
        }
        if (installation && skill.target == record.target && skill.skillName == record.skillName
            && skill.project == record.project)
            return; // another run's record holds that folder
    }
    if (installation)
        skills.append(record);
}

bool settleChange(const SkillIntent &intent, const SkillManifest::Lock &lock, const QString &rootHome)
{
    bool settled = true;
    QList<Outcome> outcomes;
    for (const SkillIntent::Folder &step : intent.folders) {
        outcomes.append(settle(step, rootHome, intent.committed));
        settled = settled && outcomes.last().settled;
    }
    const auto written = SkillManifest::update(lock, [&](QList<ManagedSkill> &skills) {
        for (qsizetype i = 0; i < outcomes.size(); ++i) {
            if (outcomes.at(i).commit)
                commit(skills, *outcomes.at(i).commit, intent.folders.at(i).oldDigest);
        }
    });
    return written && settled;
}

// The record leaves or stays as its copy did, and so does the project lock's entry where the run had
// not yet written the lock, or had written it before it stopped short of moving the copy.
bool settleRemoval(const SkillIntent &intent, const SkillManifest::Lock &lock, const QString &rootHome)
{
    bool settled = true;
    QList<RemovalOutcome> outcomes;
    for (const SkillIntent::Folder &step : intent.folders)
        outcomes.append(settleRemoval(step, intent, rootHome, settled));
    const auto written = SkillManifest::update(lock, [&](QList<ManagedSkill> &skills) {
        for (qsizetype i = 0; i < outcomes.size(); ++i) {
            const ManagedSkill &record = intent.folders.at(i).record;
            if (outcomes.at(i) == RemovalOutcome::RolledBack)
                commit(skills, record, {});
            else
                skills.removeIf([&record](const ManagedSkill &skill) { return skill.id == record.id; });
        }
    });
    for (qsizetype i = 0; written && i < outcomes.size(); ++i) {
        const ManagedSkill &record = intent.folders.at(i).record;
        if (record.project.isEmpty())
            continue;
        std::optional<QString> failure;
        if (outcomes.at(i) == RemovalOutcome::RolledBack)
            failure = ProjectLock::change(record.project, {}, {record});
        else if (outcomes.at(i) == RemovalOutcome::Dropped && !intent.committed)
            failure = ProjectLock::change(record.project, {record}, {});
        settled = settled && !failure;
    }
    return written && settled;
}

} // namespace

void reconcile(const QString &manifestPath, const QString &rootHome)
{
    const QString folder = intentsFolder(manifestPath);
    const Fd intents(::open(QFile::encodeName(folder).constData(), directoryOpenFlags));
    const QList<QByteArray> names
        = intents ? directoryEntries(intents.get()).value_or(QList<QByteArray>()) : QList<QByteArray>();
    if (names.isEmpty())
        return;
    const Expected<SkillManifest::Lock, QString> lock = SkillManifest::lock(manifestPath);
    if (!lock || !SkillManifest::read(manifestPath))
        return; // settled once the manifest can be read and written
    for (const QByteArray &name : names) {
        const Fd file(::openat(intents.get(), name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!file || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue; // its run is still going
        const std::optional<QByteArray> bytes = RegularFile::readAt(intents.get(), name, intentLimit);
        if (bytes && bytes->isEmpty()) {
            // Its run stopped between making the file and writing it, before it changed anything.
            ::unlinkat(intents.get(), name.constData(), 0);
            continue;
        }
        const std::optional<SkillIntent> intent
            = bytes ? SkillIntent::fromJson(QJsonDocument::fromJson(*bytes).object()) : std::nullopt;
        if (!intent) {
            qCInfo(lcSkills, "left %s alone: not an intent this build wrote", name.constData());
            continue;
        }
        const bool settled
            = intent->removal ? settleRemoval(*intent, *lock, rootHome) : settleChange(*intent, *lock, rootHome);
        if (settled)
            ::unlinkat(intents.get(), name.constData(), 0);
        else
            qCWarning(lcSkills, "left %s unsettled: its staging folder may hold something else", name.constData());
    }
}

} // namespace SkillIntents
