// SPDX-License-Identifier: MIT
#pragma once

#include "skills/core/skillrecords.h"

#include <QList>
#include <QString>
#include <QStringList>

// Finding a skill of an inspection by what a user typed: its folder or its name, and when neither
// matches, the names closest to it.
namespace SkillLookup {

// `text` as a folder of an inspection names it: "./skills/pdf/" and "skills//pdf" are "skills/pdf",
// "./" is "." (the repository's root).
[[nodiscard]] QString folderOf(const QString &text);
// The skill at the folder `text`, else every skill named `text` (several when plugins share a name).
[[nodiscard]] QList<SkillCandidate> matching(const SkillInspection &scan, const QString &text);
// How each skill is chosen unambiguously: its name, or its folder where another skill has that name.
[[nodiscard]] QString choiceOf(const SkillInspection &scan, const SkillCandidate &candidate);
// Up to `count` skills closest to `text`, as choiceOf words them: those whose name or folder holds
// it first, then by edit distance to the name, the folder or the folder's last piece, ignoring case.
[[nodiscard]] QStringList closest(const SkillInspection &scan, const QString &text, qsizetype count);
// The edit (Levenshtein) distance between two texts, in UTF-16 code units.
[[nodiscard]] qsizetype editDistance(QStringView a, QStringView b);

} // namespace SkillLookup
