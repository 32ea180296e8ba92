// SPDX-License-Identifier: MIT
#include "lumarincommands.h"

#include "app/lumarinapp.h"
#include "cli/gadgetjson.h"
#include "cli/terminaltext.h"
#include "github/githubcatalogmodel.h"
#include "github/githubratelimit.h"
#include "github/githubrequestlog.h"
#include "platform/userdefaults.h"
#include "skills/inspect/skillinspector.h"
#include "skills/local/installedskillstore.h"
#include "skills/local/projectverification.h"
#include "skills/local/skillfolder.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;
using CommandLine::Command;
using CommandLine::Invocation;
using TerminalText::clean;

namespace {

// The terminal's short names for the catalog's orders, in the same order.
const QMap<QString, QString> sortLabels{{u"best"_s, GitHubCatalogModel::sortLabels.at(0)},
    {u"stars"_s, GitHubCatalogModel::sortLabels.at(1)}, {u"updated"_s, GitHubCatalogModel::sortLabels.at(2)}};

// Suspends until `busy` reads false, re-checking each time `changed` fires.
template<typename Model, typename Signal>
QCoro::Task<> whileBusy(Model *model, bool (Model::*busy)() const, Signal changed)
{
    while ((model->*busy)())
        co_await qCoro(model, changed);
}

// A commit id as the terminal shows it; it comes from GitHub or the manifest, so it is cleaned too.
QString shortCommit(const QString &sha)
{
    return clean(sha.left(12));
}

// A finished content review's findings and summary, a line each.
void printFindings(QTextStream &stream, const ContentReview::Result &review)
{
    for (const ContentReview::Finding &finding : review.findings)
        stream << "  • " << clean(finding.text) << "\n";
    for (const QString &line : SkillContentReview::summaryOf(review).split(u'\n', Qt::SkipEmptyParts))
        stream << "  " << clean(line) << "\n";
}

QString skillLine(const ManagedSkill &skill)
{
    return clean(skill.skillName) + u"  "_s + clean(skill.target) + u"  "_s + clean(skill.displayDirectory())
        + u"\n    from "_s + clean(skill.repository) + u" at "_s + shortCommit(skill.revision) + u", "_s
        + QString::number(skill.fileCount) + u" files, installed "_s
        + QLocale().toString(skill.installedDate().toLocalTime(), QLocale::ShortFormat);
}

} // namespace

LumarinCommands::LumarinCommands(LumarinApp &app, QTextStream &out, QTextStream &err, QObject *parent)
    : QObject(parent)
    , m_app(app)
    , m_out(out)
    , m_err(err)
{
}

QCoro::Task<int> LumarinCommands::run(Invocation invocation)
{
    // While the record of installed skills can't be read, a listing would leave skills out without
    // saying so and a change would lose records: every skill command but inspect refuses at once.
    static const QSet<Command> readRecords{Command::SkillInstall, Command::SkillList, Command::SkillRemove,
        Command::SkillCheck, Command::SkillVerify, Command::SkillUpdate, Command::SkillRestore};
    if (readRecords.contains(invocation.command) && !m_app.installedSkills()->manifestProblem().isEmpty())
        co_return fail(m_app.installedSkills()->manifestProblem());
    // Records of a project that is gone can still be listed and forgotten; nothing else reaches it.
    const SkillScope scope = scopeOf(invocation);
    const bool forgetting = invocation.command == Command::SkillList || invocation.command == Command::SkillRemove;
    const bool gone = scope.isProject() && ProjectLock::projectGone(scope.project);
    if (scope.isProject() && !ProjectLock::openProject(scope.project) && !(forgetting && gone))
        co_return fail(SkillFailure::projectUnavailable(scope.project).description());
    // A project whose lock can't be read changes nothing, so nothing is fetched for it either.
    static const QSet<Command> changeSkills{Command::SkillInstall, Command::SkillUpdate, Command::SkillRemove};
    if (scope.isProject() && !gone && (changeSkills.contains(invocation.command) || invocation.command == Command::SkillList)) {
        if (const std::optional<SkillFailure> refused = m_app.installedSkills()->refuseUnreadable(scope)) {
            if (invocation.command != Command::SkillList)
                co_return fail(refused->description());
            m_err << clean(refused->description()) << Qt::endl;
        }
    }
    if (invocation.verbose) {
        connect(&GitHubRequestLog::instance(), &GitHubRequestLog::recorded, this,
            [this](const GitHubRequestRecord &record) { m_err << clean(record.line()) << Qt::endl; });
    }
    switch (invocation.command) {
    case Command::Search:
        co_return co_await search(invocation);
    case Command::SkillInspect:
        co_return co_await inspectSkills(invocation);
    case Command::SkillInstall:
        co_return co_await installSkill(invocation);
    case Command::SkillList:
        co_return listSkills(invocation);
    case Command::SkillRemove:
        co_return removeSkill(invocation);
    case Command::SkillReview:
        co_return co_await reviewFolder(invocation);
    case Command::SkillRestore:
        co_return co_await restoreSkills(invocation);
    case Command::SkillRepairManifest:
        co_return repairManifest(invocation);
    case Command::SkillCheck:
        co_return co_await checkSkills(invocation);
    case Command::SkillVerify:
        co_return co_await verifySkill(invocation);
    case Command::SkillUpdate:
        co_return co_await updateSkill(invocation);
    case Command::AppInspect:
        co_return co_await inspectApp(invocation);
    case Command::AppDownload:
        co_return co_await downloadApp(invocation);
    case Command::AccountStatus:
        co_return co_await accountStatus(invocation);
    case Command::AccountLogin:
        co_return co_await login(invocation);
    case Command::AccountLogout:
        co_return logout(invocation);
    }
    co_return CommandLine::UsageError;
}

