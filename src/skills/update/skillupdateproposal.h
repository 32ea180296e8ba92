// SPDX-License-Identifier: MIT
#pragma once

#include "skills/update/skillupdatecheck.h"

#include <QMetaType>
#include <QVariantList>

// One file of an update as the review lists it.
struct SkillUpdateFile {
    Q_GADGET
    Q_PROPERTY(QString path MEMBER path FINAL)
    Q_PROPERTY(QString change MEMBER change FINAL)
    Q_PROPERTY(QString sizeText MEMBER sizeText FINAL)
    Q_PROPERTY(QString diff MEMBER diff FINAL)
    Q_PROPERTY(QString note MEMBER note FINAL)

public:
    QString path;
    QString change;   // "Added", "Changed" or "Removed"
    QString sizeText; // "1.2 kB", or "1.2 kB → 1.4 kB" for a changed file
    QString diff;     // unified hunks; empty for a removed file or one that is not shown
    QString note;     // why a changed or added file has no diff
    bool operator==(const SkillUpdateFile &) const = default;
};

// A risk note of the new version, marked when the installed version did not have it.
struct SkillUpdateNote {
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text FINAL)
    Q_PROPERTY(bool isNew MEMBER isNew FINAL)

public:
    QString text;
    bool isNew = false;
    bool operator==(const SkillUpdateNote &) const = default;
};

// What the user reads before an update: the files added, changed and removed with their sizes and
// diffs, the new version's risk notes, and where GitHub shows the same comparison.
struct SkillUpdateProposal {
    Q_GADGET
    Q_PROPERTY(QString skillName MEMBER skillName FINAL)
    Q_PROPERTY(QStringList agents MEMBER agents FINAL)
    Q_PROPERTY(QString repository MEMBER repository FINAL)
    Q_PROPERTY(QString installedCommit MEMBER installedCommit FINAL)
    Q_PROPERTY(QString latestCommit MEMBER latestCommit FINAL)
    Q_PROPERTY(QString compareUrl MEMBER compareUrl FINAL)
    Q_PROPERTY(QString summary MEMBER summary FINAL)
    Q_PROPERTY(QVariantList files READ fileList FINAL)
    Q_PROPERTY(QVariantList notes READ noteList FINAL)

public:
    QString skillName;
    QStringList agents;
    QString repository;
    QString installedCommit;
    QString latestCommit;
    QString compareUrl;
    QString summary;              // "2 added, 1 changed, 0 removed"
    QList<SkillUpdateFile> files; // added, changed, then removed, each by path
    QList<SkillUpdateNote> notes;

    // `blobs` holds the proven bytes of the new version and of the changed files' installed version;
    // a file without its bytes is listed without a diff.
    [[nodiscard]] static SkillUpdateProposal make(const SkillUpdateCheck::Plan &plan, const VerifiedBlobs &blobs);
    // The files whose bytes the diffs need: the new version's added and changed files and the
    // installed version's changed files.
    [[nodiscard]] static QList<SkillSourceFile> filesToRead(const SkillUpdateCheck::Plan &plan);
    bool operator==(const SkillUpdateProposal &) const = default;

private:
    [[nodiscard]] QVariantList fileList() const;
    [[nodiscard]] QVariantList noteList() const;
};

Q_DECLARE_METATYPE(SkillUpdateFile)
Q_DECLARE_METATYPE(SkillUpdateNote)
Q_DECLARE_METATYPE(SkillUpdateProposal)
