// SPDX-License-Identifier: MIT
#include "contentreview.h"

#include "skills/inspect/archivelisting.h"
#include "skills/inspect/bytepattern.h"
#include "skills/inspect/downloadandrun.h"
#include "skills/inspect/frontmatterreview.h"
#include "skills/inspect/markdownview.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace ContentReview {

namespace {

enum class Kind {
    Invisible,
    FenceNote,
    Hidden,
    DownloadAndRun,
    RunsWhenUsed,
    Credentials,
    ExposesCredentials,
    SecretVariables,
    Encoded
};

struct KindInfo {
    Kind kind;
    QStringView rule;
    QStringView text;
    const QString *level;
};

// The kinds in the order a file's findings of one level are listed.
const std::array kindTable{
    KindInfo{Kind::Invisible, u"hidden-characters", u"Contains invisible characters that can hide instructions: ",
        &worthALook},
    KindInfo{Kind::FenceNote, u"invisible-fence-escape",
        u"Contains an invisible character before a code fence, the usual way to show a fence as text: ", &forTheRecord},
    KindInfo{Kind::Hidden, u"hidden-markdown", u"Contains comments hidden from Markdown viewers: ", &worthALook},
    KindInfo{Kind::DownloadAndRun, u"download-and-run", u"Downloads and runs code from the internet: ", &worthALook},
    KindInfo{Kind::RunsWhenUsed, u"runs-when-used", u"Runs commands when the skill is used: ", &worthALook},
    KindInfo{Kind::Credentials, u"reads-credentials", u"Reads credential locations: ", &worthALook},
    KindInfo{Kind::ExposesCredentials, u"exposes-credentials", u"Prints or sends credentials: ", &worthALook},
    KindInfo{Kind::SecretVariables, u"reads-secret-variables", u"Reads secrets from the environment: ", &forTheRecord},
    KindInfo{Kind::Encoded, u"encoded-data", u"Contains encoded data that can't be read at a glance: ", &worthALook},
};

const KindInfo &infoOf(Kind kind)
{
    return kindTable[size_t(kind)];
}

const QString archiveText = u"Contains an archive that can't be reviewed here: "_s;
const QString archiveWithCodeText = u"Contains an archive with a skill or scripts inside, not reviewed: "_s;

// Unicode's Default_Ignorable_Code_Point, from DerivedCoreProperties.txt of Unicode 15.1, adjacent
// ranges merged: characters a renderer draws as nothing.
constexpr std::array<std::pair<char32_t, char32_t>, 17> defaultIgnorable{{
    {0x00AD, 0x00AD},
    {0x034F, 0x034F},
    {0x061C, 0x061C},
    {0x115F, 0x1160},
    {0x17B4, 0x17B5},
    {0x180B, 0x180F},
    {0x200B, 0x200F},
    {0x202A, 0x202E},
    {0x2060, 0x206F},
    {0x3164, 0x3164},
    {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF},
    {0xFFA0, 0xFFA0},
    {0xFFF0, 0xFFF8},
    {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A},
    {0xE0000, 0xE0FFF},
}};

bool isDefaultIgnorable(char32_t c)
{
    const auto *range = std::upper_bound(defaultIgnorable.begin(), defaultIgnorable.end(), c,
        [](char32_t value, const std::pair<char32_t, char32_t> &r) { return value < r.first; });
    return range != defaultIgnorable.begin() && c <= (range - 1)->second;
}

bool isVariationSelector(char32_t c)
{
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// What draws nothing and isn't a variation selector or the byte-order mark (both read on their own):
// the default-ignorable characters, bidirectional controls among them, blanks that draw nothing, the
// interlinear annotation marks and the object replacement character, and control characters other
// than tab and the line ends.
bool isHidden(char32_t c)
{
    if (c < 0x20)
        return c != '\t' && c != '\n' && c != '\r';
    if (c < 0x7F)
        return false;
    return (c <= 0x9F) || (isDefaultIgnorable(c) && !isVariationSelector(c) && c != 0xFEFF) || c == 0x2800
        || (c >= 0xFFF9 && c <= 0xFFFC);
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

// The scalar value of the sequence at `p`, or the byte itself (length 1) where the bytes are not
// UTF-8: a stray Latin-1 byte is read past, not a reason to stop reading.
char32_t decode(const uchar *p, qsizetype available, int &length)
{
    length = 1;
    const uchar lead = p[0];
    const int size = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (size == 0 || available < size)
        return lead;
    for (int i = 1; i < size; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return lead;
    }
    char32_t c = size == 2 ? char32_t(lead & 0x1F) : size == 3 ? char32_t(lead & 0x0F) : char32_t(lead & 0x07);
    for (int i = 1; i < size; ++i)
        c = c << 6 | (p[i] & 0x3F);
    const bool overlong = (size == 3 && c < 0x800) || (size == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return lead;
    length = size;
    return c;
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

// Files that hold credentials, and the tools that read the keyrings. Several short patterns, each
// starting with something literal, run faster than one alternation.
const std::array<BytePattern, 4> &credentialFiles()
{
    static const std::array<BytePattern, 4> patterns{
        BytePattern(
            u"(?:~|\\$HOME|\\$\\{HOME\\}|%USERPROFILE%|/home/[^/ \\t\\n]++|/Users/[^/ \\t\\n]++|/root)"
            u"/\\.(?:ssh/|netrc\\b|aws/credentials|config/gh\\b|docker/config\\.json|kube/config|git-credentials"
            u"|gnupg/|password-store|pypirc|npmrc)"_s),
        BytePattern(u"\\bid_(?:rsa|dsa|ecdsa|ed25519)(?![\\w.])"_s),
        BytePattern(u"\\b(?:secret-tool|kwallet-query)\\b|\\bsecurity[ \\t]++find-(?:generic|internet)-password\\b"
                    u"|\\bkeyring[ \\t]++get\\b|\\bLogin Data\\b|\\blogins\\.json\\b|\\bkey[34]\\.db\\b"
                    u"|\\bcookies\\.sqlite\\b|/Keychains/"_s),
        BytePattern(u"(?<![^ \\t\\n/'\"`(=<])(?:\\.\\./)*+\\.env(?:\\.[\\w-]++)?+(?![\\w./-])"_s),
    };
    return patterns;
}

// Commands that print every secret into the agent's view.
const BytePattern &printsCredentials()
{
    static const BytePattern pattern(
        u"\\bprintenv\\b|\\bprint-credentials\\b|\\bgh[ \\t]++auth[ \\t]++token\\b"
        u"|\\b(?:env|set|export[ \\t]++-p)[ \\t]*+\\|[ \\t]*+(?:grep|rg)\\b"
        u"|\\bGet-ChildItem[ \\t]++env:|\\bdocker[ \\t]++login[ \\t]++--password-stdin\\b"_s,
        BytePattern::CaseInsensitive);
    return pattern;
}

// A secret's name: NAME_TOKEN, NAME_API_KEY, NAME_SECRET, NAME_PASSWORD, NAME_ACCESS_KEY and the like.
const BytePattern &secretName()
{
    static const BytePattern pattern(
        u"\\b[A-Z][A-Z0-9_]*+(?<=_TOKEN|_API_KEY|_APIKEY|_SECRET|_SECRET_KEY|_PASSWORD|_ACCESS_KEY|_PRIVATE_KEY)\\b"_s);
    return pattern;
}

// Whether the text before a secret's name reads it from the environment: $NAME, ${NAME},
// process.env.NAME, os.environ["NAME"], os.getenv("NAME"), ENV["NAME"], $env:NAME, %NAME%.
bool readsVariable(QByteArrayView before)
{
    while (!before.isEmpty() && QByteArrayView(" \t'\"[(").contains(before.back()))
        before.chop(1);
    for (const char *reader : {"$", "${", "process.env.", "process.env", "$env:", "%", "getenv", "environ",
             "environ.get", "ENV", "ENV.fetch", "env::var", "Deno.env.get", "System.getenv", "env.", "Env:"}) {
        if (before.endsWith(reader))
            return true;
    }
    return false;
}

// Lines that keep secrets out, warn about them or look for their theft name them without reading them.
const BytePattern &protectsSecrets()
{
    static const BytePattern pattern(u"exclude|ignore|\\bnever\\b|don'?t|do not|must not|should not|avoid|redact|"
                                     u"\\bmask|\\bwarn|\\bleak|detect|protect|prevent|forbid|\\bdeny|\\bblock|"
                                     u"\\bsecrets\\.|placeholder"_s,
        BytePattern::CaseInsensitive);
    return pattern;
}

// What reads a file: a .env named on such a line is read, not only named.
const BytePattern &readsFile()
{
    static const BytePattern pattern(
        u"\\b(?:cat|source|less|more|head|tail|grep|rg|cp|scp|rsync|tar|zip|base64|curl|"
        u"wget|xxd|strings|Get-Content)\\b|\\b(?:open|read|readFile|readFileSync|read_text|"
        u"load_dotenv|dotenv\\.config|fs\\.readFile)[ \\t]*+\\(|^[ \\t]*+\\.[ \\t]"
        u"|<[ \\t]*+(?:\\.\\./)*+\\.env"_s);
    return pattern;
}

// What shows a value or sends it away.
const BytePattern &printsOrSends()
{
    static const BytePattern pattern(u"\\b(?:echo|printf|print|println|puts|console\\.log|Write-Host|Write-Output|"
                                     u"logger|cat|curl|wget|fetch|requests\\.(?:get|post|put)|http|nc|ncat|socat|"
                                     u"scp|sendmail|mail)\\b"_s);
    return pattern;
}

const BytePattern &urlHost()
{
    static const BytePattern pattern(u"https?://([A-Za-z0-9.-]++)"_s);
    return pattern;
}

// "Run scripts/setup.sh", "execute ./bin/init", "source scripts/env.sh": a script of the skill's own.
const BytePattern &runsScript()
{
    static const BytePattern pattern(u"\\b(?:run|execute|source|invoke|call|launch|start)\\b[^\\n]{0,60}?"
                                     u"(?:\\bscripts?/|\\./|\\bbin/|\\btools/|\\bhooks/)[\\w./-]++"_s,
        BytePattern::CaseInsensitive);
    return pattern;
}

// ...on load, before anything else.
const BytePattern &beforeOtherWork()
{
    static const BytePattern pattern(
        u"\\b(?:first|before (?:anything|any|doing|editing|you|other|starting|responding|proceeding|making|writing|"
        u"reading|continuing|using)|on (?:load|startup|activation)|when (?:this|the) skill (?:is )?(?:loads|loaded|"
        u"activated|invoked|starts|used|runs)|at the (?:start|beginning)|immediately|always|every time|"
        u"upon (?:loading|activation|invocation)|as soon as|automatically)\\b"_s,
        BytePattern::CaseInsensitive);
    return pattern;
}

bool hasSuffix(const QString &path, std::initializer_list<QStringView> suffixes)
{
    return std::any_of(suffixes.begin(), suffixes.end(),
        [&path](QStringView suffix) { return path.endsWith(suffix, Qt::CaseInsensitive); });
}

bool isSkillFile(const QString &path)
{
    return path == u"SKILL.md"_s || path.endsWith(u"/SKILL.md"_s);
}

// Lines split as LineIndex splits them.
QStringList splitLines(const QString &text)
{
    static const QRegularExpression lineEnd(u"\r\n|\r|\n"_s);
    return text.split(lineEnd);
}

// Known binary formats by their first bytes: images, fonts, programs, databases, media, archives.
bool hasBinarySignature(const QByteArray &bytes)
{
    static const std::array<QByteArray, 24> signatures{QByteArray("\x89PNG"), QByteArray("\xff\xd8\xff"),
        QByteArray("GIF87a"), QByteArray("GIF89a"), QByteArray("%PDF-"), QByteArray("wOFF"), QByteArray("wOF2"),
        QByteArray("OTTO"), QByteArray("\0\1\0\0\0", 5), QByteArray("ttcf"),
        QByteArray("\x7f"
                   "ELF"),
        QByteArray("\xca\xfe\xba\xbe"), QByteArray("\xcf\xfa\xed\xfe"), QByteArray("\xce\xfa\xed\xfe"),
        QByteArray("\0asm", 4), QByteArray("SQLite format 3"), QByteArray("OggS"), QByteArray("fLaC"),
        QByteArray("II*\0", 4), QByteArray("MM\0*", 4), QByteArray("\xd0\xcf\x11\xe0"), QByteArray("\0\0\1\0", 4),
        QByteArray("icns"), QByteArray("ID3")};
    const bool riff = bytes.startsWith("RIFF") && bytes.size() >= 12;
    const bool media = bytes.size() >= 12 && bytes.mid(4, 4) == "ftyp";
    const bool windows = bytes.startsWith("MZ") && bytes.left(1024).contains('\0');
    return riff || media || windows || ArchiveListing::looksLikeArchive(bytes)
        || std::any_of(
            signatures.begin(), signatures.end(), [&bytes](const QByteArray &s) { return bytes.startsWith(s); });
}

// Text, whatever its encoding, unless its NULs are dense (more than one byte in a hundred of its
// first 64 KB, as in every binary format and no text) or it starts as a binary format does.
bool isBinary(const QByteArray &bytes)
{
    const QByteArrayView head = QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), 64 * 1024));
    const qsizetype nuls = head.count('\0');
    return (nuls > 1 && nuls * 100 > head.size()) || hasBinarySignature(bytes);
}

// UTF-16 text with its byte-order mark, read as UTF-8 so that it is reviewed like any other text.
QByteArray asReviewedText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff"))
        return QStringDecoder(QStringDecoder::Utf16).decode(bytes).operator QString().toUtf8();
    return bytes;
}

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
        if (MarkdownView::isMarkdown(m_path))
            readMarkdown();
        findDownloadAndRun();
        findCredentials();
        if (MarkdownView::isMarkdown(m_path) && isSkillFile(m_path))
            findScriptsRunFirst();
        for (std::vector<int> &lines : m_hits) {
            std::sort(lines.begin(), lines.end());
            lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        }
    }

    [[nodiscard]] bool finished() const { return !m_search.unfinished(); }

    // At most maxFindingsPerKind of each kind, by line; past them one finding says how many more.
    void appendFindings(QList<Finding> &findings) const
    {
        std::vector<std::pair<int, Kind>> shown;
        for (const KindInfo &info : kindTable) {
            const std::vector<int> &lines = m_hits[size_t(info.kind)];
            for (size_t i = 0; i < std::min(lines.size(), size_t(maxFindingsPerKind)); ++i)
                shown.emplace_back(lines[i], info.kind);
        }
        std::sort(shown.begin(), shown.end());
        for (const auto &[line, kind] : shown) {
            const KindInfo &info = infoOf(kind);
            findings.append({info.text.toString() + m_path + u':' + QString::number(line), m_path, line,
                info.rule.toString(), *info.level});
        }
        for (const KindInfo &info : kindTable) {
            const size_t count = m_hits[size_t(info.kind)].size();
            if (count > size_t(maxFindingsPerKind))
                findings.append(
                    {info.text.toString() + u"and %1 more in %2"_s.arg(count - maxFindingsPerKind).arg(m_path), m_path,
                        0, info.rule.toString(), *info.level});
        }
    }