bool LumarinCommands::interrupt()
{
    if (!m_running)
        return false;
    m_cancellation->cancel();
    return true;
}

QString LumarinCommands::token() const
{
    return m_app.account()->currentToken();
}

int LumarinCommands::fail(const QString &message)
{
    m_err << clean(message) << Qt::endl;
    return CommandLine::Failure;
}

void LumarinCommands::print(const QJsonValue &json)
{
    m_out << TerminalText::escapeJson(
        (json.isArray() ? QJsonDocument(json.toArray()) : QJsonDocument(json.toObject())).toJson());
    m_out.flush();
}

QCoro::Task<int> LumarinCommands::search(Invocation invocation)
{
    const auto kind = invocation.arguments.first() == u"apps"_s ? GitHubContentKind::Apps : GitHubContentKind::Skills;
    const QString text = invocation.arguments.mid(1).join(u' ');
    const int pages = invocation.isSet(u"page"_s) ? invocation.value(u"page"_s).toInt() : 1;
    GitHubCatalogModel catalog;
    catalog.setPlatform(platformOf(invocation));
    catalog.refresh(kind, text, token(), false);
    if (invocation.isSet(u"sort"_s))
        catalog.changeSort(sortLabels.value(invocation.value(u"sort"_s)), token());
    co_await whileBusy(&catalog, &GitHubCatalogModel::loading, &GitHubCatalogModel::loadingChanged);
    for (int page = 1; page < pages && catalog.hasMore() && catalog.error().isEmpty(); ++page) {
        catalog.loadMore(token(), false);
        co_await whileBusy(&catalog, &GitHubCatalogModel::loading, &GitHubCatalogModel::loadingChanged);
    }
    // With results, an error is the partial-results note: the results are printed and it is told aside.
    if (catalog.repos().isEmpty() && !catalog.error().isEmpty())
        co_return fail(catalog.error());
    if (!catalog.error().isEmpty())
        m_err << clean(catalog.error()) << Qt::endl;

    if (invocation.json) {
        QJsonArray repositories;
        for (const GitHubRepo &repo : catalog.repos())
            repositories.append(GadgetJson::toJson(repo));
        QJsonObject page{{u"total"_s, catalog.total()}, {u"sort"_s, catalog.sort()}, {u"hasMore"_s, catalog.hasMore()},
            {u"repositories"_s, repositories}};
        if (!catalog.error().isEmpty())
            page.insert(u"note"_s, catalog.error());
        print(page);
        co_return CommandLine::Success;
    }
    m_out << QLocale().toString(catalog.total()) << " matching repositories, sorted by " << catalog.sort() << "\n";
    for (const GitHubRepo &repo : catalog.repos()) {
        m_out << "\n"
              << clean(repo.full_name) << "  ★ " << repo.prettyStars() << "  "
              << repo.updateText(QDateTime::currentDateTime()) << "\n";
        if (repo.description && !repo.description->isEmpty())
            m_out << "    " << clean(*repo.description) << "\n";
    }
    if (catalog.hasMore())
        m_out << "\nMore results: --page " << pages + 1 << "\n";
    co_return CommandLine::Success;
}

QCoro::Task<int> LumarinCommands::inspectSkills(Invocation invocation)
{
    if (invocation.isSet(u"review"_s))
        co_return co_await reviewSkill(invocation);
    if (invocation.isSet(u"skill"_s))
        co_return co_await showSkill(invocation);
    const Expected<SkillInspection, SkillFailure> scan = co_await inspect(invocation.arguments.first());
    if (!scan)
        co_return fail(scan.error().description());
    if (invocation.json) {
        print(GadgetJson::toJson(*scan));
        co_return CommandLine::Success;
    }
    m_out << clean(scan->repository) << " pinned to " << clean(scan->commitSHA) << "\n";
    for (const SkillCandidate &candidate : scan->candidates) {
        m_out << "\n";
        printSkill(candidate);
    }
    co_return CommandLine::Success;
}

