// SPDX-License-Identifier: MIT
#pragma once

#include "skills/core/skillrecords.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// What the inspector reads from a skill before offering it: the SKILL.md front matter and the
// plain-language risk notes shown before installing.
namespace SkillSecurity {

struct Frontmatter {
    QString name;
    QString description;
    // Every top-level key as read (FrontmatterYaml's values; the rest of its line for a key read line by
    // line), name and description included: allowed-tools, hooks, metadata and the others.
    QVariantMap fields;
    // The keys YAML refused, read as the rest of their line instead; empty when the header is YAML.
    QStringList readByLine;
    // The keys whose block YAML refused: they have no value, and are not in `fields`.
    QStringList unreadable;
    // The lines of a header YAML refused that open no key (a description wrapped without indenting
    // its next line, say): they are left out.
    QStringList keyless;
    // The top-level keys given more than once, of which the last is read; readers that refuse such a
    // header (the format's own validator among them) read none.
    QStringList repeated;
    bool operator==(const Frontmatter &) const = default;
};

// The name and description from the "---" header of a SKILL.md, read as YAML; none when either is
// missing or invalid. Where YAML refuses the header (an unquoted second colon, a tab), each top-level
// key is read on its own: as YAML where YAML takes it, else as the rest of its line, so no header the
// line-by-line reading took is lost; but a block YAML refuses has no value, never its indicator.
[[nodiscard]] std::optional<Frontmatter> frontmatter(const QString &text);
// Plain-language risk notes for a skill's files and SKILL.md text; never empty.
[[nodiscard]] QStringList warnings(const QList<SkillSourceFile> &files, const QString &sample);

} // namespace SkillSecurity
