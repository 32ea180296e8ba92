// SPDX-License-Identifier: MIT
#include "commandline.h"

#include "cli/commanddocs.h"
#include "github/githubcatalogsearch.h"
#include "platform/appplatform.h"
#include "skills/inspect/skilllookup.h"

#include <QCommandLineParser>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace CommandLine {

namespace {

// "codex, claude, cursor, … or roo", from the agent table.
QString agentChoices()
{
    // The last key is taken off so that it can follow "or": codex, claude and cursor give "codex,
    // claude or cursor". The list must not be empty, as takeLast() needs an element.
    QStringList keys = SkillTargets::keys();
    const QString last = keys.takeLast();
    return keys.join(u", "_s) + u" or "_s + last;
}

// The text is built before main() starts, so the agent table must not depend on another file's
// global being ready. The closing `true` marks the option as required, which synopsis() shows by
// leaving off the brackets; parseCommand() doesn't enforce it, so a command using this option
// needs a check that does.
const OptionSpec agentOption{u"agent"_s, u"AGENT"_s, agentChoices() + u"; repeat it for several agents"_s, true};

const OptionSpec platformOption{u"platform"_s, u"PLATFORM"_s,
    u"linux or macos: the computer the apps are for (the \"Apps for\" setting by default)"_s};
const OptionSpec projectOption{
    u"project"_s, u"DIR"_s, u"works on the skills of the project folder DIR, not your own"_s};

// Like the other checks here, it returns the message to show, or an empty string when nothing is
// wrong. Names are tried in the order given and the first unknown one is reported.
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
    // parseCommand() sets no upper limit for a command with an optional argument, so the limit of
    // one name is kept here.
    if (invocation.arguments.size() > 1)
        return u"Name at most one skill to check."_s;
    return optionalAgents(invocation);
}

// Unknown names are reported first, because agents() drops them silently. It also merges repeats,
// so "--agent claude --agent Claude" counts as one agent and passes.
QString checkVerify(const Invocation &invocation)
{
    if (const QString problem = requireAgents(invocation); !problem.isEmpty())
        return problem;
    return invocation.agents().size() == 1 ? QString() : u"Name one agent with --agent."_s;
}

const OptionSpec acceptChangedOption{
    u"accept-changed"_s, {}, u"saves a release's file that changed since you downloaded it under the same tag"_s};

QString checkPlatform(const Invocation &invocation)
{
    // The option may be left out, so only a given value is tested. It is lowered first, which lets
    // "Linux" pass as "linux".
    if (invocation.isSet(u"platform"_s) && !AppPlatforms::fromKey(invocation.value(u"platform"_s).toLower()))
        return u"Apps are for linux or macos."_s;
    return {};
}

QString checkSearch(const Invocation &invocation)
{
    // Taking the first argument is sound because parseCommand() has already refused a search
    // without one. The comparison is case-sensitive.
    if (!kinds.contains(invocation.arguments.first()))
        return u"Search “skills” or “apps”."_s;
    if (const QString problem = checkPlatform(invocation); !problem.isEmpty())
        return problem;
    if (invocation.isSet(u"sort"_s) && !sorts.contains(invocation.value(u"sort"_s)))
        return u"Sort by best, stars or updated."_s;
    if (invocation.isSet(u"page"_s)) {
        bool number = false;
        // toInt() clears `number` for text such as "2x", for an empty value and for a number too
        // large for an int, so all of these get the same message as a page out of range.
        const int page = invocation.value(u"page"_s).toInt(&number);
        if (!number || page < 1 || page > GitHubCatalogSearch::lastPage)
            return u"The page is a number from 1 to %1."_s.arg(GitHubCatalogSearch::lastPage);
    }
    return {};
}