QCoro::Task<Expected<SkillInspection, SkillFailure>> LumarinCommands::inspect(QString repository)
{
    const Running running(m_running);
    co_return co_await SkillInspector::inspect(repository, token(), m_cancellation);
}

QCoro::Task<Expected<ContentReview::Result, SkillFailure>> LumarinCommands::review(
    SkillOrigin origin, QList<SkillSourceFile> files, VerifiedBlobs *blobs)
{
    const Running running(m_running);
    Expected<ContentReview::Result, SkillFailure> result = co_await SkillContentReview::review(
        std::move(origin), files, token(), blobs, InFlight::maxRequests, m_cancellation);
    if (!result)
        co_return Unexpected(SkillFailure::platform(SkillContentReview::failureText(result.error())));
    co_return result;
}

QCoro::Task<int> LumarinCommands::showSkill(Invocation invocation)
{
    const std::optional<PinnedSkill> pinned
        = co_await pinSkill(invocation.arguments.first(), invocation.value(u"skill"_s));
    if (!pinned)
        co_return CommandLine::Failure;
    const SkillCandidate &candidate = pinned->candidate;
    if (invocation.json) {
        print(GadgetJson::toJson(candidate));
        co_return CommandLine::Success;
    }
    printSkill(candidate);
    for (const SkillSourceFile &file : candidate.files)
        m_out << "    " << clean(file.path) << "  "
              << QLocale().formattedDataSize(file.size, 1, QLocale::DataSizeSIFormat) << "\n";
    co_return CommandLine::Success;
}

void LumarinCommands::printSkill(const SkillCandidate &candidate)
{
    m_out << clean(candidate.name) << "  " << (candidate.path == u"."_s ? u"Repository root"_s : clean(candidate.path))
          << "\n    " << clean(candidate.description) << "\n    " << candidate.fileCount() << " files, "
          << candidate.sizeText() << "\n";
    for (const QString &warning : candidate.warnings)
        m_out << "    • " << clean(warning) << "\n";
}

QCoro::Task<int> LumarinCommands::reviewSkill(Invocation invocation)
{
    const std::optional<PinnedSkill> pinned
        = co_await pinSkill(invocation.arguments.first(), invocation.value(u"skill"_s));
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
            {u"unfinishedFiles"_s, QJsonArray::fromStringList(result->unfinishedFiles)}});
    } else {
        printSkill(candidate); // its risk notes first, as the inspector shows them
        printReview(m_out, candidate, *result);
    }
    co_return CommandLine::Success;
}

void LumarinCommands::printReview(
    QTextStream &stream, const SkillCandidate &candidate, const ContentReview::Result &review)
{
    stream << "Content review of " << clean(candidate.name) << ":\n";
    printFindings(stream, review);
}

QCoro::Task<int> LumarinCommands::reviewFolder(Invocation invocation)
{
    const Expected<SkillFolder::Contents, QString> folder = SkillFolder::read(invocation.arguments.first());
    if (!folder)
        co_return fail(folder.error());
    QCoro::Task<ContentReview::Result> reading = SkillContentReview::read(folder->files);
    ContentReview::Result review = co_await reading;
    review.unfinishedFiles = folder->unread + review.unfinishedFiles;
    review.links = folder->links;
    if (invocation.json) {
        QJsonArray findings;
        for (const ContentReview::Finding &finding : review.findings)
            findings.append(GadgetJson::toJson(finding));
        print(QJsonObject{{u"skill"_s, folder->name}, {u"findings"_s, findings},
            {u"binaryFiles"_s, QJsonArray::fromStringList(review.binaryFiles)},
            {u"unfinishedFiles"_s, QJsonArray::fromStringList(review.unfinishedFiles)},
            {u"links"_s, QJsonArray::fromStringList(review.links)}});
    } else {
        m_out << "Content review of " << clean(folder->name) << ":\n";
        printFindings(m_out, review);
    }
    co_return CommandLine::Success;
}

QCoro::Task<std::optional<LumarinCommands::PinnedSkill>> LumarinCommands::pinSkill(QString repository, QString skill)
{
    const Expected<SkillInspection, SkillFailure> scan = co_await inspect(repository);
    if (!scan) {
        fail(scan.error().description());
        co_return std::nullopt;
    }
    QStringList names;
    for (const SkillCandidate &candidate : scan->candidates) {
        if (candidate.name == skill || candidate.path == skill)
            co_return PinnedSkill{*scan, candidate};
        names.append(candidate.name);
    }
    fail(u"No skill “%1” in %2. Its skills: %3."_s.arg(skill, repository, names.join(u", "_s)));
    co_return std::nullopt;
}

