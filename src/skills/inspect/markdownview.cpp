// SPDX-License-Identifier: MIT
#include "markdownview.h"

#include <QStringList>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <string>

using namespace Qt::StringLiterals;

namespace MarkdownView {

namespace {

struct ParserDeleter {
    void operator()(cmark_parser *parser) const { cmark_parser_free(parser); }
};
struct NodeDeleter {
    void operator()(cmark_node *node) const { cmark_node_free(node); }
};
struct IterDeleter {
    void operator()(cmark_iter *iter) const { cmark_iter_free(iter); }
};

// The document as github.com parses it.
std::unique_ptr<cmark_node, NodeDeleter> parse(QByteArrayView text)
{
    // Registration fills a global table once; a static's initialisation is thread-safe.
    static const bool registered = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    Q_UNUSED(registered);
    const std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    for (const char *name : {"table", "strikethrough", "autolink", "tagfilter", "tasklist"}) {
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    cmark_parser_feed(parser.get(), text.data(), size_t(text.size()));
    return std::unique_ptr<cmark_node, NodeDeleter>(cmark_parser_finish(parser.get()));
}

QByteArrayView literalOf(cmark_node *node)
{
    const char *literal = cmark_node_get_literal(node);
    return literal ? QByteArrayView(literal) : QByteArrayView();
}

QByteArrayView typeOf(cmark_node *node)
{
    return QByteArrayView(cmark_node_get_type_string(node));
}

// Where, in raw HTML, a browser starts something it never shows: a comment ("<!-->" and "<!--->"
// close at once and "--!>" closes too, as browsers read them), <?…>, <!X…> and <![CDATA[…]]>. The
// XML declaration and a doctype hide nothing.
std::vector<qsizetype> commentsIn(QByteArrayView html)
{
    std::vector<qsizetype> starts;
    for (qsizetype at = html.indexOf('<'); at >= 0 && at + 1 < html.size(); at = html.indexOf('<', at + 1)) {
        const QByteArrayView rest = html.sliced(at);
        if (rest.startsWith("<!--")) {
            starts.push_back(at);
            const QByteArrayView body = rest.sliced(4);
            qsizetype close = body.startsWith(">") ? 1 : body.startsWith("->") ? 2 : -1;
            if (close < 0) {
                const qsizetype dash = body.indexOf("-->");
                const qsizetype bang = body.indexOf("--!>");
                close = dash >= 0 && (bang < 0 || dash < bang) ? dash + 3 : bang >= 0 ? bang + 4 : -1;
            }
            if (close < 0)
                break;
            at += 4 + close - 1;
            continue;
        }
        const QByteArrayView lower = rest.first(std::min<qsizetype>(rest.size(), 10));
        const bool declaration = lower.startsWith("<?xml ") || lower.startsWith("<?xml?")
            || QString::fromLatin1(lower).startsWith(u"<!doctype"_s, Qt::CaseInsensitive);
        const char second = rest.at(1);
        if (!declaration
            && (second == '?' || rest.startsWith("<![CDATA[")
                || (second == '!' && rest.size() > 2 && std::isalpha(uchar(rest.at(2))))))
            starts.push_back(at);
    }
    return starts;
}

int linesBefore(QByteArrayView text, qsizetype offset)
{
    return int(text.first(offset).count('\n'));
}

QByteArrayView lineOf(QByteArrayView text, const std::vector<qsizetype> &starts, int line)
{
    const qsizetype from = starts[size_t(line - 1)];
    qsizetype end = size_t(line) < starts.size() ? starts[size_t(line)] : text.size();
    while (end > from && (text.at(end - 1) == '\n' || text.at(end - 1) == '\r'))
        --end;
    return text.sliced(from, end - from);
}

// A definition's line with its container markers (quotes, list items) taken off.
QByteArrayView definitionText(QByteArrayView line)
{
    for (;;) {
        line = line.trimmed();
        if (line.startsWith('>')) {
            line = line.sliced(1);
        } else if (line.size() > 1 && QByteArrayView("-*+").contains(line.front())
            && (line.at(1) == ' ' || line.at(1) == '\t')) {
            line = line.sliced(2);
        } else {
            qsizetype digits = 0;
            while (digits < line.size() && std::isdigit(uchar(line.at(digits))))
                ++digits;
            if (digits == 0 || digits + 1 >= line.size() || !QByteArrayView(".)").contains(line.at(digits)))
                return line;
            line = line.sliced(digits + 1);
        }
    }
}

class Walk
{
public:
    explicit Walk(QByteArrayView text)
        : m_text(text)
    {
        m_starts.push_back(0);
        // cmark-gfm numbers lines as an editor does: at LF, CRLF or a lone CR.
        for (qsizetype at = 0; at < text.size(); ++at) {
            if (text.at(at) == '\n' || (text.at(at) == '\r' && (at + 1 == text.size() || text.at(at + 1) != '\n')))
                m_starts.push_back(at + 1);
        }
        m_covered.assign(m_starts.size() + 2, false);
        m_definition.assign(m_starts.size() + 2, false);
    }

    View run()
    {
        const auto document = parse(m_text);
        if (!document)
            return {};
        const std::unique_ptr<cmark_iter, IterDeleter> iter(cmark_iter_new(document.get()));
        for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
            cmark_node *node = cmark_iter_get_node(iter.get());
            if (event == CMARK_EVENT_ENTER)
                enter(node);
            else if (cmark_node_get_type(node) == CMARK_NODE_PARAGRAPH)
                leaveParagraph(node);
        }
        findDefinitions();
        // A title is seen only on hover; one a definition gave is reported with the definition.
        for (const Piece &title : m_titles) {
            if (std::none_of(m_definitionTexts.begin(), m_definitionTexts.end(),
                    [&title](const QByteArray &text) { return text.contains(title.text); }))
                m_view.hidden.push_back(title.line);
        }
        std::sort(m_view.hidden.begin(), m_view.hidden.end());
        return std::move(m_view);
    }

private:
    void cover(cmark_node *node)
    {
        const int from = std::max(1, cmark_node_get_start_line(node));
        const int to = std::min(int(m_starts.size()), cmark_node_get_end_line(node));
        for (int line = from; line <= to; ++line)
            m_covered[size_t(line)] = true;
    }

    void enter(cmark_node *node)
    {
        const int line = cmark_node_get_start_line(node);
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_PARAGRAPH:
            m_breaks = 0;
            m_paragraph = true;
            cover(node);
            return;
        case CMARK_NODE_HEADING:
        case CMARK_NODE_THEMATIC_BREAK:
            cover(node);
            return;
        case CMARK_NODE_CODE_BLOCK: {
            cover(node);
            const char *info = cmark_node_get_fence_info(node);
            if (info && info[0] == '!')
                m_view.runsOnLoad.push_back(line);
            return;
        }
        case CMARK_NODE_HTML_BLOCK:
        case CMARK_NODE_HTML_INLINE: {
            if (cmark_node_get_type(node) == CMARK_NODE_HTML_BLOCK)
                cover(node);
            const QByteArrayView html = literalOf(node);
            if (cmark_node_get_type(node) == CMARK_NODE_HTML_INLINE)
                m_breaks += int(html.count('\n'));
            for (const qsizetype at : commentsIn(html))
                inlineAt(m_view.hidden, line + linesBefore(html, at));
            return;
        }
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            ++m_breaks;
            return;
        case CMARK_NODE_CODE: {
            m_view.commands.push_back({literalOf(node).toByteArray(), line});
            if (m_paragraph)
                m_pendingCommands.push_back(m_view.commands.size() - 1);
            cmark_node *previous = cmark_node_previous(node);
            if (previous && cmark_node_get_type(previous) == CMARK_NODE_TEXT && literalOf(previous).endsWith('!'))
                inlineAt(m_view.runsOnLoad, line);
            return;
        }
        case CMARK_NODE_TEXT:
            m_breaks += int(literalOf(node).count('\n'));
            return;
        case CMARK_NODE_LINK:
        case CMARK_NODE_IMAGE: {
            if (const char *url = cmark_node_get_url(node)) {
                m_urls.insert(std::string(url));
                // [](…) renders as nothing at all: its destination, which the agent reads, is all it has.
                if (cmark_node_get_type(node) == CMARK_NODE_LINK && showsNothing(node) && !plainAnchor(url))
                    inlineAt(m_view.hidden, line);
            }
            const char *title = cmark_node_get_title(node);
            if (title && title[0] != '\0') {
                m_titles.push_back({QByteArray(title), line});
                if (m_paragraph)
                    m_pendingTitles.push_back(m_titles.size() - 1);
            }
            return;
        }
        default:
            break;
        }
        if (typeOf(node) == "table") {
            cover(node);

        } else if (typeOf(node) == "table_row") {
            // A row's own line: the table's end line is not kept up to date as rows are added.
            m_view.tables.emplace_back(line, line);
        } else if (typeOf(node) == "table_cell") {
            m_view.commands.push_back({cellText(node), line});
        }
    }

