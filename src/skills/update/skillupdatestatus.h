// SPDX-License-Identifier: MIT
#pragma once

#include "platform/tone.h"
#include "skills/core/skillfilechanges.h"
#include "skills/core/skillrecords.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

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
    [[nodiscard]] Tone tone() const;
    // The counts of an update, or the failure of a check; empty otherwise.
    [[nodiscard]] QString detail() const;
    [[nodiscard]] bool updateAvailable() const { return state == State::UpdateAvailable; }
    // The state's name for machines, as in the terminal's JSON: "up-to-date", "update-available", …
    [[nodiscard]] QString key() const;
    bool operator==(const SkillUpdateStatus &) const = default;
};

Q_DECLARE_METATYPE(SkillUpdateStatus)
