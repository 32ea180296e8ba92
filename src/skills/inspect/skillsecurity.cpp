// SPDX-License-Identifier: MIT
#include "skillsecurity.h"

#include "platform/graphemes.h"
#include "skills/core/skilllimits.h"
#include "skills/core/skillnames.h"
#include "skills/inspect/frontmatteryaml.h"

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

// Whether a line is an item of a list, which YAML lets begin at its key's own indentation
// ("allowed-tools:" over "- Read").
bool isListItem(const QString &line)
{
    return line == u"-"_s || line.startsWith(u"- "_s) || line.startsWith(u"-\t"_s);
}

// A header's top-level entries: each line that starts with neither a blank, "#" nor a list's "- "
// opens one, and the indented, blank, comment and list lines after it belong to it. Before the
// first, any line with text opens one.
QStringList topLevelEntries(const QString &header)
{
    QStringList entries;
    for (const QString &line : header.split(u'\n')) {
        const QString text = line.trimmed();
        const bool opens = !text.isEmpty() && !text.startsWith(u'#')
            && (entries.isEmpty() || (!line.front().isSpace() && !isListItem(line)));
        if (opens)
            entries.append(line);
        else if (!entries.isEmpty())
            entries.last() += u'\n' + line;
    }
    return entries;
}

// Whether the rest of a key's line opens a block scalar: "|" or ">", its indentation and chomping
// indicators, and a comment.
bool opensBlock(const QString &value)
{
    static const QRegularExpression header(u"^[|>][1-9+-]{0,2}(\\s+#.*)?$"_s);
    return header.match(value).hasMatch();
}

// A header YAML refused, read one top-level entry at a time: as YAML where YAML takes the entry on
// its own, else its first line split at the first colon, the value trimmed and one pair of matching
// quotes removed. A block YAML refuses (indented with tabs, say) has no value: its indicator is not
// its text. A later key replaces an earlier one.
Frontmatter keyByKey(const QString &header)
{
    Frontmatter front;
    const auto forget = [&front](const QString &key) {
        if ((front.fields.contains(key) || front.unreadable.contains(key)) && !front.repeated.contains(key))
            front.repeated.append(key);
        front.fields.remove(key);
        front.readByLine.removeAll(key);
        front.unreadable.removeAll(key);
    };
    for (const QString &entry : topLevelEntries(header)) {
        if (const std::optional<QVariantMap> fields = FrontmatterYaml::read(entry.toUtf8())) {
            for (auto field = fields->cbegin(); field != fields->cend(); ++field) {
                forget(field.key());
                front.fields.insert(field.key(), field.value());
            }
            continue;
        }
        const QString line = entry.section(u'\n', 0, 0);
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0) {
            front.keyless.append(line.trimmed());
            continue;
        }
        const QString key = trimmedSpacesAndTabs(line.left(colon));
        const QString value = line.mid(colon + 1).trimmed();
        forget(key);
        if (opensBlock(value)) {
            front.unreadable.append(key);
            continue;
        }
        front.fields.insert(key, unquoted(value));
        front.readByLine.append(key);
    }
    return front;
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
    normalized.replace(u"\r\n"_s, u"\n"_s);
    if (!normalized.startsWith(u"---\n"_s))
        return std::nullopt;
    const qsizetype close = normalized.indexOf(u"\n---\n"_s, 4);
    if (close < 0)
        return std::nullopt;

    const QString header = normalized.mid(4, close - 4);
    Frontmatter front;
    if (const std::optional<QVariantMap> fields = FrontmatterYaml::read(header.toUtf8(), &front.repeated))
        front.fields = *fields;
    else
        front = keyByKey(header);

    const QVariant name = front.fields.value(u"name"_s);
    const QVariant description = front.fields.value(u"description"_s);
    if (name.typeId() != QMetaType::QString || !SkillNames::safeName(name.toString()))
        return std::nullopt;
    if (description.typeId() != QMetaType::QString || description.toString().isEmpty()
        || Graphemes::count(description.toString()) > SkillLimits::maxDescriptionLength)
        return std::nullopt;
    front.name = name.toString();
    front.description = description.toString();
    return front;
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
