// SPDX-License-Identifier: MIT
#include "skillcandidatelistmodel.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Text as the filter compares it: case-folded, and composed, so that "é" typed as one character finds
// it written as "e" and a combining accent.
QString comparable(const QString &text)
{
    return text.toCaseFolded().normalized(QString::NormalizationForm_C);
}

} // namespace

QString SkillCandidateListModel::groupOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

void SkillCandidateListModel::setCandidates(const QList<SkillCandidate> &candidates)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(size_t(candidates.size()));
    for (const SkillCandidate &candidate : candidates) {
        const QString haystack = candidate.name + u'\n' + candidate.description + u'\n' + candidate.path;
        m_rows.push_back({candidate, groupOf(candidate.path), comparable(haystack)});
    }
    std::ranges::stable_sort(m_rows, [](const Row &a, const Row &b) {
        return a.group != b.group ? a.group < b.group : a.candidate.name < b.candidate.name;
    });
    m_shown = matchingRows();
    endResetModel();
    Q_EMIT countChanged();
}

void SkillCandidateListModel::setFilter(const QString &filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    Q_EMIT filterChanged();
    std::vector<qsizetype> shown = matchingRows();
    if (shown == m_shown)
        return;
    beginResetModel();
    m_shown = std::move(shown);
    endResetModel();
    Q_EMIT countChanged();
}

std::vector<qsizetype> SkillCandidateListModel::matchingRows() const
{
    const QStringList words = comparable(m_filter).split(u' ', Qt::SkipEmptyParts);
    std::vector<qsizetype> shown;
    shown.reserve(m_rows.size());
    for (size_t at = 0; at < m_rows.size(); ++at) {
        const QString &haystack = m_rows[at].haystack;
        if (std::ranges::all_of(words, [&haystack](const QString &word) { return haystack.contains(word); }))
            shown.push_back(qsizetype(at));
    }
    return shown;
}

int SkillCandidateListModel::rowOfPath(const QString &path) const
{
    const auto found
        = std::ranges::find_if(m_shown, [&](qsizetype at) { return m_rows[size_t(at)].candidate.path == path; });
    return found == m_shown.end() ? -1 : int(found - m_shown.begin());
}

int SkillCandidateListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant SkillCandidateListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[size_t(m_shown[size_t(index.row())])];
    const SkillCandidate &candidate = row.candidate;
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return candidate.name;
    case DescriptionRole:
        return candidate.description;
    case PathRole:
        return candidate.path;
    case FolderTextRole:
        return candidate.path == u"."_s ? u"Repository root"_s : candidate.path.section(u'/', -1);
    case GroupRole:
        return row.group;
    case GroupTextRole:
        return row.group.isEmpty() ? u"Repository root"_s : row.group;
    case OpensGroupRole:
        return index.row() == 0 || m_rows[size_t(m_shown[size_t(index.row() - 1)])].group != row.group;
    case FileCountRole:
        return candidate.fileCount();
    case SizeTextRole:
        return candidate.sizeText();
    case FormatWarningsRole:
        return candidate.formatWarnings;
    }
    return {};
}

QHash<int, QByteArray> SkillCandidateListModel::roleNames() const
{
    return {{NameRole, "name"}, {DescriptionRole, "description"}, {PathRole, "path"}, {FolderTextRole, "folderText"},
        {GroupRole, "group"}, {GroupTextRole, "groupText"}, {OpensGroupRole, "opensGroup"},
        {FileCountRole, "fileCount"}, {SizeTextRole, "sizeText"}, {FormatWarningsRole, "formatWarnings"}};
}
