// SPDX-License-Identifier: MIT
#pragma once

#include "cli/commands/commandcontext.h"
#include "platform/expected.h"
#include "skills/core/skillrecords.h"
#include "skills/inspect/contentreview.h"
#include "skills/install/skillinstall.h"
#include "skills/update/skillupdateoperations.h"

#include <QCoroTask>

#include <optional>

// The "skill" commands for the user's own skills or a project's: inspect, review, install, list,
// remove, repair-manifest, check, verify and update, through the same operations the window's
// controllers call.
class SkillCommands : public CommandGroup
{
public:
    using CommandGroup::CommandGroup;

    QCoro::Task<int> inspect(CommandLine::Invocation invocation);
    // The content review of a skill folder on disk.
    QCoro::Task<int> reviewFolder(CommandLine::Invocation invocation);
    QCoro::Task<int> install(CommandLine::Invocation invocation);
    int list(const CommandLine::Invocation &invocation);
    int remove(const CommandLine::Invocation &invocation);
    int repairManifest(const CommandLine::Invocation &invocation);
    QCoro::Task<int> check(CommandLine::Invocation invocation);
    QCoro::Task<int> verify(CommandLine::Invocation invocation);
    QCoro::Task<int> update(CommandLine::Invocation invocation);

private:
    struct PinnedSkill {
        SkillInspection scan;
        SkillCandidate candidate;

        [[nodiscard]] SkillOrigin origin() const { return {scan.repository, scan.commitSHA, candidate.path}; }
    };

    QCoro::Task<int> show(CommandLine::Invocation invocation);
    QCoro::Task<int> reviewSkill(CommandLine::Invocation invocation);
    // Pins the repository and finds the skill named with --skill; none after printing why not.
    QCoro::Task<std::optional<PinnedSkill>> pinSkill(CommandLine::Invocation invocation);
    // Names each project, among those the listing covers, whose folder is gone but still has records.
    void printGoneProjects(const SkillScope &scope);
    // The installed records of the skill named, for the agents named (every agent when none is), in
    // the scope the command works on.
    [[nodiscard]] QList<ManagedSkill> recordsNamed(
        const CommandLine::Invocation &invocation, const QString &name) const;
    // Updates the records installed together at one commit, with one review; the note it ends with.
    QCoro::Task<Expected<QString, QString>> updateTogether(
        CommandLine::Invocation invocation, QList<ManagedSkill> records);

    // The operations a command runs, stopped by Ctrl+C.
    // `wanted`, a skill's name or folder, is read first when not every SKILL.md can be.
    QCoro::Task<Expected<SkillInspection, SkillFailure>> inspectRepository(QString repository, QString wanted = {});
    QCoro::Task<Expected<ContentReview::Result, SkillFailure>> review(
        SkillOrigin origin, QList<SkillSourceFile> files, VerifiedBlobs *blobs);
    QCoro::Task<Expected<QList<ManagedSkill>, SkillFailure>> installSkill(SkillInstall::Request request);
    QCoro::Task<Expected<SkillUpdateOperations::Reviewed, SkillFailure>> reviewUpdate(QList<ManagedSkill> records);
    QCoro::Task<std::optional<SkillFailure>> applyUpdate(SkillUpdateOperations::Request request);
};