    // Whether a link has no text to show: no children, or only blanks.
    static bool showsNothing(cmark_node *link)
    {
        for (cmark_node *child = cmark_node_first_child(link); child; child = cmark_node_next(child)) {
            if (cmark_node_get_type(child) != CMARK_NODE_TEXT || !literalOf(child).trimmed().isEmpty())
                return false;
        }
        return true;
    }

    // An empty link to a heading of the page (#usage), the old way to place an anchor.
    static bool plainAnchor(const char *url)
    {
        const QByteArrayView text(url);
        return text.startsWith('#') && text.size() <= 64
            && std::none_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '%'; });
    }

    // An inline item's line: within a paragraph, known once the paragraph ends.
    void inlineAt(std::vector<int> &lines, int line)
    {
        lines.push_back(line);
        if (m_paragraph)
            m_pending.push_back({&lines, lines.size() - 1});
    }

    // A table cell's text as an agent reads it: its text and code, escaped bars unescaped.
    static QByteArray cellText(cmark_node *cell)
    {
        QByteArray text;
        for (cmark_node *child = cmark_node_first_child(cell); child; child = cmark_node_next(child)) {
            const cmark_node_type type = cmark_node_get_type(child);
            if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE)
                text += literalOf(child).toByteArray();
            else if (type == CMARK_NODE_SOFTBREAK)
                text += ' ';
            else
                text += cellText(child);
        }
        return text;
    }

    // Link reference definitions leave their paragraph: cmark-gfm keeps its first line, so the
    // lines it holds beyond those its text breaks into are the definitions it took.
    // Its inline items were numbered from its first line, which the definitions held; they move down.
    void leaveParagraph(cmark_node *node)
    {
        const int taken = definitionsTaken(node);
        const int from = cmark_node_get_start_line(node);
        for (int line = from; line < from + taken; ++line)
            m_definition[size_t(line)] = true;
        for (const auto &[lines, index] : m_pending)
            (*lines)[index] += taken;
        for (const size_t index : m_pendingCommands)
            m_view.commands[index].line += taken;
        for (const size_t index : m_pendingTitles)
            m_titles[index].line += taken;
        m_pending.clear();
        m_pendingCommands.clear();
        m_pendingTitles.clear();
        m_paragraph = false;
    }

    [[nodiscard]] int definitionsTaken(cmark_node *node) const
    {
        const int from = cmark_node_get_start_line(node);
        const int to = std::min(int(m_starts.size()), cmark_node_get_end_line(node));
        const int taken = (to - from + 1) - (m_breaks + 1);
        const int column = cmark_node_get_start_column(node);
        if (taken <= 0 || from < 1 || column < 1)
            return 0;
        const QByteArrayView first = lineOf(m_text, m_starts, from);
        return first.size() >= column && first.at(column - 1) == '[' ? taken : 0;
    }

    // Lines no rendered block holds that define a link, and those a paragraph took: each definition
    // that shows nothing of itself (its destination used by no link) or carries a title.
    void findDefinitions()
    {
        const int count = int(m_starts.size());
        for (int line = 1; line <= count; ++line) {
            if (!m_covered[size_t(line)] && lineOf(m_text, m_starts, line).contains("]:"))
                m_definition[size_t(line)] = true;
            // A definition's title or destination may stand on the lines after it, which no block holds.
            else if (!m_covered[size_t(line)] && line > 1 && m_definition[size_t(line) - 1]
                && !definitionText(lineOf(m_text, m_starts, line)).isEmpty())
                m_definition[size_t(line)] = true;
        }
        for (int line = 1; line <= count; ++line) {
            if (!m_definition[size_t(line)])
                continue;
            m_definitionTexts.push_back(lineOf(m_text, m_starts, line).toByteArray());
            const QByteArrayView text = definitionText(lineOf(m_text, m_starts, line));
            const qsizetype colon = text.indexOf("]:");
            if (!text.startsWith('[') || colon < 0)
                continue;
            QByteArrayView rest = text.sliced(colon + 2).trimmed();
            QByteArrayView destination;
            if (rest.startsWith('<')) {
                const qsizetype close = rest.indexOf('>');
                destination = close < 0 ? rest : rest.sliced(1, close - 1);
                rest = close < 0 ? QByteArrayView() : rest.sliced(close + 1).trimmed();
            } else {
                qsizetype end = 0;
                while (end < rest.size() && rest.at(end) != ' ' && rest.at(end) != '\t')
                    ++end;
                destination = rest.first(end);
                rest = rest.sliced(end).trimmed();
            }
            const bool titleBelow = line < count && m_definition[size_t(line) + 1]
                && !definitionText(lineOf(m_text, m_starts, line + 1)).startsWith('[');
            const bool used = !destination.isEmpty() && destination != "#"
                && m_urls.count(destination.toByteArray().toStdString()) > 0;
            if (!used || !rest.isEmpty() || titleBelow)
                m_view.hidden.push_back(line);
        }
    }

    QByteArrayView m_text;
    std::vector<qsizetype> m_starts;                              // where each line starts
    std::vector<bool> m_covered;                                  // by line: held by a block that renders
    std::vector<bool> m_definition;                               // by line: taken by a link reference definition
    std::set<std::string> m_urls;                                 // of every link and image
    int m_breaks = 0;                                             // line breaks of the paragraph being read
    bool m_paragraph = false;                                     // inside one
    std::vector<std::pair<std::vector<int> *, size_t>> m_pending; // its inline items' lines
    std::vector<size_t> m_pendingCommands;
    std::vector<size_t> m_pendingTitles;
    std::vector<Piece> m_titles; // of links and images
    std::vector<QByteArray> m_definitionTexts;
    View m_view;
};

} // namespace

bool isMarkdown(const QString &path)
{
    // The extensions GitHub's markup library renders as Markdown, and those of the agents' own
    // Markdown rules (MDX, Cursor's .mdc).
    static const QStringList extensions{
        u"md"_s, u"markdown"_s, u"mdown"_s, u"mkd"_s, u"mkdn"_s, u"mdwn"_s, u"litcoffee"_s, u"mdx"_s, u"mdc"_s};
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot >= 0 && path.indexOf(u'/', dot) < 0 && extensions.contains(path.mid(dot + 1).toLower());
}

View read(QByteArrayView text)
{
    return Walk(text).run();
}

} // namespace MarkdownView