QString checkReview(const Invocation &invocation)
{
    // A review reads the files of one skill, so --review without --skill has nothing to work on.
    // --skill without --review is fine.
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
    // The skill is asked for before the agents, so a command line lacking both is told about one
    // at a time.
    if (!invocation.isSet(u"skill"_s))
        return u"Choose the skill with --skill."_s;
    return requireAgents(invocation);
}

} // namespace

// Puts the parts in the order they are typed, with brackets around what may be left out. For skill
// verify this gives "lumarin skill verify NAME --agent AGENT [--project DIR] [--json]". The help,
// the manual page and the message for a wrong number of arguments all use it.
QString synopsis(const CommandSpec &spec)
{
    QStringList parts{u"lumarin"_s};
    parts += spec.words;
    parts += spec.arguments;
    // An empty part would still be joined and leave two spaces in a row.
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

// Unlike the synopsis, the option list includes the shared options, after the command's own.
QString help(const CommandSpec &spec)
{
    const QList<OptionSpec> options = spec.options + sharedOptions;
    QString text = u"Usage: "_s + synopsis(spec) + u"\n\n"_s + spec.summary + u"\n\nOptions:\n"_s;
    for (const OptionSpec &option : options) {
        const QString name = u"--"_s + option.name + (option.valueName.isEmpty() ? QString() : u' ' + option.valueName);
        // leftJustified() pads but doesn't cut: "--platform PLATFORM" has 19 characters and gets
        // one space of padding, while a longer name would push its description to the right.
        text += u"  "_s + name.leftJustified(20) + u' ' + option.description + u'\n';
    }
    return text;
}

// For mistakes made before a command is known. The outcome holds no invocation, only the text to
// show and the exit status for a usage error.
Outcome usage(const QString &message)
{
    return {std::nullopt, message + u"\nRun “lumarin --help” for the commands.\n"_s, UsageError};
}

// A mistake within a command points at that command's own help.
Outcome commandUsage(const CommandSpec &spec, const QString &message)
{
    return {std::nullopt, message + u"\nRun “lumarin "_s + spec.words.join(u' ') + u" --help” for its options.\n"_s,
        UsageError};
}

// The options every command takes, which may also come before the command ("lumarin --json skill list").
bool isSharedOption(const QString &argument)
{
    // --help is left out because it means something by itself in front. If it counted, "lumarin
    // --help" would be seen as shared options without a command and refused by parse() instead of
    // showing the overview.
    return std::any_of(sharedOptions.begin(), sharedOptions.end(), [&argument](const OptionSpec &option) {
        return option.name != u"help"_s && argument == u"--"_s + option.name;
    });
}

// Counts the unbroken run at the front and stops at the first other argument: "--json skill list"
// gives 1, and "skill list --json" gives 0.
qsizetype leadingSharedOptions(const QStringList &arguments)
{
    qsizetype count = 0;
    while (count < arguments.size() && isSharedOption(arguments.at(count)))
        ++count;
    return count;
}

// "Unknown command “skil list”." with the command whose words are closest, when one is near enough to
// be a slip of the keyboard.
Outcome unknownCommand(const QStringList &arguments)
{
    // The pointer may be kept after the loop, since commands() returns a table that lives as long
    // as the program.
    const CommandSpec *closest = nullptr;
    qsizetype best = 0;
    for (const CommandSpec &spec : commands()) {
        const QString words = spec.words.join(u' ');
        // Only as many leading arguments as the command has words are compared, so what follows
        // doesn't add to the distance. "skil list --all" is measured as "skil list", one edit from
        // "skill list". On a tie the earlier row stays.
        const qsizetype distance = SkillLookup::editDistance(arguments.mid(0, spec.words.size()).join(u' '), words);
        if (!closest || distance < best) {
            closest = &spec;
            best = distance;
        }
    }
    QString message = u"Unknown command “%1”."_s.arg(arguments.mid(0, 2).join(u' '));
    // At most two edits count as a slip; beyond that the message goes out without a suggestion.
    if (closest && best <= 2)
        message += u" Did you mean “lumarin %1”?"_s.arg(closest->words.join(u' '));
    return usage(message);
}

// Compares whole words from the start. mid() returns what there is when arguments are few, so
// "skill" alone matches no two-word command. The first match wins, which works because no
// command's words begin another's; a shorter command added later would have to stand after the
// longer one.
const CommandSpec *findCommand(const QStringList &arguments)
{
    for (const CommandSpec &spec : commands()) {
        if (arguments.mid(0, spec.words.size()) == spec.words)
            return &spec;
    }
    return nullptr;
}

// Turns what follows the command's words into an Invocation, or into the help or an error text.
// The steps build on each other: syntax, help, number of arguments, options, and last the
// command's own check, which may then count on the required arguments being there.
Outcome parseCommand(const CommandSpec &spec, const QStringList &rest)
{
    QCommandLineParser parser;
    // A word after a single dash is read as one long option, so "-all" means --all and not the
    // letters a, l and l.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // An option with an empty value name is a flag to QCommandLineOption: it takes no value and
    // leaves the next argument alone.
    for (const OptionSpec &option : spec.options)
        parser.addOption(QCommandLineOption(option.name, option.description, option.valueName));
    // The shared options are added by name here and not from `sharedOptions`. One added to that
    // list must be added here too, or the parser will call it unknown.
    parser.addOption(QCommandLineOption(u"json"_s));
    parser.addOption(QCommandLineOption(u"verbose"_s));
    parser.addOption(QCommandLineOption(QStringList{u"h"_s, u"help"_s}));
    // parse() takes the first entry for the program's name and skips it, so without the name in
    // front the first real argument would be lost. It reports errors by returning false, where
    // process() would end the program.
    if (!parser.parse(QStringList{u"lumarin"_s} + rest))
        return commandUsage(spec, parser.errorText());
    // Help comes before the arguments are counted, so "lumarin skill install --help" works without
    // naming a repository.
    if (parser.isSet(u"help"_s))
        return {std::nullopt, help(spec), Success};

    Invocation invocation{
        spec.command, parser.positionalArguments(), {}, parser.isSet(u"json"_s), parser.isSet(u"verbose"_s)};
    const qsizetype required = spec.arguments.size();
    // Too few arguments are refused for every command, too many only where there is no optional
    // argument. "skill list x" has one where none is allowed and fails; "search skills pdf tables"
    // passes, as the search text may be several words.
    if (invocation.arguments.size() < required
        || (spec.optionalArguments.isEmpty() && invocation.arguments.size() > required))
        return commandUsage(spec, u"Usage: "_s + synopsis(spec));
    for (const OptionSpec &option : spec.options) {
        // A flag is stored with an empty list, so its presence under its name is what counts. An
        // option with a value keeps all the values given, which is how a repeated --agent comes
        // through.
        if (parser.isSet(option.name))
            invocation.options.insert(
                option.name, option.valueName.isEmpty() ? QStringList() : parser.values(option.name));
    }
    // An empty value (an unset variable in a script) must not fall back to the working folder.
    if (invocation.isSet(u"project"_s)
        && (invocation.values(u"project"_s).size() != 1 || invocation.value(u"project"_s).isEmpty()))
        return commandUsage(spec, u"Name one project folder with --project."_s);
    // Some rows of the table leave the check empty, and an empty function must not be called.
    if (spec.check) {
        if (const QString problem = spec.check(invocation); !problem.isEmpty())
            return commandUsage(spec, problem);
    }
    return {invocation, {}, Success};
}

} // namespace

