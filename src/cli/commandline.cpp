// SPDX-License-Identifier: MIT
#include "commandline.h"

#include "cli/commanddocs.h"
#include "github/githubcatalogsearch.h"
#include "platform/appplatform.h"

#include <QCommandLineParser>

#include <functional>

using namespace Qt::StringLiterals;

namespace CommandLine {

namespace {

// "codex, claude, cursor, … or roo", from the agent table.
QString agentChoices()
{
    QStringList keys = SkillTargets::keys();
    const QString last = keys.takeLast();
    return keys.join(u", "_s) + u" or "_s + last;
}

const OptionSpec agentOption{u"agent"_s, u"AGENT"_s, agentChoices() + u"; repeat it for several agents"_s, true};

const OptionSpec platformOption{u"platform"_s, u"PLATFORM"_s,
    u"linux or macos: the computer the apps are for (the \"Apps for\" setting by default)"_s};
const OptionSpec projectOption{
    u"project"_s, u"DIR"_s, u"works on the skills of the project folder DIR, not your own"_s};

QString requireAgents(const Invocation &invocation)
{
    if (!invocation.isSet(u"agent"_s))
        return u"Name at least one agent with --agent."_s;
    for (const QString &name : invocation.values(u"agent"_s)) {
        if (!agentNamed(name))
            return u"Unknown agent “%1”. Use %2."_s.arg(name, agentChoices());
    }
    return {};
}

// --agent may be left out; when given, each must be an agent's name.
QString optionalAgents(const Invocation &invocation)
{
    return invocation.isSet(u"agent"_s) ? requireAgents(invocation) : QString();
}

QString checkCheck(const Invocation &invocation)
{
    if (invocation.arguments.size() > 1)
        return u"Name at most one skill to check."_s;
    return optionalAgents(invocation);
}

QString checkVerify(const Invocation &invocation)
{
    if (const QString problem = requireAgents(invocation); !problem.isEmpty())
        return problem;
    return invocation.agents().size() == 1 ? QString() : u"Name one agent with --agent."_s;
}

QString checkPlatform(const Invocation &invocation)
{
    if (invocation.isSet(u"platform"_s) && !AppPlatforms::fromKey(invocation.value(u"platform"_s).toLower()))
        return u"Apps are for linux or macos."_s;
    return {};
}

QString checkSearch(const Invocation &invocation)
{
    if (!kinds.contains(invocation.arguments.first()))
        return u"Search “skills” or “apps”."_s;
    if (const QString problem = checkPlatform(invocation); !problem.isEmpty())
        return problem;
    if (invocation.isSet(u"sort"_s) && !sorts.contains(invocation.value(u"sort"_s)))
        return u"Sort by best, stars or updated."_s;
    if (invocation.isSet(u"page"_s)) {
        bool number = false;
        const int page = invocation.value(u"page"_s).toInt(&number);
        if (!number || page < 1 || page > GitHubCatalogSearch::lastPage)
            return u"The page is a number from 1 to %1."_s.arg(GitHubCatalogSearch::lastPage);
    }
    return {};
}

QString checkReview(const Invocation &invocation)
{
    if (invocation.isSet(u"review"_s) && !invocation.isSet(u"skill"_s))
        return u"Name the skill to review with --skill, together with --review."_s;
    return {};
}

QString checkRestore(const Invocation &invocation)
{
    if (invocation.isSet(u"frozen"_s) && invocation.isSet(u"accept-risks"_s))
        return u"--frozen changes nothing, so it takes no --accept-risks."_s;
    return {};
}

QString checkInstall(const Invocation &invocation)
{
    if (!invocation.isSet(u"skill"_s))
        return u"Choose the skill with --skill."_s;
    return requireAgents(invocation);
}

} // namespace

QString synopsis(const CommandSpec &spec)
{
    QStringList parts{u"lumarin"_s};
    parts += spec.words;
    parts += spec.arguments;
    if (!spec.optionalArguments.isEmpty())
        parts += spec.optionalArguments;
    for (const OptionSpec &option : spec.options) {
        const QString text = u"--"_s + option.name + (option.valueName.isEmpty() ? QString() : u' ' + option.valueName);
        parts += option.required ? text : u'[' + text + u']';
    }
    parts += u"[--json]"_s;
    return parts.join(u' ');
}

namespace {

QString help(const CommandSpec &spec)
{
    const QList<OptionSpec> options = spec.options + sharedOptions;
    QString text = u"Usage: "_s + synopsis(spec) + u"\n\n"_s + spec.summary + u"\n\nOptions:\n"_s;
    for (const OptionSpec &option : options) {
        const QString name = u"--"_s + option.name + (option.valueName.isEmpty() ? QString() : u' ' + option.valueName);
        text += u"  "_s + name.leftJustified(20) + u' ' + option.description + u'\n';
    }
    return text;
}

Outcome usage(const QString &message)
{
    return {std::nullopt, message + u"\nRun “lumarin --help” for the commands.\n"_s, UsageError};
}

const CommandSpec *findCommand(const QStringList &arguments)
{
    for (const CommandSpec &spec : commands()) {
        if (arguments.mid(0, spec.words.size()) == spec.words)
            return &spec;
    }
    return nullptr;
}

Outcome parseCommand(const CommandSpec &spec, const QStringList &rest)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionSpec &option : spec.options)
        parser.addOption(QCommandLineOption(option.name, option.description, option.valueName));
    parser.addOption(QCommandLineOption(u"json"_s));
    parser.addOption(QCommandLineOption(u"verbose"_s));
    parser.addOption(QCommandLineOption(QStringList{u"h"_s, u"help"_s}));
    if (!parser.parse(QStringList{u"lumarin"_s} + rest))
        return usage(parser.errorText());
    if (parser.isSet(u"help"_s))
        return {std::nullopt, help(spec), Success};

