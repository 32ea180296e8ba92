// SPDX-License-Identifier: MIT
#include "frontmatterreview.h"

#include "skills/inspect/frontmatteryaml.h"
#include "skills/inspect/skillsecurity.h"

#include <QRegularExpression>
#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;

using ContentReview::Finding;
using ContentReview::worthALook;

namespace FrontmatterReview {

namespace {

const QString shellAccessText = u"Asks for unrestricted shell access in allowed-tools"_s;
const QString writeAccessText = u"Asks to write or edit any file in allowed-tools"_s;
// The same kind as the body's commands run when the skill is used.
const QString runsText = u"Runs commands when the skill is used: "_s;
const QString runsRule = u"runs-when-used"_s;

// The line (1-based) of the first occurrence of `needle` in the text, or 0.
int lineOf(const QByteArray &text, const QString &needle)
{
    const qsizetype at = needle.isEmpty() ? -1 : text.indexOf(needle.toUtf8());
    if (at < 0)
        return 0;
    const QByteArrayView before = QByteArrayView(text).first(at);
    // Lines end at LF, CRLF or a lone CR, as editors count them.
    return int(before.count('\n') + before.count('\r') - before.count("\r\n")) + 1;
}

// allowed-tools as the format writes it: "Read Write Bash(git:*)", "Read, Bash", or a YAML list of
// either; a pattern's own spaces and commas, inside its parentheses, stay in it.
QStringList toolsOf(const QVariant &value)
{
    QStringList texts;
    if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant &item : value.toList())
            texts.append(item.toString());
    } else {
        QString text = value.toString().trimmed();
        if (text.startsWith(u'[') && text.endsWith(u']'))
            text = text.mid(1, text.size() - 2);
        texts.append(text);
    }
    QStringList tools;
    for (const QString &text : std::as_const(texts)) {
        int depth = 0;
        QString tool;
        for (const QChar c : QString(text + u' ')) {
            depth += c == u'(' ? 1 : c == u')' ? -1 : 0;
            if (depth <= 0 && (c == u',' || c.isSpace())) {
                if (!tool.isEmpty())
                    tools.append(tool);
                tool.clear();
            } else {
                tool += c;
            }
        }
    }
    for (QString &tool : tools) {
        tool.remove(u'"');
        tool.remove(u'\'');
    }
    return tools;
}

// Whether a shell pattern's prefix is a shell or a program that runs any command it is given:
// Bash(bash:*) lets `bash -c …` through, Bash(sudo:*) and Bash(env:*) any command after them. An
// interpreter's pattern (python3:*), the usual way to run a skill's own scripts, is left alone.
bool runsAnyCommand(const QString &pattern)
{
    static const QStringList runners{u"sh"_s, u"bash"_s, u"zsh"_s, u"dash"_s, u"ksh"_s, u"fish"_s, u"eval"_s, u"exec"_s,
        u"source"_s, u"."_s, u"sudo"_s, u"doas"_s, u"su"_s, u"env"_s, u"command"_s, u"xargs"_s, u"nohup"_s,
        u"timeout"_s, u"time"_s, u"nice"_s, u"busybox"_s, u"pwsh"_s, u"powershell"_s};
    if (!pattern.startsWith(u'(') || !pattern.contains(u'*'))
        return false;
    const QString inside = pattern.mid(1).trimmed();
    static const QRegularExpression end(u"[\\s:*)]"_s);
    const QString program = inside.section(end, 0, 0);
    return runners.contains(program.section(u'/', -1));
}

// A tool with no pattern, a pattern of nothing but wildcards ((*), (**:*), (/**), and Bash:* for a
// lenient reader), or one that lets any command through; a YAML alias (*name), which nothing here
// expands, may stand for any of them.
bool unrestricted(const QString &tool, QStringView name)
{
    if (tool.startsWith(u'*') && tool.size() > 1)
        return true;
    if (!tool.startsWith(name, Qt::CaseInsensitive))
        return false;
    const QString rest = tool.mid(name.size());
    QString pattern = rest.trimmed();
    if (pattern.startsWith(u'(') && pattern.endsWith(u')'))
        pattern = pattern.mid(1, pattern.size() - 2);
    else if (!pattern.isEmpty() && !pattern.startsWith(u':'))
        return false; // another tool whose name starts alike (BashOutput)
    const bool wildcards = std::all_of(
        pattern.begin(), pattern.end(), [](QChar c) { return c == u'*' || c == u':' || c == u'/' || c.isSpace(); });
    return wildcards || (name == u"Bash" && runsAnyCommand(rest));
}

