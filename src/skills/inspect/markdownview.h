// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// What a Markdown file shows and what it only holds, as GitHub's own Markdown library (cmark-gfm,
// with the table, strikethrough, autolink, tagfilter and tasklist extensions) parses it: the text an
// agent reads but the rendered page never shows, the code an agent may run, and what an agent runs
// as soon as it loads the file. Code blocks and code spans are exactly what cmark-gfm says.
namespace MarkdownView {

struct Piece {
    QByteArray text;
    int line = 0; // 1-based, in the file's own numbering
};

struct View {
    // Where hidden text starts: HTML comments and what browsers read as comments (<?…>, <!X…>,
    // CDATA) in raw HTML, link reference definitions that show nothing of themselves (unused, or
    // carrying a title), and link titles, seen only on hover.
    std::vector<int> hidden;
    // Inline code spans and table cells, each read as a command line of its own.
    std::vector<Piece> commands;
    // !`command` spans and ```! blocks, which Claude Code runs when the skill loads.
    std::vector<int> runsOnLoad;
    // The first and last line of each table's rows.
    std::vector<std::pair<int, int>> tables;
};

// Whether GitHub renders a file of that name as Markdown.
[[nodiscard]] bool isMarkdown(const QString &path);
[[nodiscard]] View read(QByteArrayView text);

} // namespace MarkdownView
