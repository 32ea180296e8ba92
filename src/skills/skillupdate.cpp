#include "skillupdate.h"

#include "platform/text.h"
#include "skills/directorydigest.h"
#include "skills/installedskill.h"
#include "skills/secureskillfs.h"

using namespace Qt::StringLiterals;

namespace {

InstallFailure editedFailure()
{
    return InstallFailure::conflict(
        u"Files have changed since installation. Lumarin won't replace edited files. Review the folder manually."_s);
}

} // namespace

SkillUpdate::SkillUpdate(QString rootHome, SkillUpdateCheck::Plan plan)
    : m_rootHome(std::move(rootHome))
    , m_plan(std::move(plan))
{
}

SkillUpdate::~SkillUpdate()
{
    for (const Staged &staged : m_staged) {
        if (!staged.keep && !SecureSkillFS::isVacant(staged.stagingName, staged.agentFolder.get()))
            SecureSkillFS::removeTree(staged.agentFolder.get(), staged.stagingName);
    }
}

QCoro::Task<SkillUpdate::Failure> SkillUpdate::fetchAndVerify(
    QString token, Cancellation cancellation, int inFlight, VerifiedBlobs known)
{
    QCoro::Task<Expected<VerifiedContents, InstallFailure>> fetching = VerifiedFetch::contents(
        m_plan.records.first().repository, m_plan.latest.files, token, inFlight, std::move(known), cancellation);
    Expected<VerifiedContents, InstallFailure> fetched = co_await fetching;
    if (!fetched)
        co_return fetched.error();
    m_contents = std::move(fetched).value();
    co_return std::nullopt;
}

SkillUpdate::Failure SkillUpdate::refuseEdited(const Staged &staged) const
{
    const Fd folder = SecureSkillFS::openDirectory(staged.agentFolder.get(), staged.record.skillName);
    if (!folder)
        return InstallFailure::unsafe(u"Recorded skill is missing or is a symbolic link."_s);
    if (SkillSecurity::directoryDigest(folder.get()) != staged.record.digest)
        return editedFailure();
    return std::nullopt;
}

SkillUpdate::Failure SkillUpdate::stage(const Cancellation &cancellation)
{
    for (const ManagedSkill &record : std::as_const(m_plan.records)) {
        Expected<InstalledSkill::Folder, InstallFailure> installed = InstalledSkill::open(record, m_rootHome);
        if (!installed)
            return installed.error();
        InstalledSkill::Folder folder = std::move(installed).value();
        m_staged.push_back({record, std::move(folder.agentFolder), u".lumarin-"_s + upperCaseUuid()});
        const Staged &staged = m_staged.back();
        if (Failure edited = refuseEdited(staged))
            return edited;
        if (Failure failure = SecureSkillFS::stageSkill(staged.agentFolder.get(), staged.stagingName,
                m_plan.latest.files, m_contents, record.repository, cancellation))
            return failure;
    }
    return std::nullopt;
}

SkillUpdate::Failure SkillUpdate::exchange()
{
    for (Staged &staged : m_staged) {
        Failure failure = refuseEdited(staged);
        if (!failure && !SecureSkillFS::exchange(staged.stagingName, staged.record.skillName, staged.agentFolder.get()))
            failure = InstallFailure::platform(u"“%1” couldn't be replaced."_s.arg(staged.record.skillName));
        if (!failure) {
            staged.exchanged = true;
            // What was swapped out must be the installed version itself: a folder edited or swapped
            // in between the check and the exchange goes straight back.
            if (SkillSecurity::directoryDigest(staged.agentFolder.get(), staged.stagingName) != staged.record.digest)
                failure = editedFailure();
        }
        if (failure) {
            exchangeBack();
            return failure;
        }
    }
    return std::nullopt;
}

void SkillUpdate::exchangeBack()
{
    for (Staged &staged : m_staged) {
        if (!staged.exchanged)
            continue;
        if (SecureSkillFS::exchange(staged.stagingName, staged.record.skillName, staged.agentFolder.get()))
            staged.exchanged = false;
        else
            staged.keep = true;
    }
}

SkillUpdate::Failure SkillUpdate::commit(const RecordWriter &write)
{
    const Staged &first = m_staged.front();
    const std::optional<QString> digest
        = SkillSecurity::directoryDigest(first.agentFolder.get(), first.record.skillName);
    Failure failure;
    if (!digest)
        failure = InstallFailure::unsafe(u"Couldn't verify the written skill directory."_s);
    else if (const std::optional<QString> written = write(updatedRecords(*digest)))
        failure = InstallFailure::platform(*written);
    if (failure) {
        exchangeBack();
        return failure;
    }
    for (const Staged &staged : m_staged)
        SecureSkillFS::removeTree(staged.agentFolder.get(), staged.stagingName);
    return std::nullopt;
}

QList<ManagedSkill> SkillUpdate::updatedRecords(const QString &digest) const
{
    const double now = ManagedSkill::referenceSeconds(QDateTime::currentDateTimeUtc());
    QList<ManagedSkill> records;
    for (const Staged &staged : m_staged) {
        ManagedSkill record = staged.record;
        record.revision = m_plan.latestCommit.sha;
        record.digest = digest;
        record.fileCount = int(m_plan.latest.files.size());
        record.installedAt = now;
        record.files = m_plan.latest.files;
        records.append(record);
    }
    return records;
}