QCoro::Task<int> LumarinCommands::installSkill(Invocation invocation)
{
    const std::optional<PinnedSkill> pinned
        = co_await pinSkill(invocation.arguments.first(), invocation.value(u"skill"_s));
    if (!pinned)
        co_return CommandLine::Failure;
    InstalledSkillStore *store = m_app.installedSkills();
    const SkillCandidate &candidate = pinned->candidate;
    const QList<SkillTarget> agents = invocation.agents();

    // The notes are printed whether or not they are accepted: accepting is not the same as not seeing them.
    for (const QString &warning : candidate.warnings)
        m_err << "• " << clean(warning) << "\n";
    const SkillScope scope = scopeOf(invocation);
    for (const QString &duplicate : store->duplicateNotes(candidate.name, agents, scope))
        m_err << clean(duplicate) << "\n";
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
    const Expected<QList<ManagedSkill>, SkillFailure> records = co_await install(std::move(request));
    if (!records)
        co_return fail(records.error().description());

    const QString note = SkillInstall::doneNote(candidate.name, *records);
    if (invocation.json) {
        // Every agent now holding this skill at this commit, those of earlier installs included.
        QJsonArray holding;
        for (const ManagedSkill &record : m_app.installedSkills()->installedIn(scope)) {
            if (record.revision == pinned->scan.commitSHA && record.skillPath == candidate.path)
                holding.append(GadgetJson::toJson(record));
        }
        print(QJsonObject{{u"note"_s, note}, {u"installed"_s, holding}});
    } else {
        m_out << clean(note) << "\n";
    }
    co_return CommandLine::Success;
}

QCoro::Task<Expected<SkillUpdateOperations::Reviewed, SkillFailure>> LumarinCommands::reviewUpdate(
    QList<ManagedSkill> records)
{
    const Running running(m_running);
    co_return co_await SkillUpdateOperations::review(m_app.installedSkills(), records, token(), m_cancellation);
}

QCoro::Task<std::optional<SkillFailure>> LumarinCommands::applyUpdate(SkillUpdateOperations::Request request)
{
    const Running running(m_running);
    co_return co_await SkillUpdateOperations::apply(
        m_app.installedSkills(), std::move(request), token(), m_cancellation);
}

QCoro::Task<Expected<QList<ManagedSkill>, SkillFailure>> LumarinCommands::install(SkillInstall::Request request)
{
    const Running running(m_running);
    co_return co_await SkillInstall::install(m_app.installedSkills(), std::move(request), token(), m_cancellation);
}

int LumarinCommands::listSkills(const Invocation &invocation)
{
    const SkillScope scope = scopeOf(invocation);
    const QList<ManagedSkill> installed = m_app.installedSkills()->installedIn(scope);
    const bool all = invocation.isSet(u"all"_s);
    const QList<InventorySkill> others = all ? m_app.installedSkills()->otherSkills(scope) : QList<InventorySkill>();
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
        m_out << "\nOther skills on this computer (Lumarin never changes these):\n";
    for (const InventorySkill &skill : others) {
        m_out << clean(skill.name) << "  " << skill.agent() << "  " << clean(skill.displayPath()) << "\n    "
              << (skill.readable ? QString() : clean(skill.description) + u"; "_s) << clean(skill.sourceText());
        if (skill.isLink)
            m_out << "; a link to " << clean(skill.linkTarget);
        m_out << "\n";
    }
    if (all && !scope.isProject() && !m_app.installedSkills()->inventoryNote().isEmpty())
        m_err << clean(m_app.installedSkills()->inventoryNote()) << Qt::endl;
    printGoneProjects(scope);
    return CommandLine::Success;
}

void LumarinCommands::printGoneProjects(const SkillScope &scope)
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

int LumarinCommands::repairManifest(const Invocation &invocation)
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

