// SPDX-License-Identifier: MIT
#include "skillformat.h"

#include "platform/graphemes.h"
#include "skills/core/skilllimits.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace SkillFormat {

namespace {

// Of a line quoted in a note, this many characters.
constexpr qsizetype maxQuotedLine = 80;

// Built once, on the first call. The comparison in warnings() is case-sensitive, so a key
// "License" is reported as undefined.
const QStringList &definedFields()
{
    static const QStringList fields{
        u"name"_s, u"description"_s, u"license"_s, u"compatibility"_s, u"metadata"_s, u"allowed-tools"_s};
    return fields;
}

// “a”, “b” and “c”
QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(u"“"_s + name + u"”"_s);
    // Needs at least one name, as takeLast() must not be called on an empty list; the callers
    // check that first. A single name comes back without "and".
    const QString last = quoted.takeLast();
    return quoted.isEmpty() ? last : quoted.join(u", "_s) + u" and "_s + last;
}

// The format counts a value's characters as code points: a letter with a vowel sign, or an emoji
// with a modifier, is one character to a reader but two or more to the format.
qsizetype codePoints(const QString &text)
{
    // Code points above U+FFFF take two UTF-16 units, and skipping the low surrogate counts them
    // once: an emoji with a skin tone modifier has four units and counts as 2.
    return std::ranges::count_if(text, [](QChar unit) { return !unit.isLowSurrogate(); });
}

} // namespace

QString folderName(const QString &skillPath)
{
    // "skills/pdf" gives "pdf". The root path "." has no folder name, and the empty string makes
    // warnings() skip its name comparison.
    return skillPath == u"."_s ? QString() : skillPath.section(u'/', -1);
}

// Each check stands alone and adds at most one note per problem kind or field, so one header can
// collect several; an empty list means that none applied.
QStringList warnings(const SkillSecurity::Frontmatter &front, const QString &folder)
{
    QStringList notes;
    if (const qsizetype count = front.readByLine.size(); count > 0)
        notes.append(
            u"The front matter isn't valid YAML: %1 %2 read as the rest of %3."_s.arg(quotedList(front.readByLine),
                count == 1 ? u"was"_s : u"were"_s, count == 1 ? u"its line"_s : u"their lines"_s));
    if (const qsizetype count = front.unreadable.size(); count > 0)
        notes.append(u"The front matter isn't valid YAML: %1 under %2 can't be read, so %3 left out."_s.arg(
            count == 1 ? u"the block"_s : u"the blocks"_s, quotedList(front.unreadable),
            count == 1 ? u"it was"_s : u"they were"_s));

    if (const qsizetype count = front.keyless.size(); count > 0) {
        // Only the first such line is quoted, shortened to maxQuotedLine; the others are just
        // counted.
        const QString first = u"“"_s + Graphemes::left(front.keyless.first(), maxQuotedLine) + u"”"_s;
        notes.append(count == 1
                ? u"The front matter isn't valid YAML: the line %1 belongs to no key, so it was left out."_s.arg(first)
                : u"The front matter isn't valid YAML: %1 lines (the first %2) belong to no key, so they were left out."_s
                      .arg(QLocale().toString(count), first));
    }
    if (!front.repeated.isEmpty())
        notes.append(u"The front matter gives %1 more than once; the last is read, and readers that refuse such a "
                     u"header read none."_s.arg(quotedList(front.repeated)));

    QStringList extra;
    // Collects every undefined key first, so that they share one note instead of getting one each.
    for (auto field = front.fields.cbegin(); field != front.fields.cend(); ++field) {
        if (!definedFields().contains(field.key()))
            extra.append(field.key());
    }
    if (!extra.isEmpty())
        notes.append(u"The front matter has %1 the Agent Skills format doesn't define: %2."_s.arg(
            extra.size() == 1 ? u"a field"_s : u"fields"_s, quotedList(extra)));

    if (!folder.isEmpty() && folder != front.name)
        notes.append(u"Folder name “%1” differs from the skill's name “%2”."_s.arg(folder, front.name));

    // Only string values are measured: a list, a map or an absent field has another type and gets
    // no note, whatever its text form. A value exactly as long as the limit passes, since only a
    // greater length is reported.
    const auto overLong = [&notes](const QString &key, const QVariant &value, qsizetype limit) {
        if (const qsizetype length = codePoints(value.toString());
            value.typeId() == QMetaType::QString && length > limit)
            notes.append(u"“%1” has %2 characters; the Agent Skills format allows %3."_s.arg(
                key, QLocale().toString(length), QLocale().toString(limit)));
    };
    overLong(u"description"_s, front.description, SkillLimits::maxDescriptionLength);
    // This field is optional and has no member of its own here, so it is looked up among the raw
    // fields.
    overLong(u"compatibility"_s, front.fields.value(u"compatibility"_s), maxCompatibilityLength);
    return notes;
}

} // namespace SkillFormat
