// SPDX-License-Identifier: MIT
#include "contentreview.h"

#include "platform/text.h"
#include "skills/inspect/bytepattern.h"
#include "skills/inspect/downloadandrun.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace ContentReview {

namespace {

enum class Kind { Invisible, Comment, DownloadAndRun, Credentials, Encoded };
constexpr std::array kinds{Kind::Invisible, Kind::Comment, Kind::DownloadAndRun, Kind::Credentials, Kind::Encoded};

QString textOf(Kind kind)
{
    switch (kind) {
    case Kind::Invisible:
        return u"Contains invisible characters that can hide instructions: "_s;
    case Kind::Comment:
        return u"Contains comments hidden from Markdown viewers: "_s;
    case Kind::DownloadAndRun:
        return u"Downloads and runs code from the internet: "_s;
    case Kind::Credentials:
        return u"Reads credential locations: "_s;
    case Kind::Encoded:
        return u"Contains encoded data that can't be read at a glance: "_s;
    }
    return {};
}

const QString shellAccessText = u"Asks for unrestricted shell access in allowed-tools"_s;

// Bidirectional controls, zero-width and invisible format characters, fillers and blanks that draw
// nothing, Mongolian variation selectors, the tag block, and control characters other than tab and
// the line ends.
bool isHidden(char32_t c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7F && c <= 0x9F) || c == 0xAD || c == 0x034F
        || c == 0x061C || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || (c >= 0x180B && c <= 0x180E)
        || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064)
        || (c >= 0x2066 && c <= 0x2069) || c == 0x2800 || c == 0x3164 || c == 0xFFA0 || (c >= 0xFFF9 && c <= 0xFFFC)
        || (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE007F);
}

bool isVariationSelector(char32_t c)
{
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// A single text or emoji presentation selector right after a visible character is how emoji are
// written ("⚠️"); any other variation selector, and every run of them, can carry hidden data.
bool hidesData(char32_t c, char32_t previous)
{
    if (!isVariationSelector(c))
        return false;
    return !((c == 0xFE0E || c == 0xFE0F) && !isVariationSelector(previous) && !isHidden(previous) && previous != '\n'
        && previous != '\r' && previous != ' ' && previous != '\t' && previous != 0xFEFF);
}

// The scalar value of a sequence in text already proven to be UTF-8.
char32_t decode(const uchar *p, int &length)
{
    if (p[0] < 0xE0) {
        length = 2;
        return char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    }
    if (p[0] < 0xF0) {
        length = 3;
        return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    }
    length = 4;
    return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
}

// Where each line starts, counted as editors count: a line ends at LF, CRLF or a lone CR.
class LineIndex
{
public:
    explicit LineIndex(QByteArrayView text)
        : m_size(text.size())
    {
        m_starts.push_back(0);
        const char *begin = text.data();
        const char *end = begin + text.size();
        for (const char *at = begin; (at = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)))); ++at)
            m_starts.push_back(at + 1 - begin);
        std::vector<qsizetype> loneReturns;
        for (const char *at = begin; (at = static_cast<const char *>(std::memchr(at, '\r', size_t(end - at)))); ++at) {
            if (at + 1 == end || at[1] != '\n')
                loneReturns.push_back(at + 1 - begin);
        }
        if (!loneReturns.empty()) {
            const auto middle = m_starts.insert(m_starts.end(), loneReturns.begin(), loneReturns.end());
            std::inplace_merge(m_starts.begin(), middle, m_starts.end());
        }
    }
    // 1-based
    [[nodiscard]] int lineAt(qsizetype position) const
    {
        return int(std::upper_bound(m_starts.begin(), m_starts.end(), position) - m_starts.begin());
    }
    [[nodiscard]] qsizetype count() const { return qsizetype(m_starts.size()); }
    [[nodiscard]] qsizetype start(qsizetype index) const { return m_starts.at(size_t(index)); }
    // The end of line `index` (0-based), before its line end.
    [[nodiscard]] qsizetype contentEnd(QByteArrayView text, qsizetype index) const
    {
        qsizetype end = index + 1 < count() ? start(index + 1) : m_size;
        if (end > start(index) && text.at(end - 1) == '\n')
            --end;
        if (end > start(index) && text.at(end - 1) == '\r')
            --end;
        return end;
    }