// Every "command" of the hooks, however nested.
void hookCommands(const QVariant &value, QStringList &commands)
{
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it.key() == u"command"_s && it.value().typeId() == QMetaType::QString)
                commands.append(it.value().toString());
            else
                hookCommands(it.value(), commands);
        }
    } else if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant &item : value.toList())
            hookCommands(item, commands);
    }
}

// What a SKILL.md's front matter has the agent run or allow: hooks, tools granted without a
// pattern, a forked context with its own agent.
// The YAML between the first two "---" lines, when the file starts with one.
std::optional<QVariantMap> headerFields(const QByteArray &text)
{
    static const QRegularExpression fences(
        u"\\A---[ \\t]*\\r?\\n(.*?)\\r?\\n---[ \\t]*(?:\\r?\\n|\\z)"_s, QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match
        = fences.match(QString::fromUtf8(text.left(FrontmatterYaml::maxHeaderBytes + 8)));
    return match.hasMatch() ? FrontmatterYaml::read(match.captured(1).toUtf8()) : std::nullopt;
}

} // namespace

QList<Finding> review(const QString &path, const QByteArray &text)
{
    QList<Finding> findings;
    std::optional<QVariantMap> fields;
    bool hooksUnread = false;
    if (const std::optional<SkillSecurity::Frontmatter> header = SkillSecurity::frontmatter(QString::fromUtf8(text))) {
        fields = header->fields;
        hooksUnread = header->unreadable.contains(u"hooks"_s);
    } else {
        fields = headerFields(text); // a header without a name or description still runs its hooks
    }
    if (!fields)
        return findings;
    const QString &runs = runsText;
    const QString &rule = runsRule;
    const int toolsLine = lineOf(text, u"allowed-tools"_s);
    const QStringList tools = toolsOf(fields->value(u"allowed-tools"_s));
    if (std::any_of(tools.begin(), tools.end(),
            [](const QString &tool) { return unrestricted(tool, u"Bash") || unrestricted(tool, u"Shell"); }))
        findings.append({shellAccessText, path, toolsLine, u"unrestricted-shell"_s, worthALook});
    if (std::any_of(tools.begin(), tools.end(), [](const QString &tool) {
            return unrestricted(tool, u"Write") || unrestricted(tool, u"Edit") || unrestricted(tool, u"MultiEdit");
        }))
        findings.append({writeAccessText, path, toolsLine, u"unrestricted-file-writes"_s, worthALook});
    QStringList commands;
    hookCommands(fields->value(u"hooks"_s), commands);
    for (const QString &command : std::as_const(commands)) {
        const int line = lineOf(text, command);
        findings.append({runs + path + u':' + QString::number(line) + u" (hook: “%1”)"_s.arg(command.simplified()),
            path, line, rule, worthALook});
    }
    // Hooks given as an alias or in YAML refused here still run for an agent whose reader takes them.
    const QVariant hooks = fields->value(u"hooks"_s);
    if (hooksUnread
        || (hooks.typeId() == QMetaType::QString && !hooks.toString().trimmed().isEmpty() && commands.isEmpty())) {
        const int line = lineOf(text, u"\nhooks"_s) + 1; // the key's own line, not a nested "hooks:"
        findings.append({runs + path + u':' + QString::number(line) + u" (hooks that can't be read here)"_s, path, line,
            rule, worthALook});
    }
    const QString context = fields->value(u"context"_s).toString();
    const QString agent = fields->value(u"agent"_s).toString();
    if (context == u"fork"_s || !agent.isEmpty()) {
        const int line = lineOf(text, context == u"fork"_s ? u"context"_s : u"agent"_s);
        const QString detail = agent.isEmpty() ? u" (in a forked context)"_s
                                               : u" (in a forked context, as the agent “%1”)"_s.arg(agent.simplified());
        findings.append({runs + path + u':' + QString::number(line) + detail, path, line, rule, worthALook});
    }
    return findings;
}

QList<ContentReview::Rule> rules()
{
    return {{u"unrestricted-shell"_s, shellAccessText, worthALook},
        {u"unrestricted-file-writes"_s, writeAccessText, worthALook}};
}

} // namespace FrontmatterReview
