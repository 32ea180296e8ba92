// SPDX-License-Identifier: MIT
#include "skillsecurity.h"

#include "platform/graphemes.h"
#include "skills/core/skilllimits.h"
#include "skills/core/skillnames.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace SkillSecurity {

namespace {

// Removes one pair of matching surrounding quotes, as YAML would for a simple scalar.
QString unquoted(const QString &value)
{
    // The size check keeps a lone quote from counting as both ends. Only the outer pair goes, and
    // mismatched quotes stay as they are.
    if (value.size() > 1 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

QString trimmedSpacesAndTabs(const QString &text)
{
    // Unlike QString::trimmed(), this leaves other whitespace in place, so a key containing it
    // won't match "name" or "description".
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// `pattern` must be lower case, because warnings() looks for it in lowered text.
struct RiskPattern {
    QString pattern;
    QString note;
};

const QList<RiskPattern> &riskPatterns()
{
    static const QList<RiskPattern> patterns{
        {u"curl "_s, u"Downloads commands or content from the internet"_s},
        {u"rm -rf"_s, u"Contains potentially destructive file-removal instructions"_s},
        {u"sudo "_s, u"Mentions administrator privileges"_s},
        {u"api_key"_s, u"Mentions API keys or credentials"_s},
        {u"npm install"_s, u"May install additional software dependencies"_s},
        {u"pip install"_s, u"May install Python dependencies"_s},
    };
    return patterns;
}

} // namespace

std::optional<Frontmatter> frontmatter(const QString &text)
{
    QString normalized = text;
    // Line endings are unified first so that the fixed markers and offsets below also fit files
    // with CRLF.
    normalized.replace(u"\r\n"_s, u"\n"_s);
    if (!normalized.startsWith(u"---\n"_s))
        return std::nullopt;
    // Starts after the four characters of the opening line. The closing line needs a line break on
    // both sides, so a text ending right after "---" has no front matter.
    const qsizetype close = normalized.indexOf(u"\n---\n"_s, 4);
    if (close < 0)
        return std::nullopt;

    QHash<QString, QString> values;
    // For "---\nname: a\n---\n", `close` is 11 and the seven characters from 4 on are "name: a".
    for (const QString &line : normalized.mid(4, close - 4).split(u'\n')) {
        // Splits at the first colon, so "description: Use: often" keeps the value "Use: often".
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        // A repeated key replaces the earlier value. Trimming comes before unquoting, so blanks
        // inside the quotes survive.
        values.insert(trimmedSpacesAndTabs(line.left(colon)), unquoted(line.mid(colon + 1).trimmed()));
    }

    const auto name = values.constFind(u"name"_s);
    const auto description = values.constFind(u"description"_s);
    if (name == values.cend() || !SkillNames::safeName(*name))
        return std::nullopt;
    // The length is counted in graphemes, not in UTF-16 units.
    if (description == values.cend() || description->isEmpty()
        || Graphemes::count(*description) > SkillLimits::maxDescriptionLength)
        return std::nullopt;
    return Frontmatter{*name, *description};
}

QStringList warnings(const QList<SkillSourceFile> &files, const QString &sample)
{
    QStringList notes;
    // Compares whole path segments: "tools/scripts/a.txt" matches, "myscripts/a.txt" doesn't.
    const bool hasScripts = std::any_of(files.begin(), files.end(),
        [](const SkillSourceFile &file) { return file.path.split(u'/').contains(u"scripts"_s); });
    if (hasScripts)
        notes.append(
            u"Contains executable scripts. Installed skills may run commands later when invoked by an agent."_s);

    const bool hasCode = std::any_of(files.begin(), files.end(), [](const SkillSourceFile &file) {
        return file.path.endsWith(u".sh"_s) || file.path.endsWith(u".py"_s) || file.path.endsWith(u".js"_s);
    });
    if (hasCode)
        notes.append(u"Contains code files. Review their contents before giving an agent permission to run them."_s);

    // Lowering the text lets "API_KEY" match the pattern "api_key".
    const QString lowered = sample.toLower();
    for (const RiskPattern &risk : riskPatterns()) {
        if (lowered.contains(risk.pattern))
            notes.append(risk.note);
    }
    // Guarantees at least one note, so the caller never gets an empty list.
    if (notes.isEmpty())
        notes.append(u"No obvious risky patterns found in SKILL.md. This is not a security guarantee."_s);
    return notes;
}

} // namespace SkillSecurity
