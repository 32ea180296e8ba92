// SPDX-License-Identifier: MIT
#include "projectcommands.h"

#include "app/lumarinapp.h"
#include "cli/commands/skillprinting.h"
#include "cli/terminaltext.h"
#include "skills/local/installedskillstore.h"
#include "skills/local/projectverification.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;
using CommandLine::Invocation;
using TerminalText::clean;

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

QJsonArray placementsJson(const QList<ProjectVerification::Placement> &placements)
{
    QJsonArray skills;
    for (const ProjectVerification::Placement &placement : placements)
        skills.append(placementJson(placement));
    return skills;
}

void printPlacement(QTextStream &stream, const ProjectVerification::Placement &placement)
{
    stream << clean(placement.name) << "  " << SkillTargets::rawValue(placement.agent) << "  "
           << SkillRestore::stateText(placement.state) << "\n";
    if (!placement.blocked.isEmpty())
        stream << "  " << clean(placement.blocked) << "\n";
    SkillPrinting::printDifferences(stream, placement.differences);
}

// The risk notes and content review of what a restore would write, as an install shows them.
void printRestoreReview(QTextStream &stream, const SkillRestore::Reviewed &reviewed)
{
    stream << clean(SkillRestore::stepText(reviewed.step)) << "\n";
    for (const QString &warning : reviewed.candidate.warnings)
        stream << "  • " << clean(warning) << "\n";
    SkillPrinting::printReview(stream, reviewed.candidate, reviewed.review);
}

} // namespace

int ProjectCommands::restoreFrozen(const Invocation &invocation, QTextStream &out, QTextStream &err)
{
    const SkillScope scope = CommandContext::scopeOf(invocation);
    const Expected<QList<ProjectLock::Entry>, SkillFailure> entries = SkillRestore::readLock(scope);
    if (!entries) {
        err << clean(entries.error().description()) << Qt::endl;
        return CommandLine::Failure;
    }
    const QList<ProjectVerification::Placement> placements = ProjectVerification::verify(scope.project, *entries);
    // A skill folder committed beside the lock is loaded all the same: it fails the check.
    const QList<ProjectVerification::Unlocked> unlocked = ProjectVerification::unlocked(scope.project, *entries);
    const bool exact = ProjectVerification::allExact(placements) && unlocked.isEmpty();
    if (invocation.json) {
        QJsonArray notLocked;
        for (const ProjectVerification::Unlocked &skill : unlocked)
            notLocked.append(
                QJsonObject{{u"name"_s, skill.name}, {u"path"_s, skill.path}, {u"agents"_s, skill.agents}});
        printJson(out,
            QJsonObject{{u"project"_s, scope.project}, {u"exact"_s, exact}, {u"skills"_s, placementsJson(placements)},
                {u"notLocked"_s, notLocked}});
    } else {
        for (const ProjectVerification::Placement &placement : placements)
            printPlacement(out, placement);
        for (const ProjectVerification::Unlocked &skill : unlocked)
            out << clean(skill.name) << "  " << clean(skill.path) << "  Not in the lock (loaded by "
                << clean(skill.agents) << ")\n";
        if (placements.isEmpty() && unlocked.isEmpty())
            out << "The lock names no skill.\n";
        else if (exact)
            out << "Every skill is exactly as locked.\n";
    }
    out.flush();
    if (!exact)
        err << "Some skills are not as locked. Nothing was changed." << Qt::endl;
    return exact ? CommandLine::Success : CommandLine::Failure;
}

QCoro::Task<int> ProjectCommands::restore(Invocation invocation)
{
    const SkillScope scope = CommandContext::scopeOf(invocation);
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

    QStringList failures;
    const QList<SkillRestore::Step> steps = plan->stepsThatWrite();
    const QList<SkillRestore::Reviewed> reviewed = co_await reviewSteps(invocation, steps, &failures);
    if (m_context.cancelled())
        co_return fail(operationCanceledText());
    if (!reviewed.isEmpty() && !invocation.isSet(u"accept-risks"_s))
        co_return fail(u"Nothing was restored. Read the risk notes and the content review above, then run again "
                       u"with --accept-risks."_s);
    const QList<Expected<QString, SkillFailure>> outcomes = co_await applyRestore(scope, reviewed);
    if (m_context.cancelled())
        co_return fail(operationCanceledText());
    for (qsizetype i = 0; i < reviewed.size(); ++i) {
        if (!outcomes.at(i))
            failures.append(reviewed.at(i).step.entry.name + u": "_s + outcomes.at(i).error().description());
        else
            lines << clean(*outcomes.at(i)) << "\n";
    }
    co_return printOutcome(invocation, scope, plan->entries, failures);
}

QCoro::Task<QList<SkillRestore::Reviewed>> ProjectCommands::reviewSteps(
    Invocation invocation, QList<SkillRestore::Step> steps, QStringList *failures)
{
    QTextStream &lines = invocation.json ? m_err : m_out;
    QList<SkillRestore::Reviewed> reviewed;
    QList<Expected<SkillRestore::Reviewed, SkillFailure>> reviews = co_await reviewRestore(steps);
    if (m_context.cancelled())
        co_return reviewed;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        Expected<SkillRestore::Reviewed, SkillFailure> &one = reviews[i];
        if (!one) {
            failures->append(steps.at(i).entry.name + u": "_s + one.error().description());
            continue;
        }
        printRestoreReview(lines, *one);
        reviewed.append(*std::move(one));
    }
    lines.flush();
    co_return reviewed;
}

int ProjectCommands::printOutcome(const Invocation &invocation, const SkillScope &scope,
    const QList<ProjectLock::Entry> &entries, const QStringList &failures)
{
    const QList<ProjectVerification::Placement> placements = ProjectVerification::verify(scope.project, entries);
    const bool inPlace = failures.isEmpty() && ProjectVerification::allExact(placements);
    if (invocation.json) {
        print(QJsonObject{{u"project"_s, scope.project}, {u"inPlace"_s, inPlace},
            {u"skills"_s, placementsJson(placements)}, {u"failures"_s, QJsonArray::fromStringList(failures)}});
    } else {
        for (const ProjectVerification::Placement &placement : placements) {
            if (placement.state != ProjectVerification::Placement::State::Exact)
                printPlacement(m_out, placement);
        }
        if (inPlace)
            m_out << "Every skill is exactly as locked.\n";
    }
    for (const QString &failure : failures)
        m_err << clean(failure) << "\n";
    m_err.flush();
    return inPlace ? CommandLine::Success : CommandLine::Failure;
}

QCoro::Task<QList<Expected<SkillRestore::Reviewed, SkillFailure>>> ProjectCommands::reviewRestore(
    QList<SkillRestore::Step> steps)
{
    const CommandContext::Running running(m_context);
    co_return co_await SkillRestore::reviewAll(std::move(steps), token(), m_context.cancellation());
}

QCoro::Task<QList<Expected<QString, SkillFailure>>> ProjectCommands::applyRestore(
    SkillScope scope, QList<SkillRestore::Reviewed> reviewed)
{
    const CommandContext::Running running(m_context);
    co_return co_await SkillRestore::applyAll(
        m_app.installedSkills(), std::move(scope), std::move(reviewed), true, token(), m_context.cancellation());
}
