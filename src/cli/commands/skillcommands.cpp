// SPDX-License-Identifier: MIT
#include "skillcommands.h"

#include "app/lumarinapp.h"
#include "cli/commands/sariflog.h"
#include "cli/commands/skillprinting.h"
#include "cli/gadgetjson.h"
#include "cli/terminaltext.h"
#include "platform/userdefaults.h"
#include "skills/inspect/skillcontentreview.h"
#include "skills/inspect/skillinspector.h"
#include "skills/inspect/skilllookup.h"
#include "skills/local/installedskillstore.h"
#include "skills/local/projectlock.h"
#include "skills/local/skillfolder.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace SkillPrinting;

namespace {

// "1 skill", "900 skills"
QString skillCount(qsizetype count)
{
    return count == 1 ? u"1 skill"_s : u"%1 skills"_s.arg(QLocale().toString(count));
}

// "a", "a or b", "a, b or c"
QString alternatives(QStringList choices)
{
    const QString last = choices.takeLast();
    return choices.isEmpty() ? last : choices.join(u", "_s) + u" or "_s + last;
}

// No skill of the inspection is at that folder or has that name: how many there are, the closest,
// and why some may not have been read. (The failure is cleaned as it is printed.)
QString notFoundText(const SkillInspection &scan, const QString &skill)
{
    QString text
        = u"No skill “%1” in %2, which has %3. Did you mean %4? “lumarin skill inspect %2” lists them all."_s.arg(skill,
            scan.repository, skillCount(scan.candidates.size()), alternatives(SkillLookup::closest(scan, skill, 5)));
    if (!scan.leftOutNote.isEmpty())
        text += u' ' + scan.leftOutNote;
    return text;
}

QString ambiguousText(const SkillInspection &scan, const QString &skill, const QList<SkillCandidate> &named)
{
    QStringList folders;
    for (const SkillCandidate &candidate : named)
        folders.append(candidate.path);
    return u"%1 in %2 are named “%3”: %4. Choose one by its folder with --skill."_s.arg(
        skillCount(named.size()), scan.repository, skill, folders.join(u", "_s));
}

} // namespace
using CommandLine::Invocation;
using TerminalText::clean;

QCoro::Task<int> SkillCommands::inspect(Invocation invocation)
{
    if (invocation.isSet(u"review"_s))
        co_return co_await reviewSkill(invocation);
    if (invocation.isSet(u"skill"_s))
        co_return co_await show(invocation);
    const Expected<SkillInspection, SkillFailure> scan = co_await inspectRepository(invocation.arguments.first());
    if (!scan)
        co_return fail(scan.error().description());
    if (!scan->leftOutNote.isEmpty())
        m_err << clean(scan->leftOutNote) << "\n";
    if (invocation.json) {
        print(GadgetJson::toJson(*scan));
        co_return CommandLine::Success;
    }
    m_out << clean(scan->repository) << " pinned to " << clean(scan->commitSHA) << ", "
          << skillCount(scan->candidates.size()) << "\n";
    for (const SkillCandidate &candidate : scan->candidates) {
        m_out << "\n";
        printSkill(m_out, candidate);
    }
    co_return CommandLine::Success;
}

QCoro::Task<int> SkillCommands::show(Invocation invocation)
{
    const std::optional<PinnedSkill> pinned = co_await pinSkill(invocation);
    if (!pinned)
        co_return CommandLine::Failure;
    const SkillCandidate &candidate = pinned->candidate;
    if (invocation.json) {
        print(GadgetJson::toJson(candidate));
        co_return CommandLine::Success;
    }
    printSkill(m_out, candidate);
    for (const SkillSourceFile &file : candidate.files)
        m_out << "    " << clean(file.path) << "  "
              << QLocale().formattedDataSize(file.size, 1, QLocale::DataSizeSIFormat) << "\n";
    co_return CommandLine::Success;
}

QCoro::Task<int> SkillCommands::reviewSkill(Invocation invocation)
{
    const std::optional<PinnedSkill> pinned = co_await pinSkill(invocation);
    if (!pinned)
        co_return CommandLine::Failure;
    VerifiedBlobs blobs;
    // Named first: GCC 12 destroys an aggregate temporary of a co_await expression twice.
    const SkillOrigin origin = pinned->origin();
    const Expected<ContentReview::Result, SkillFailure> result
        = co_await review(origin, pinned->candidate.files, &blobs);
    if (!result)
        co_return fail(result.error().description());
    const SkillCandidate &candidate = pinned->candidate;
    if (invocation.json) {
        QJsonArray findings;
        for (const ContentReview::Finding &finding : result->findings)
            findings.append(GadgetJson::toJson(finding));
        print(QJsonObject{{u"skill"_s, candidate.name}, {u"warnings"_s, QJsonArray::fromStringList(candidate.warnings)},
            {u"findings"_s, findings}, {u"binaryFiles"_s, QJsonArray::fromStringList(result->binaryFiles)},
            {u"archives"_s, QJsonArray::fromStringList(result->archives)},
            {u"unfinishedFiles"_s, QJsonArray::fromStringList(result->unfinishedFiles)}});
    } else {
        printSkill(m_out, candidate); // its risk notes first, as the inspector shows them
        printReview(m_out, candidate, *result);
    }
    co_return CommandLine::Success;
}

