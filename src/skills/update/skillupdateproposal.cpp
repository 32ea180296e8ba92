// SPDX-License-Identifier: MIT
#include "skillupdateproposal.h"

#include "skills/update/unifieddiff.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

QHash<QString, SkillSourceFile> byPath(const QList<SkillSourceFile> &files)
{
    QHash<QString, SkillSourceFile> map;
    for (const SkillSourceFile &file : files)
        map.insert(file.path, file);
    return map;
}

QString sizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

// The diff of a changed or added file (`before` is none for an added one), or why there is none.
void describe(SkillUpdateFile &entry, const std::optional<SkillSourceFile> &before, const SkillSourceFile &after,
    const VerifiedBlobs &blobs)
{
    const bool haveBytes = blobs.contains(after.sha) && (!before || blobs.contains(before->sha));
    const std::optional<QString> diff = haveBytes
        ? UnifiedDiff::between(before ? blobs.value(before->sha) : QByteArray(), blobs.value(after.sha))
        : std::nullopt;
    if (diff)
        entry.diff = *diff;
    else
        entry.note = u"Binary or large file: compare it on GitHub."_s;
}

} // namespace

QList<SkillSourceFile> SkillUpdateProposal::filesToRead(const SkillUpdateCheck::Plan &plan)
{
    const QHash<QString, SkillSourceFile> before = byPath(plan.installed.files);
    const QHash<QString, SkillSourceFile> after = byPath(plan.latest.files);
    QList<SkillSourceFile> files;
    for (const QString &path : plan.changes.added + plan.changes.changed) {
        if (after.value(path).size <= UnifiedDiff::maxFileBytes)
            files.append(after.value(path));
    }
    for (const QString &path : plan.changes.changed) {
        if (before.value(path).size <= UnifiedDiff::maxFileBytes)
            files.append(before.value(path));
    }
    return files;
}

SkillUpdateProposal SkillUpdateProposal::make(const SkillUpdateCheck::Plan &plan, const VerifiedBlobs &blobs)
{
    const ManagedSkill &first = plan.records.first();
    SkillUpdateProposal review{first.skillName, {}, first.repository, first.revision.left(12),
        plan.latestCommit.sha.left(12), plan.compareUrl(), plan.changes.countsText(), {}, {}};
    for (const ManagedSkill &record : plan.records)
        review.agents.append(record.target);

    const QHash<QString, SkillSourceFile> before = byPath(plan.installed.files);
    const QHash<QString, SkillSourceFile> after = byPath(plan.latest.files);
    for (const QString &path : plan.changes.added) {
        SkillUpdateFile entry{path, u"Added"_s, sizeText(after.value(path).size), {}, {}};
        describe(entry, std::nullopt, after.value(path), blobs);
        review.files.append(entry);
    }
    for (const QString &path : plan.changes.changed) {
        SkillUpdateFile entry{path, u"Changed"_s,
            sizeText(before.value(path).size) + u" → "_s + sizeText(after.value(path).size), {}, {}};
        describe(entry, before.value(path), after.value(path), blobs);
        review.files.append(entry);
    }
    for (const QString &path : plan.changes.removed)
        review.files.append({path, u"Removed"_s, sizeText(before.value(path).size), {}, {}});

    for (const QString &warning : plan.latest.warnings)
        review.notes.append({warning, !plan.installed.warnings.contains(warning)});
    return review;
}

QVariantList SkillUpdateProposal::fileList() const
{
    QVariantList list;
    for (const SkillUpdateFile &file : files)
        list.append(QVariant::fromValue(file));
    return list;
}

QVariantList SkillUpdateProposal::noteList() const
{
    QVariantList list;
    for (const SkillUpdateNote &note : notes)
        list.append(QVariant::fromValue(note));
    return list;
}
