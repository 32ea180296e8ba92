// SPDX-License-Identifier: MIT
#include "terminaltext.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace TerminalText {

namespace {

// Tab and line feed lie below 0x20, so they count as hidden too; escapeJson makes its own
// exception for the line feed.
bool isHidden(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || QChar::category(c) == QChar::Other_Format;
}

QString hex(uint value, int digits)
{
    return QString::number(value, 16).rightJustified(digits, u'0');
}

} // namespace

QString clean(const QString &text)
{
    QString result;
    result.reserve(text.size());
    // Walks code points, not UTF-16 units, so a character outside the basic plane is judged once
    // and gets one eight-digit escape: U+E0041 becomes \U000e0041.
    for (const char32_t c : text.toUcs4()) {
        if (!isHidden(c))
            result += QString::fromUcs4(&c, 1);
        else if (c < 0x100)
            result += u"\\x"_s + hex(c, 2);
        else if (c < 0x10000)
            result += u"\\u"_s + hex(c, 4);
        else
            result += u"\\U"_s + hex(c, 8);
    }
    return result;
}

QByteArray escapeJson(const QByteArray &json)
{
    const QString text = QString::fromUtf8(json);
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        const qsizetype units = pair ? 2 : 1;
        // Line breaks between members are the document's own layout; inside strings JSON has escaped them.
        if (isHidden(c) && c != u'\n') {
            for (qsizetype unit = 0; unit < units; ++unit)
                result += u"\\u"_s + hex(text.at(i + unit).unicode(), 4);
        } else {
            result += text.mid(i, units);
        }
        // Skips the low half of a pair, which has been handled with its high half.
        i += units - 1;
    }
    return result.toUtf8();
}

} // namespace TerminalText
