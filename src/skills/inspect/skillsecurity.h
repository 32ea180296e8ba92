// SPDX-License-Identifier: MIT
#pragma once

#include "skills/core/skillrecords.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the inspector reads from a skill before offering it: the SKILL.md front matter and the
// plain-language risk notes shown before installing.
namespace SkillSecurity {

struct Frontmatter {
    QString name;
    QString description;
    bool operator==(const Frontmatter &) const = default;
};

// The name and description from the "---" header of a SKILL.md; none when either is missing or invalid.
[[nodiscard]] std::optional<Frontmatter> frontmatter(const QString &text);
// Plain-language risk notes for a skill's files and SKILL.md text; never empty.
[[nodiscard]] QStringList warnings(const QList<SkillSourceFile> &files, const QString &sample);

} // namespace SkillSecurity
