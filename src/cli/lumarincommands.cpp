// SPDX-License-Identifier: MIT
#include "lumarincommands.h"

#include "app/lumarinapp.h"
#include "cli/terminaltext.h"
#include "github/githubrequestlog.h"
#include "skills/local/installedskillstore.h"
#include "skills/local/projectlock.h"

using namespace Qt::StringLiterals;
using CommandLine::Command;
using CommandLine::Invocation;

LumarinCommands::LumarinCommands(LumarinApp &app, QTextStream &out, QTextStream &err, QObject *parent)
    : QObject(parent)
    , m_app(app)
    , m_context(app, out, err)
{
}

QCoro::Task<int> LumarinCommands::run(Invocation invocation)
{
    if (const std::optional<QString> refused = refusal(invocation))
        co_return m_context.fail(*refused);
    if (invocation.verbose) {
        connect(&GitHubRequestLog::instance(), &GitHubRequestLog::recorded, this,
            [this](const GitHubRequestRecord &record) {
                m_context.err() << TerminalText::clean(record.line()) << Qt::endl;
            });
    }
    co_return co_await dispatch(invocation);
}

std::optional<QString> LumarinCommands::refusal(const Invocation &invocation)
{
    // While the record of installed skills can't be read, a listing would leave skills out without
    // saying so and a change would lose records: every skill command but inspect refuses at once.
    static const QSet<Command> readRecords{Command::SkillInstall, Command::SkillList, Command::SkillRemove,
        Command::SkillCheck, Command::SkillVerify, Command::SkillUpdate, Command::SkillRestore};
    InstalledSkillStore *store = m_app.installedSkills();
    if (readRecords.contains(invocation.command) && !store->manifestProblem().isEmpty())
        return store->manifestProblem();
    // Records of a project that is gone can still be listed and forgotten; nothing else reaches it.
    const SkillScope scope = CommandContext::scopeOf(invocation);
    const bool forgetting = invocation.command == Command::SkillList || invocation.command == Command::SkillRemove;
    const bool gone = scope.isProject() && ProjectLock::projectGone(scope.project);
    if (scope.isProject() && !ProjectLock::openProject(scope.project) && !(forgetting && gone))
        return SkillFailure::projectUnavailable(scope.project).description();
    // A project whose lock can't be read changes nothing, so nothing is fetched for it either.
    static const QSet<Command> changeSkills{Command::SkillInstall, Command::SkillUpdate, Command::SkillRemove};
    if (scope.isProject() && !gone
        && (changeSkills.contains(invocation.command) || invocation.command == Command::SkillList)) {
        if (const std::optional<SkillFailure> refused = store->refuseUnreadable(scope)) {
            if (invocation.command != Command::SkillList)
                return refused->description();
            m_context.err() << TerminalText::clean(refused->description()) << Qt::endl;
        }
    }
    return std::nullopt;
}

QCoro::Task<int> LumarinCommands::dispatch(Invocation invocation)
{
    switch (invocation.command) {
    case Command::Search:
        co_return co_await m_search.search(invocation);
    case Command::SkillInspect:
        co_return co_await m_skills.inspect(invocation);
    case Command::SkillInstall:
        co_return co_await m_skills.install(invocation);
    case Command::SkillList:
        co_return m_skills.list(invocation);
    case Command::SkillRemove:
        co_return m_skills.remove(invocation);
    case Command::SkillReview:
        co_return co_await m_skills.reviewFolder(invocation);
    case Command::SkillRestore:
        co_return co_await m_projects.restore(invocation);
    case Command::SkillRepairManifest:
        co_return m_skills.repairManifest(invocation);
    case Command::SkillCheck:
        co_return co_await m_skills.check(invocation);
    case Command::SkillVerify:
        co_return co_await m_skills.verify(invocation);
    case Command::SkillUpdate:
        co_return co_await m_skills.update(invocation);
    case Command::AppInspect:
        co_return co_await m_apps.inspect(invocation);
    case Command::AppDownload:
        co_return co_await m_apps.download(invocation);
    case Command::AppList:
        co_return m_apps.list(invocation);
    case Command::AppCheck:
        co_return co_await m_apps.check(invocation);
    case Command::AppUpdate:
        co_return co_await m_apps.update(invocation);
    case Command::AppRepairRecord:
        co_return m_apps.repairRecord(invocation);
    case Command::AccountStatus:
        co_return co_await m_account.status(invocation);
    case Command::AccountLogin:
        co_return co_await m_account.login(invocation);
    case Command::AccountLogout:
        co_return m_account.logout(invocation);
    }
    co_return CommandLine::UsageError;
}
