#include "downloadandrun.h"

#include "skills/bytepattern.h"

#include <QString>

using namespace Qt::StringLiterals;

namespace DownloadAndRun {

namespace {

using Outcome = BytePattern::Match::Outcome;

// Commands put before the one they run; a few words of options at most, so the search stays short.
const QString prefixes = u"(?:(?:sudo|doas|command|exec|nohup|env|xargs|time)\\b[^|;&\\n]{0,80}?[ \\t])?"_s;
// A shell or interpreter, by name or by absolute path, perhaps quoted; also the user's own shell.
const QString interpreters = u"[\"']?(?:/(?:[^/ \\t\\n|;&]++/)*+)?"
                             u"(?:(?:ba|z|k|da|fi)?sh|python[0-9.]*+|perl|ruby|node|php|pwsh|deno|bun)\\b[\"']?"
                             u"|\\$\\{?SHELL\\b"_s;

const BytePattern &downloadWord()
{
    static const BytePattern pattern(u"\\b(?:curl|wget)\\b"_s);
    return pattern;
}

// What follows a pipe: a shell reading the script from it.
const BytePattern &intoShell()
{
    static const BytePattern pattern(u"[ \\t]*+"_s + prefixes + u"(?:"_s + interpreters
            + u"|(?:source|\\.)[ \\t]++/dev/stdin\\b|deno[ \\t]++run\\b)"_s,
        BytePattern::Anchored);
    return pattern;
}

// A download that writes a file: -o, -O, --output, --output-document.
const BytePattern &savesFile()
{
    static const BytePattern pattern(u"\\b(?:curl|wget)\\b[^|;&\\n]{0,400}?[ \\t]-(?:[a-zA-Z]{0,6}[oOP]\\b|-output)"_s);
    return pattern;
}

// What follows && or ; after such a download: running a file, or making it executable.
const BytePattern &runsFile()
{
    static const BytePattern pattern(u"[ \\t]*+"_s + prefixes + u"(?:(?:"_s + interpreters
            + u")[ \\t]++[^ \\t\\n|;&-]|chmod[ \\t]++[+a-z]*x|\\./|/tmp/)"_s,
        BytePattern::Anchored);
    return pattern;
}

// bash <(curl …), bash < <(wget …), . <(curl …), sh -c "$(curl …)", eval "$(\curl …)", eval `wget …`
const BytePattern &substituted()
{
    static const BytePattern pattern(
        u"(?:\\b(?:(?:ba|z|k|da)?sh|source)|(?:^|[ \\t;&|(])\\.)[ \\t]*+(?:<[ \\t]*+)?<\\([ \\t]*+(?:command[ \\t]++|\\\\)?(?:curl|wget)\\b"
        u"|(?:-c|\\beval)[ \\t]++[\"']?+(?:\\$\\(|`)[ \\t]*+(?:command[ \\t]++|\\\\)?(?:curl|wget)\\b"_s);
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
        u"[ \\t]*+(?:iex|Invoke-Expression)\\b"_s, BytePattern::CaseInsensitive | BytePattern::Anchored);
    return pattern;
}

// iex (New-Object Net.WebClient).DownloadString(…), iex (iwr …).Content
const BytePattern &invokedDownload()
{
    static const BytePattern pattern(u"\\b(?:iex|Invoke-Expression)\\b[ \\t]*+(?:\\([ \\t]*+){1,3}"
                                     u"(?:New-Object\\b[^\\n]{0,120}?\\bWebClient\\b|(?:iwr|irm|Invoke-WebRequest|Invoke-RestMethod)\\b)"_s,
        BytePattern::CaseInsensitive);
    return pattern;
}

// Reads one line against patterns, remembering whether the engine ever gave up.
class Reading
{
public:
    Reading(QByteArrayView line, uint32_t steps)
        : m_line(line)
        , m_steps(steps)
    {
    }

    bool found(const BytePattern &pattern, QByteArrayView text, qsizetype from = 0)
    {
        const BytePattern::Match match = pattern.find(text, from, m_steps);
        m_unfinished = m_unfinished || match.outcome == Outcome::Unfinished;
        return match.outcome == Outcome::Found;
    }

    // Walks the line's commands, split at pipes, && and ;. Once a command downloads (as `starts`
    // says), a later pipe into what `pipedInto` matches runs the download, and so does a later
    // command after && or ; that `thenRuns` matches, if one is given.
    bool chain(const BytePattern &starts, const BytePattern &pipedInto, const BytePattern *saves, const BytePattern *thenRuns)
    {
        bool downloading = false;
        bool saved = false;
        for (qsizetype from = 0;;) {
            const qsizetype end = nextSeparator(from);
            const QByteArrayView command = m_line.sliced(from, end - from);
            downloading = downloading || found(starts, command);
            saved = saved || (saves && found(*saves, command));
            if (end == m_line.size())
                return false;
            const bool pipe = m_line.at(end) == '|' && (end + 1 == m_line.size() || m_line.at(end + 1) != '|');
            const qsizetype next = end + ((pipe || m_line.at(end) == ';') ? 1 : 2);
            if (pipe && downloading && found(pipedInto, m_line, next))
                return true;
            if (!pipe && saved && thenRuns && found(*thenRuns, m_line, next))
                return true;
            from = next;
        }
    }

    [[nodiscard]] Verdict verdict(bool runs) const
    {
        return runs ? Verdict::Runs : (m_unfinished ? Verdict::Unfinished : Verdict::Clean);
    }

private:
    // The next |, ||, && or ; at or after `from`, or the line's end.
    [[nodiscard]] qsizetype nextSeparator(qsizetype from) const
    {
        for (qsizetype at = from; at < m_line.size(); ++at) {
            const char c = m_line.at(at);
            if (c == '|' || c == ';' || (c == '&' && at + 1 < m_line.size() && m_line.at(at + 1) == '&'))
                return at;
        }
        return m_line.size();
    }

    QByteArrayView m_line;
    uint32_t m_steps;
    bool m_unfinished = false;
};

} // namespace

Verdict shellLine(QByteArrayView line, uint32_t stepsPerSearch)
{
    Reading reading(line, stepsPerSearch);
    const bool runs = reading.chain(downloadWord(), intoShell(), &savesFile(), &runsFile())
        || reading.found(substituted(), line);
    return reading.verdict(runs);
}

Verdict powerShellLine(QByteArrayView line, uint32_t stepsPerSearch)
{
    Reading reading(line, stepsPerSearch);
    const bool runs = reading.chain(powerShellDownload(), intoInvokeExpression(), nullptr, nullptr)
        || reading.found(invokedDownload(), line);
    return reading.verdict(runs);
}

} // namespace DownloadAndRun