int LumarinCommands::removeSkill(const Invocation &invocation)
{
    InstalledSkillStore *store = m_app.installedSkills();
    const QString name = invocation.arguments.first();
    QJsonArray removed;
    for (SkillTarget target : invocation.agents()) {
        const QString agent = SkillTargets::rawValue(target);
        const QList<ManagedSkill> installed = store->installedIn(scopeOf(invocation));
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

SkillScope LumarinCommands::scopeOf(const Invocation &invocation)
{
    if (invocation.command == Command::SkillRestore)
        return SkillScope::ofProject(invocation.isSet(u"project"_s) ? invocation.value(u"project"_s) : u"."_s);
    return invocation.isSet(u"project"_s) ? SkillScope::ofProject(invocation.value(u"project"_s)) : SkillScope::user();
}

QList<ManagedSkill> LumarinCommands::recordsNamed(const Invocation &invocation, const QString &name) const
{
    QStringList agents;
    for (SkillTarget target : invocation.agents())
        agents.append(SkillTargets::rawValue(target));
    QList<ManagedSkill> records;
    for (const ManagedSkill &record : m_app.installedSkills()->installedIn(scopeOf(invocation))) {
        if ((name.isEmpty() || record.skillName == name) && (agents.isEmpty() || agents.contains(record.target)))
            records.append(record);
    }
    return records;
}

QCoro::Task<int> LumarinCommands::checkSkills(Invocation invocation)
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
        if (invocation.json) {
            QJsonObject entry{{u"name"_s, record.skillName}, {u"agent"_s, record.target},
                {u"repository"_s, record.repository}, {u"installedCommit"_s, status->installedCommit},
                {u"latestCommit"_s, status->latestCommit}, {u"status"_s, status->key()},
                {u"added"_s, QJsonArray::fromStringList(status->changes.added)},
                {u"changed"_s, QJsonArray::fromStringList(status->changes.changed)},
                {u"removed"_s, QJsonArray::fromStringList(status->changes.removed)}};
            if (!status->failure.isEmpty())
                entry.insert(u"failure"_s, status->failure);
            entries.append(entry);
            continue;
        }
        m_out << clean(record.skillName) << "  " << clean(record.target) << "  " << status->text();
        if (!status->detail().isEmpty())
            m_out << " (" << clean(status->detail()) << ")";
        m_out << "\n    " << clean(record.repository) << " at " << shortCommit(status->installedCommit);
        if (!status->latestCommit.isEmpty() && status->latestCommit != status->installedCommit)
            m_out << ", newest " << shortCommit(status->latestCommit);
        m_out << "\n";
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

QCoro::Task<int> LumarinCommands::verifySkill(Invocation invocation)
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
        for (const QString &path : differences->modified)
            m_out << "  modified  " << clean(path) << "\n";
        for (const QString &path : differences->missing)
            m_out << "  missing   " << clean(path) << "\n";
        for (const QString &path : differences->extra)
            m_out << "  extra     " << clean(path) << "\n";
    }
    co_return differences->matches() ? CommandLine::Success : CommandLine::Failure;
}

QCoro::Task<int> LumarinCommands::updateSkill(Invocation invocation)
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
        const Expected<SkillUpdateOperations::Reviewed, SkillFailure> reviewed = co_await reviewUpdate(records);
        if (!reviewed && SkillUpdateOperations::foundUpToDate(reviewed.error(), records)) {
            // the other agents' copies may still be behind
            QStringList agents;
            for (const ManagedSkill &record : std::as_const(records))
                agents.append(record.target);
            const QString note = u"%1 for %2 is up to date."_s.arg(name, agents.join(u", "_s));
            if (invocation.json)
                notes.append(note);
            else
                outcomes << clean(note) << "\n";
            continue;
        }
        if (!reviewed && m_cancellation->isCancelled())
            co_return fail(operationCanceledText());
        if (!reviewed)
            co_return fail(SkillUpdateOperations::reviewFailedText(reviewed.error()));
        // The new version's content review, as the update sheet shows it; its proven files are kept.
        SkillUpdateOperations::Request request{
            reviewed->plan, reviewed->blobs, invocation.isSet(u"accept-risks"_s), false};
        const SkillOrigin origin{
            records.first().repository, reviewed->plan.latestCommit.sha, reviewed->plan.latest.path};
        const Expected<ContentReview::Result, SkillFailure> content
            = co_await review(origin, reviewed->plan.latest.files, &request.blobs);
        printUpdateReview(reviewed->proposal, content, invocation.isSet(u"diff"_s));
        request.reviewFinished = bool(content);
        const std::optional<SkillFailure> failure = co_await applyUpdate(std::move(request));
        if (failure)
            co_return fail(failure->description());
        const QString note = SkillUpdateOperations::doneNote(reviewed->plan);
        if (invocation.json)
            notes.append(note);
        else
            outcomes << clean(note) << "\n";
    }
    if (invocation.json)
        print(QJsonObject{{u"updated"_s, notes}});
    co_return CommandLine::Success;
}

QCoro::Task<QList<Expected<SkillRestore::Reviewed, SkillFailure>>> LumarinCommands::reviewRestore(
    QList<SkillRestore::Step> steps)
{
    const Running running(m_running);
    co_return co_await SkillRestore::reviewAll(std::move(steps), token(), m_cancellation);
}

QCoro::Task<QList<Expected<QString, SkillFailure>>> LumarinCommands::applyRestore(
    SkillScope scope, QList<SkillRestore::Reviewed> reviewed)
{
    const Running running(m_running);
    co_return co_await SkillRestore::applyAll(
        m_app.installedSkills(), std::move(scope), std::move(reviewed), true, token(), m_cancellation);
}