QCoro::Task<int> SkillCommands::reviewFolder(Invocation invocation)
{
    const Expected<SkillFolder::Contents, QString> folder = SkillFolder::read(invocation.arguments.first());
    if (!folder)
        co_return fail(folder.error());
    QCoro::Task<ContentReview::Result> reading = SkillContentReview::read(folder->files);
    ContentReview::Result review = co_await reading;
    review.unfinishedFiles = folder->unread + review.unfinishedFiles;
    review.links = folder->links;
    if (invocation.isSet(u"sarif"_s)) {
        print(SarifLog::of(review, invocation.arguments.first()));
    } else if (invocation.json) {
        QJsonArray findings;
        for (const ContentReview::Finding &finding : review.findings)
            findings.append(GadgetJson::toJson(finding));
        print(QJsonObject{{u"skill"_s, folder->name}, {u"findings"_s, findings},
            {u"binaryFiles"_s, QJsonArray::fromStringList(review.binaryFiles)},
            {u"archives"_s, QJsonArray::fromStringList(review.archives)},
            {u"unfinishedFiles"_s, QJsonArray::fromStringList(review.unfinishedFiles)},
            {u"links"_s, QJsonArray::fromStringList(review.links)}});
    } else {
        m_out << "Content review of " << clean(folder->name) << ":\n";
        printFindings(m_out, review);
    }
    co_return CommandLine::Success;
}

QCoro::Task<std::optional<SkillCommands::PinnedSkill>> SkillCommands::pinSkill(Invocation invocation)
{
    const QString repository = invocation.arguments.first();
    const QString skill = invocation.value(u"skill"_s);
    const Expected<SkillInspection, SkillFailure> scan = co_await inspectRepository(repository, skill);
    if (!scan) {
        fail(scan.error().description());
        co_return std::nullopt;
    }
    const QList<SkillCandidate> found = SkillLookup::matching(*scan, skill);
    if (found.size() == 1)
        co_return PinnedSkill{*scan, found.first()};
    fail(found.isEmpty() ? notFoundText(*scan, skill) : ambiguousText(*scan, skill, found));
    co_return std::nullopt;
}

QCoro::Task<int> SkillCommands::install(Invocation invocation)
{
    const std::optional<PinnedSkill> pinned = co_await pinSkill(invocation);
    if (!pinned)
        co_return CommandLine::Failure;
    InstalledSkillStore *store = m_app.installedSkills();
    const SkillCandidate &candidate = pinned->candidate;
    const QList<SkillTarget> agents = invocation.agents();

    // The notes are printed whether or not they are accepted: accepting is not the same as not seeing them.
    for (const QString &warning : candidate.warnings)
        m_err << "• " << clean(warning) << "\n";
    const SkillScope scope = CommandContext::scopeOf(invocation);
    for (const QString &duplicate : store->duplicateNotes(candidate.name, agents, scope))
        m_err << clean(duplicate) << "\n";
    for (const QString &shared : AgentFolders::copyLines(agents, scope.root(store->rootHome()), scope.isProject()))
        m_err << clean(shared) << "\n";
    // The destinations and a project's lock are checked before any file is fetched for the review.
    std::optional<SkillFailure> refused = store->refuseUnreadable(scope);
    if (!refused)
        refused = SkillInstall::checkDestinations(*store, pinned->scan, candidate, agents, scope);
    if (refused)
        co_return fail(refused->description());
    SkillInstall::Request request{
        pinned->scan, candidate, agents, scope, invocation.isSet(u"accept-risks"_s), false, {}, {}};
    const SkillOrigin origin = pinned->origin();
    const Expected<ContentReview::Result, SkillFailure> reviewed
        = co_await review(origin, candidate.files, &request.reviewedBlobs);
    if (!reviewed)
        co_return fail(reviewed.error().description());
    // What the user asked to see goes to standard output, before the outcome; under --json that is
    // the JSON document alone.
    printReview(invocation.json ? m_err : m_out, candidate, *reviewed);
    request.reviewFinished = true;
    const Expected<QList<ManagedSkill>, SkillFailure> records = co_await installSkill(std::move(request));
    if (!records)
        co_return fail(records.error().description());

    const QString note = SkillInstall::doneNote(candidate.name, *records);
    if (invocation.json) {
        // Every agent now holding this skill at this commit, those of earlier installs included.
        QJsonArray holding;
        for (const ManagedSkill &record : store->installedIn(scope)) {
            if (record.revision == pinned->scan.commitSHA && record.skillPath == candidate.path)
                holding.append(GadgetJson::toJson(record));
        }
        print(QJsonObject{{u"note"_s, note}, {u"installed"_s, holding}});
    } else {
        m_out << clean(note) << "\n";
    }
    co_return CommandLine::Success;
}

