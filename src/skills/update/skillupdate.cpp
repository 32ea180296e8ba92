// SPDX-License-Identifier: MIT
#include "skillupdate.h"

#include "platform/text.h"
#include "skills/core/skillscope.h"
#include "skills/local/directorydigest.h"
#include "skills/local/installedskill.h"
#include "skills/local/secureskillfs.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

SkillFailure editedFailure()
{
    return SkillFailure::conflict(
        u"Files have changed since installation. Lumarin won't replace edited files. Review the folder manually."_s);
}

} // namespace

SkillUpdate::SkillUpdate(QString rootHome, QString manifestPath, SkillUpdateCheck::Plan plan)
    : m_rootHome(std::move(rootHome))
    , m_manifestPath(std::move(manifestPath))
    , m_plan(std::move(plan))
{
}

SkillUpdate::~SkillUpdate()
{
    for (const Staged &staged : m_staged) {
        if (!staged.keep && !SecureSkillFS::isVacant(staged.stagingName, staged.stagingParent.get()))
            SecureSkillFS::removeTree(staged.stagingParent.get(), staged.stagingName);
    }
}

QCoro::Task<SkillUpdate::Failure> SkillUpdate::fetchAndVerify(
    QString token, Cancellation cancellation, int inFlight, VerifiedBlobs known)
{
    QCoro::Task<Expected<VerifiedContents, SkillFailure>> fetching
        = VerifiedFetch::contents({m_plan.records.first().repository, m_plan.latestCommit.sha, m_plan.latest.path},
            m_plan.latest.files, token, inFlight, std::move(known), cancellation);
    Expected<VerifiedContents, SkillFailure> fetched = co_await fetching;
    if (!fetched)
        co_return fetched.error();
    m_contents = std::move(fetched).value();
    co_return std::nullopt;
}

SkillUpdate::Failure SkillUpdate::refuseEdited(const Staged &staged) const
{
    const Fd folder = SecureSkillFS::openDirectory(staged.agentFolder.get(), staged.record.skillName);
    if (!folder)
        return SkillFailure::unsafe(u"Recorded skill is missing or is a symbolic link."_s);
    if (DirectoryDigest::of(folder.get()) != staged.record.digest)
        return editedFailure();
    return std::nullopt;
}

SkillUpdate::Failure SkillUpdate::stage(const Cancellation &cancellation)
{
    const std::optional<QString> digest = DirectoryDigest::of(m_contents);
    if (!digest)
        return SkillFailure::unsafe(u"Couldn't verify the written skill directory."_s);
    m_expectedDigest = *digest;

    // Every folder is checked before the intent is written and anything is staged.
    for (const ManagedSkill &record : std::as_const(m_plan.records)) {
        Expected<InstalledSkill::Folder, SkillFailure> installed = InstalledSkill::open(record, m_rootHome);
        if (!installed)
            return installed.error();
        Fd stagingParent = SecureSkillFS::stagingParent(SecureSkillFS::placeOf(record, m_rootHome), false);
        if (!stagingParent)
            return SkillFailure::destination(u"The agent destination is inaccessible or contains a symlink."_s);
        InstalledSkill::Folder folder = std::move(installed).value();
        m_staged.push_back(
            {record, std::move(folder.agentFolder), std::move(stagingParent), u".lumarin-"_s + upperCaseUuid(), {}});
        if (Failure edited = refuseEdited(m_staged.back()))
            return edited;
    }
    const QList<ManagedSkill> updated = updatedRecords();
    m_intentRecord = {upperCaseUuid(), {}};
    for (size_t i = 0; i < m_staged.size(); ++i)
        m_intentRecord.folders.append(
            {m_staged.at(i).stagingName, updated.at(qsizetype(i)), m_staged.at(i).record.digest});
    Expected<std::unique_ptr<SkillIntents::Handle>, QString> begun
        = SkillIntents::begin(m_manifestPath, m_intentRecord);
    if (!begun)
        return SkillFailure::platform(begun.error());
    m_intent = std::move(begun).value();

    for (const Staged &staged : m_staged) {
        if (Failure failure = SecureSkillFS::stageSkill(staged.stagingParent.get(), staged.stagingName,
                m_plan.latest.files, m_contents, staged.record.repository, cancellation))
            return failure;
    }
    return std::nullopt;
}

