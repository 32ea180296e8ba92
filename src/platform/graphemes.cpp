// SPDX-License-Identifier: MIT
#include "graphemes.h"

#include <QTextBoundaryFinder>

namespace Graphemes {

qsizetype count(const QString &text)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype characters = 0;
    while (boundaries.toNextBoundary() != -1)
        ++characters;
    return characters;
}

QString left(const QString &text, qsizetype limit)
{
    if (limit <= 0)
        return {};
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype characters = 0;
    while (boundaries.toNextBoundary() != -1) {
        if (++characters == limit)
            return text.left(boundaries.position());
    }
    return text;
}

} // namespace Graphemes
