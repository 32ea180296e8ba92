// SPDX-License-Identifier: MIT
#pragma once

#include "cli/commandline.h"
#include "platform/appplatform.h"
#include "platform/cancellation.h"
#include "platform/expected.h"
#include "skills/core/skillrecords.h"
#include "skills/inspect/contentreview.h"
#include "skills/install/skillinstall.h"
#include "skills/update/skillrestore.h"
#include "skills/update/skillupdateoperations.h"

struct SkillUpdateProposal;

#include <QCoroTask>
#include <QObject>
#include <QTextStream>

class LumarinApp;
class GitHubCatalogModel;

// Runs one terminal command: skills through the same operations the window's controllers call, the
// catalog, the download center and the account on the application's own models. Results go to `out` (as text or JSON);
// refusals and failures go to `err` in the very words the window shows, and decide the exit code.
class LumarinCommands : public QObject
{
    Q_OBJECT

public:
    LumarinCommands(LumarinApp &app, QTextStream &out, QTextStream &err, QObject *parent = nullptr);

    QCoro::Task<int> run(CommandLine::Invocation invocation);
    // "skill restore --frozen": the project's skills held against its lock, offline. It needs no
    // application, keyring, display or network, and changes nothing anywhere.
    static int restoreFrozen(const CommandLine::Invocation &invocation, QTextStream &out, QTextStream &err);
    // Ctrl+C: a running inspection, review, installation or update stops at its next safe point and
    // changes nothing.
    // False when nothing is running that could stop cleanly.
    bool interrupt();

private:
    QCoro::Task<int> search(CommandLine::Invocation invocation);
    QCoro::Task<int> inspectSkills(CommandLine::Invocation invocation);
    QCoro::Task<int> installSkill(CommandLine::Invocation invocation);
    int listSkills(const CommandLine::Invocation &invocation);
    // Names each project, among those the listing covers, whose folder is gone but still has records.
    void printGoneProjects(const SkillScope &scope);
    int removeSkill(const CommandLine::Invocation &invocation);
    int repairManifest(const CommandLine::Invocation &invocation);
    QCoro::Task<int> checkSkills(CommandLine::Invocation invocation);
    QCoro::Task<int> verifySkill(CommandLine::Invocation invocation);
    QCoro::Task<int> updateSkill(CommandLine::Invocation invocation);
    QCoro::Task<int> restoreSkills(CommandLine::Invocation invocation);
    // The risk notes and content review of what a restore would write, as an install shows them.
    void printRestoreReview(QTextStream &stream, const SkillRestore::Reviewed &reviewed);
    // The update under review: its files, risk notes and content review, and the diffs when asked.
    void printUpdateReview(
        const SkillUpdateProposal &review, const Expected<ContentReview::Result, SkillFailure> &content, bool diffs);
    void printSkill(const SkillCandidate &candidate);
    void printDiffs(const SkillUpdateProposal &review);
    // The user's own skills, or the project's named with --project.
    [[nodiscard]] static SkillScope scopeOf(const CommandLine::Invocation &invocation);
    // The installed records of the skill named, for the agents named (every agent when none is), in
    // the scope the command works on.
    [[nodiscard]] QList<ManagedSkill> recordsNamed(
        const CommandLine::Invocation &invocation, const QString &name) const;
    QCoro::Task<int> inspectApp(CommandLine::Invocation invocation);
    QCoro::Task<int> downloadApp(CommandLine::Invocation invocation);
    QCoro::Task<int> accountStatus(CommandLine::Invocation invocation);
    QCoro::Task<int> login(CommandLine::Invocation invocation);
    int logout(const CommandLine::Invocation &invocation);

    struct PinnedSkill {
        SkillInspection scan;
        SkillCandidate candidate;

        [[nodiscard]] SkillOrigin origin() const { return {scan.repository, scan.commitSHA, candidate.path}; }
    };
    // Marks an operation that Ctrl+C may stop while it lives.
    struct Running {
        explicit Running(bool &flag)
            : m_flag(flag)
        {
            m_flag = true;
        }
        ~Running() { m_flag = false; }
        Running(const Running &) = delete;
        Running &operator=(const Running &) = delete;

    private:
        bool &m_flag;
    };

    // The operations a terminal command runs, stopped by Ctrl+C.
    QCoro::Task<Expected<SkillInspection, SkillFailure>> inspect(QString repository);
    QCoro::Task<Expected<ContentReview::Result, SkillFailure>> review(
        SkillOrigin origin, QList<SkillSourceFile> files, VerifiedBlobs *blobs);
    QCoro::Task<Expected<SkillUpdateOperations::Reviewed, SkillFailure>> reviewUpdate(QList<ManagedSkill> records);
    QCoro::Task<std::optional<SkillFailure>> applyUpdate(SkillUpdateOperations::Request request);
    QCoro::Task<Expected<QList<ManagedSkill>, SkillFailure>> install(SkillInstall::Request request);
    QCoro::Task<QList<Expected<SkillRestore::Reviewed, SkillFailure>>> reviewRestore(QList<SkillRestore::Step> steps);
    QCoro::Task<QList<Expected<QString, SkillFailure>>> applyRestore(
        SkillScope scope, QList<SkillRestore::Reviewed> reviewed);
    // Pins the repository and finds the skill named; none after printing why not.
    QCoro::Task<std::optional<PinnedSkill>> pinSkill(QString repository, QString skill);
    QCoro::Task<int> reviewSkill(CommandLine::Invocation invocation);
    QCoro::Task<int> showSkill(CommandLine::Invocation invocation);
    // The content review of a skill folder on disk.
    QCoro::Task<int> reviewFolder(CommandLine::Invocation invocation);
    // The content review of a skill, its findings and summary, a line each.
    void printReview(QTextStream &stream, const SkillCandidate &candidate, const ContentReview::Result &review);
    QCoro::Task<bool> findRelease(CommandLine::Invocation invocation);
    // --platform, else the "Apps for" setting.
    [[nodiscard]] AppPlatform platformOf(const CommandLine::Invocation &invocation) const;
    [[nodiscard]] QString token() const;
    int fail(const QString &message);
    void print(const QJsonValue &json);

    LumarinApp &m_app;
    QTextStream &m_out;
    QTextStream &m_err;
    Cancellation m_cancellation = CancellationToken::create();
    bool m_running = false;
};
