// SPDX-License-Identifier: MIT
#pragma once

#include "cli/commands/commandcontext.h"
#include "skills/update/skillrestore.h"

#include <QCoroTask>

// "skill restore": a project's skills put back exactly as its lock names them, or, with --frozen,
// held against the lock without changing anything.
class ProjectCommands : public CommandGroup
{
public:
    using CommandGroup::CommandGroup;

    QCoro::Task<int> restore(CommandLine::Invocation invocation);
    // "skill restore --frozen": the project's skills held against its lock, offline. It needs no
    // application, keyring, display or network, and changes nothing anywhere.
    static int restoreFrozen(const CommandLine::Invocation &invocation, QTextStream &out, QTextStream &err);

private:
    // Proves and reviews everything the restore would write, before anything is; the failures to `failures`.
    QCoro::Task<QList<SkillRestore::Reviewed>> reviewSteps(
        CommandLine::Invocation invocation, QList<SkillRestore::Step> steps, QStringList *failures);
    // The outcome: what the folders hold now, held against the lock's entries as read at the start.
    int printOutcome(const CommandLine::Invocation &invocation, const SkillScope &scope,
        const QList<ProjectLock::Entry> &entries, const QStringList &failures);

    // The operations a restore runs, stopped by Ctrl+C.
    QCoro::Task<QList<Expected<SkillRestore::Reviewed, SkillFailure>>> reviewRestore(QList<SkillRestore::Step> steps);
    QCoro::Task<QList<Expected<QString, SkillFailure>>> applyRestore(
        SkillScope scope, QList<SkillRestore::Reviewed> reviewed);
};