// The one source for parsing, help, manual page and completions. It is built on the first call and
// stays in place, so references and pointers into it remain valid. Rows appear in the listings in
// this order. The brief text is for the lists of commands, the longer summary for a command's own
// help and the manual page. Words are one or two: the group help and the completions look for
// subcommands only in two-word rows.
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
            u"characters, hidden comments, download-and-run lines, commands run when the skill is used and "
            u"credential paths. Nothing is changed, and no link is followed: links are listed instead. With "
            u"--sarif, for CI, the findings are written as a SARIF 2.1.0 log for a pull request's code scanning."_s,
            {{u"sarif"_s, {}, u"writes the findings as SARIF 2.1.0 (rule ids, levels, files, lines)"_s}}, {}},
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
            u"origin, size, SHA-256 (GitHub's, else the release's checksum file's) and format, and records it. "
            u"The package is never opened or run."_s,
            {{u"asset"_s, u"NAME"_s, u"the package's file name (the one offered first by default)"_s}, platformOption,
                acceptChangedOption},
            checkPlatform},
        {Command::AppList, {u"app"_s, u"list"_s}, {}, {}, u"List the apps Lumarin downloaded"_s,
            u"Lists the packages Lumarin downloaded and recorded: repository, release, file and where it was saved."_s,
            {}, {}},
        {Command::AppCheck, {u"app"_s, u"check"_s}, {}, u"[OWNER/REPO]"_s, u"Check downloaded apps for updates"_s,
            u"Tells for each recorded app whether a newer stable release has a package of the same kind for "
            u"its processor (Update available), it is Up to date, its saved file changed here (Changed here) or "
            u"is gone (Missing). One conditional request per repository; nothing is downloaded or changed."_s,
            {}, {}},
        {Command::AppUpdate, {u"app"_s, u"update"_s}, {u"NAME"_s}, {},
            u"Download the newer package of a recorded app"_s,
            u"Downloads the package that updates a recorded app (its file name, path or repository) with every "
            u"check a download has, and saves it beside the old file under its own name; the old file is never "
            u"replaced and stays where it is. The record moves to the new version."_s,
            {acceptChangedOption}, {}},
        {Command::AppRepairRecord, {u"app"_s, u"repair-record"_s}, {}, {},
            u"Keep an unreadable record of downloaded apps aside and start a new one"_s,
            u"When the record of downloaded apps can't be read, Lumarin records no download. This moves it "
            u"aside, unchanged, under a dated name beside it, and starts an empty record; no downloaded file is "
            u"touched."_s,
            {}, {}},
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

