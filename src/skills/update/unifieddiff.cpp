// SPDX-License-Identifier: MIT
#include "unifieddiff.h"

#include "platform/text.h"

#include <QList>

#include <dtl/dtl.hpp>

#include <sstream>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace UnifiedDiff {

namespace {

std::optional<std::vector<std::string>> textLines(const QByteArray &bytes)
{
    if (bytes.size() > maxFileBytes || bytes.contains('\0') || !strictUtf8(bytes))
        return std::nullopt;
    std::vector<std::string> lines;
    if (bytes.isEmpty())
        return lines;
    for (const QByteArray &line : bytes.split('\n'))
        lines.emplace_back(line.constData(), size_t(line.size()));
    if (bytes.endsWith('\n'))
        lines.pop_back(); // the final line feed ends the last line rather than starting another
    return lines;
}

} // namespace

std::optional<QString> between(const QByteArray &before, const QByteArray &after)
{
    const std::optional<std::vector<std::string>> a = textLines(before);
    const std::optional<std::vector<std::string>> b = textLines(after);
    if (!a || !b)
        return std::nullopt;
    dtl::Diff<std::string, std::vector<std::string>> diff(*a, *b);
    diff.onHuge();
    diff.compose();
    diff.composeUnifiedHunks();
    std::ostringstream out;
    diff.printUnifiedFormat(out);

    QString text = QString::fromStdString(out.str());
    // An empty side's range starts at line 0, as git and GNU diff write it; dtl says 1. Such a diff is
    // one hunk, so only its header, the first line, is rewritten: never a line of the file.
    const qsizetype headerEnd = text.indexOf(u'\n');
    if (a->empty() && text.startsWith(u"@@ -1,0 "_s))
        text.replace(0, 8, u"@@ -0,0 "_s);
    if (b->empty() && headerEnd > 0) {
        const qsizetype range = text.lastIndexOf(u" +1,0 @@"_s, headerEnd);
        if (range >= 0)
            text.replace(range, 8, u" +0,0 @@"_s);
    }
    if (text.size() > maxDiffBytes)
        text = text.left(text.lastIndexOf(u'\n', maxDiffBytes) + 1) + u"… the rest of this diff is not shown\n"_s;
    return text;
}

} // namespace UnifiedDiff