namespace {

QJsonObject placementJson(const ProjectVerification::Placement &placement)
{
    static const QStringList keys{u"installed"_s, u"missing"_s, u"differs"_s};
    return {{u"name"_s, placement.name}, {u"agent"_s, SkillTargets::key(placement.agent)},
        {u"state"_s, keys.at(int(placement.state))},
        {u"modified"_s, QJsonArray::fromStringList(placement.differences.modified)},
        {u"missing"_s, QJsonArray::fromStringList(placement.differences.missing)},
        {u"extra"_s, QJsonArray::fromStringList(placement.differences.extra)},
        {u"unsafe"_s, QJsonArray::fromStringList(placement.differences.unsafe)}, {u"blocked"_s, placement.blocked}};
}

void printPlacement(QTextStream &stream, const ProjectVerification::Placement &placement)
{
    stream << clean(placement.name) << "  " << SkillTargets::rawValue(placement.agent) << "  "
           << SkillRestore::stateText(placement.state) << "\n";
    if (!placement.blocked.isEmpty())
        stream << "  " << clean(placement.blocked) << "\n";
    for (const QString &path : placement.differences.modified)
        stream << "  modified  " << clean(path) << "\n";
    for (const QString &path : placement.differences.missing)
        stream << "  missing   " << clean(path) << "\n";
    for (const QString &path : placement.differences.extra)
        stream << "  extra     " << clean(path) << (path.endsWith(u'/') ? "  (an empty folder)\n" : "\n");
    for (const QString &mode : placement.differences.unsafe)
        stream << "  unsafe    " << clean(mode) << "\n";
}

} // namespace

int LumarinCommands::restoreFrozen(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const SkillScope scope = scopeOf(invocation);
    const Expected<QList<ProjectLock::Entry>, SkillFailure> entries = SkillRestore::readLock(scope);
    if (!entries) {
        err << clean(entries.error().description()) << Qt::endl;
        return CommandLine::Failure;
    }
    const QList<ProjectVerification::Placement> placements = ProjectVerification::verify(scope.project, *entries);
    const bool exact = ProjectVerification::allExact(placements);
    if (invocation.json) {
        QJsonArray skills;
        for (const ProjectVerification::Placement &placement : placements)
            skills.append(placementJson(placement));
        out << TerminalText::escapeJson(QJsonDocument(
            QJsonObject{{u"project"_s, scope.project}, {u"exact"_s, exact},
                {u"skills"_s, skills}}).toJson());
    } else {
        for (const ProjectVerification::Placement &placement : placements)
            printPlacement(out, placement);
        if (placements.isEmpty())
            out << "The lock names no skill.\n";
        else if (exact)
            out << "Every skill is exactly as locked.\n";
    }
    out.flush();
    if (!exact)
        err << "Some skills are not as locked. Nothing was changed." << Qt::endl;
    return exact ? CommandLine::Success : CommandLine::Failure;
}

void LumarinCommands::printRestoreReview(QTextStream &stream, const SkillRestore::Reviewed &reviewed)
{
    stream << clean(SkillRestore::stepText(reviewed.step)) << "\n";
    for (const QString &warning : reviewed.candidate.warnings)
        stream << "  • " << clean(warning) << "\n";
    printReview(stream, reviewed.candidate, reviewed.review);
}

QCoro::Task<int> LumarinCommands::restoreSkills(Invocation invocation)
{
    const SkillScope scope = scopeOf(invocation);
    InstalledSkillStore *store = m_app.installedSkills();
    if (std::optional<SkillFailure> refused = store->refuseUnreadable(scope))
        co_return fail(refused->description());
    const Expected<SkillRestore::Plan, SkillFailure> plan = SkillRestore::plan(*store, scope);
    if (!plan)
        co_return fail(plan.error().description());
    // What the user asked to see goes to standard output; under --json that is the JSON document alone.
    QTextStream &lines = invocation.json ? m_err : m_out;
    for (const SkillRestore::Step &step : plan->steps) {
        if (step.action != SkillRestore::Step::Action::Install && step.action != SkillRestore::Step::Action::Update)
            lines << clean(SkillRestore::stepText(step)) << "\n";
    }

    // Everything that would be written is proven and reviewed before anything is.
    QList<SkillRestore::Reviewed> reviewed;
    QStringList failures;
    const QList<SkillRestore::Step> steps = plan->stepsThatWrite();
    QList<Expected<SkillRestore::Reviewed, SkillFailure>> reviews = co_await reviewRestore(steps);
    if (m_cancellation->isCancelled())
        co_return fail(operationCanceledText());
    for (qsizetype i = 0; i < steps.size(); ++i) {
        Expected<SkillRestore::Reviewed, SkillFailure> &one = reviews[i];
        if (!one) {
            failures.append(steps.at(i).entry.name + u": "_s + one.error().description());
            continue;
        }
        printRestoreReview(lines, *one);
        reviewed.append(*std::move(one));
    }
    lines.flush();
    if (!reviewed.isEmpty() && !invocation.isSet(u"accept-risks"_s))
        co_return fail(u"Nothing was restored. Read the risk notes and the content review above, then run again "
                       u"with --accept-risks."_s);
    const QList<Expected<QString, SkillFailure>> outcomes = co_await applyRestore(scope, reviewed);
    if (m_cancellation->isCancelled())
        co_return fail(operationCanceledText());
    for (qsizetype i = 0; i < reviewed.size(); ++i) {
        if (!outcomes.at(i))
            failures.append(reviewed.at(i).step.entry.name + u": "_s + outcomes.at(i).error().description());
        else
            lines << clean(*outcomes.at(i)) << "\n";
    }

    // The outcome is what the folders hold now, held against the lock as it was read at the start.
    const QList<ProjectVerification::Placement> placements = ProjectVerification::verify(scope.project, plan->entries);
    const bool inPlace = failures.isEmpty() && ProjectVerification::allExact(placements);
    if (invocation.json) {
        QJsonArray skills;
        for (const ProjectVerification::Placement &placement : placements)
            skills.append(placementJson(placement));
        print(QJsonObject{{u"project"_s, scope.project}, {u"inPlace"_s, inPlace}, {u"skills"_s, skills},
            {u"failures"_s, QJsonArray::fromStringList(failures)}});
    } else {
        for (const ProjectVerification::Placement &placement : placements) {
            if (placement.state != ProjectVerification::Placement::State::Exact)
                printPlacement(m_out, placement);
        }
        if (inPlace)
            m_out << "Every skill is exactly as locked.\n";
    }
    for (const QString &failure : std::as_const(failures))
        m_err << clean(failure) << "\n";
    m_err.flush();
    co_return inPlace ? CommandLine::Success : CommandLine::Failure;
}

