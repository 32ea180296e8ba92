// SPDX-License-Identifier: MIT
#include "skillnames.h"

#include "skills/core/skilllimits.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace SkillNames {

bool safeName(const QString &text)
{
    static const QRegularExpression pattern(uR"(\A[a-z0-9]+(?:-[a-z0-9]+)*\z)"_s);
    return text.size() <= SkillLimits::maxNameLength && pattern.match(text).hasMatch();
}

bool safeRelative(const QString &path)
{
    if (path.isEmpty() || path.startsWith(u'/'))
        return false;
    if (path.contains(u'\\') || path.contains(QChar(u'\0')))
        return false;
    // Control, bidirectional and zero-width characters would make a path read as another one, in a
    // list and in the directory digest's text alike.
    for (const char32_t c : path.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            return false;
    }
    const QStringList pieces = path.split(u'/');
    for (const QString &piece : pieces) {
        if (piece.isEmpty() || piece == u"."_s || piece == u".."_s)
            return false;
    }
    return !pieces.contains(u".git"_s);
}

} // namespace SkillNames