private:
    std::vector<qsizetype> m_starts;
    qsizetype m_size;
};

// Where a PowerShell line may run what it downloads: Invoke-Expression, by either name.
const BytePattern &invokeExpression()
{
    static const BytePattern pattern(u"\\b(?:iex|Invoke-Expression|scriptblock)\\b"_s, BytePattern::CaseInsensitive);
    return pattern;
}

// Several short patterns, each starting with something literal, run faster than one alternation.
const std::array<BytePattern, 5> &credentials()
{
    static const std::array<BytePattern, 5> patterns{
        BytePattern(u"(?:~|\\$HOME|\\$\\{HOME\\})/\\.(?:ssh|netrc|aws/credentials|config/gh)\\b"_s),
        BytePattern(u"\\bid_(?:rsa|dsa|ecdsa|ed25519)\\b"_s),
        BytePattern(u"(?<![^ \\t\\n/'\"`(=])\\.env(?:\\.[\\w-]++)?+(?![\\w.])"_s),
        BytePattern(u"\\b[A-Z][A-Z0-9_]*+(?<=_TOKEN|_API_KEY)\\b"_s),
        BytePattern(u"\\b(?:secret-tool|kwallet-query)\\b|\\bsecurity[ \\t]++find-(?:generic|internet)-password\\b"
                    u"|\\bkeyring[ \\t]++get\\b"_s),
    };
    return patterns;
}

// Where a link definition starts: up to three spaces, then quote and list markers.
const QString definitionStart
    = u"^ {0,3}(?:>[ \\t]*+|(?:[-*+]|[0-9]{1,9}[.)])[ \\t]++)*+\\[[^\\]\\n]{1,999}\\]:[ \\t]*+"_s;

// "[//]: # (…)", "[comment]: <> (…)": link definitions show nothing of themselves, so one with a
// dummy destination is a comment.
const BytePattern &linkReferenceComment()
{
    static const BytePattern pattern(definitionStart + u"(?:(?:#|<>)(?:[ \\t(]|$)|#\\()"_s);
    return pattern;
}

// "[x]: https://x.io "…"": a definition's title is seen only where the link is used.
const BytePattern &titledDefinition()
{
    static const BytePattern pattern(
        definitionStart + u"[^ \\t\\n]++[ \\t]++(?:\"[^\"\\n]*+\"|'[^'\\n]*+'|\\([^)\\n]*+\\))[ \\t]*+$"_s);
    return pattern;
}

// What browsers read as a comment too: <?…>, <!X…> and <![CDATA[…]]>.
const BytePattern &bogusComment()
{
    static const BytePattern pattern(u"<(?:\\?|!\\[CDATA\\[|![A-Za-z])"_s);
    return pattern;
}

// The XML declaration and the standard doctypes of HTML, XHTML and SVG hide nothing.
const BytePattern &standardDeclaration()
{
    static const BytePattern pattern(
        u"<\\?xml(?:[ \\t]++(?:version|encoding|standalone)[ \\t]*+=[ \\t]*+(?:\"[^\"\\n]{0,40}\"|'[^'\\n]{0,40}'))*+[ "
        u"\\t]*+\\?>"
        u"|<!doctype[ \\t]++(?:html|svg)(?:[ \\t]++public[ \\t]++\"[^\"\\n]{0,120}\"(?:[ \\t\\n]++\"[^\"\\n]{0,200}\")?)?[ \\t]*+>"_s,
        BytePattern::CaseInsensitive | BytePattern::Anchored);
    return pattern;
}

bool hasSuffix(const QString &path, std::initializer_list<QStringView> suffixes)
{
    return std::any_of(suffixes.begin(), suffixes.end(),
        [&path](QStringView suffix) { return path.endsWith(suffix, Qt::CaseInsensitive); });
}

bool isMarkdown(const QString &path)
{
    return hasSuffix(path, {u".md", u".markdown", u".mdx", u".mdc"});
}