int SkillCommands::list(const Invocation &invocation)
{
    const SkillScope scope = CommandContext::scopeOf(invocation);
    InstalledSkillStore *store = m_app.installedSkills();
    const QList<ManagedSkill> installed = store->installedIn(scope);
    const bool all = invocation.isSet(u"all"_s);
    const QList<InventorySkill> others = all ? store->otherSkills(scope) : QList<InventorySkill>();
    if (invocation.json) {
        QJsonArray records;
        for (const ManagedSkill &skill : installed) {
            QJsonObject record = GadgetJson::toJson(skill).toObject();
            if (all)
                record.insert(u"managed"_s, true);
            records.append(record);
        }
        for (const InventorySkill &skill : others)
            records.append(GadgetJson::toJson(skill));
        print(records);
        return CommandLine::Success;
    }
    if (installed.isEmpty())
        m_out << (scope.isProject() ? "No skills installed by Lumarin in this project.\n"
                                    : "No skills installed by Lumarin.\n");
    for (const ManagedSkill &skill : installed)
        m_out << skillLine(skill) << "\n";
    if (!others.isEmpty())
        m_out << (scope.isProject() ? "\nOther skills in this project (Lumarin never changes these):\n"
                                    : "\nOther skills on this computer (Lumarin never changes these):\n");
    for (const InventorySkill &skill : others) {
        m_out << clean(skill.name) << "  " << skill.agent() << "  " << clean(skill.displayPath()) << "\n    "
              << (skill.readable ? QString() : clean(skill.description) + u"; "_s) << clean(skill.sourceText());
        if (skill.isLink)
            m_out << "; a link to " << clean(skill.linkTarget);
        m_out << "\n";
    }
    if (all && !scope.isProject() && !store->inventoryNote().isEmpty())
        m_err << clean(store->inventoryNote()) << Qt::endl;
    printGoneProjects(scope);
    return CommandLine::Success;
}

void SkillCommands::printGoneProjects(const SkillScope &scope)
{
    QStringList gone;
    for (const ManagedSkill &record : m_app.installedSkills()->installed()) {
        const bool shown = scope.isProject() ? scope.holds(record) : !record.project.isEmpty();
        if (shown && !gone.contains(record.project) && ProjectLock::projectGone(record.project))
            gone.append(record.project);
    }
    for (const QString &project : std::as_const(gone))
        m_err << "Lumarin has records of skills in " << clean(SkillScope{project}.title())
              << ", which is gone. lumarin skill remove NAME --project " << clean(project) << " forgets them."
              << Qt::endl;
}

int SkillCommands::repairManifest(const Invocation &invocation)
{
    const Expected<QString, QString> aside = m_app.installedSkills()->repair(QDateTime::currentDateTime());
    if (!aside)
        return fail(aside.error());
    const QString note = InstalledSkillStore::repairedNote(*aside);
    if (invocation.json)
        print(QJsonObject{{u"note"_s, note}});
    else
        m_out << clean(note) << "\n";
    return CommandLine::Success;
}

int SkillCommands::remove(const Invocation &invocation)
{
    InstalledSkillStore *store = m_app.installedSkills();
    const QString name = invocation.arguments.first();
    QJsonArray removed;
    // The copies the agents load: one in a shared folder serves all its readers.
    const QList<SkillTarget> targets = AgentFolders::installTargets(invocation.agents(),
        CommandContext::scopeOf(invocation).root(m_app.installedSkills()->rootHome()),
        CommandContext::scopeOf(invocation).isProject());
    for (SkillTarget target : targets) {
        const QString agent = SkillTargets::rawValue(target);
        const QList<ManagedSkill> installed = store->installedIn(CommandContext::scopeOf(invocation));
        const auto record = std::ranges::find_if(
            installed, [&](const ManagedSkill &skill) { return skill.skillName == name && skill.target == agent; });
        if (record == installed.end())
            return fail(u"Lumarin has not installed “%1” for %2."_s.arg(name, agent));
        const ManagedSkill chosen = *record; // the list changes with the removal
        if (const std::optional<SkillFailure> failure = store->remove(chosen))
            return fail(failure->description());
        const QString note = InstalledSkillStore::removedNote(chosen);
        if (invocation.json)
            removed.append(note);
        else
            m_out << clean(note) << "\n";
    }
    if (invocation.json)
        print(QJsonObject{{u"removed"_s, removed}});
    return CommandLine::Success;
}

