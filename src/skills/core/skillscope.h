// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

struct ManagedSkill;

// Whose skills an operation works on: the user's own (the agent folders in the home folder) or one
// project's (the same folders under a project folder the user chose). A project is named by its
// absolute path; no link is followed from the project folder down when anything there is opened.
struct SkillScope {
    QString project; // empty for the user's own folders

    [[nodiscard]] static SkillScope user() { return {}; }
    // The project at `path`, made absolute against the working folder and cleaned, with the folder that
    // holds it resolved to its real path.
    [[nodiscard]] static SkillScope ofProject(const QString &path);

    [[nodiscard]] bool isProject() const { return !project.isEmpty(); }
    // The folder that holds the agent folders: the project, or `home` for the user.
    [[nodiscard]] QString root(const QString &home) const { return isProject() ? project : home; }
    // Whether a record of what Lumarin installed belongs to this scope.
    [[nodiscard]] bool holds(const ManagedSkill &record) const;
    // "For you", or the project's path with the home folder written as "~".
    [[nodiscard]] QString title() const;

    bool operator==(const SkillScope &) const = default;
};