// Keeps the order given and takes each agent once: "--agent Codex --agent claude --agent codex"
// gives Codex and Claude. Names that match no agent are skipped without a word, so the checks must
// have refused them before this is used.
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
    // Lowering the name makes agents case-insensitive on the command line; the keys themselves are
    // looked up in lower case.
    return SkillTargets::fromKey(name.toLower());
}

// Decides between the terminal and the window. No arguments, or an unfamiliar option with no
// command word anywhere after it, opens the window.
bool wantsCommand(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return false;
    const QString &first = arguments.first();
    // The options parse() answers by itself. One added there must be listed here as well, or
    // giving it alone would open the window.
    static const QStringList ownOptions{u"--help"_s, u"-h"_s, u"--version"_s, u"--manual-page"_s, u"--completion"_s};
    // A first argument without a dash counts as a command even when there is none of that name, so
    // a typing mistake reaches parse() and gets its error message.
    if (!first.startsWith(u'-') || ownOptions.contains(first) || isSharedOption(first))
        return true;
    // A command's option put before the command ("lumarin --all skill list") is a usage error, not a
    // window: Qt's own options, such as -platform, are never followed by a command's name.
    return std::any_of(commands().begin(), commands().end(),
        [&arguments](const CommandSpec &spec) { return arguments.contains(spec.words.first()); });
}

