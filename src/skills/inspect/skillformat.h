// SPDX-License-Identifier: MIT
#pragma once

#include "skills/inspect/skillsecurity.h"

#include <QString>
#include <QStringList>

// The Agent Skills format's own checks on a readable skill, beyond what makes it unusable: fields the
// format does not define, a folder named other than the skill, values longer than the format allows,
// and a header that is not valid YAML. The format's guide for clients says to warn and still load,
// so these are notes shown beside the skill, never a reason to drop it.
namespace SkillFormat {

inline constexpr qsizetype maxCompatibilityLength = 500;

// The last piece of a skill's folder in its repository; empty for "." (the repository's root).
[[nodiscard]] QString folderName(const QString &skillPath);
// `folder` is the skill's folder name; empty for a skill at a repository's root, which has none of
// its own there.
[[nodiscard]] QStringList warnings(const SkillSecurity::Frontmatter &front, const QString &folder);

} // namespace SkillFormat
