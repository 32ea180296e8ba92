// SPDX-License-Identifier: MIT
#include "skillprinting.h"

#include "cli/terminaltext.h"
#include "skills/inspect/skillcontentreview.h"
#include "skills/update/skillupdateproposal.h"

#include <QJsonArray>
#include <QLocale>

using namespace Qt::StringLiterals;
using TerminalText::clean;

namespace SkillPrinting {

namespace {

// Standard unified diffs, as git writes them, so they pipe into a pager, a diff viewer or
// `git apply --check`; an added file comes from /dev/null.
void printDiffs(QTextStream &out, const SkillUpdateProposal &review)
{
    for (const SkillUpdateFile &file : review.files) {
        if (file.diff.isEmpty())
            continue;
        const QString path = clean(file.path);
        out << (file.change == u"Added"_s ? u"--- /dev/null"_s : u"--- a/"_s + path) << "\n"
            << "+++ b/" << path << "\n";
        for (const QString &line : file.diff.split(u'\n', Qt::SkipEmptyParts))
            out << clean(line) << "\n";
    }
    out.flush();
}

} // namespace

QString shortCommit(const QString &sha)
{
    return clean(sha.left(12));
}

QString skillLine(const ManagedSkill &skill)
{
    return clean(skill.skillName) + u"  "_s + clean(skill.target) + u"  "_s + clean(skill.displayDirectory())
        + u"\n    from "_s + clean(skill.repository) + u" at "_s + shortCommit(skill.revision) + u", "_s
        + QString::number(skill.fileCount) + u" files, installed "_s
        + QLocale().toString(skill.installedDate().toLocalTime(), QLocale::ShortFormat);
}

void printStatus(QTextStream &stream, const ManagedSkill &record, const SkillUpdateStatus &status)
{
    stream << clean(record.skillName) << "  " << clean(record.target) << "  " << status.text();
    if (!status.detail().isEmpty())
        stream << " (" << clean(status.detail()) << ")";
    stream << "\n    " << clean(record.repository) << " at " << shortCommit(status.installedCommit);
    if (!status.latestCommit.isEmpty() && status.latestCommit != status.installedCommit)
        stream << ", newest " << shortCommit(status.latestCommit);
    stream << "\n";
}

QJsonObject statusJson(const ManagedSkill &record, const SkillUpdateStatus &status)
{
    QJsonObject entry{{u"name"_s, record.skillName}, {u"agent"_s, record.target}, {u"repository"_s, record.repository},
        {u"installedCommit"_s, status.installedCommit}, {u"latestCommit"_s, status.latestCommit},
        {u"status"_s, status.key()}, {u"added"_s, QJsonArray::fromStringList(status.changes.added)},
        {u"changed"_s, QJsonArray::fromStringList(status.changes.changed)},
        {u"removed"_s, QJsonArray::fromStringList(status.changes.removed)}};
    if (!status.failure.isEmpty())
        entry.insert(u"failure"_s, status.failure);
    return entry;
}

void printDifferences(QTextStream &stream, const SkillFileDifferences &differences)
{
    for (const QString &path : differences.modified)
        stream << "  modified  " << clean(path) << "\n";
    for (const QString &path : differences.missing)
        stream << "  missing   " << clean(path) << "\n";
    for (const QString &path : differences.extra)
        stream << "  extra     " << clean(path) << (path.endsWith(u'/') ? "  (an empty folder)\n" : "\n");
    for (const QString &mode : differences.unsafe)
        stream << "  unsafe    " << clean(mode) << "\n";
}

void printSkill(QTextStream &stream, const SkillCandidate &candidate)
{
    stream << clean(candidate.name) << "  " << (candidate.path == u"."_s ? u"Repository root"_s : clean(candidate.path))
           << "\n";
    // A block scalar's lines stay lines, each indented under the name.
    for (const QString &line : candidate.description.split(u'\n', Qt::SkipEmptyParts))
        stream << "    " << clean(line) << "\n";
    stream << "    " << candidate.fileCount() << " files, " << candidate.sizeText() << "\n";
    for (const QString &warning : candidate.warnings)
        stream << "    • " << clean(warning) << "\n";
    for (const QString &warning : candidate.formatWarnings)
        stream << "    Format: " << clean(warning) << "\n";
}

void printFindings(QTextStream &stream, const ContentReview::Result &review)
{
    for (const ContentReview::Finding &finding : review.findings)
        stream << "  • " << clean(finding.text) << "  (" << finding.level << ")\n";
    for (const QString &line : SkillContentReview::summaryOf(review).split(u'\n', Qt::SkipEmptyParts))
        stream << "  " << clean(line) << "\n";
}

void printReview(QTextStream &stream, const SkillCandidate &candidate, const ContentReview::Result &review)
{
    stream << "Content review of " << clean(candidate.name) << ":\n";
    printFindings(stream, review);
}

void printUpdateReview(QTextStream &out, QTextStream &status, const SkillUpdateProposal &review,
    const Expected<ContentReview::Result, SkillFailure> &content, bool diffs)
{
    if (diffs)
        printDiffs(out, review);
    status << "Update of " << clean(review.skillName) << " for " << clean(review.agents.join(u", "_s)) << " from "
           << clean(review.installedCommit) << " to " << clean(review.latestCommit) << ": " << review.summary << "\n"
           << clean(review.compareUrl) << "\n";
    for (const SkillUpdateFile &file : review.files) {
        status << "  " << file.change.leftJustified(8) << clean(file.path) << "  " << file.sizeText;
        if (!file.note.isEmpty())
            status << "  (" << file.note << ")";
        status << "\n";
    }
    for (const SkillUpdateNote &note : review.notes)
        status << "• " << (note.isNew ? "New: " : "") << clean(note.text) << "\n";
    if (!content)
        status << clean(content.error().description()) << "\n";
    else
        printFindings(status, *content);
    status.flush();
}

} // namespace SkillPrinting