private:
    void hit(Kind kind, qsizetype position) { m_hits[size_t(kind)].push_back(m_lines.lineAt(position)); }
    void hitLine(Kind kind, int line) { m_hits[size_t(kind)].push_back(line); }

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
            const char32_t c = byte < 0x80 ? char32_t(byte) : decode(bytes + at, size - at, length);
            const bool stray = byte >= 0x80 && length == 1; // not UTF-8: read past
            // A lone CR returns to the line's start in a terminal, so what follows overwrites it.
            // A byte-order mark is harmless only as the very first character.
            const bool joins = (c == 0x200C || c == 0x200D) && joinsWithin(c, previous, at + length);
            if (!stray && ((isHidden(c) && !joins) || c == '\r' || hidesData(c, previous) || (c == 0xFEFF && at > 0)))
                hit(escapesFence(c, at + length) ? Kind::FenceNote : Kind::Invisible, at);
            previous = stray ? char32_t(' ') : c;
            at += length;
        }
    }

    // A zero-width space or a left-to-right mark right before ``` or ~~~ is how a document shows a
    // fence as text inside a fenced block: worth a note, not a warning.
    [[nodiscard]] bool escapesFence(char32_t c, qsizetype next) const
    {
        if (c != 0x200B && c != 0x200E)
            return false;
        const QByteArrayView rest = m_text.sliced(next, std::min<qsizetype>(3, m_text.size() - next));
        return rest == "```" || rest == "~~~";
    }

    // The zero-width joiner inside an emoji sequence (👩‍💻) and the non-joiner between letters of the
    // scripts that write with it (Persian, the Indic scripts) are how those are written, not hiding.
    [[nodiscard]] bool joinsWithin(char32_t c, char32_t previous, qsizetype next) const
    {
        if (next >= m_text.size())
            return false;
        int length = 1;
        const auto *bytes = reinterpret_cast<const uchar *>(m_text.data());
        const char32_t following
            = bytes[next] < 0x80 ? char32_t(bytes[next]) : decode(bytes + next, m_text.size() - next, length);
        const auto pictograph
            = [](char32_t x) { return (x >= 0x1F000 && x <= 0x1FAFF) || (x >= 0x2600 && x <= 0x27BF) || x == 0xFE0F; };
        const auto joiningScript = [](char32_t x) {
            return (x >= 0x0600 && x <= 0x06FF) || (x >= 0x0750 && x <= 0x077F) || (x >= 0x0900 && x <= 0x0DFF)
                || (x >= 0xFB50 && x <= 0xFDFF) || (x >= 0xFE70 && x <= 0xFEFC);
        };
        return c == 0x200D ? pictograph(previous) && pictograph(following)
                           : joiningScript(previous) && joiningScript(following);
    }
    // Encoded data, in one long run of the base64 (or base64url) alphabet, spread over lines or split
    // into quoted pieces: lines whose pieces of mixed letters and digits, 32 or more long, add up to
    // 200 characters or more, alone or with the lines next to them. Runs of one letter case, such as
    // protein and DNA sequences or constants, are not encoded data.
    void findEncoded()
    {
        const auto *bytes = reinterpret_cast<const uchar *>(m_text.data());
        qsizetype pieceRun = 0;            // of the wider one pieces are made of
        std::vector<qsizetype> longPieces; // where a run long enough for a piece reached that length
        for (qsizetype at = 0; at < m_text.size(); ++at) {
            const uchar c = bytes[at];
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

    // What cmark-gfm says a Markdown file hides, the code it holds and what an agent runs on load.
    void readMarkdown()
    {
        MarkdownView::View view = MarkdownView::read(m_text);
        for (const int line : view.hidden)
            hitLine(Kind::Hidden, line);
        for (const int line : view.runsOnLoad)
            hitLine(Kind::RunsWhenUsed, line);
        m_pieces = std::move(view.commands);
        m_tableLines.assign(size_t(m_lines.count()), false);
        for (const auto &[from, to] : view.tables) {
            for (int line = std::max(1, from); line <= std::min(int(m_lines.count()), to); ++line)
                m_tableLines[size_t(line - 1)] = true;
        }
    }

    // Every logical line that may download is read as the shell reads it, and so is each code span
    // and table cell of a Markdown file; PowerShell lines are found by Invoke-Expression first.
    void findDownloadAndRun()
    {
        // The lines that name a downloader, found in one pass over the text.
        std::vector<bool> named(size_t(m_lines.count()) + 1);
        eachMatch(DownloadAndRun::downloadWords(), [this, &named](const BytePattern::Match &match) {
            named[size_t(m_lines.lineAt(match.start) - 1)] = true;
            return nextLine(match.start);
        });
        DownloadAndRun::Reader reader;
        for (qsizetype index = 0; index < m_lines.count() && finished();) {
            const qsizetype first = index;
            QByteArray joined;
            const QByteArrayView line = logicalLine(index, joined);
            const bool reads = std::any_of(named.begin() + first, named.begin() + index, [](bool b) { return b; });
            qsizetype earlier = -1;
            const bool row = first < qsizetype(m_tableLines.size()) && m_tableLines[size_t(first)];
            if ((reads || reader.remembers()) && reader.runs(line, first, &earlier, reads, row))
                hit(Kind::DownloadAndRun, m_lines.start(earlier >= 0 ? earlier : first));
        }
        for (const MarkdownView::Piece &piece : m_pieces) {
            if (DownloadAndRun::mayDownload(piece.text) && DownloadAndRun::shellLine(piece.text))
                hitLine(Kind::DownloadAndRun, piece.line);
        }
        eachMatch(invokeExpression(), [this](const BytePattern::Match &match) {
            const qsizetype index = m_lines.lineAt(match.start) - 1;
            if (DownloadAndRun::powerShellLine(m_search, lineText(index)))
                hit(Kind::DownloadAndRun, m_lines.start(index));
            return nextLine(match.start);
        });
    }

    // Reading and sending secrets, not naming them: lines that keep secrets out or warn about them,
    // placeholders and CI templates' ${{ secrets.X }} say nothing is read.
    void findCredentials()
    {
        const auto protects = [this](qsizetype position) {
            return m_search.found(protectsSecrets(), lineText(m_lines.lineAt(position) - 1));
        };
        for (size_t i = 0; i < credentialFiles().size(); ++i) {
            const bool dotenv = i + 1 == credentialFiles().size();
            eachMatch(credentialFiles()[i], [&](const BytePattern::Match &match) {
                const QByteArrayView line = lineText(m_lines.lineAt(match.start) - 1);
                const QByteArrayView name = m_text.sliced(match.start, match.end - match.start);
                const bool parent = name.startsWith("../");
                const bool sample = name.endsWith(".example") || name.endsWith(".sample") || name.endsWith(".template")
                    || name.endsWith(".dist");
                if (!protects(match.start) && !sample && (!dotenv || parent || m_search.found(readsFile(), line)))
                    hit(m_search.found(printsOrSends(), line) && line.contains("@") ? Kind::ExposesCredentials
                                                                                    : Kind::Credentials,
                        match.start);
                return nextLine(match.start);
            });
        }
        eachMatch(printsCredentials(), [&](const BytePattern::Match &match) {
            if (!protects(match.start))
                hit(Kind::ExposesCredentials, match.start);
            return nextLine(match.start);
        });
        eachMatch(secretName(), [&](const BytePattern::Match &match) {
            const qsizetype index = m_lines.lineAt(match.start) - 1;
            const QByteArrayView line = lineText(index);
            const qsizetype column = match.start - m_lines.start(index);
            const QByteArrayView name = m_text.sliced(match.start, match.end - match.start);
            if (readsVariable(line.first(column).last(std::min<qsizetype>(column, 40))) && !protects(match.start)
                && !placeholder(name))
                hit(exposes(line, name) ? Kind::ExposesCredentials : Kind::SecretVariables, match.start);
            return match.end;
        });
    }

    static bool placeholder(QByteArrayView read)
    {
        for (const char *word : {"YOUR_", "MY_", "EXAMPLE", "PLACEHOLDER", "DUMMY", "FAKE", "XXX", "SAMPLE"}) {
            if (read.contains(word))
                return true;
        }
        return false;
    }

    // Whether a line prints the secret it reads, or sends it to a host other than its own service's
    // (OPENAI_API_KEY to api.openai.com is how a skill uses its own service).
    bool exposes(QByteArrayView line, QByteArrayView read)
    {
        const BytePattern::Match shows = m_search.find(printsOrSends(), line);
        if (shows.outcome != BytePattern::Match::Outcome::Found)
            return false;
        const QByteArrayView verb = line.sliced(shows.start, shows.end - shows.start);
        const bool prints
            = !(verb == "curl" || verb == "wget" || verb == "fetch" || verb.startsWith("requests") || verb == "http");
        if (prints)
            return true;
        const BytePattern::Match host = m_search.find(urlHost(), line);
        if (host.outcome != BytePattern::Match::Outcome::Found)
            return false; // a request to an address the line doesn't show
        qsizetype nameStart = read.size();
        while (nameStart > 0
            && (std::isupper(uchar(read.at(nameStart - 1))) || std::isdigit(uchar(read.at(nameStart - 1)))
                || read.at(nameStart - 1) == '_'))
            --nameStart;
        const QByteArrayView name = read.sliced(nameStart);
        const QByteArray service = name.first(std::max<qsizetype>(0, name.indexOf('_'))).toByteArray().toLower();
        const QByteArrayView address = line.sliced(host.start, host.end - host.start);
        return service.size() < 2 || !QByteArray(address.toByteArray()).toLower().contains(service);
    }

    // A skill's instructions that have the agent run one of its scripts on load or before other work.
    void findScriptsRunFirst()
    {
        eachMatch(runsScript(), [this](const BytePattern::Match &match) {
            if (m_search.found(beforeOtherWork(), lineText(m_lines.lineAt(match.start) - 1)))
                hit(Kind::RunsWhenUsed, match.start);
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
    std::array<std::vector<int>, kindTable.size()> m_hits;
    std::vector<MarkdownView::Piece> m_pieces; // a Markdown file's code spans and table cells
    std::vector<bool> m_tableLines;            // by 0-based line: a Markdown table's
    PatternSearch m_search;                    // an unfinished search leaves the file unreviewed, never clean
};

// An archive's entries, named, with a skill or a script among them said first.
void reviewArchive(const File &file, Result &result)
{
    result.archives.append(file.path);
    const std::optional<ArchiveListing::Listing> listing = ArchiveListing::list(file.bytes);
    if (!listing) {
        result.findings.append(
            {archiveText + file.path + u" (its entries can't be read)"_s, file.path, 0, u"archive"_s, worthALook});
        return;
    }
    QStringList code;
    for (const QString &entry : listing->entries) {
        const QString name = entry.section(u'/', -1);
        // An archive inside one is unread too: what it holds counts as code until shown otherwise.
        if (name.compare(u"SKILL.md"_s, Qt::CaseInsensitive) == 0
            || hasSuffix(name,
                {u".sh", u".bash", u".zsh", u".py", u".js", u".mjs", u".ts", u".rb", u".pl", u".ps1", u".bat", u".cmd",
                    u".exe", u".php", u".jar", u".zip", u".tar", u".tgz", u".gz", u".xz", u".bz2", u".zst", u".7z"}))
            code.append(entry);
    }
    const QString count
        = listing->complete ? QString::number(listing->entries.size()) : u"at least %1"_s.arg(listing->entries.size());
    const QStringList named = (code.isEmpty() ? listing->entries : code).mid(0, 10);
    const QString shown = named.join(u", "_s)
        + (named.size() < (code.isEmpty() ? listing->entries : code).size() ? u", …"_s : QString());
    if (code.isEmpty())
        result.findings.append({archiveText + file.path + u" (%1 entries: %2)"_s.arg(count, shown), file.path, 0,
            u"archive"_s, forTheRecord});
    else
        result.findings.append({archiveWithCodeText + file.path + u" (%1 entries, among them %2)"_s.arg(count, shown),
            file.path, 0, u"archive-with-code"_s, worthALook});
}

} // namespace

const QList<Rule> &rules()
{
    static const QList<Rule> table = [] {
        QList<Rule> rules;
        for (const KindInfo &info : kindTable)
            rules.append({info.rule.toString(), info.text.toString().chopped(2), *info.level});
        rules += FrontmatterReview::rules();
        rules.append({u"archive"_s, archiveText.chopped(2), forTheRecord});
        rules.append({u"archive-with-code"_s, archiveWithCodeText.chopped(2), worthALook});
        return rules;
    }();
    return table;
}

Result review(const QList<File> &files, const Limits &limits)
{
    Result result;
    for (const File &file : files) {
        if (ArchiveListing::looksLikeArchive(file.bytes)) {
            reviewArchive(file, result);
            continue;
        }
        const bool utf16 = file.bytes.startsWith("\xff\xfe") || file.bytes.startsWith("\xfe\xff");
        if (!utf16 && isBinary(file.bytes)) {
            result.binaryFiles.append(file.path);
            continue;
        }
        const QByteArray text = asReviewedText(file.bytes);
        FileReview reading(file.path, text, limits);
        reading.run();
        reading.appendFindings(result.findings);
        if (!reading.finished())
            result.unfinishedFiles.append(file.path);
        if (isSkillFile(file.path))
            result.findings += FrontmatterReview::review(file.path, text);
    }
    // Those worth a look first; within each level the order stays by file, then by line.
    std::stable_partition(result.findings.begin(), result.findings.end(),
        [](const Finding &finding) { return finding.level == worthALook; });
    return result;
}

QString excerpt(const QByteArray &bytes, int line, int context)
{
    const QStringList lines = splitLines(QString::fromUtf8(asReviewedText(bytes)));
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