    Invocation invocation{
        spec.command, parser.positionalArguments(), {}, parser.isSet(u"json"_s), parser.isSet(u"verbose"_s)};
    const qsizetype required = spec.arguments.size();
    if (invocation.arguments.size() < required
        || (spec.optionalArguments.isEmpty() && invocation.arguments.size() > required))
        return usage(u"Usage: "_s + synopsis(spec));
    for (const OptionSpec &option : spec.options) {
        if (parser.isSet(option.name))
            invocation.options.insert(
                option.name, option.valueName.isEmpty() ? QStringList() : parser.values(option.name));
    }
    // An empty value (an unset variable in a script) must not fall back to the working folder.
    if (invocation.isSet(u"project"_s)
        && (invocation.values(u"project"_s).size() != 1 || invocation.value(u"project"_s).isEmpty()))
        return usage(u"Name one project folder with --project."_s);
    if (spec.check) {
        if (const QString problem = spec.check(invocation); !problem.isEmpty())
            return usage(problem);
    }
    return {invocation, {}, Success};
}

} // namespace

const QList<CommandSpec> &commands()
{
    static const QList<CommandSpec> table{
        {Command::Search, {u"search"_s}, {u"skills|apps"_s}, u"[TEXT…]"_s, u"Search GitHub for agent skills or apps"_s,
            u"Searches GitHub for agent skills or apps and lists the catalog's merged, de-duplicated results."_s,
            {{u"sort"_s, u"ORDER"_s, u"best (the default), stars or updated"_s},
                {u"page"_s, u"N"_s, u"how many pages of results to gather (1 by default)"_s}, platformOption},
            checkSearch},
        {Command::SkillInspect, {u"skill"_s, u"inspect"_s}, {u"OWNER/REPO"_s}, {},
            u"List the skills of a repository at its latest commit"_s,
            u"Pins a repository to its latest commit and lists every skill in it, with their files, size, "
            u"risk notes and where they depart from the Agent Skills format. With --review, reads every file of one "
            u"skill for hidden characters, hidden comments, "
            u"download-and-run lines and credential paths. Nothing is installed."_s,
            {{u"skill"_s, u"NAME"_s, u"shows one skill, with its files: its name, or its folder in the repository"_s},
                {u"review"_s, {}, u"fetches, proves and reads every file of the skill"_s}},
            checkReview},
        {Command::SkillInstall, {u"skill"_s, u"install"_s}, {u"OWNER/REPO"_s}, {},
            u"Install a skill for one or more agents"_s,
            u"Installs one skill of a repository into the skills folder of each agent named, every file proven "
            u"by its git blob id. Nothing downloaded is run."_s,
            {{u"skill"_s, u"NAME"_s, u"the skill's name, or its folder in the repository"_s, true}, agentOption,
                {u"accept-risks"_s, {},
                    u"confirms that you reviewed the risk notes; without it nothing is installed"_s},
                projectOption},
            checkInstall},
        {Command::SkillList, {u"skill"_s, u"list"_s}, {}, {}, u"List the skills Lumarin installed"_s,
            u"Lists the skills Lumarin installed; with --all, also those other tools put into the agents' skill "
            u"folders, which Lumarin never changes."_s,
            {{u"all"_s, {}, u"adds the skills other tools installed, with their source and link target"_s},
                projectOption},
            {}},
        {Command::SkillRemove, {u"skill"_s, u"remove"_s}, {u"NAME"_s}, {},
            u"Remove an installed skill while it is unchanged"_s,
            u"Removes an installed skill from the agents named, only while its files are exactly as installed."_s,
            {agentOption, projectOption}, requireAgents},
        {Command::SkillCheck, {u"skill"_s, u"check"_s}, {}, u"[NAME]"_s, u"Check installed skills for updates"_s,
            u"Compares each skill Lumarin installed with the newest commit of its repository and tells whether it "
            u"is up to date, has an update, was edited here, is missing, or was moved or removed upstream. "
            u"Nothing in the agents' folders is changed."_s,
            {{u"agent"_s, u"AGENT"_s, u"checks only the skill installed for this agent; repeat it for several"_s},
                projectOption},
            checkCheck},
        {Command::SkillVerify, {u"skill"_s, u"verify"_s}, {u"NAME"_s}, {},
            u"Compare an installed skill with its pinned files"_s,
            u"Compares an installed skill's folder, file by file, with the files of the commit it was installed "
            u"from, by their git blob ids. Exits with 0 when they match and 1 when they don't, listing the "
            u"modified, missing and extra files."_s,
            {{u"agent"_s, u"AGENT"_s, agentChoices(), true}, projectOption}, checkVerify},
        {Command::SkillUpdate, {u"skill"_s, u"update"_s}, {u"NAME"_s}, {},
            u"Update an installed skill after reviewing the change"_s,
            u"Shows what changed since the installed commit (files, sizes, risk notes and a content review) and "
            u"replaces the installed folders with the newest version, every file proven by its git blob id. "
            u"An edited folder is never replaced. Nothing downloaded is run."_s,
            {{u"agent"_s, u"AGENT"_s, u"updates only this agent's copy (every agent's by default); repeat it"_s},
                {u"diff"_s, {}, u"prints the unified diff of each changed text file"_s},
                {u"accept-risks"_s, {}, u"confirms that you reviewed the change; without it nothing is updated"_s},
                projectOption},
            optionalAgents},
        {Command::SkillRepairManifest, {u"skill"_s, u"repair-manifest"_s}, {}, {},
            u"Keep an unreadable record of installed skills aside and start a new one"_s,
            u"When the record of the skills Lumarin installed can't be read, Lumarin changes no skill. This "
            u"moves the record aside, unchanged, under a dated name beside it, and starts an empty list; the "
            u"skills installed before are then listed as other skills, and are never deleted."_s,
            {}, {}},
        {Command::SkillReview, {u"skill"_s, u"review"_s}, {u"PATH"_s}, {},
            u"Review a skill folder already on this computer"_s,
            u"Reads every file of a skill folder on disk, such as one a cloned repository brought, for hidden "
            u"characters, hidden comments, download-and-run lines and credential paths. Nothing is changed, and "
            u"no link is followed: links are listed instead."_s,
            {}, {}},
        {Command::SkillRestore, {u"skill"_s, u"restore"_s}, {}, {},
            u"Bring a project's skills to exactly what its lock names"_s,
            u"Reads the project's lumarin.lock.json and brings each skill it names into the project's agent "
            u"folders: a missing one is installed and one Lumarin put here at another version is updated, every "
            u"file proven by its git blob id; a copy that matches is left alone, and an edited one is refused "
            u"and kept. With --frozen, for CI, nothing is changed: every skill is compared with the lock "
            u"offline. Exits with 0 when every skill ends up exactly as locked, 1 otherwise."_s,
            {{u"project"_s, u"DIR"_s, u"the project folder (the current folder by default)"_s},
                {u"frozen"_s, {}, u"changes nothing; fails unless every skill is present and exact"_s},
                {u"accept-risks"_s, {}, u"confirms that you reviewed the risk notes and the content review"_s}},
            checkRestore},
        {Command::AppInspect, {u"app"_s, u"inspect"_s}, {u"OWNER/REPO"_s}, {},
            u"Show the packages of the latest stable release"_s,
            u"Shows a repository's latest stable release and the packages it offers for the platform: AppImage, "
            u"DEB, RPM and archives for Linux, or DMG, ZIP and PKG for macOS."_s,
            {platformOption}, checkPlatform},
        {Command::AppDownload, {u"app"_s, u"download"_s}, {u"OWNER/REPO"_s}, {}, u"Download and verify a package"_s,
            u"Downloads a package of the latest stable release into the download folder after checking its "
            u"origin, size, SHA-256 and format. The package is never opened or run."_s,
            {{u"asset"_s, u"NAME"_s, u"the package's file name (the one offered first by default)"_s}, platformOption},
            checkPlatform},
        {Command::AccountStatus, {u"account"_s, u"status"_s}, {}, {}, u"Show the GitHub sign-in"_s,
            u"Shows whether Lumarin is signed in to GitHub, and as whom."_s, {}, {}},
        {Command::AccountLogin, {u"account"_s, u"login"_s}, {}, {}, u"Sign in to GitHub"_s,
            u"Signs in to GitHub with a one-time code you confirm in the browser; the token goes to the "
            u"keyring only."_s,
            {{u"client-id"_s, u"ID"_s, u"the OAuth app's client ID, kept for later sign-ins"_s}}, {}},
        {Command::AccountLogout, {u"account"_s, u"logout"_s}, {}, {}, u"Sign out of GitHub"_s,
            u"Signs out and deletes the token from the keyring."_s, {}, {}},
    };
    return table;
}

