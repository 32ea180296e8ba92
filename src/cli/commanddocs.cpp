// SPDX-License-Identifier: MIT
#include "commanddocs.h"

#include "cli/commandline.h"

#include <QSet>

using namespace Qt::StringLiterals;
using CommandLine::CommandSpec;
using CommandLine::OptionSpec;

namespace CommandDocs {

namespace {

// Every option a command takes, its own and the two all commands share.
QList<OptionSpec> allOptions(const CommandSpec &spec)
{
    return spec.options + CommandLine::sharedOptions;
}

// The values an option or the first argument takes, where there is a fixed list.
QStringList valuesOf(const QString &option)
{
    // The match is by option name alone, so --agent offers the same values under whichever command
    // it appears.
    if (option == u"agent"_s)
        return CommandLine::agentNames;
    if (option == u"sort"_s)
        return CommandLine::sorts;
    // An empty list means free text; fish() then leaves out the list of candidates.
    return {};
}

// The first words of the commands, each once and in table order: "skill" heads many rows but is
// added only for the first of them.
QStringList groups()
{
    QStringList names;
    for (const CommandSpec &spec : CommandLine::commands()) {
        if (!names.contains(spec.words.first()))
            names.append(spec.words.first());
    }
    return names;
}

QStringList subcommands(const QString &group)
{
    QStringList names;
    for (const CommandSpec &spec : CommandLine::commands()) {
        // The size test keeps a one-word command out: for "search" the first and last word are the
        // same, so it would otherwise be listed as its own subcommand.
        if (spec.words.size() == 2 && spec.words.first() == group)
            names.append(spec.words.last());
    }
    return names;
}

QStringList optionWords(const CommandSpec &spec)
{
    QStringList words;
    for (const OptionSpec &option : allOptions(spec))
        words.append(u"--"_s + option.name);
    return words;
}

// Text for man(7): backslashes and hyphens escaped, no line starting with a control character.
QString roff(QString text)
{
    // Backslashes go first. The other way round, the backslash added before a hyphen would itself
    // be escaped, and "a-b" would print with a stray backslash.
    text.replace(u'\\', u"\\e"_s).replace(u'-', u"\\-"_s);
    // The zero-width \& stops man from reading a leading dot or quote as a request. Only the start
    // of the text is looked at, so this is for text without line breaks.
    if (text.startsWith(u'.') || text.startsWith(u'\''))
        text.prepend(u"\\&"_s);
    return text;
}

// Fills three shell `case` tables from the command table and splices them into one completion
// function. The function tries the value of the option before the cursor first, then the first
// word, then the second word, and last the option names.
QString bash()
{
    QString perCommand;
    // The key is the command's full words in quotes, such as "skill list", because the script
    // joins the first two words with a space before it looks up the options.
    for (const CommandSpec &spec : CommandLine::commands())
        perCommand += u"        \"%1\") opts=\"%2\" ;;\n"_s.arg(spec.words.join(u' '), optionWords(spec).join(u' '));
    QString perGroup;
    for (const QString &group : groups()) {
        // A group without subcommands gets no branch. `words` then stays empty in the script,
        // which is how it knows that "search" is a whole command by itself.
        if (const QStringList names = subcommands(group); !names.isEmpty())
            perGroup += u"        %1) words=\"%2\" ;;\n"_s.arg(group, names.join(u' '));
    }
    QString values;
    // These are the options valuesOf() has a list for; one added there must be named here and in
    // zsh() too. Each branch returns, so option names aren't offered where a value is due.
    for (const QString &option : {u"agent"_s, u"sort"_s})
        values += u"        --%1) COMPREPLY=($(compgen -W \"%2\" -- \"$cur\")); return ;;\n"_s.arg(
            option, valuesOf(option).join(u' '));
    // Each .arg() fills only the literal right before it, so the spliced tables aren't searched
    // for placeholders. COMP_CWORD counts the program as 0: for "lumarin skill ins" it is 2,
    // `words` holds the skill subcommands, and "inspect" and "install" are offered. For "lumarin
    // skill list --a" the command becomes "skill list" and its options are filtered by "--a".
    return u"# bash completion for lumarin\n"
           "_lumarin() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} words opts\n"
           "    case \"$prev\" in\n"_s
        + values
        + u"    esac\n"
          "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
          "        COMPREPLY=($(compgen -W \"%1 --help --version\" -- \"$cur\")); return\n"
          "    fi\n"
          "    case \"${COMP_WORDS[1]}\" in\n"_s.arg(groups().join(u' '))
        + perGroup
        + u"        search) [ \"$COMP_CWORD\" -eq 2 ] && { COMPREPLY=($(compgen -W \"%1\" -- \"$cur\")); return; } ;;\n"
          "    esac\n"
          "    if [ -n \"$words\" ] && [ \"$COMP_CWORD\" -eq 2 ]; then\n"
          "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\")); return\n"
          "    fi\n"
          "    local command=${COMP_WORDS[1]}\n"
          "    [ -n \"$words\" ] && command=\"$command ${COMP_WORDS[2]}\"\n"
          "    case \"$command\" in\n"_s.arg(CommandLine::kinds.join(u' '))
        + perCommand
        + u"    esac\n"
          "    [[ \"$cur\" == -* ]] && COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
          "}\n"
          "complete -F _lumarin lumarin\n"_s;
}

QString zsh()
{
    QString perCommand;
    for (const CommandSpec &spec : CommandLine::commands())
        perCommand += u"        \"%1\") compadd -- %2 ;;\n"_s.arg(spec.words.join(u' '), optionWords(spec).join(u' '));
    QString perGroup;
    for (const QString &group : groups()) {
        // At the third word the subcommands are offered and the function ends. Past it, `command`
        // grows from "skill" to, say, "skill list", the key the option table uses.
        if (const QStringList names = subcommands(group); !names.isEmpty())
            perGroup
                += u"        %1) (( CURRENT == 3 )) && { compadd -- %2; return; }; command=\"%1 ${words[3]}\" ;;\n"_s
                       .arg(group, names.join(u' '));
    }
    QString values;
    for (const QString &option : {u"agent"_s, u"sort"_s})
        values += u"        --%1) compadd -- %2; return ;;\n"_s.arg(option, valuesOf(option).join(u' '));
    // zsh counts words from 1, so the first word after the program is number 2, one more than in
    // bash. The closing call matters because zsh loads the file as the function's body: without it
    // the first completion would only define the function and offer nothing.
    return u"#compdef lumarin\n"
           "_lumarin() {\n"
           "    case ${words[CURRENT-1]} in\n"_s
        + values
        + u"    esac\n"
          "    if (( CURRENT == 2 )); then compadd -- %1 --help --version; return; fi\n"
          "    local command=${words[2]}\n"
          "    case ${words[2]} in\n"_s.arg(groups().join(u' '))
        + perGroup
        + u"        search) (( CURRENT == 3 )) && { compadd -- %1; return; } ;;\n"
          "    esac\n"
          "    case $command in\n"_s.arg(CommandLine::kinds.join(u' '))
        + perCommand + u"    esac\n}\n_lumarin \"$@\"\n"_s;
}

// fish needs no function: each line declares some candidates and the condition under which they
// apply. The -f on the first line turns off file names.
QString fish()
{
    QString text = u"# fish completion for lumarin\ncomplete -c lumarin -f\n"
                   "complete -c lumarin -n __fish_use_subcommand -a \"%1\"\n"_s.arg(groups().join(u' '));
    // Kinds are offered after "search" until one of them is on the line; without the second
    // condition they would be suggested again for the search text.
    text += u"complete -c lumarin -n \"__fish_seen_subcommand_from search; and not __fish_seen_subcommand_from %1\" "
            u"-a \"%1\"\n"_s.arg(CommandLine::kinds.join(u' '));
    for (const QString &group : groups()) {
        const QStringList names = subcommands(group);
        if (names.isEmpty())
            continue;
        text += u"complete -c lumarin -n \"__fish_seen_subcommand_from %1; and not __fish_seen_subcommand_from %2\" "
                u"-a \"%2\"\n"_s.arg(group, names.join(u' '));
    }
    for (const CommandSpec &spec : CommandLine::commands()) {
        // All of a command's words must have been seen. "list" alone would not do, since both
        // skill and app have a command of that name.
        QStringList conditions;
        for (const QString &word : spec.words)
            conditions.append(u"__fish_seen_subcommand_from "_s + word);
        for (const OptionSpec &option : allOptions(spec)) {
            text += u"complete -c lumarin -n \"%1\" -l %2"_s.arg(conditions.join(u"; and "_s), option.name);
            // A value name marks an option that takes a value, and -r tells fish that the value is
            // required.
            if (!option.valueName.isEmpty())
                text += u" -r"_s;
            if (const QStringList values = valuesOf(option.name); !values.isEmpty())
                text += u" -a \"%1\""_s.arg(values.join(u' '));
            // The description stands in double quotes in the script, so its own double quotes
            // become single ones: "Apps for" in the text of --platform would otherwise end the
            // string early.
            text += u" -d \"%1\"\n"_s.arg(QString(option.description).replace(u'"', u'\''));
        }
    }
    return text;
}

} // namespace

// Only the COMMANDS section is built from the command table; the sections around it are fixed
// text. Inserted texts go through roff(), while the fixed text has its hyphens escaped by hand,
// because roff() would also escape the backslashes of the markup itself.
QString manualPage(const QString &version)
{
    QString page = u".TH LUMARIN 1 \"\" \"lumarin %1\" \"User Commands\"\n"
                   ".SH NAME\n"
                   "lumarin \\- find, inspect and install agent skills and apps from GitHub\n"
                   ".SH SYNOPSIS\n"
                   ".B lumarin\n"
                   ".br\n"
                   ".B lumarin\n"
                   ".I COMMAND\n"
                   "[\\fIARGUMENTS\\fR] [\\fIOPTIONS\\fR]\n"
                   ".SH DESCRIPTION\n"
                   "Without a command, Lumarin opens its window. The commands work in a terminal without a display "
                   "and use the same checks, keyring entry and installed\\-skill records as the window. Nothing "
                   "Lumarin downloads is ever run.\n"
                   ".SH COMMANDS\n"_s.arg(roff(version));
    for (const CommandSpec &spec : CommandLine::commands()) {
        // After .TP the next line is the tag and what follows is its indented body, so the line
        // break between synopsis and summary is part of the markup.
        page += u".TP\n.B "_s + roff(CommandLine::synopsis(spec)) + u'\n' + roff(spec.summary) + u'\n';
        // Only the command's own options are listed here; the shared ones are described once,
        // under OPTIONS.
        for (const OptionSpec &option : spec.options) {
            // .RS and .RE nest the option under its command. Each pair closes within one round, so
            // the next command starts at the outer indent again.
            page += u".RS\n.TP\n.B \\-\\-"_s + roff(option.name)
                + (option.valueName.isEmpty() ? QString() : u" \\fI"_s + roff(option.valueName) + u"\\fR"_s) + u'\n'
                + roff(option.description) + u"\n.RE\n"_s;
        }
    }
    page += u".SH OPTIONS\n"
            ".TP\n.B \\-\\-json\nprints the result as JSON (every command)\n"
            ".TP\n.B \\-\\-verbose\ntells every request to GitHub on standard error: time, method, host, path, "
            "status, size and duration, and whether it was answered from the cache (every command)\n"
            ".TP\n.B \\-\\-help\nshows the help of the command, or the list of commands\n"
            ".TP\n.B \\-\\-version\nshows the version\n"
            ".SH EXIT STATUS\n"
            "0 on success, 1 when an operation fails or is refused, 2 for a usage error.\n"
            ".SH FILES\n"
            ".TP\n.I ~/.local/share/Lumarin/installed\\-skills.json\n"
            "the skills Lumarin installed, one record per skill and agent\n"
            ".TP\n.I ~/.agents/skills, ~/.claude/skills, ~/.cursor/skills\n"
            "the skill folders of Codex, Claude Code and Cursor\n"
            ".TP\n.I ~/Downloads/Lumarin\n"
            "verified packages\n"
            ".SH ENVIRONMENT\n"
            ".TP\n.B https_proxy\nthe proxy every request to GitHub goes through (also HTTPS_PROXY), as "
            "\\fIhttp://host:port\\fR\n"
            ".TP\n.B no_proxy\nhosts, separated by commas, that the proxy is not used for (also NO_PROXY)\n"
            ".TP\n.B LUMARIN_EXTRA_CA_CERTS\na PEM file of certificates trusted beside the system's, for a proxy "
            "that inspects TLS\n"
            ".TP\n.B QT_LOGGING_RULES\nturns on Lumarin's own diagnostics, such as \\fIlumarin.*.debug=true\\fR\n"
            ".TP\n.B XDG_DATA_HOME, XDG_CONFIG_HOME\nwhere the record of installed skills and the settings live\n"
            ".SH EXAMPLES\n"
            "Find skills about PDF files, the most starred first:\n"
            ".PP\n.RS\n.B lumarin search skills pdf \\-\\-sort stars\n.RE\n"
            ".PP\nRead every file of one skill, then install it for Claude Code and Codex:\n"
            ".PP\n.RS\n.B lumarin skill inspect anthropics/skills \\-\\-skill pdf \\-\\-review\n.br\n"
            ".B lumarin skill install anthropics/skills \\-\\-skill pdf \\-\\-agent claude \\-\\-agent codex "
            "\\-\\-accept\\-risks\n.RE\n"
            ".PP\nCheck in CI that a project's skills are exactly as its lock says:\n"
            ".PP\n.RS\n.B lumarin skill restore \\-\\-frozen \\-\\-project .\n.RE\n"
            ".PP\nDownload and verify the latest package of an app:\n"
            ".PP\n.RS\n.B lumarin app download localsend/localsend\n.RE\n"
            ".SH \"SEE ALSO\"\n"
            ".BR git (1),\n"
            ".BR sha256sum (1),\n"
            ".BR xdg\\-open (1)\n"_s;
    return page;
}

// Shell names match exactly, in lower case. An empty result lets CommandLine::parse() answer with
// a usage error that names the supported shells.
std::optional<QString> completion(const QString &shell)
{
    if (shell == u"bash"_s)
        return bash();
    if (shell == u"zsh"_s)
        return zsh();
    if (shell == u"fish"_s)
        return fish();
    return std::nullopt;
}

} // namespace CommandDocs