void LumarinCommands::printUpdateReview(
    const SkillUpdateProposal &review, const Expected<ContentReview::Result, SkillFailure> &content, bool diffs)
{
    // The review's status lines go to standard error; the diffs asked for, to standard output.
    QTextStream &stream = m_err;
    if (diffs)
        printDiffs(review);
    stream << "Update of " << clean(review.skillName) << " for " << clean(review.agents.join(u", "_s)) << " from "
           << clean(review.installedCommit) << " to " << clean(review.latestCommit) << ": " << review.summary << "\n"
           << clean(review.compareUrl) << "\n";
    for (const SkillUpdateFile &file : review.files) {
        stream << "  " << file.change.leftJustified(8) << clean(file.path) << "  " << file.sizeText;
        if (!file.note.isEmpty())
            stream << "  (" << file.note << ")";
        stream << "\n";
    }
    for (const SkillUpdateNote &note : review.notes)
        stream << "• " << (note.isNew ? "New: " : "") << clean(note.text) << "\n";
    if (!content)
        stream << clean(content.error().description()) << "\n";
    else
        printFindings(stream, *content);
    stream.flush();
}

// Standard unified diffs, as git writes them, so they pipe into a pager, a diff viewer or
// `git apply --check`; an added file comes from /dev/null.
void LumarinCommands::printDiffs(const SkillUpdateProposal &review)
{
    for (const SkillUpdateFile &file : review.files) {
        if (file.diff.isEmpty())
            continue;
        const QString path = clean(file.path);
        m_out << (file.change == u"Added"_s ? u"--- /dev/null"_s : u"--- a/"_s + path) << "\n"
              << "+++ b/" << path << "\n";
        for (const QString &line : file.diff.split(u'\n', Qt::SkipEmptyParts))
            m_out << clean(line) << "\n";
    }
    m_out.flush();
}

AppPlatform LumarinCommands::platformOf(const Invocation &invocation) const
{
    return AppPlatforms::fromKey(invocation.value(u"platform"_s).toLower()).value_or(m_app.state()->appsFor());
}

QCoro::Task<bool> LumarinCommands::findRelease(Invocation invocation)
{
    AppDownloadCenter *downloads = m_app.downloads();
    downloads->setPlatform(platformOf(invocation));
    co_await downloads->inspect(invocation.arguments.first(), token());
    if (!downloads->inspection()) {
        fail(downloads->error());
        co_return false;
    }
    co_return true;
}

QCoro::Task<int> LumarinCommands::inspectApp(Invocation invocation)
{
    if (!co_await findRelease(invocation))
        co_return CommandLine::Failure;
    AppDownloadCenter *downloads = m_app.downloads();
    // GitHub's report on the package offered first, by the SHA-256 the release advertises for it.
    if (const std::optional<AppReleaseAsset> offered = downloads->selectedAsset(); offered && offered->hasSha256())
        co_await downloads->lookUpProvenance(offered->digest->mid(7).toLower(), token());
    const AppReleaseInspection &inspection = *downloads->inspection();
    if (invocation.json) {
        QJsonObject json = GadgetJson::toJson(QVariant::fromValue(inspection)).toObject();
        json.insert(
            u"preferred"_s, downloads->selectedAssetID() ? QJsonValue(*downloads->selectedAssetID()) : QJsonValue());
        if (!downloads->provenance().isEmpty())
            json.insert(u"provenance"_s, downloads->provenance());
        print(json);
        co_return CommandLine::Success;
    }
    m_out << clean(inspection.repository) << "  " << clean(inspection.release.title()) << " ("
          << clean(inspection.release.tag_name) << ")" << (inspection.release.immutable ? "  Immutable release" : "")
          << "\n"
          << clean(inspection.release.html_url) << "\n\n";
    for (const AppPackage &package : inspection.candidates()) {
        const bool offered = downloads->selectedAssetID() == package.id();
        m_out << (offered ? "* " : "  ") << clean(package.name()) << "  " << clean(package.subtitle()) << "\n";
    }
    if (!downloads->provenance().isEmpty())
        m_out << "\n" << clean(downloads->provenance()) << "\n";
    co_return CommandLine::Success;
}