QList<ManagedSkill> SkillCommands::recordsNamed(const Invocation &invocation, const QString &name) const
{
    QStringList agents;
    for (SkillTarget target : AgentFolders::installTargets(invocation.agents(),
             CommandContext::scopeOf(invocation).root(m_app.installedSkills()->rootHome()),
             CommandContext::scopeOf(invocation).isProject()))
        agents.append(SkillTargets::rawValue(target));
    QList<ManagedSkill> records;
    for (const ManagedSkill &record : m_app.installedSkills()->installedIn(CommandContext::scopeOf(invocation))) {
        if ((name.isEmpty() || record.skillName == name) && (agents.isEmpty() || agents.contains(record.target)))
            records.append(record);
    }
    return records;
}

QCoro::Task<int> SkillCommands::check(Invocation invocation)
{
    const QString name = invocation.arguments.value(0);
    const QList<ManagedSkill> records = recordsNamed(invocation, name);
    if (records.isEmpty() && !name.isEmpty())
        co_return fail(u"Lumarin has not installed “%1” for the agents named."_s.arg(name));
    QList<SkillUpdateStatus> statuses;
    if (!records.isEmpty())
        statuses = co_await SkillUpdateOperations::check(
            m_app.installedSkills(), UserDefaults::standard(), records, token());

    QJsonArray entries;
    for (const ManagedSkill &record : records) {
        const auto status = std::ranges::find(statuses, record.id, &SkillUpdateStatus::recordID);
        if (status == statuses.end())
            continue;
        if (invocation.json)
            entries.append(statusJson(record, *status));
        else
            printStatus(m_out, record, *status);
    }
    if (invocation.json)
        print(entries);
    else if (records.isEmpty())
        m_out << "No skills installed by Lumarin.\n";
    // A check that couldn't reach a verdict for every skill did not succeed.
    const bool couldNotCheck = std::ranges::any_of(statuses,
        [](const SkillUpdateStatus &status) { return status.state == SkillUpdateStatus::State::CouldNotCheck; });
    co_return couldNotCheck && !records.isEmpty() ? CommandLine::Failure : CommandLine::Success;
}

QCoro::Task<int> SkillCommands::verify(Invocation invocation)
{
    const QString name = invocation.arguments.first();
    const QList<ManagedSkill> records = recordsNamed(invocation, name);
    if (records.isEmpty())
        co_return fail(
            u"Lumarin has not installed “%1” for %2."_s.arg(name, SkillTargets::rawValue(invocation.agents().first())));
    const ManagedSkill record = records.first();
    const auto differences = co_await m_app.installedSkills()->verify(record, token());
    if (!differences)
        co_return fail(differences.error().description());

    if (invocation.json) {
        print(QJsonObject{{u"name"_s, record.skillName}, {u"agent"_s, record.target}, {u"revision"_s, record.revision},
            {u"matches"_s, differences->matches()}, {u"modified"_s, QJsonArray::fromStringList(differences->modified)},
            {u"missing"_s, QJsonArray::fromStringList(differences->missing)},
            {u"extra"_s, QJsonArray::fromStringList(differences->extra)}});
    } else if (differences->matches()) {
        m_out << clean(record.skillName) << " for " << clean(record.target) << " matches its files at "
              << shortCommit(record.revision) << ".\n";
    } else {
        m_out << clean(record.skillName) << " for " << clean(record.target) << " differs from its files at "
              << shortCommit(record.revision) << ":\n";
        printDifferences(m_out, *differences);
    }
    co_return differences->matches() ? CommandLine::Success : CommandLine::Failure;
}

