// SPDX-License-Identifier: MIT
#pragma once

#include "skills/core/skillrecords.h"

#include <QString>
#include <QStringList>

// How one version of a skill's files differs from another, by path and git blob id.
struct SkillFileChanges {
    QStringList added; // sorted by path, as are the other two
    QStringList changed;
    QStringList removed;

    [[nodiscard]] static SkillFileChanges between(
        const QList<SkillSourceFile> &before, const QList<SkillSourceFile> &after);
    [[nodiscard]] bool isEmpty() const { return added.isEmpty() && changed.isEmpty() && removed.isEmpty(); }
    // "2 added, 1 changed, 0 removed"
    [[nodiscard]] QString countsText() const;
    bool operator==(const SkillFileChanges &) const = default;
};
