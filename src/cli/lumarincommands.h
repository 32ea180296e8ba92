// SPDX-License-Identifier: MIT
#pragma once

#include "cli/commandline.h"
#include "skills/core/skillrecords.h"

struct SkillUpdateProposal;

#include <QCoroTask>
#include <QObject>
#include <QTextStream>

class LumarinApp;
class GitHubCatalogModel;

// Runs one terminal command on the application's own models: the catalog, the skill installer, the
// download center and the account. Results go to `out` (as text or JSON); refusals and failures go to
// `err` in the very words the window shows, and decide the exit code.
class LumarinCommands : public QObject
{
    Q_OBJECT

public:
    LumarinCommands(LumarinApp &app, QTextStream &out, QTextStream &err, QObject *parent = nullptr);

    QCoro::Task<int> run(CommandLine::Invocation invocation);
    // Ctrl+C: a running inspection or installation stops at its next safe point and changes nothing.
    // False when nothing is running that could stop cleanly.
    bool interrupt();

private:
    QCoro::Task<int> search(CommandLine::Invocation invocation);
    QCoro::Task<int> inspectSkills(CommandLine::Invocation invocation);
    QCoro::Task<int> installSkill(CommandLine::Invocation invocation);
    int listSkills(const CommandLine::Invocation &invocation);
    int removeSkill(const CommandLine::Invocation &invocation);
    int repairManifest(const CommandLine::Invocation &invocation);
    QCoro::Task<int> checkSkills(CommandLine::Invocation invocation);
    QCoro::Task<int> verifySkill(CommandLine::Invocation invocation);
    QCoro::Task<int> updateSkill(CommandLine::Invocation invocation);
    // The update under review: its files, risk notes and content review, and the diffs when asked.
    void printUpdateReview(bool diffs);
    void printSkill(const SkillCandidate &candidate);
    void printDiffs(const SkillUpdateProposal &review);
    // The installed records of the skill named, for the agents named (every agent when none is).
    [[nodiscard]] QList<ManagedSkill> recordsNamed(
        const CommandLine::Invocation &invocation, const QString &name) const;
    QCoro::Task<int> inspectApp(CommandLine::Invocation invocation);
    QCoro::Task<int> downloadApp(CommandLine::Invocation invocation);
    QCoro::Task<int> accountStatus(CommandLine::Invocation invocation);
    QCoro::Task<int> login(CommandLine::Invocation invocation);
    int logout(const CommandLine::Invocation &invocation);

    // Pins the repository and selects the skill named; false after printing why not.
    QCoro::Task<bool> pinSkill(QString repository, QString skill);
    QCoro::Task<int> reviewSkill(CommandLine::Invocation invocation);
    QCoro::Task<int> showSkill(CommandLine::Invocation invocation);
    // The content review of the selected skill, its findings and summary, a line each.
    void printReview(QTextStream &stream);
    QCoro::Task<bool> findRelease(QString repository);
    [[nodiscard]] QString token() const;
    int fail(const QString &message);
    void print(const QJsonValue &json);

    LumarinApp &m_app;
    QTextStream &m_out;
    QTextStream &m_err;
};