SkillUpdate::Failure SkillUpdate::exchange(const SkillManifest::Lock &lock)
{
    // The final check: the records are still there, unchanged, in a manifest that can be written.
    const Expected<QList<ManagedSkill>, QString> current = SkillManifest::read(lock.path());
    if (!current)
        return SkillFailure::platform(current.error());
    for (const Staged &staged : m_staged) {
        if (std::ranges::find(*current, staged.record) == current->end())
            return SkillFailure::conflict(u"The installed skills changed during the update. Nothing was replaced."_s);
    }
    for (Staged &staged : m_staged) {
        Failure failure = refuseEdited(staged);
        if (!failure
            && !SecureSkillFS::exchange(
                staged.stagingParent.get(), staged.stagingName, staged.agentFolder.get(), staged.record.skillName))
            failure = SkillFailure::platform(u"“%1” couldn't be replaced."_s.arg(staged.record.skillName));
        if (!failure) {
            staged.exchanged = true;
            // What was swapped out must be the installed version itself: a folder edited or swapped
            // in between the check and the exchange goes straight back. The folder checked is the
            // one deleted later, by descriptor, whatever its name holds by then.
            staged.oldVersion = SecureSkillFS::openDirectory(staged.stagingParent.get(), staged.stagingName);
            if (!staged.oldVersion || DirectoryDigest::of(staged.oldVersion.get()) != staged.record.digest)
                failure = editedFailure();
        }
        if (failure)
            return exchangeBack(*failure);
    }
    return std::nullopt;
}

SkillFailure SkillUpdate::exchangeBack(const SkillFailure &failure)
{
    QStringList kept;
    for (Staged &staged : m_staged) {
        if (!staged.exchanged)
            continue;
        if (SecureSkillFS::exchange(
                staged.stagingParent.get(), staged.stagingName, staged.agentFolder.get(), staged.record.skillName)) {
            staged.exchanged = false;
        } else {
            staged.keep = true;
            const QString parent = QFileInfo(QFileInfo(staged.record.directory).path()).path();
            kept.append(u"The previous version of “%1” for %2 is kept at “%3”."_s.arg(
                staged.record.skillName, staged.record.target, parent + u'/' + staged.stagingName));
        }
    }
    if (kept.isEmpty())
        return failure;
    return SkillFailure::platform(failure.description() + u' ' + kept.join(u' '));
}

SkillUpdate::Failure SkillUpdate::commit(const SkillManifest::Lock &lock, const RecordWriter &write)
{
    Failure failure;
    for (const Staged &staged : m_staged) {
        if (DirectoryDigest::of(staged.agentFolder.get(), staged.record.skillName) != m_expectedDigest)
            failure = SkillFailure::unsafe(u"Couldn't verify the written skill directory."_s);
    }
    if (!failure) {
        if (const std::optional<QString> written = write(lock, updatedRecords()))
            failure = SkillFailure::platform(*written);
    }
    if (failure)
        return exchangeBack(*failure);
    m_intentRecord.committed = true;
    bool removed = m_intent->update(m_intentRecord);
    for (Staged &staged : m_staged) {
        // Emptied through the folder that was checked, then removed by one rmdir that refuses
        // anything swapped in under the name since.
        removed = SecureSkillFS::removeContents(staged.oldVersion.get())
            && SecureSkillFS::removeEmptyDirectory(staged.stagingParent.get(), staged.stagingName) && removed;
        staged.keep = true; // whatever is left under the name now is not this run's to delete
    }
    if (!removed)
        m_intent->keep(); // the next load finishes what is left, as after a killed run
    return std::nullopt;
}

QList<ManagedSkill> SkillUpdate::updatedRecords() const
{
    const double now = ManagedSkill::referenceSeconds(QDateTime::currentDateTimeUtc());
    QList<ManagedSkill> records;
    for (const Staged &staged : m_staged) {
        ManagedSkill record = staged.record;
        record.revision = m_plan.latestCommit.sha;
        record.digest = m_expectedDigest;
        record.fileCount = int(m_plan.latest.files.size());
        record.installedAt = now;
        record.files = m_plan.latest.files;
        records.append(record);
    }
    return records;
}
