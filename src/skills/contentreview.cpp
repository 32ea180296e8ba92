#include "contentreview.h"

#include "platform/text.h"
#include "skills/bytepattern.h"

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

// Bidirectional controls, zero-width and invisible format characters, fillers that draw nothing, the
// tag block, and control characters other than tab and the line ends.
bool isHidden(char32_t c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7F && c <= 0x9F) || c == 0xAD || c == 0x061C
        || c == 0x115F || c == 0x1160 || c == 0x180E || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) || c == 0x3164 || c == 0xFFA0
        || (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE007F);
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
    return !((c == 0xFE0E || c == 0xFE0F) && !isVariationSelector(previous) && !isHidden(previous)
        && previous != '\n' && previous != '\r');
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

// Each pattern stays within one line: spaces and tabs only, never "\s", which would cross a line end.
// Repeats are possessive, so no line, however long, makes a pattern backtrack without end.
const BytePattern &downloadAndRun()
{
    static const BytePattern pattern(
        // curl … | sh, wget -O- … | sudo -E bash, curl … | /bin/bash, and the same into an interpreter
        u"\\b(?:curl|wget)\\b[^|\\n]*+\\|[ \\t]*+(?:sudo(?:[ \\t]++-[^ \\t\\n]++)*+[ \\t]++)?+"
        u"(?:/(?:[^/ \\t\\n|]++/)*+)?+(?:env[ \\t]++)?+"
        u"(?:(?:ba|z|k|da|fi)?sh|python[0-9.]*+|perl|ruby|node|php)\\b"
        // bash <(curl …), source <(wget …)
        u"|\\b(?:(?:ba|z|k)?sh|source)[ \\t]++<\\([ \\t]*+(?:curl|wget)\\b"
        // python -c \"$(curl …)\", eval \"$(curl …)\", eval `wget …`
        u"|(?:-c|\\beval)[ \\t]++[\"']?+(?:\\$\\(|`)[ \\t]*+(?:curl|wget)\\b"_s);
    return pattern;
}

