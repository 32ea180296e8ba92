#pragma once

#include "skills/skillrecords.h"

#include <QMetaType>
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

// What a check found for one installed skill (one manifest record).
struct SkillUpdateStatus {
    Q_GADGET
    Q_PROPERTY(QString recordID MEMBER recordID FINAL)
    Q_PROPERTY(QString skillName MEMBER skillName FINAL)
    Q_PROPERTY(QString target MEMBER target FINAL)
    Q_PROPERTY(QString installedCommit MEMBER installedCommit FINAL)
    Q_PROPERTY(QString latestCommit MEMBER latestCommit FINAL)
    Q_PROPERTY(QString text READ text FINAL)
    Q_PROPERTY(QString detail READ detail FINAL)
    Q_PROPERTY(bool updateAvailable READ updateAvailable FINAL)
    Q_PROPERTY(QString key READ key FINAL)

public:
    enum class State { UpToDate, UpdateAvailable, EditedHere, Missing, MovedUpstream, CouldNotCheck };

    QString recordID;
    QString skillName;
    QString target;
    QString repository;
    QString installedCommit;
    QString latestCommit; // empty when the check did not get that far
    State state = State::CouldNotCheck;
    SkillFileChanges changes;
    QString failure; // for CouldNotCheck: the failure's text

    // "Up to date", "Update available", "Edited here", "Missing", "Moved or removed upstream", "Couldn't check"
    [[nodiscard]] QString text() const;
    // The counts of an update, or the failure of a check; empty otherwise.
    [[nodiscard]] QString detail() const;
    [[nodiscard]] bool updateAvailable() const { return state == State::UpdateAvailable; }
    // The state's name for machines, as in the terminal's JSON: "up-to-date", "update-available", …
    [[nodiscard]] QString key() const;
    bool operator==(const SkillUpdateStatus &) const = default;
};

// An installed folder held against its pinned files.
struct SkillFileDifferences {
    QStringList modified; // on disk with other bytes, or no longer a plain file
    QStringList missing;
    QStringList extra; // on disk but not pinned

    [[nodiscard]] bool matches() const { return modified.isEmpty() && missing.isEmpty() && extra.isEmpty(); }
    bool operator==(const SkillFileDifferences &) const = default;
};

Q_DECLARE_METATYPE(SkillUpdateStatus)