bool hidesComments(const QString &path)
{
    return isMarkdown(path) || hasSuffix(path, {u".html", u".htm", u".xhtml", u".svg"});
}

// "Bash", "Bash(*)" or "Shell" among the front matter's allowed-tools, inline or as a list.
bool grantsUnrestrictedShell(const QStringList &lines)
{
    if (lines.value(0).trimmed() != u"---"_s)
        return false;
    static const QRegularExpression unrestricted(
        u"^\\s*[\"']?(Bash|Bash\\(\\*\\)|Bash\\(\\*:\\*\\)|Shell)[\"']?\\s*$"_s);
    bool inTools = false;
    for (qsizetype i = 1; i < lines.size() && lines.at(i).trimmed() != u"---"_s; ++i) {
        const QString &line = lines.at(i);
        if (line.startsWith(u"allowed-tools:"_s)) {
            inTools = true;
            QString value = line.mid(14).trimmed();
            if (value.startsWith(u'[') && value.endsWith(u']'))
                value = value.mid(1, value.size() - 2);
            for (const QString &item : value.split(u',', Qt::SkipEmptyParts)) {
                if (unrestricted.match(item).hasMatch())
                    return true;
            }
        } else if (inTools && line.trimmed().startsWith(u"- "_s)) {
            if (unrestricted.match(line.trimmed().mid(2)).hasMatch())
                return true;
        } else if (!line.startsWith(u' ') && !line.startsWith(u'\t')) {
            inTools = false;
        }
    }
    return false;
}

// Lines split as LineIndex splits them.
QStringList splitLines(const QString &text)
{
    static const QRegularExpression lineEnd(u"\r\n|\r|\n"_s);
    return text.split(lineEnd);
}

// The next occurrence of a needle at or after a position, remembered while it is still ahead: each
// closer is looked for once per stretch of text, so a file of many comments is read in one pass.
class NextOccurrence
{
public:
    NextOccurrence(QByteArrayView text, QByteArrayView needle)
        : m_text(text)
        , m_needle(needle)
    {
    }
    // -1 when there is none.
    qsizetype at(qsizetype from)
    {
        if (m_none)
            return -1;
        if (m_found < from) {
            m_found = m_text.indexOf(m_needle, from);
            m_none = m_found < 0;
        }
        return m_found;
    }

private:
    QByteArrayView m_text;
    QByteArrayView m_needle;
    qsizetype m_found = -1;
    bool m_none = false;
};

// Reads one text file. Hits are kept per kind as ascending line numbers, each line once.
class FileReview
{
public:
    FileReview(QString path, QByteArrayView text, const Limits &limits)
        : m_path(std::move(path))
        , m_text(text)
        , m_lines(text)
        , m_search(limits.stepsPerSearch)
    {
    }

    void run()
    {
        findHidden();
        findEncoded();
        if (hidesComments(m_path))
            findComments();
        findDownloadAndRun();
        for (const BytePattern &pattern : credentials())
            findAll(pattern, Kind::Credentials);
        for (std::vector<int> &lines : m_hits) {
            std::sort(lines.begin(), lines.end());
            lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        }
    }

    [[nodiscard]] bool finished() const { return !m_search.unfinished(); }

    void appendFindings(QList<Finding> &findings) const
    {
        std::vector<std::pair<int, Kind>> shown;
        for (Kind kind : kinds) {
            const std::vector<int> &lines = m_hits[size_t(kind)];
            for (size_t i = 0; i < std::min(lines.size(), size_t(maxFindingsPerKind)); ++i)
                shown.emplace_back(lines[i], kind);
        }
        std::sort(shown.begin(), shown.end());
        for (const auto &[line, kind] : shown)
            findings.append({textOf(kind) + m_path + u':' + QString::number(line), m_path, line});
        for (Kind kind : kinds) {
            const size_t count = m_hits[size_t(kind)].size();
            if (count > size_t(maxFindingsPerKind))
                findings.append(
                    {textOf(kind) + u"and %1 more in %2"_s.arg(count - maxFindingsPerKind).arg(m_path), m_path, 0});
        }
    }

private:
    void hit(Kind kind, qsizetype position) { m_hits[size_t(kind)].push_back(m_lines.lineAt(position)); }