QCoro::Task<int> LumarinCommands::downloadApp(Invocation invocation)
{
    if (!co_await findRelease(invocation))
        co_return CommandLine::Failure;
    AppDownloadCenter *downloads = m_app.downloads();
    if (invocation.isSet(u"asset"_s)) {
        const QString name = invocation.value(u"asset"_s);
        const QList<AppPackage> candidates = downloads->inspection()->candidates();
        const auto package = std::ranges::find(candidates, name, &AppPackage::name);
        if (package == candidates.end())
            co_return fail(u"No package “%1” in the latest release."_s.arg(name));
        downloads->setSelectedAssetID(package->id());
    }
    if (!downloads->selectedAsset())
        co_return fail(
            u"No package in the latest release is built for this computer's processor. Name one with --asset."_s);
    m_err << "Downloading " << clean(downloads->selectedAsset()->name) << " (" << downloads->selectedAsset()->sizeText()
          << ")…" << Qt::endl;
    co_await downloads->download();
    if (!downloads->error().isEmpty())
        co_return fail(downloads->error());

    // The saved file is told at once; GitHub's build report on it follows when GitHub answers.
    const QString saved = downloads->revealURL().toLocalFile();
    if (!invocation.json) {
        m_out << clean(downloads->note()) << "\n" << clean(saved) << Qt::endl;
    }
    co_await downloads->lookUpProvenance(downloads->savedSha256(), token());
    if (invocation.json) {
        QJsonObject json{{u"note"_s, downloads->note()}, {u"file"_s, saved}};
        if (!downloads->provenance().isEmpty())
            json.insert(u"provenance"_s, downloads->provenance());
        print(json);
    } else if (!downloads->provenance().isEmpty()) {
        m_out << clean(downloads->provenance()) << "\n";
    }
    co_return CommandLine::Success;
}

QCoro::Task<int> LumarinCommands::accountStatus(Invocation invocation)
{
    GitHubAccount *account = m_app.account();
    co_await account->reloadIdentity();
    const std::optional<GitHubIdentity> &profile = account->profile();
    GitHubRateLimit &budget = GitHubRateLimit::instance();
    co_await budget.refresh(token());
    if (invocation.json) {
        QJsonObject limits;
        for (const QString &resource : {u"core"_s, u"search"_s}) {
            if (const std::optional<RateLimitFigures> figures = budget.figures(resource))
                limits.insert(resource,
                    QJsonObject{{u"limit"_s, figures->limit}, {u"remaining"_s, figures->remaining},
                        {u"reset"_s, figures->reset.toUTC().toString(Qt::ISODate)}});
        }
        print(QJsonObject{{u"signedIn"_s, profile.has_value()},
            {u"profile"_s, profile ? GadgetJson::toJson(*profile) : QJsonValue()}, {u"rateLimits"_s, limits}});
    } else {
        if (profile)
            m_out << "Signed in to GitHub as " << clean(profile->displayName()) << " (@" << clean(profile->login)
                  << ").\n";
        else
            m_out << "Not signed in to GitHub.\n";
        for (const QString &line : {budget.coreText(), budget.searchText()}) {
            if (!line.isEmpty())
                m_out << line << "\n";
        }
    }
    if (!profile && !account->error().isEmpty())
        co_return fail(account->error());
    co_return CommandLine::Success;
}

QCoro::Task<int> LumarinCommands::login(Invocation invocation)
{
    GitHubAccount *account = m_app.account();
    if (invocation.isSet(u"client-id"_s))
        account->setClientID(invocation.value(u"client-id"_s));
    account->startLogin();
    co_await whileBusy(account, &GitHubAccount::signingIn, &GitHubAccount::signingInChanged);
    if (!account->profile())
        co_return fail(account->error().isEmpty() ? u"Please reconnect your GitHub account."_s : account->error());
    co_return co_await accountStatus(invocation);
}

int LumarinCommands::logout(const Invocation &invocation)
{
    m_app.account()->signOut();
    if (invocation.json)
        print(QJsonObject{{u"signedIn"_s, false}});
    else
        m_out << "Signed out of GitHub.\n";
    return CommandLine::Success;
}