QList<SkillTarget> Invocation::agents() const
{
    QList<SkillTarget> targets;
    for (const QString &name : values(u"agent"_s)) {
        if (const std::optional<SkillTarget> target = agentNamed(name); target && !targets.contains(*target))
            targets.append(*target);
    }
    return targets;
}

std::optional<SkillTarget> agentNamed(const QString &name)
{
    return SkillTargets::fromKey(name.toLower());
}

bool wantsCommand(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return false;
    const QString &first = arguments.first();
    static const QStringList ownOptions{u"--help"_s, u"-h"_s, u"--version"_s, u"--manual-page"_s, u"--completion"_s};
    return !first.startsWith(u'-') || ownOptions.contains(first);
}

QString overview()
{
    QString text = u"Usage: lumarin [COMMAND] [ARGUMENTS] [OPTIONS]\n\n"
                   u"Without a command, Lumarin opens its window. The commands work in a terminal without a "
                   u"display and use the same checks, keyring entry and installed-skill records as the window.\n\n"
                   u"Commands:\n"_s;
    for (const CommandSpec &spec : commands())
        text += u"  "_s + (spec.words + spec.arguments).join(u' ').leftJustified(28) + u' ' + spec.brief + u'\n';
    text += u"\nRun “lumarin COMMAND --help” for the options of a command.\n"
            u"Exit status: 0 on success, 1 when an operation fails or is refused, 2 for a usage error.\n"_s;
    return text;
}

