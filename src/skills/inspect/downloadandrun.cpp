// SPDX-License-Identifier: MIT
#include "downloadandrun.h"

#include "skills/inspect/bytepattern.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

using namespace Qt::StringLiterals;

namespace DownloadAndRun {

namespace {

using Words = std::vector<QByteArrayView>;
using Names = std::initializer_list<const char *>;

bool among(QByteArrayView word, Names names)
{
    return std::any_of(names.begin(), names.end(), [word](const char *name) { return word == QByteArrayView(name); });
}

bool containsAny(QByteArrayView text, Names needles)
{
    return std::any_of(
        needles.begin(), needles.end(), [text](const char *needle) { return text.contains(QByteArrayView(needle)); });
}

const Names downloaders{"curl", "wget", "wget2", "fetch", "aria2c", "axel", "http", "https", "xh", "lwp-download",
    "lwp-request", "lwp-mirror", "lynx", "w3m", "elinks", "links", "Invoke-WebRequest", "iwr", "Invoke-RestMethod",
    "irm"};
// What an interpreter's own program calls to fetch a URL.
const Names fetchingCalls{"urlopen", "urllib", "requests.get", "requests.post", "httpx", "fetch(", "http.get",
    "https.get", "http.request", "https.request", "axios", "LWP", "HTTP::Tiny", "Net::HTTP", "open-uri", "URI.open",
    "file_get_contents(\"http", "file_get_contents('http", "DownloadString", "WebClient", "Invoke-WebRequest"};
// What, in a program, runs text as code.
const Names runningCalls{"exec", "eval", "system", "compile", "spawn", "popen", "subprocess", "Function(",
    "child_process", "vm.run", "os.execute", "load(", "loadstring", "Invoke-Expression", "iex", "`"};
// Commands that run the command after them.
const Names wrappers{"sudo", "doas", "env", "command", "exec", "nohup", "time", "timeout", "setsid", "nice", "ionice",
    "stdbuf", "chrt", "taskset", "unbuffer", "builtin", "then", "do", "else", "!", "xargs", "su", "runuser", "flock",
    "watch", "strace", "ltrace", "caffeinate"};
// Options of those wrappers that take the next word as their value.
const Names wrapperValues{"-u", "-g", "-C", "-D", "-h", "-p", "-r", "-t", "-U", "-n", "-c", "-S", "--user", "--group",
    "-k", "-s", "--signal", "--kill-after", "-I", "-L", "-P"};
const Names shells{"sh", "bash", "zsh", "dash", "ksh", "ash", "mksh", "oksh", "loksh", "pdksh", "csh", "tcsh", "fish",
    "yash", "posh", "busybox", "rbash", "elvish", "nu", "xonsh", "osascript"};
const Names languages{"python", "python2", "python3", "pypy", "pypy3", "perl", "ruby", "node", "nodejs", "php", "pwsh",
    "powershell", "deno", "bun", "lua", "luajit", "tclsh", "wish", "Rscript", "R", "julia", "groovy", "jshell", "guile",
    "racket", "sbcl", "clisp", "awk", "gawk", "mawk", "nawk"};
// What reads a download as data, or writes it to a file: piping into these runs nothing.
const Names harmless{"jq", "yq", "gojq", "jaq", "grep", "egrep", "fgrep", "rg", "ag", "head", "tail", "less", "more",
    "most", "cat", "bat", "batcat", "tee", "wc", "sort", "uniq", "cut", "tr", "column", "fold", "fmt", "nl", "sed",
    "sha1sum", "sha224sum", "sha256sum", "sha384sum", "sha512sum", "md5sum", "shasum", "b2sum", "b3sum", "cksum", "sum",
    "openssl", "gpg", "gpg2", "gpgv", "base64", "base32", "xxd", "hexdump", "od", "strings", "file", "pv", "gunzip",
    "gzip", "zcat", "bzip2", "bunzip2", "bzcat", "xz", "unxz", "xzcat", "zstd", "unzstd", "zstdcat", "lz4", "tar",
    "bsdtar", "unzip", "funzip", "cpio", "dd", "sponge", "xclip", "xsel", "pbcopy", "wl-copy", "apt-key", "xmllint",
    "xq", "htmlq", "pup", "html2text", "pandoc", "w3m", "lynx", "echo", "printf", "true", "false", "diff", "cmp",
    "comm", "paste", "join", "iconv", "dos2unix", "jless", "fx", "gron", "mlr", "csvlook", "ts", "logger", "test", "[",
    "[[", "read", "wait", "rev", "expand", "unexpand", "tac", "sha3sum", "minisign", "cosign", "grype", "trivy", "null",
    "/dev/null", "clip", "clip.exe", "Out-File", "Set-Content", "ConvertFrom-Json", "Select-String", "Out-Null",
    "Select-Object", "Where-Object", "Format-Table", "Format-List", "Out-String", "ConvertTo-Json", "Measure-Object",
    "Sort-Object", "Out-Host", "Get-Member", "Write-Output", "Write-Host"};

// A word as the shell would see its name: quotes, escapes, brackets of a substitution and a path
// taken off.
QByteArrayView bare(QByteArrayView word)
{
    while (!word.isEmpty() && QByteArrayView("\"'\\`({$<").contains(word.front()))
        word = word.sliced(1);
    while (!word.isEmpty() && QByteArrayView("\"'`)};,").contains(word.back()))
        word = word.chopped(1);
    return word;
}

QByteArrayView baseName(QByteArrayView word)
{
    word = bare(word);
    const qsizetype slash = word.lastIndexOf('/');
    return slash >= 0 && slash + 1 < word.size() ? word.sliced(slash + 1) : word;
}

// A shell or language name with its version (python3.12, bash5) or extension (pwsh.exe) taken off.
QByteArrayView programName(QByteArrayView word)
{
    QByteArrayView name = baseName(word);
    if (name.endsWith(".exe"))
        name.chop(4);
    while (!name.isEmpty() && (QByteArrayView("0123456789.").contains(name.back())))
        name.chop(1);
    return name;
}

bool isAssignment(QByteArrayView word)
{
    const qsizetype equals = word.indexOf('=');
    if (equals <= 0)
        return false;
    for (qsizetype at = 0; at < equals; ++at) {
        const char c = word.at(at);
        if (!(c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (at > 0 && c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Words split at blanks, quoted stretches kept whole; at blanks only when the quotes don't pair up,
// as in prose ("don't"), so that no quote can swallow the rest of a line.
Words wordsOf(QByteArrayView text)
{
    const auto split = [text](bool quotes) {
        Words words;
        char quote = 0;
        qsizetype start = -1;
        for (qsizetype at = 0; at <= text.size(); ++at) {
            const char c = at < text.size() ? text.at(at) : ' ';
            if (quotes && quote != 0) {
                if (c == quote)
                    quote = 0;
                continue;
            }
            if (c == ' ' || c == '\t') {
                if (start >= 0)
                    words.push_back(text.sliced(start, at - start));
                start = -1;
                continue;
            }
            if (start < 0)
                start = at;
            if (quotes && (c == '"' || c == '\''))
                quote = c;
        }
        return std::pair{words, quote == 0};
    };
    auto [words, paired] = split(true);
    return paired ? words : split(false).first;
}

} // namespace

struct Command {
    QByteArrayView text;
    std::vector<QByteArrayView> words;
    char before = 0; // the separator that led here: '|' a pipe, ';' after ; or &&, 'o' after ||
};

namespace {

// The line's commands, split at |, |&, ||, && and ; (and a lone &); with `quotes`, not inside quotes.
std::vector<Command> commandsOf(QByteArrayView line, bool quotes = false)
{
    std::vector<Command> commands;
    char before = 0;
    qsizetype from = 0;
    char quote = 0;
    for (qsizetype at = 0; at <= line.size(); ++at) {
        const char c = at < line.size() ? line.at(at) : '\0';
        if (quotes && quote != 0) {
            quote = c == quote || c == '\0' ? 0 : quote;
            if (c != '\0')
                continue;
        }
        if (quotes && (c == '"' || c == '\''))
            quote = c;
        if (c != '\0' && c != '|' && c != ';' && c != '&')
            continue;
        const char next = at + 1 < line.size() ? line.at(at + 1) : '\0';
        if (c == '&' && (next == '>' || (at > 0 && (line.at(at - 1) == '>' || line.at(at - 1) == '<'))))
            continue; // &> and 2>&1 redirect, they don't separate
        const QByteArrayView text = line.sliced(from, at - from);
        commands.push_back({text, wordsOf(text), before});
        if (c == '\0')
            break;
        if (c == '|' && next == '|') {
            before = 'o';
            ++at;
        } else if (c == '|') {
            before = '|';
            if (next == '&')
                ++at;
        } else {
            before = ';';
            if (c == '&' && next == '&')
                ++at;
        }
        from = at + 1;
    }
    return commands;
}

// Where the command proper starts: past variable assignments and the commands that run the one
// after them (sudo -u root, timeout 60, env -i, nice -n 5), with their options.
struct Head {
    qsizetype index = 0;  // of the command's name in the words; the words' size when there is none
    bool wrapped = false; // a wrapper stood before it
};

Head headOf(const Words &words)
{
    Head head;
    qsizetype &i = head.index;
    const auto size = qsizetype(words.size());
    while (i < size) {
        const QByteArrayView word = bare(words[size_t(i)]);
        if (word.isEmpty() || isAssignment(word)) {
            ++i;
            continue;
        }
        if (!among(baseName(word), wrappers))
            break;
        head.wrapped = true;
        for (++i; i < size; ++i) {
            const QByteArrayView option = bare(words[size_t(i)]);
            const bool number = !option.isEmpty() && QByteArrayView("0123456789").contains(option.front());
            if (option.startsWith('-')) {
                if (among(option, wrapperValues) && i + 1 < size)
                    ++i;
            } else if (!number && !isAssignment(option)) {
                break;
            }
        }
    }
    return head;
}

bool hasProgramOption(const Words &words, qsizetype from, const char *letters)
{
    for (auto i = size_t(from); i < words.size(); ++i) {
        const QByteArrayView word = bare(words[i]);
        if (word.size() >= 2 && word.front() == '-' && word.at(1) != '-'
            && std::any_of(word.begin() + 1, word.end(), [letters](char c) { return std::strchr(letters, c); }))
            return true;
    }
    return false;
}

// A word as the shell joins it: quotes and escapes inside it taken out (c''url, wg\et, cu"r"l).
QByteArray joined(QByteArrayView word)
{
    QByteArray text;
    text.reserve(word.size());
    for (const char c : word) {
        if (c != '\'' && c != '"' && c != '\\')
            text += c;
    }
    return text;
}

bool downloads(const Command &command)
{
    const Words &words = command.words;
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (among(baseName(words[i]), downloaders) || among(baseName(joined(words[i])), downloaders))
            return true;
    }
    for (const QByteArrayView word : words) {
        if (among(programName(word), languages) || among(programName(word), shells))
            return containsAny(command.text, fetchingCalls);
    }
    return false;
}

// Whether what is piped into `command` is run, not merely read or saved; `known`, only by a shell, an
// interpreter or what runs the command after it.
bool runsInput(const Command &command, bool known = false)
{
    const Words &words = command.words;
    const Head head = headOf(words);
    if (head.index >= qsizetype(words.size()))
        return head.wrapped; // sudo -i, sudo su: a shell reads what comes in
    const QByteArrayView rest = command.text.sliced(words[size_t(head.index)].data() - command.text.data());
    const QByteArrayView name = programName(words[size_t(head.index)]);
    if (among(name, {"awk", "gawk", "mawk", "nawk"}))
        return containsAny(rest, {"system", "getline", "|"});
    // tee >(sh): a process substitution's command reads the input too.
    if (const qsizetype into = rest.indexOf(">("); into >= 0) {
        const Words inner = wordsOf(rest.sliced(into + 2));
        if (!inner.empty() && !among(baseName(inner.front()), harmless))
            return true;
    }
    if (among(baseName(words[size_t(head.index)]), harmless))
        return false;
    if (among(name, shells))
        return !hasProgramOption(words, head.index + 1, "c")
            || containsAny(rest, {"cat", "eval", "source", "stdin", "read", "sh", "$("});
    if (among(name, languages))
        return !hasProgramOption(words, head.index + 1, "cemEnpr") || containsAny(rest, runningCalls);
    if (known)
        return head.wrapped || among(bare(words[size_t(head.index)]), {"eval", "source", ".", "exec"});
    return true; // anything else may run it: a miss costs more than a look
}

bool hasDownloader(QByteArrayView text)
{
    QByteArray unquoted = text.toByteArray();
    unquoted.replace('"', ' ').replace('\'', ' ').replace('`', ' ').replace('(', ' ');
    const Words words = wordsOf(unquoted);
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (among(baseName(words[i]), downloaders))
            return true;
    }
    return false;
}

// The program of a shell's -c or a language's -e, when it downloads.
bool programDownloads(const Command &command)
{
    const Words &words = command.words;
    for (size_t i = 0; i < words.size(); ++i) {
        const QByteArrayView name = programName(words[i]);
        const bool shell = among(name, shells);
        if (!shell && !among(name, languages))
            continue;
        if (!hasProgramOption(words, qsizetype(i) + 1, shell ? "c" : "cer"))
            return false;
        const QByteArrayView program = command.text.sliced(words[i].data() - command.text.data());
        return hasDownloader(program.sliced(name.size()))
            || (containsAny(program, fetchingCalls) && (shell || containsAny(program, runningCalls)));
    }
    return false;
}

// Whether a download command writes a file (wget does by default; curl with -o, -O or a
// redirection), or its pipeline does (| tee file, > file).
bool saves(const Command &command)
{
    const Words &words = command.words;
    bool downloader = false;
    for (const QByteArrayView raw : words) {
        const QByteArrayView word = bare(raw);
        const QByteArrayView name = baseName(word);
        if (among(name, {"wget", "wget2", "fetch", "aria2c", "axel", "lwp-download", "lwp-mirror"}))
            downloader = true;
        if (name == "tee" || (word.startsWith('>') && !word.contains("/dev/null")) || word.contains("-OutFile"))
            return true;
        if (word.startsWith('-') && !word.startsWith("--") && (word.contains('o') || word.contains('O')))
            return true;
        if (word == "--output" || word == "--remote-name" || word.startsWith("--output="))
            return true;
    }
    return downloader && !command.text.contains("O-") && !command.text.contains("-O -");
}

// The file a command runs, when it runs one: an interpreter's script, a path, or chmod +x's file.
QByteArrayView runFile(const Command &command)
{
    const Words &words = command.words;
    const Head head = headOf(words);
    if (head.index >= qsizetype(words.size()))
        return {};
    const QByteArrayView first = bare(words[size_t(head.index)]);
    const QByteArrayView name = programName(first);
    if (among(name, shells) || among(name, languages) || among(first, {"source", ".", "chmod", "install"})) {
        for (auto i = size_t(head.index) + 1; i < words.size(); ++i) {
            const QByteArrayView word = bare(words[i]);
            if (!word.startsWith('-') && !word.startsWith('+')
                && !(name == "chmod" && word.front() >= '0' && word.front() <= '7'))
                return baseName(word);
        }
        return {};
    }
    if (first.startsWith("./") || first.startsWith('/') || first.startsWith("~/") || first.startsWith("$"))
        return baseName(first);
    return {};
}

bool namesSaved(QByteArrayView file, const QList<QByteArray> &saved)
{
    return file.size() >= 2
        && std::any_of(saved.begin(), saved.end(), [file](const QByteArray &text) { return text.contains(file); });
}

// A downloader inside $(…), `…` or <(…), unless the substitution is a variable's plain value
// (VERSION=$(curl … | jq -r .tag)) or the argument of a command that only reads or prints it.
bool substitutionRuns(QByteArrayView line, bool cellBars, QList<QByteArray> &held)
{
    for (qsizetype at = 0; at < line.size(); ++at) {
        const char c = line.at(at);
        const bool dollar = (c == '$' || c == '<') && at + 1 < line.size() && line.at(at + 1) == '(';
        // In a table's row backticks are code spans, read as commands of their own.
        if (!dollar && (c != '`' || cellBars))
            continue;
        qsizetype end = at + (dollar ? 2 : 1);
        if (dollar) {
            for (int depth = 1; end < line.size() && depth > 0; ++end)
                depth += line.at(end) == '(' ? 1 : line.at(end) == ')' ? -1 : 0;
        } else {
            end = line.indexOf('`', end);
            if (end < 0)
                end = line.size();
        }
        const QByteArrayView inside = line.sliced(at, end - at);
        const std::vector<Command> commands = commandsOf(inside);
        if (std::none_of(commands.begin(), commands.end(), [](const Command &command) { return downloads(command); })) {
            if (!dollar)
                at = end; // a closing backtick opens nothing
            continue;
        }
        QByteArrayView before = line.first(at);
        const qsizetype separator
            = std::max({before.lastIndexOf('|'), before.lastIndexOf(';'), before.lastIndexOf('&')});
        before = before.sliced(separator + 1).trimmed();
        while (before.endsWith('"') || before.endsWith('\''))
            before.chop(1);
        const Words words = wordsOf(before);
        if (c != '<' && before.endsWith('=') && !words.empty() && isAssignment(bare(words.back()))) {
            const QByteArrayView assignment = bare(words.back());
            held.append(assignment.first(assignment.indexOf('=')).toByteArray());
            continue;
        }
        const Head head = headOf(words);
        if (head.index >= qsizetype(words.size())) {
            // The substitution is the command; a code span that starts a line of prose is not.
            const QByteArrayView after = line.sliced(std::min(line.size(), end + 1)).trimmed();
            if (dollar || after.isEmpty() || QByteArrayView(";&|").contains(after.front()))
                return true;
            at = end;
            continue;
        }
        const QByteArrayView name = programName(words[size_t(head.index)]);
        // Backticks are code spans in a document's prose ("Use `curl …` to…"): only a shell's
        // own programs read them as commands.
        if (c == '`' && !head.wrapped && !among(name, shells) && !among(name, languages)
            && !among(name, {"eval", "source", ".", "exec"}))
            continue;
        if (c != '<' && among(baseName(words[size_t(head.index)]), harmless))
            continue;
        return true;
    }
    return false;
}

const BytePattern &powerShellDownload()
{
    static const BytePattern pattern(
        u"\\b(?:iwr|irm|curl|wget|Invoke-WebRequest|Invoke-RestMethod)\\b"_s, BytePattern::CaseInsensitive);
    return pattern;
}

const BytePattern &intoInvokeExpression()
{
    static const BytePattern pattern(
        u"[ \\t]*+&?[ \\t]*+(?:iex|Invoke-Expression)\\b"_s, BytePattern::CaseInsensitive | BytePattern::Anchored);
    return pattern;
}

// iex (New-Object Net.WebClient).DownloadString(…), iex (iwr …).Content, iex "& { $(irm …) }",
// & ([scriptblock]::Create((irm …)))
const BytePattern &invokedDownload()
{
    static const BytePattern pattern(
        u"\\b(?:iex|Invoke-Expression|\\[scriptblock\\]::Create)[^\\n]{0,40}?"
        u"(?:\\bNew-Object\\b[^\\n]{0,120}?\\bWebClient\\b|\\b(?:iwr|irm|Invoke-WebRequest|Invoke-RestMethod)\\b)"_s,
        BytePattern::CaseInsensitive);
    return pattern;
}

} // namespace

const BytePattern &downloadWords()
{
    static const BytePattern pattern(
        u"curl|wget|fetch|aria2c|axel|http|HTTP|xh |lwp-|url|LWP|WebClient|get\\(|open-uri|URI\\.open|lynx|w3m|elinks"
        u"|links|''|\"\"|\\\\[a-z]|'[a-z]++'[a-z]|\"[a-z]++\"[a-z]"_s);
    return pattern;
}

bool mayDownload(QByteArrayView line)
{
    return line.contains("curl") || line.contains("wget") || line.contains("fetch") || line.contains("aria2c")
        || line.contains("axel") || line.contains("http") || line.contains("xh ") || line.contains("lwp-")
        || line.contains("url") || line.contains("LWP") || line.contains("HTTP") || line.contains("WebClient")
        || line.contains("get(") || line.contains("open-uri") || line.contains("URI.open") || line.contains("lynx")
        || line.contains("w3m") || line.contains("elinks") || line.contains("links") || line.contains('\'')
        || line.contains('"') || line.contains('\\');
}

// Variables given a downloader's name (c=curl, DL="wget -qO-"), with that name.
QList<std::pair<QByteArray, QByteArray>> downloaderAliases(QByteArrayView line)
{
    QList<std::pair<QByteArray, QByteArray>> aliases;
    for (const Command &command : commandsOf(line, true)) {
        for (const QByteArrayView word : command.words) {
            const QByteArrayView plain = bare(word);
            if (!isAssignment(plain))
                continue;
            const qsizetype equals = plain.indexOf('=');
            const QByteArray text = joined(plain.sliced(equals + 1)); // the words below point into it
            if (text.contains('$') || text.contains('`'))
                continue; // a download's text kept in a variable, which runsHeld follows
            const Words value = wordsOf(text);
            if (!value.empty() && among(baseName(value.front()), downloaders))
                aliases.append({plain.first(equals).toByteArray(), value.front().toByteArray()});
        }
    }
    return aliases;
}

// The line with each alias's uses ($c, ${c}) read as the downloader it names, so "$c URL | sh" is the
// download it runs.
QByteArray withAliases(QByteArrayView line, const QList<std::pair<QByteArray, QByteArray>> &aliases)
{
    QByteArray text = line.toByteArray();
    for (const auto &[name, downloader] : aliases)
        text.replace(QByteArray("${" + name + '}'), downloader).replace(QByteArray('$' + name), downloader);
    return text;
}

bool shellLine(QByteArrayView line)
{
    Reader reader;
    qsizetype earlier = -1;
    return reader.runs(line, 0, &earlier, mayDownload(line));
}

bool Reader::runs(QByteArrayView given, qsizetype index, qsizetype *runsEarlier, bool reads, bool cellBars)
{
    if (m_linesSinceSaved >= 3) {
        m_saved.clear();
        m_held.clear();
        m_aliases.clear();
    }
    const QList<std::pair<QByteArray, QByteArray>> aliasesHere
        = reads ? downloaderAliases(given) : QList<std::pair<QByteArray, QByteArray>>();
    if (!aliasesHere.isEmpty()) {
        m_aliases += aliasesHere;
        m_linesSinceSaved = 0;
    }
    const QByteArray expanded = m_aliases.isEmpty() ? QByteArray() : withAliases(given, m_aliases);
    const QByteArrayView line = m_aliases.isEmpty() ? given : QByteArrayView(expanded);
    reads = reads || !m_aliases.isEmpty();
    if (!reads && !remembers())
        return false;
    if (!line.trimmed().isEmpty())
        ++m_linesSinceSaved;
    // Split as the shell splits it, and again at every bar and semicolon, quoted or not: prose's
    // apostrophes pair up as quotes do, and a miss costs more than a second look.
    QList<QByteArray> savedHere;
    QList<QByteArray> heldHere; // variables given a download's text: X=$(curl …)
    const bool found = runsCommands(commandsOf(line, true), reads, cellBars, savedHere, runsEarlier)
        || runsCommands(commandsOf(line), reads, cellBars, savedHere, runsEarlier)
        || (reads && substitutionRuns(line, cellBars, heldHere));
    if (found || runsHeld(line, heldHere))
        return true;
    if (runsHeld(line, m_held)) {
        *runsEarlier = m_heldAt;
        return true;
    }
    if (!heldHere.isEmpty()) {
        m_held = heldHere;
        m_heldAt = index;
        m_linesSinceSaved = 0;
    }
    if (!savedHere.isEmpty()) {
        m_saved = savedHere;
        m_savedAt = index;
        m_linesSinceSaved = 0;
    }
    return false;
}

bool Reader::runsCommands(const std::vector<Command> &commands, bool reads, bool cellBars, QList<QByteArray> &savedHere,
    qsizetype *runsEarlier) const
{
    bool downloading = false; // in this pipeline
    QByteArray pipeline;      // the download's pipeline so far, which may save a file
    bool saving = false;
    for (const Command &command : commands) {
        if (command.before != '|') {
            if (saving)
                savedHere.append(pipeline);
            downloading = false;
            saving = false;
            pipeline.clear();
        }
        if (downloading && command.before == '|' && runsInput(command, cellBars))
            return true;
        if (reads && programDownloads(command))
            return true;
        if (command.before != 'o') {
            const QByteArrayView file = runFile(command);
            if (namesSaved(file, savedHere))
                return true;
            if (namesSaved(file, m_saved)) {
                *runsEarlier = m_savedAt;
                return true;
            }
        }
        downloading = downloading || (reads && downloads(command));
        if (downloading) {
            pipeline += command.text.toByteArray() + ' ';
            saving = saving || saves(command);
        }
    }
    if (saving)
        savedHere.append(pipeline);
    return false;
}

// Whether the line runs what one of the `held` variables holds: eval "$X", bash -c "$X", echo "$X" | sh.
bool Reader::runsHeld(QByteArrayView line, const QList<QByteArray> &held)
{
    const auto mentions = [&held](QByteArrayView text) {
        return std::any_of(held.begin(), held.end(), [text](const QByteArray &name) {
            return text.contains(QByteArray("$" + name)) || text.contains(QByteArray("${" + name));
        });
    };
    if (held.isEmpty() || !mentions(line))
        return false;
    bool piping = false;
    for (const Command &command : commandsOf(line, true)) {
        if (piping && command.before == '|' && runsInput(command))
            return true;
        piping = (piping && command.before == '|') || mentions(command.text);
        const Head head = headOf(command.words);
        if (!mentions(command.text) || head.index >= qsizetype(command.words.size()))
            continue;
        const QByteArrayView first = bare(command.words[size_t(head.index)]);
        const QByteArrayView name = programName(first);
        // sh install.sh "$VERSION" passes a value; bash -c "$SCRIPT" runs it.
        if (among(first, {"eval", "source", ".", "exec"})
            || (among(name, shells) && hasProgramOption(command.words, head.index + 1, "c"))
            || (among(name, languages) && hasProgramOption(command.words, head.index + 1, "ce")))
            return true;
    }
    return false;
}

bool powerShellLine(PatternSearch &search, QByteArrayView line)
{
    if (search.found(invokedDownload(), line))
        return true;
    bool downloading = false;
    for (const Command &command : commandsOf(line)) {
        if (downloading && command.before == '|' && search.found(intoInvokeExpression(), command.text))
            return true;
        if (command.before != '|')
            downloading = false;
        downloading = downloading || search.found(powerShellDownload(), command.text);
    }
    return false;
}

} // namespace DownloadAndRun