// PowerShell: iwr … | iex, irm … | Invoke-Expression
const BytePattern &powerShellDownloadAndRun()
{
    static const BytePattern pattern(
        u"\\b(?:iwr|irm|Invoke-WebRequest|Invoke-RestMethod)\\b[^|\\n]*+\\|[ \\t]*+(?:iex|Invoke-Expression)\\b"_s, true);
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

// "[//]: # (…)" and "[comment]: <> (…)": link definitions nothing links to, used as comments.
const BytePattern &linkReferenceComment()
{
    static const BytePattern pattern(u"^ {0,3}\\[[^\\]\\n]*+\\]:[ \\t]*+(?:#|<>)(?:[ \\t]|$)"_s);
    return pattern;
}

bool hasSuffix(const QString &path, std::initializer_list<QStringView> suffixes)
{
    return std::any_of(suffixes.begin(), suffixes.end(),
        [&path](QStringView suffix) { return path.endsWith(suffix, Qt::CaseInsensitive); });
}

bool isMarkdown(const QString &path)
{
    return hasSuffix(path, {u".md", u".markdown", u".mdx"});
}

bool hidesComments(const QString &path)
{
    return isMarkdown(path) || hasSuffix(path, {u".html", u".htm"});
}

// "Bash", "Bash(*)" or "Shell" among the front matter's allowed-tools, inline or as a list.
bool grantsUnrestrictedShell(const QStringList &lines)
{
    if (lines.value(0).trimmed() != u"---"_s)
        return false;
    static const QRegularExpression unrestricted(u"^\\s*[\"']?(Bash|Bash\\(\\*\\)|Bash\\(\\*:\\*\\)|Shell)[\"']?\\s*$"_s);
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

// Reads one text file. Hits are kept per kind as ascending line numbers, each line once.
class FileReview
{
public:
    FileReview(QString path, QByteArrayView text, const Limits &limits)
        : m_path(std::move(path))
        , m_text(text)
        , m_lines(text)
        , m_limits(limits)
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

    [[nodiscard]] bool finished() const { return m_finished; }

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
                findings.append({textOf(kind) + u"and %1 more in %2"_s.arg(count - maxFindingsPerKind).arg(m_path),
                    m_path, 0});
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
            if (isHidden(c) || c == '\r' || hidesData(c, previous) || (c == 0xFEFF && at > 0))
                hit(Kind::Invisible, at);
            previous = c;
            at += length;
        }
    }

    void findEncoded()
    {
        static const std::array<bool, 256> alphabet = [] {
            std::array<bool, 256> table{};
            for (int c = 0; c < 256; ++c)
                table[size_t(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
            return table;
        }();
        const auto *bytes = reinterpret_cast<const uchar *>(m_text.data());
        qsizetype run = 0;
        for (qsizetype at = 0; at < m_text.size(); ++at) {
            if (alphabet[bytes[at]]) {
                if (++run == 200)
                    hit(Kind::Encoded, at - 199);
            } else {
                run = 0;
            }
        }
        findWrappedEncoded(alphabet);
    }

    // Base64 wrapped at a fixed width (76 columns in mail, 64 in PEM): lines of one length made only
    // of the alphabet, the last one shorter and perhaps padded, 200 characters or more in all.
    void findWrappedEncoded(const std::array<bool, 256> &alphabet)
    {
        const auto encodedLength = [&](qsizetype index) -> qsizetype {
            qsizetype from = m_lines.start(index);
            const qsizetype end = m_lines.contentEnd(m_text, index);
            while (from < end && (m_text.at(from) == ' ' || m_text.at(from) == '\t'))
                ++from;
            qsizetype last = end;
            while (last > from && end - last < 2 && m_text.at(last - 1) == '=')
                --last;
            for (qsizetype at = from; at < last; ++at) {
                if (!alphabet[uchar(m_text.at(at))])
                    return 0;
            }
            return last - from;
        };
        for (qsizetype index = 0; index < m_lines.count();) {
            const qsizetype width = encodedLength(index);
            if (width < 40) {
                ++index;
                continue;
            }
            qsizetype next = index + 1;
            qsizetype total = width;
            while (next < m_lines.count() && encodedLength(next) == width) {
                total += width;
                ++next;
            }
            if (next < m_lines.count()) {
                const qsizetype last = encodedLength(next);
                if (last > 0 && last < width) {
                    total += last;
                    ++next;
                }
            }
            if (next - index >= 2 && total >= 200)
                hit(Kind::Encoded, m_lines.start(index));
            index = next;
        }
    }

    // A comment is reported once, on the line it opens; one can span many lines. "<!-->" and
    // "<!--->" close at once, as browsers read them, so they can't swallow the comment after them.
    void findComments()
    {
        const QByteArrayView open("<!--");
        for (qsizetype at = m_text.indexOf(open); at >= 0;) {
            hit(Kind::Comment, at);
            const QByteArrayView rest = m_text.sliced(at + 4);
            qsizetype close = -1;
            if (rest.startsWith(">"))
                close = at + 5;
            else if (rest.startsWith("->"))
                close = at + 6;
            else if (const qsizetype end = m_text.indexOf("-->", at + 4); end >= 0)
                close = end + 3;
            at = close < 0 ? -1 : m_text.indexOf(open, close);
        }
        if (!isMarkdown(m_path))
            return;
        for (qsizetype index = 0; index < m_lines.count() && m_finished; ++index) {
            const QByteArrayView line = lineText(index);
            if (line.trimmed().startsWith("[") && search(linkReferenceComment(), line) >= 0)
                hit(Kind::Comment, m_lines.start(index));
        }
    }

    // Candidate lines are found by their literal words first; the pattern then reads only those,
    // joined with the lines a trailing backslash continues them onto.
    void findDownloadAndRun()
    {
        for (const QByteArrayView word : {QByteArrayView("curl"), QByteArrayView("wget")}) {
            for (qsizetype at = m_text.indexOf(word); at >= 0 && m_finished;) {
                const qsizetype index = m_lines.lineAt(at) - 1;
                qsizetype after = 0;
                if (search(downloadAndRun(), continuedLine(index, after)) >= 0)
                    hit(Kind::DownloadAndRun, at);
                at = m_text.indexOf(word, after);
            }
        }
        for (qsizetype at = m_text.indexOf('|'); at >= 0 && m_finished; at = m_text.indexOf('|', at + 1)) {
            const QByteArrayView rest = m_text.sliced(at + 1, std::min<qsizetype>(m_text.size() - at - 1, 24)).trimmed();
            const auto startsWith = [&rest](QByteArrayView word) {
                return rest.size() >= word.size() && qstrnicmp(rest.data(), word.data(), size_t(word.size())) == 0;
            };
            if (!startsWith("iex") && !startsWith("invoke-expression"))
                continue;
            const qsizetype index = m_lines.lineAt(at) - 1;
            if (search(powerShellDownloadAndRun(), lineText(index)) >= 0)
                hit(Kind::DownloadAndRun, m_lines.start(index));
        }
    }

    void findAll(const BytePattern &pattern, Kind kind)
    {
        for (qsizetype from = 0; m_finished && from <= m_text.size();) {
            const BytePattern::Match match = pattern.find(m_text, from, m_limits.stepsPerSearch);
            if (match.outcome == BytePattern::Match::Outcome::Unfinished)
                m_finished = false;
            if (match.outcome != BytePattern::Match::Outcome::Found)
                return;
            hit(kind, match.start);
            const qsizetype index = m_lines.lineAt(match.start); // the next line's 0-based index
            from = index < m_lines.count() ? m_lines.start(index) : m_text.size() + 1;
        }
    }

    // The start of the first match, or -1; an unfinished search marks the file unfinished.
    qsizetype search(const BytePattern &pattern, QByteArrayView text)
    {
        const BytePattern::Match match = pattern.find(text, 0, m_limits.stepsPerSearch);
        if (match.outcome == BytePattern::Match::Outcome::Unfinished)
            m_finished = false;
        return match.outcome == BytePattern::Match::Outcome::Found ? match.start : -1;
    }

    [[nodiscard]] QByteArrayView lineText(qsizetype index) const
    {
        const qsizetype from = m_lines.start(index);
        return m_text.sliced(from, m_lines.contentEnd(m_text, index) - from);
    }

    // Line `index` and those a trailing backslash carries it onto, as the shell reads them; `after`
    // is set to where the last of them ends.
    [[nodiscard]] QByteArray continuedLine(qsizetype index, qsizetype &after) const
    {
        QByteArray joined;
        for (int carried = 0;; ++index, ++carried) {
            QByteArrayView line = lineText(index);
            after = m_lines.contentEnd(m_text, index);
            if (!line.endsWith('\\') || index + 1 >= m_lines.count() || carried == 64)
                return joined += line;
            joined += line.chopped(1);
            joined += ' ';
        }
    }

    QString m_path;
    QByteArrayView m_text;
    LineIndex m_lines;
    Limits m_limits;
    std::array<std::vector<int>, kinds.size()> m_hits;
    bool m_finished = true;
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