namespace {

// "lumarin skill --help": the commands of one group, such as skill, app or account.
std::optional<QString> groupHelp(const QStringList &arguments)
{
    if (arguments.size() != 2 || (arguments.at(1) != u"--help"_s && arguments.at(1) != u"-h"_s))
        return std::nullopt;
    QString lines;
    for (const CommandSpec &spec : commands()) {
        if (spec.words.size() == 2 && spec.words.first() == arguments.first())
            lines += u"  "_s + (spec.words + spec.arguments).join(u' ').leftJustified(28) + u' ' + spec.brief + u'\n';
    }
    if (lines.isEmpty())
        return std::nullopt;
    return u"Usage: lumarin %1 COMMAND [ARGUMENTS] [OPTIONS]\n\nCommands:\n"_s.arg(arguments.first()) + lines
        + u"\nRun “lumarin %1 COMMAND --help” for the options of a command.\n"_s.arg(arguments.first());
}

} // namespace

Outcome parse(const QStringList &arguments)
{
    if (const std::optional<QString> text = groupHelp(arguments))
        return {std::nullopt, *text, Success};
    if (arguments.isEmpty() || arguments.first() == u"--help"_s || arguments.first() == u"-h"_s
        || arguments.first() == u"help"_s)
        return {std::nullopt, overview(), Success};
    if (arguments.first() == u"--version"_s)
        return {std::nullopt, u"lumarin "_s + QStringLiteral(LUMARIN_VERSION) + u'\n', Success};
    // For packaging: the manual page and the shell completions come from this same command table.
    if (arguments.first() == u"--manual-page"_s && arguments.size() == 1)
        return {std::nullopt, CommandDocs::manualPage(QStringLiteral(LUMARIN_VERSION)), Success};
    if (arguments.first() == u"--completion"_s && arguments.size() == 2) {
        if (const std::optional<QString> script = CommandDocs::completion(arguments.at(1)))
            return {std::nullopt, *script, Success};
        return usage(u"Completions are made for bash, zsh and fish."_s);
    }
    const CommandSpec *spec = findCommand(arguments);
    if (!spec)
        return usage(u"Unknown command “%1”."_s.arg(arguments.mid(0, 2).join(u' ')));
    return parseCommand(*spec, arguments.mid(spec->words.size()));
}

} // namespace CommandLine
