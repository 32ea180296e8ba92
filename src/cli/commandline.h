// SPDX-License-Identifier: MIT
#pragma once

#include "platform/expected.h"
#include "skills/core/skilltarget.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// The terminal commands: their words, arguments and options, the help texts, and the parsing of one
// command line into an Invocation. Only the shape of the command line is checked here; everything
// about repositories, skills and packages is left to the models, so both front ends share one rule.
namespace CommandLine {

enum class Command {
    Search,
    SkillInspect,
    SkillInstall,
    SkillList,
    SkillRemove,
    SkillCheck,
    SkillVerify,
    SkillUpdate,
    SkillRepairManifest,
    SkillReview,
    SkillRestore,
    AppInspect,
    AppDownload,
    AppList,
    AppCheck,
    AppUpdate,
    AppRepairRecord,
    AccountStatus,
    AccountLogin,
    AccountLogout,
};

enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

struct Invocation {
    Command command = Command::Search;
    QStringList arguments; // the positional arguments after the command's words
    QMap<QString, QStringList> options;
    bool json = false;
    bool verbose = false; // every request to GitHub is told on standard error

    [[nodiscard]] bool isSet(const QString &name) const { return options.contains(name); }
    [[nodiscard]] QString value(const QString &name) const { return options.value(name).value(0); }
    [[nodiscard]] QStringList values(const QString &name) const { return options.value(name); }
    // The agents named with --agent, each once, in the order given.
    [[nodiscard]] QList<SkillTarget> agents() const;
};

struct OptionSpec {
    QString name;
    QString valueName; // empty for a flag
    QString description;
    bool required = false; // shown without brackets; the command's check enforces it
};

// One command as --help, the manual page and the shell completions describe it.
struct CommandSpec {
    Command command;
    QStringList words;
    QStringList arguments;     // required positional arguments
    QString optionalArguments; // shown after them; any number of further words are then accepted
    QString brief;             // one line for the overview
    QString summary;
    QList<OptionSpec> options;
    std::function<QString(const Invocation &)> check; // a usage error, or empty
};

// Values an option or argument takes, for the help texts and the completions.
inline const QStringList agentNames = SkillTargets::keys();
inline const QStringList kinds{QStringLiteral("skills"), QStringLiteral("apps")};
inline const QStringList sorts{QStringLiteral("best"), QStringLiteral("stars"), QStringLiteral("updated")};
// The options every command takes.
inline const QList<OptionSpec> sharedOptions{{QStringLiteral("json"), {}, QStringLiteral("prints the result as JSON")},
    {QStringLiteral("verbose"), {}, QStringLiteral("tells every request to GitHub on standard error")},
    {QStringLiteral("help"), {}, QStringLiteral("shows this help")}};

// Every command, in the order the overview lists them.
[[nodiscard]] const QList<CommandSpec> &commands();
// "lumarin search skills|apps [TEXT…] [--sort ORDER] … [--json]"
[[nodiscard]] QString synopsis(const CommandSpec &spec);

// What a command line asks for: a command to run, or a text to print and an exit code.
struct Outcome {
    std::optional<Invocation> invocation;
    QString text; // help for standard output, or a usage error for standard error
    ExitCode exitCode = Success;
};

// Whether the arguments (without the program name) ask for a terminal command rather than the window.
// Options of Qt's own, such as "-platform offscreen", leave the window in charge.
[[nodiscard]] bool wantsCommand(const QStringList &arguments);
[[nodiscard]] Outcome parse(const QStringList &arguments);
[[nodiscard]] QString overview();
[[nodiscard]] std::optional<SkillTarget> agentNamed(const QString &name);

} // namespace CommandLine