QString overview()
{
    QString text = u"Usage: lumarin [COMMAND] [ARGUMENTS] [OPTIONS]\n\n"
                   u"Without a command, Lumarin opens its window. The commands work in a terminal without a "
                   u"display and use the same checks, keyring entry and installed-skill records as the window.\n\n"
                   u"Commands:\n"_s;
    // Optional arguments are left out of the list, so the row for skill check shows only its two
    // words. The column is 28 wide; a longer entry isn't cut but moves its brief text to the
    // right.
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
    // Only a word followed by a help option and nothing else is taken. This form needs its own
    // handling because "skill --help" matches no command in findCommand().
    if (arguments.size() != 2 || (arguments.at(1) != u"--help"_s && arguments.at(1) != u"-h"_s))
        return std::nullopt;
    QString lines;
    for (const CommandSpec &spec : commands()) {
        if (spec.words.size() == 2 && spec.words.first() == arguments.first())
            lines += u"  "_s + (spec.words + spec.arguments).join(u' ').leftJustified(28) + u' ' + spec.brief + u'\n';
    }
    // No lines means the word isn't a group. "search --help" ends up here, since its command has
    // one word, and parse() goes on to show that command's own help.
    if (lines.isEmpty())
        return std::nullopt;
    return u"Usage: lumarin %1 COMMAND [ARGUMENTS] [OPTIONS]\n\nCommands:\n"_s.arg(arguments.first()) + lines
        + u"\nRun “lumarin %1 COMMAND --help” for the options of a command.\n"_s.arg(arguments.first());
}

} // namespace

// Tries the special forms first and looks for a command last. Every path returns an Outcome: an
// invocation to carry out, or a text with its exit status. Nothing is printed or carried out here.
Outcome parse(const QStringList &given)
{
    // Shared options before the command count as if they followed it.
    const qsizetype leading = leadingSharedOptions(given);
    // There are shared options but nothing after them. The test for more than zero lets an empty
    // command line through to the overview.
    if (leading > 0 && leading == given.size())
        return usage(u"Name a command after %1."_s.arg(given.mid(0, leading).join(u' ')));
    // Moves the leading options to the end, so "--json skill list" becomes "skill list --json".
    // The command's words then stand first, where findCommand() and the tests below look for them.
    const QStringList arguments = given.mid(leading) + given.mid(0, leading);
    if (const std::optional<QString> text = groupHelp(arguments))
        return {std::nullopt, *text, Success};
    // The test for an empty list has to come first: this line and those below take the first
    // argument, which an empty list doesn't have.
    if (arguments.isEmpty() || arguments.first() == u"--help"_s || arguments.first() == u"-h"_s
        || arguments.first() == u"help"_s)
        return {std::nullopt, overview(), Success};
    if (arguments.first() == u"--version"_s)
        return {std::nullopt, u"lumarin "_s + QStringLiteral(LUMARIN_VERSION) + u'\n', Success};
    // For packaging: the manual page and the shell completions come from this same command table.
    if (arguments.first() == u"--manual-page"_s && arguments.size() == 1)
        return {std::nullopt, CommandDocs::manualPage(QStringLiteral(LUMARIN_VERSION)), Success};
    if (arguments.first() == u"--completion"_s && arguments.size() == 2) {
        // An unknown shell gives no script and falls to the message below, with the exit status of
        // a usage error.
        if (const std::optional<QString> script = CommandDocs::completion(arguments.at(1)))
            return {std::nullopt, *script, Success};
        return usage(u"Completions are made for bash, zsh and fish."_s);
    }
    // What still starts with a dash here is an option put before its command, as in "--all skill
    // list". Left to unknownCommand(), it would be reported as a command with an odd name.
    if (arguments.first().startsWith(u'-'))
        return usage(u"Unknown option “%1”. Options follow the command, as in “lumarin skill list --all”."_s.arg(
            arguments.first()));
    const CommandSpec *spec = findCommand(arguments);
    if (!spec)
        return unknownCommand(arguments);
    // The command's own words are cut off, so the parser sees only arguments and options; left in,
    // they would count as positional arguments and upset the count.
    return parseCommand(*spec, arguments.mid(spec->words.size()));
}

} // namespace CommandLine
