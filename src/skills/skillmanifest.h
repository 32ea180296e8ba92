#pragma once

#include "skills/skillrecords.h"

#include <QList>
#include <QString>

#include <optional>

// installed-skills.json: a JSON array of ManagedSkill records, one per skill and agent installed.
namespace SkillManifest {

// The records, or none when the file is missing, unreadable or not exactly such an array.
[[nodiscard]] std::optional<QList<ManagedSkill>> read(const QString &path);
// Creates the folder when missing and replaces the file in one rename, so a reader never sees half
// of it. Returns the failure's description, or none on success.
[[nodiscard]] std::optional<QString> write(const QString &path, const QList<ManagedSkill> &skills);

} // namespace SkillManifest