QCoro::Task<int> SkillCommands::update(Invocation invocation)
{
    const QString name = invocation.arguments.first();
    QList<ManagedSkill> remaining = recordsNamed(invocation, name);
    if (remaining.isEmpty())
        co_return fail(u"Lumarin has not installed “%1” for the agents named."_s.arg(name));
    QJsonArray notes;
    // With --diff standard output carries the diffs alone; outcomes are status lines then.
    QTextStream &outcomes = invocation.isSet(u"diff"_s) ? m_err : m_out;
    // Agents that installed the skill at the same commit are updated together, with one review.
    while (!remaining.isEmpty()) {
        QList<ManagedSkill> records;
        for (const ManagedSkill &record : m_app.installedSkills()->installedTogether(remaining.first())) {
            if (std::ranges::find(remaining, record.id, &ManagedSkill::id) != remaining.end())
                records.append(record);
        }
        remaining.removeIf([&records](const ManagedSkill &record) {
            return std::ranges::find(records, record.id, &ManagedSkill::id) != records.end();
        });
        const Expected<QString, QString> note = co_await updateTogether(invocation, records);
        if (!note)
            co_return fail(note.error());
        if (invocation.json)
            notes.append(*note);
        else
            outcomes << clean(*note) << "\n";
    }
    if (invocation.json)
        print(QJsonObject{{u"updated"_s, notes}});
    co_return CommandLine::Success;
}

QCoro::Task<Expected<QString, QString>> SkillCommands::updateTogether(
    Invocation invocation, QList<ManagedSkill> records)
{
    const Expected<SkillUpdateOperations::Reviewed, SkillFailure> reviewed = co_await reviewUpdate(records);
    if (!reviewed && SkillUpdateOperations::foundUpToDate(reviewed.error(), records)) {
        // the other agents' copies may still be behind
        QStringList agents;
        for (const ManagedSkill &record : std::as_const(records))
            agents.append(record.target);
        co_return u"%1 for %2 is up to date."_s.arg(invocation.arguments.first(), agents.join(u", "_s));
    }
    if (!reviewed && m_context.cancelled())
        co_return Unexpected(operationCanceledText());
    if (!reviewed)
        co_return Unexpected(SkillUpdateOperations::reviewFailedText(reviewed.error()));
    // The new version's content review, as the update sheet shows it; its proven files are kept.
    SkillUpdateOperations::Request request{reviewed->plan, reviewed->blobs, invocation.isSet(u"accept-risks"_s), false};
    const SkillOrigin origin{records.first().repository, reviewed->plan.latestCommit.sha, reviewed->plan.latest.path};
    const Expected<ContentReview::Result, SkillFailure> content
        = co_await review(origin, reviewed->plan.latest.files, &request.blobs);
    printUpdateReview(m_out, m_err, reviewed->proposal, content, invocation.isSet(u"diff"_s));
    request.reviewFinished = bool(content);
    const std::optional<SkillFailure> failure = co_await applyUpdate(std::move(request));
    if (failure)
        co_return Unexpected(failure->description());
    co_return SkillUpdateOperations::doneNote(reviewed->plan);
}

QCoro::Task<Expected<SkillInspection, SkillFailure>> SkillCommands::inspectRepository(
    QString repository, QString wanted)
{
    const CommandContext::Running running(m_context);
    co_return co_await SkillInspector::inspect(repository, token(), m_context.cancellation(), wanted);
}

QCoro::Task<Expected<ContentReview::Result, SkillFailure>> SkillCommands::review(
    SkillOrigin origin, QList<SkillSourceFile> files, VerifiedBlobs *blobs)
{
    const CommandContext::Running running(m_context);
    Expected<ContentReview::Result, SkillFailure> result = co_await SkillContentReview::review(
        std::move(origin), files, token(), blobs, InFlight::maxRequests, m_context.cancellation());
    if (!result)
        co_return Unexpected(SkillFailure::platform(SkillContentReview::failureText(result.error())));
    co_return result;
}

QCoro::Task<Expected<QList<ManagedSkill>, SkillFailure>> SkillCommands::installSkill(SkillInstall::Request request)
{
    const CommandContext::Running running(m_context);
    co_return co_await SkillInstall::install(
        m_app.installedSkills(), std::move(request), token(), m_context.cancellation());
}

QCoro::Task<Expected<SkillUpdateOperations::Reviewed, SkillFailure>> SkillCommands::reviewUpdate(
    QList<ManagedSkill> records)
{
    const CommandContext::Running running(m_context);
    co_return co_await SkillUpdateOperations::review(
        m_app.installedSkills(), records, token(), m_context.cancellation());
}

QCoro::Task<std::optional<SkillFailure>> SkillCommands::applyUpdate(SkillUpdateOperations::Request request)
{
    const CommandContext::Running running(m_context);
    co_return co_await SkillUpdateOperations::apply(
        m_app.installedSkills(), std::move(request), token(), m_context.cancellation());
}
