// SPDX-License-Identifier: MIT
#include "downloadandrun.h"

#include "skills/inspect/bytepattern.h"

#include <QString>

using namespace Qt::StringLiterals;

namespace DownloadAndRun {

namespace {

using Outcome = BytePattern::Match::Outcome;

// What may stand before the command that runs: variable assignments (K3S_URL=… sh), and commands
// that run the one after them (sudo -u root, env, doas, busybox), with a few words of options.
const QString prefixes
    = u"(?:[A-Za-z_][A-Za-z0-9_]*+=(?:\"[^\"\\n]{0,200}\"|'[^'\\n]{0,200}'|[^ \\t\\n|;&]{0,200})[ \\t]++){0,8}"
      u"(?:(?:/(?:[^/ \\t\\n|;&]++/)*+)?(?:sudo|doas|command|exec|nohup|env|xargs|time|busybox)\\b"
      u"[^|;&\\n]{0,120}?[ \\t])?"_s;
// A shell or interpreter, by name or by absolute path, perhaps quoted or escaped; also the user's
// own shell. It ends where its name ends: node.sh is a file, not node.
const QString pathTo = u"[\"']?\\\\?(?:/(?:[^/ \\t\\n|;&]++/)*+)?"_s;
const QString nameEnd = u"(?=[ \\t\"')|;&]|$)[\"']?"_s;
const QString shells = u"(?:(?:ba|z|k|da|fi)?sh[0-9]*+|osascript)"_s;
const QString languages = u"(?:python[0-9.]*+|pypy[0-9.]*+|perl|ruby|node|php|pwsh|deno|bun)"_s;
const QString userShell = u"[\"']?\\$\\{?SHELL\\}?[\"']?"_s;
const QString interpreters = pathTo + u"(?:"_s + shells + u'|' + languages + u')' + nameEnd + u'|' + userShell;
// Options that give a shell (-c) or a language (-c, -e, -m, -E) its program, so that it reads what
// is piped in as data: curl … | python3 -m json.tool.
const QString shellProgram = u"(?![^|;&\\n]{0,200}?[ \\t]-[a-zA-Z]{0,4}c\\b)"_s;
const QString languageProgram = u"(?![^|;&\\n]{0,200}?[ \\t]-[a-zA-Z]{0,4}[cemE]\\b)"_s;

const BytePattern &downloadWord()
{
    static const BytePattern pattern(u"\\b(?:curl|wget)\\b"_s);
    return pattern;
}

// What follows a pipe: a shell reading the script from it.
const BytePattern &intoShell()
{
    static const BytePattern pattern(u"[ \\t]*+"_s + prefixes + u"(?:"_s + pathTo + shells + nameEnd + shellProgram
            + u'|' + userShell + shellProgram + u'|' + pathTo + languages + nameEnd + languageProgram
            + u"|(?:source|\\.)[ \\t]++/dev/stdin\\b|deno[ \\t]++run\\b)"_s,
        BytePattern::Anchored);
    return pattern;
}

// A download that writes a file: wget does by default; curl with -o, -O, --output, --remote-name or a
// redirection.
const BytePattern &savedDownload()
{
    static const BytePattern pattern(
        u"\\bwget\\b|\\bcurl\\b[^|;&\\n]{0,400}?(?:[ \\t]-(?:[a-zA-Z]{0,6}[oO]|-output|-remote-name)|>)"_s);
    return pattern;
}

// What follows && or ; after such a download, up to the file it runs: an interpreter, making it
// executable, or a path.
const BytePattern &runsFile()
{
    static const BytePattern pattern(u"[ \\t]*+"_s + prefixes + u"(?:(?:"_s + interpreters
            + u"|source|\\.)[ \\t]++(?:-[^ \\t\\n|;&]*+[ \\t]++)*+|chmod[ \\t]++[+a-z]*x[ \\t]++|(?=\\.?/))"_s,
        BytePattern::Anchored);
    return pattern;
}

// bash <(curl …), bash -s < <(wget …), python3 <(curl …), . <(curl …), bash <<<"$(curl …)",
// sh -ec "$(curl …)", eval "$(\curl …)", eval `sudo wget …`, sh -c "$(fetch -o - …)"
const BytePattern &substituted()
{
    static const QString fetcher
        = u"[ \\t]*+(?:command[ \\t]++|sudo[ \\t]++|\\\\|/(?:[^ \\t\\n/]++/)*+)?(?:curl|wget|fetch)\\b"_s;
    static const BytePattern pattern(u"(?:\\b(?:(?:ba|z|k|da)?sh|source|python[0-9.]*+|perl|ruby|node)|(?:^|[ "
                                     u"\\t;&|(])\\.)(?:[ \\t]++-[^ \\t\\n<]*+)*+[ \\t]*+"
                                     u"(?:<[ \\t]*+)?<\\("_s
        + fetcher + u"|<<<[ \\t]*+[\"']?(?:\\$\\(|`)"_s + fetcher
        + u"|(?:-[a-zA-Z]*c|\\beval)[ \\t]++[\"']?+(?:\\$\\(|`)"_s + fetcher);
    return pattern;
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

// Reads one line's commands.
class Reading
{
public:
    Reading(PatternSearch &search, QByteArrayView line)
        : m_search(search)
        , m_line(line)
    {
    }

    // Walks the line's commands, split at pipes, && and ;. Once a command downloads (as `starts`
    // says), a later pipe into what `pipedInto` matches runs the download; once one saves a file,
    // a later command after && or ; that runs that same file runs it too.
    bool chain(const BytePattern &starts, const BytePattern &pipedInto, const BytePattern *saves)
    {
        bool downloading = false;
        QByteArrayView saving; // the command that saved a file
        for (qsizetype from = 0;;) {
            const qsizetype end = nextSeparator(from);
            const QByteArrayView command = m_line.sliced(from, end - from);
            downloading = downloading || m_search.found(starts, command);
            if (saves && m_search.found(*saves, command))
                saving = command;
            if (end == m_line.size())
                return false;
            const char separator = m_line.at(end);
            const char after = end + 1 < m_line.size() ? m_line.at(end + 1) : '\0';
            const bool pipe = separator == '|' && after != '|';
            const qsizetype next = end + ((separator == ';' || (pipe && after != '&')) ? 1 : 2);
            if (pipe && downloading && m_search.found(pipedInto, m_line, next))
                return true;
            if (!pipe && !saving.isEmpty() && runsSaved(saving, next))
                return true;
            from = next;
        }
    }

private:
    // Whether the command at `from` runs the file that `saving` wrote: its name appears in the
    // download's command (the address's last part, or the -o argument).
    bool runsSaved(QByteArrayView saving, qsizetype from)
    {
        const qsizetype start = m_search.matchEnd(runsFile(), m_line, from);
        if (start < 0)
            return false;
        qsizetype end = start;
        while (end < m_line.size() && !QByteArrayView(" \t;&|").contains(m_line.at(end)))
            ++end;
        QByteArrayView file = m_line.sliced(start, end - start);
        file = file.sliced(file.lastIndexOf('/') + 1);
        return file.size() >= 2 && saving.contains(file);
    }

    // The next |, ||, |&, && or ; at or after `from`, or the line's end.
    [[nodiscard]] qsizetype nextSeparator(qsizetype from) const
    {
        for (qsizetype at = from; at < m_line.size(); ++at) {
            const char c = m_line.at(at);
            if (c == '|' || c == ';' || (c == '&' && at + 1 < m_line.size() && m_line.at(at + 1) == '&'))
                return at;
        }
        return m_line.size();
    }

    PatternSearch &m_search;
    QByteArrayView m_line;
};

} // namespace

bool shellLine(PatternSearch &search, QByteArrayView line)
{
    return Reading(search, line).chain(downloadWord(), intoShell(), &savedDownload())
        || search.found(substituted(), line);
}

bool savesFile(QByteArrayView line)
{
    return savedDownload().find(line, 0, 100'000).outcome == Outcome::Found;
}

bool powerShellLine(PatternSearch &search, QByteArrayView line)
{
    return Reading(search, line).chain(powerShellDownload(), intoInvokeExpression(), nullptr)
        || search.found(invokedDownload(), line);
}

} // namespace DownloadAndRun
