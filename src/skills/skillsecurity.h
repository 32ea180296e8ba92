#pragma once

#include "skills/skillrecords.h"

#include <QString>
#include <QStringList>

#include <optional>

// The pure rules deciding what the installer is willing to touch: repository names, skill names that
// become folder names, relative paths that may be written, SKILL.md front matter, and the risk notes
// shown before installing.
namespace SkillSecurity {

inline constexpr qsizetype maxNameLength = 64;
inline constexpr qsizetype maxDescriptionLength = 1024;

struct Frontmatter {
    QString name;
    QString description;
    bool operator==(const Frontmatter &) const = default;
};

// owner/name of letters, digits, "_", "." and "-", 1 to 100 each, with no ".." anywhere.
[[nodiscard]] bool validRepo(const QString &text);
// A git object id as GitHub names commits, trees and blobs: exactly 40 lower-case hex digits. Ids go
// into request paths, so nothing else may pass.
[[nodiscard]] bool gitObjectId(const QString &text);
// Lower-case letters and digits in groups joined by single hyphens, at most 64 characters.
[[nodiscard]] bool safeName(const QString &text);
// A relative path that stays inside the folder it is written under: no leading "/", no backslash or
// NUL, no empty, "." or ".." segment, no ".git" segment, and no control, bidirectional, zero-width or
// line-separating character.
[[nodiscard]] bool safeRelative(const QString &path);
// The name and description from the "---" header of a SKILL.md; none when either is missing or invalid.
[[nodiscard]] std::optional<Frontmatter> frontmatter(const QString &text);
// Plain-language risk notes for a skill's files and SKILL.md text; never empty.
[[nodiscard]] QStringList warnings(const QList<SkillSourceFile> &files, const QString &sample);

} // namespace SkillSecurity