    void findHidden()
    {
        const auto *bytes = reinterpret_cast<const uchar *>(m_text.data());
        const qsizetype size = m_text.size();
        char32_t previous = '\n';
        for (qsizetype at = 0; at < size;) {
            const uchar byte = bytes[at];
            if ((byte >= 0x20 && byte < 0x7F) || byte == '\n' || byte == '\t') {
                previous = byte;
                ++at;
                continue;
            }
            if (byte == '\r' && at + 1 < size && bytes[at + 1] == '\n') {
                previous = '\n';
                at += 2;
                continue;
            }
            int length = 1;
            const char32_t c = byte < 0x80 ? char32_t(byte) : decode(bytes + at, length);
            // A lone CR returns to the line's start in a terminal, so what follows overwrites it.
            // A byte-order mark is harmless only as the very first character.
            const bool joins = (c == 0x200C || c == 0x200D) && joinsWithin(c, previous, at + length);
            if ((isHidden(c) && !joins) || c == '\r' || hidesData(c, previous) || (c == 0xFEFF && at > 0))
                hit(Kind::Invisible, at);
            previous = c;
            at += length;
        }
    }

    // The zero-width joiner inside an emoji sequence (👩‍💻) and the non-joiner between letters of the
    // scripts that write with it (Persian, the Indic scripts) are how those are written, not hiding.
    [[nodiscard]] bool joinsWithin(char32_t c, char32_t previous, qsizetype next) const
    {
        if (next >= m_text.size())
            return false;
        int length = 1;
        const auto *bytes = reinterpret_cast<const uchar *>(m_text.data());
        const char32_t following = bytes[next] < 0x80 ? char32_t(bytes[next]) : decode(bytes + next, length);
        const auto pictograph
            = [](char32_t x) { return (x >= 0x1F000 && x <= 0x1FAFF) || (x >= 0x2600 && x <= 0x27BF) || x == 0xFE0F; };
        const auto joiningScript = [](char32_t x) {
            return (x >= 0x0600 && x <= 0x06FF) || (x >= 0x0750 && x <= 0x077F) || (x >= 0x0900 && x <= 0x0DFF)
                || (x >= 0xFB50 && x <= 0xFDFF) || (x >= 0xFE70 && x <= 0xFEFC);
        };
        return c == 0x200D ? pictograph(previous) && pictograph(following)
                           : joiningScript(previous) && joiningScript(following);
    }

    // Long runs of the base64 (or base64url) alphabet, and encoded data spread over lines or split
    // into quoted pieces: lines whose pieces of mixed letters and digits, 32 or more long, add up to
    // 200 characters or more, alone or with the lines next to them.
    void findEncoded()
    {
        const auto *bytes = reinterpret_cast<const uchar *>(m_text.data());
        qsizetype run = 0;                 // of the base64 alphabet
        qsizetype pieceRun = 0;            // of the wider one pieces are made of
        std::vector<qsizetype> longPieces; // where a run long enough for a piece reached that length
        for (qsizetype at = 0; at < m_text.size(); ++at) {
            const uchar c = bytes[at];
            if (alphabet()[c] && c != '-' && c != '_') {
                if (++run == 200)
                    hit(Kind::Encoded, at - 199);
            } else {
                run = 0;
            }
            if (alphabet()[c] || c == '=') {
                if (++pieceRun == 32)
                    longPieces.push_back(at);
            } else {
                pieceRun = 0;
            }
        }
        // Only lines that hold such a run can hold an encoded piece.
        std::vector<bool> candidate(size_t(m_lines.count()));
        for (qsizetype at : longPieces)
            candidate[size_t(m_lines.lineAt(at) - 1)] = true;
        qsizetype blockStart = -1;
        qsizetype total = 0;
        for (qsizetype index = 0; index <= m_lines.count(); ++index) {
            const qsizetype encoded
                = index < m_lines.count() && candidate[size_t(index)] ? encodedPieces(lineText(index)) : 0;
            if (encoded >= 32) {
                if (blockStart < 0)
                    blockStart = index;
                total += encoded;
                continue;
            }
            if (blockStart >= 0 && total >= 200)
                hit(Kind::Encoded, m_lines.start(blockStart));
            blockStart = -1;
            total = 0;
        }
    }

