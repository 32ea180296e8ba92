// SPDX-License-Identifier: MIT
#include "skilllookup.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace SkillLookup {

QString folderOf(const QString &text)
{
    return text.isEmpty() ? text : QDir::cleanPath(text);
}

QList<SkillCandidate> matching(const SkillInspection &scan, const QString &text)
{
    const auto atFolder = std::ranges::find(scan.candidates, folderOf(text), &SkillCandidate::path);
    if (atFolder != scan.candidates.cend())
        return {*atFolder};
    QList<SkillCandidate> named;
    for (const SkillCandidate &candidate : scan.candidates) {
        if (candidate.name == text)
            named.append(candidate);
    }
    return named;
}

QString choiceOf(const SkillInspection &scan, const SkillCandidate &candidate)
{
    return matching(scan, candidate.name).size() == 1 ? candidate.name : candidate.path;
}

qsizetype editDistance(QStringView a, QStringView b)
{
    std::vector<qsizetype> row(size_t(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = qsizetype(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[size_t(j)];
            row[size_t(j)] = std::min({above + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

QStringList closest(const SkillInspection &scan, const QString &text, qsizetype count)
{
    struct Ranked {
        bool contains;
        qsizetype distance;
        QString choice;
    };
    const QString wanted = text.toLower();
    QHash<QString, int> named;
    for (const SkillCandidate &candidate : scan.candidates)
        ++named[candidate.name];
    std::vector<Ranked> ranked;
    for (const SkillCandidate &candidate : scan.candidates) {
        const QString name = candidate.name.toLower();
        const QString folder = candidate.path.toLower();
        const bool contains = name.contains(wanted) || folder.contains(wanted);
        const qsizetype distance = std::min(
            {editDistance(wanted, name), editDistance(wanted, folder), editDistance(wanted, folder.section(u'/', -1))});
        ranked.push_back({contains, distance, named.value(candidate.name) == 1 ? candidate.name : candidate.path});
    }
    std::ranges::stable_sort(ranked, [](const Ranked &a, const Ranked &b) {
        return a.contains != b.contains ? a.contains : a.distance < b.distance;
    });
    QStringList choices;
    for (const Ranked &rank : ranked) {
        if (choices.size() == count)
            break;
        if (!choices.contains(rank.choice))
            choices.append(rank.choice);
    }
    return choices;
}

} // namespace SkillLookup
