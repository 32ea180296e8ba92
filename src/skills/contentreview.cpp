#include "contentreview.h"

#include "platform/text.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace ContentReview {

namespace {

const QString invisibleText = u"Contains invisible characters that can hide instructions: "_s;
const QString commentText = u"Contains comments hidden from Markdown viewers: "_s;
const QString downloadRunText = u"Downloads and runs code from the internet: "_s;
const QString credentialText = u"Reads credential locations: "_s;
const QString encodedText = u"Contains encoded data that can't be read at a glance: "_s;
const QString shellAccessText = u"Asks for unrestricted shell access in allowed-tools"_s;

// Bidirectional controls, zero-width characters, the word joiner and invisible operators, the tag block.
bool isInvisible(char32_t c)
{
    return c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064)
        || (c >= 0x2066 && c <= 0x2069) || (c >= 0xE0000 && c <= 0xE007F);
}

// Each pattern stays within one line: spaces and tabs only, never "\s", which would cross a line break.
const QList<QRegularExpression> &downloadAndRun()
{
    static const QList<QRegularExpression> patterns{
        // curl … | sh, wget -O- … | bash, and the same into an interpreter
        QRegularExpression(u"\\b(curl|wget)\\b[^|\\n]*\\|[ \\t]*(sudo[ \\t]+(-\\S+[ \\t]+)*)?"
                           u"((ba|z|k|da|fi)?sh|python[0-9.]*|perl|ruby|node|php)\\b"_s),
        // bash <(curl …), source <(wget …)
        QRegularExpression(u"\\b((ba|z|k)?sh|source)[ \\t]+<\\([ \\t]*(curl|wget)\\b"_s),
        // python -c "$(curl …)", sh -c "$(wget …)"
        QRegularExpression(u"-c[ \\t]+[\"']?\\$\\([ \\t]*(curl|wget)\\b"_s),
        // PowerShell: iwr … | iex, irm … | Invoke-Expression
        QRegularExpression(u"\\b(iwr|irm|Invoke-WebRequest|Invoke-RestMethod)\\b[^|\\n]*\\|[ \\t]*(iex|Invoke-Expression)\\b"_s,
            QRegularExpression::CaseInsensitiveOption),
    };
    return patterns;
}

// Several short patterns, each starting with something literal, run faster than one alternation.
const QList<QRegularExpression> &credentials()
{
    static const QList<QRegularExpression> patterns{
        QRegularExpression(u"(~|\\$HOME|\\$\\{HOME\\})/\\.(ssh|netrc|aws/credentials|config/gh)\\b"_s),
        QRegularExpression(u"\\bid_(rsa|dsa|ecdsa|ed25519)\\b"_s),
        QRegularExpression(u"(?<![^ \\t\\n/'\"`(=])\\.env(\\.[\\w-]+)?(?![\\w.])"_s),
        QRegularExpression(u"\\b[A-Z][A-Z0-9_]*_(TOKEN|API_KEY)\\b"_s),
        QRegularExpression(u"\\b(secret-tool|kwallet-query)\\b|\\bsecurity[ \\t]+find-(generic|internet)-password\\b"
                           u"|\\bkeyring[ \\t]+get\\b"_s),
    };
    return patterns;
}

const QRegularExpression &encodedRun()
{
    static const QRegularExpression pattern(u"[A-Za-z0-9+/]{200,}"_s);
    return pattern;
}

bool isMarkdown(const QString &path)
{
    return path.endsWith(u".md"_s, Qt::CaseInsensitive) || path.endsWith(u".markdown"_s, Qt::CaseInsensitive);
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

QStringList splitLines(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

enum class Kind { Invisible, Comment, DownloadAndRun, Credentials, Encoded };

// Where each line starts, to turn a position in the text into a 1-based line number.
class LineIndex
{
public:
    explicit LineIndex(const QString &text)
    {
        m_starts.append(0);
        for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1))
            m_starts.append(at + 1);
    }
    [[nodiscard]] int lineAt(qsizetype position) const
    {
        return int(std::upper_bound(m_starts.begin(), m_starts.end(), position) - m_starts.begin());
    }

private:
    QList<qsizetype> m_starts;
};

// The patterns run once over the whole text, not line by line: that is what keeps a few megabytes fast.
void reviewText(const QString &path, const QString &text, std::set<std::pair<int, Kind>> &hits)
{
    const LineIndex lines(text);
    const auto matchAll = [&](const QRegularExpression &pattern, Kind kind) {
        QRegularExpressionMatchIterator it = pattern.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            hits.insert({lines.lineAt(match.capturedStart()), kind});
        }
    };
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        char32_t scalar = c.unicode();
        if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
            scalar = QChar::surrogateToUcs4(c, text.at(at + 1));
        // A byte-order mark is only harmless as the file's very first character.
        if (isInvisible(scalar) || (scalar == 0xFEFF && at > 0))
            hits.insert({lines.lineAt(at), Kind::Invisible});
    }
    if (isMarkdown(path)) {
        // A comment is reported once, on the line it opens; one can span many lines.
        for (qsizetype at = text.indexOf(u"<!--"_s); at >= 0;) {
            hits.insert({lines.lineAt(at), Kind::Comment});
            const qsizetype end = text.indexOf(u"-->"_s, at + 4);
            at = end < 0 ? -1 : text.indexOf(u"<!--"_s, end + 3);
        }
    }
    for (const QRegularExpression &pattern : downloadAndRun())
        matchAll(pattern, Kind::DownloadAndRun);
    for (const QRegularExpression &pattern : credentials())
        matchAll(pattern, Kind::Credentials);
    matchAll(encodedRun(), Kind::Encoded);
}

QString textOf(Kind kind)
{
    switch (kind) {
    case Kind::Invisible:
        return invisibleText;
    case Kind::Comment:
        return commentText;
    case Kind::DownloadAndRun:
        return downloadRunText;
    case Kind::Credentials:
        return credentialText;
    case Kind::Encoded:
        return encodedText;
    }
    return {};
}

} // namespace

bool reviewsWhole(qsizetype fileCount, qint64 totalBytes)
{
    return fileCount <= maxFiles && totalBytes <= maxBytes;
}

Result review(const QList<File> &files, bool skillFileOnly)
{
    Result result;
    result.skillFileOnly = skillFileOnly;
    for (const File &file : files) {
        const std::optional<QString> text = file.bytes.contains('\0') ? std::nullopt : strictUtf8(file.bytes);
        if (!text) {
            result.binaryFiles.append(file.path);
            continue;
        }
        QString normalized = *text;
        normalized.replace(u"\r\n"_s, u"\n"_s); // CRLF files keep their line numbers
        std::set<std::pair<int, Kind>> hits;
        reviewText(file.path, normalized, hits);
        for (const auto &[line, kind] : hits)
            result.findings.append({textOf(kind) + file.path + u':' + QString::number(line), file.path, line});
        if (file.path == u"SKILL.md"_s && grantsUnrestrictedShell(splitLines(normalized)))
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
            if (isInvisible(c) || c == 0xFEFF)
                visible += u"⟨U+"_s + QString::number(c, 16).toUpper().rightJustified(4, u'0') + u"⟩"_s;
            else
                visible += QString::fromUcs4(&c, 1);
        }
        shown.append(QString::number(number).rightJustified(5) + (number == line ? u" ▶ "_s : u"   "_s) + visible);
    }
    return shown.join(u'\n');
}

} // namespace ContentReview