    static const std::array<bool, 256> &alphabet()
    {
        static const std::array<bool, 256> table = [] {
            std::array<bool, 256> letters{};
            for (int c = 0; c < 256; ++c)
                letters[size_t(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                    || c == '+' || c == '/' || c == '-' || c == '_';
            return letters;
        }();
        return table;
    }

    // The characters of a line in pieces (split at spaces, quotes, commas and table bars) that look
    // encoded: only the alphabet and final padding, at least 32 long, with upper and lower case
    // letters and digits that change class as often as random data does, not at word boundaries as
    // names do. Subresource-integrity hashes are hashes, not hidden content.
    static qsizetype encodedPieces(QByteArrayView line)
    {
        qsizetype total = 0;
        qsizetype start = 0;
        int kinds = 0; // 1 upper, 2 lower, 4 digit
        int changes = 0;
        int previousKind = 0;
        bool encoded = true;
        for (qsizetype at = 0; at <= line.size(); ++at) {
            const uchar c = at < line.size() ? uchar(line.at(at)) : ' ';
            if (c == ' ' || c == '\t' || c == '"' || c == '\'' || c == ',' || c == '`' || c == '|') {
                const qsizetype length = at - start;
                const QByteArrayView piece = line.sliced(start, length);
                const bool integrity
                    = piece.startsWith("sha256-") || piece.startsWith("sha384-") || piece.startsWith("sha512-");
                if (encoded && length >= 32 && kinds == 7 && changes * 3 >= length && !integrity)
                    total += length;
                start = at + 1;
                kinds = 0;
                changes = 0;
                previousKind = 0;
                encoded = true;
                continue;
            }
            if (c == '=' && encoded)
                continue; // padding; a piece with more after it fails below
            encoded = encoded && alphabet()[c] && (at == start || line.at(at - 1) != '=');
            const int kind = (c >= 'A' && c <= 'Z') ? 1 : (c >= 'a' && c <= 'z') ? 2 : (c >= '0' && c <= '9') ? 4 : 8;
            kinds |= kind & 7;
            changes += previousKind != 0 && kind != previousKind;
            previousKind = kind;
        }
        return total;
    }

    // A comment is reported once, on the line it opens; one can span many lines. "<!-->" and
    // "<!--->" close at once and "--!>" closes too, as browsers read them, so no comment can swallow
    // the one after it. In Markdown, what stands in a code block or a code span is shown as it is.
    void findComments()
    {
        const QByteArrayView open("<!--");
        NextOccurrence dashClose(m_text, "-->");
        NextOccurrence bangClose(m_text, "--!>");
        for (qsizetype at = m_text.indexOf(open); at >= 0;) {
            if (shownAsCode(at)) {
                at = m_text.indexOf(open, at + 4);
                continue;
            }
            hit(Kind::Comment, at);
            const QByteArrayView rest = m_text.sliced(at + 4);
            qsizetype close = -1;
            if (rest.startsWith(">")) {
                close = at + 5;
            } else if (rest.startsWith("->")) {
                close = at + 6;
            } else {
                const qsizetype dash = dashClose.at(at + 4);
                const qsizetype bang = bangClose.at(at + 4);
                if (dash >= 0 && (bang < 0 || dash < bang))
                    close = dash + 3;
                else if (bang >= 0)
                    close = bang + 4;
            }
            at = close < 0 ? -1 : m_text.indexOf(open, close);
        }
        eachMatch(bogusComment(), [this](const BytePattern::Match &match) {
            if (!shownAsCode(match.start) && !m_search.found(standardDeclaration(), m_text, match.start))
                hit(Kind::Comment, match.start);
            return nextLine(match.start);
        });
        if (!isMarkdown(m_path))
            return;
        int titled = 0;
        for (qsizetype index = 0; index < m_lines.count() && finished(); ++index) {
            const QByteArrayView line = lineText(index);
            if (!line.contains("]:") || fenced(index))
                continue;
            if (m_search.found(linkReferenceComment(), line)
                || (m_search.found(titledDefinition(), line) && (++titled > 100 || !referenced(line))))
                hit(Kind::Comment, m_lines.start(index));
        }
    }

    // Whether the label that `definition` defines is used anywhere else in the text.
    [[nodiscard]] bool referenced(QByteArrayView definition) const
    {
        const qsizetype open = definition.indexOf('[');
        const qsizetype close = definition.indexOf("]:", open);
        const QByteArrayView label = definition.sliced(open, close + 1 - open); // "[label]"
        const qsizetype first = m_text.indexOf(label);
        return first >= 0 && m_text.indexOf(label, first + 1) >= 0;
    }

    // Markdown shows a code block or a code span as it is: nothing in it is hidden.
    [[nodiscard]] bool shownAsCode(qsizetype position)
    {
        if (!isMarkdown(m_path))
            return false;
        const qsizetype index = m_lines.lineAt(position) - 1;
        const QByteArrayView before = m_text.sliced(m_lines.start(index), position - m_lines.start(index));
        // A code span is looked for on lines of ordinary length only, so no line costs more than one read.
        return fenced(index) || (before.size() < 4'096 && before.count('`') % 2 == 1);
    }

    // Whether line `index` lies inside a fenced code block (``` or ~~~), its fences included.
    [[nodiscard]] bool fenced(qsizetype index)
    {
        if (m_fenced.empty()) {
            m_fenced.resize(size_t(m_lines.count()));
            char fence = 0;
            for (qsizetype line = 0; line < m_lines.count(); ++line) {
                const QByteArrayView text = lineText(line).trimmed();
                const char marker = text.startsWith("```") ? '`' : text.startsWith("~~~") ? '~' : 0;
                m_fenced[size_t(line)] = fence != 0 || marker != 0;
                if (marker != 0 && (fence == 0 || marker == fence))
                    fence = fence == 0 ? marker : 0;
            }
        }
        return m_fenced[size_t(index)];
    }

    // Every logical line that names curl or wget is read as the shell reads it; PowerShell lines are
    // found by Invoke-Expression first. Each line is read once.
    void findDownloadAndRun()
    {
        // A download saved to a file, run by one of the next few lines: curl … -o get.sh, then sh get.sh.
        QByteArray saved;
        qsizetype savedAt = -1;
        int linesSinceSaved = 0;
        for (qsizetype index = 0; index < m_lines.count() && finished();) {
            const qsizetype first = index;
            QByteArray joined;
            const QByteArrayView line = logicalLine(index, joined);
            const bool downloads = line.contains("curl") || line.contains("wget");
            if (linesSinceSaved == 3)
                saved.clear();
            if ((!downloads && saved.isEmpty()) || line.trimmed().startsWith('|'))
                continue; // nothing to read, or a Markdown table's row, never a command
            if (downloads && DownloadAndRun::shellLine(m_search, line)) {
                hit(Kind::DownloadAndRun, m_lines.start(first));
            } else if (!saved.isEmpty()) {
                ++linesSinceSaved;
                if (DownloadAndRun::shellLine(m_search, QByteArray(saved + " ; " + line)))
                    hit(Kind::DownloadAndRun, savedAt);
            }
            if (downloads && DownloadAndRun::savesFile(line)) {
                saved = line.toByteArray();
                savedAt = m_lines.start(first);
                linesSinceSaved = 0;
            }
        }
        eachMatch(invokeExpression(), [this](const BytePattern::Match &match) {
            const qsizetype index = m_lines.lineAt(match.start) - 1;
            if (DownloadAndRun::powerShellLine(m_search, lineText(index)))
                hit(Kind::DownloadAndRun, m_lines.start(index));
            return nextLine(match.start);
        });
    }

    // A line with a match is reported once, so the search goes on at the next line.
    void findAll(const BytePattern &pattern, Kind kind)
    {
        eachMatch(pattern, [this, kind](const BytePattern::Match &match) {
            hit(kind, match.start);
            return nextLine(match.start);
        });
    }

    // Calls `found` with each match in the text; it returns where the next search starts. An
    // unfinished search marks the file unfinished and ends the walk.
    template<typename Found>
    void eachMatch(const BytePattern &pattern, Found found)
    {
        for (qsizetype from = 0; finished() && from <= m_text.size();) {
            const BytePattern::Match match = m_search.find(pattern, m_text, from);
            if (match.outcome != BytePattern::Match::Outcome::Found)
                return;
            from = std::max(found(match), match.start + 1);
        }
    }

    // Where the line after the one holding `position` starts; past the end on the last line.
    [[nodiscard]] qsizetype nextLine(qsizetype position) const
    {
        const qsizetype index = m_lines.lineAt(position); // the next line's 0-based index
        return index < m_lines.count() ? m_lines.start(index) : m_text.size() + 1;
    }

    [[nodiscard]] QByteArrayView lineText(qsizetype index) const
    {
        const qsizetype from = m_lines.start(index);
        return m_text.sliced(from, m_lines.contentEnd(m_text, index) - from);
    }

    // Line `index` and the lines it continues onto, as the shell reads them: a trailing backslash
    // and its line end vanish, and a trailing |, && or || carries the command on past blank and
    // comment lines. A Markdown table's row, which starts and ends with a bar, carries nothing on.
    // `index` moves past them; `joined` holds the text when more than one line was read.
    QByteArrayView logicalLine(qsizetype &index, QByteArray &joined) const
    {
        const auto operatorEnds = [](QByteArrayView text) {
            const QByteArrayView trimmed = text.trimmed();
            return !trimmed.startsWith('|') && (trimmed.endsWith('|') || trimmed.endsWith("&&"));
        };
        const auto continues = [&](QByteArrayView text) { return text.endsWith('\\') || operatorEnds(text); };
        QByteArrayView line = lineText(index++);
        if (!continues(line) || index == m_lines.count())
            return line;
        for (;;) {
            if (line.endsWith('\\')) {
                joined += line.chopped(1);
            } else {
                (joined += line) += ' ';
                while (index + 1 < m_lines.count()
                    && (lineText(index).trimmed().isEmpty() || lineText(index).trimmed().startsWith('#')))
                    ++index;
            }
            line = lineText(index++);
            if (!continues(line) || index == m_lines.count())
                return joined += line;
        }
    }

    QString m_path;
    QByteArrayView m_text;
    LineIndex m_lines;
    std::array<std::vector<int>, kinds.size()> m_hits;
    std::vector<bool> m_fenced; // by line, once a Markdown file's fences are asked for
    PatternSearch m_search;     // an unfinished search leaves the file unreviewed, never clean
};

} // namespace

Result review(const QList<File> &files, const Limits &limits)
{
    Result result;
    for (const File &file : files) {
        if (file.bytes.contains('\0') || !validUtf8(file.bytes)) {
            result.binaryFiles.append(file.path);
            continue;
        }
        FileReview reading(file.path, file.bytes, limits);
        reading.run();
        reading.appendFindings(result.findings);
        if (!reading.finished())
            result.unfinishedFiles.append(file.path);
        if (file.path == u"SKILL.md"_s && grantsUnrestrictedShell(splitLines(QString::fromUtf8(file.bytes))))
            result.findings.append({shellAccessText, file.path, 0});
    }
    return result;
}

QString excerpt(const QByteArray &bytes, int line, int context)
{
    const std::optional<QString> text = strictUtf8(bytes);
    if (!text)
        return {};
    const QStringList lines = splitLines(*text);
    QStringList shown;
    for (int number = std::max(1, line - context); number <= std::min(int(lines.size()), line + context); ++number) {
        QString visible;
        for (const char32_t c : lines.at(number - 1).toUcs4()) {
            // Separators are written out too, so each numbered line shows as one line.
            if (isHidden(c) || isVariationSelector(c) || c == 0xFEFF || c == 0x2028 || c == 0x2029)
                visible += u"⟨U+"_s + QString::number(c, 16).toUpper().rightJustified(4, u'0') + u"⟩"_s;
            else
                visible += QString::fromUcs4(&c, 1);
        }
        shown.append(QString::number(number).rightJustified(5) + (number == line ? u" ▶ "_s : u"   "_s) + visible);
    }
    return shown.join(u'\n');
}

} // namespace ContentReview
