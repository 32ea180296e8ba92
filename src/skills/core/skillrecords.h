// SPDX-License-Identifier: MIT
#pragma once

#include "platform/homepath.h"
#include "skills/core/skillfailure.h"
#include "skills/core/skillnames.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

// One file of a skill as the repository tree lists it.
struct SkillSourceFile {
    Q_GADGET
    Q_PROPERTY(QString path MEMBER path FINAL)
    Q_PROPERTY(qint64 size MEMBER size FINAL)

public:
    QString path; // relative to the skill's folder, already accepted by SkillNames::safeRelative
    QString sha;  // the git blob id the tree reports
    qint64 size = 0;

    bool operator==(const SkillSourceFile &) const = default;
};

// Where a skill's files are on GitHub: the repository, the commit they are pinned to (empty when only
// the repository is known) and the skill's folder there ("." for the repository's root).
struct SkillOrigin {
    QString repository;
    QString commit;
    QString path;

    // The path in the repository of a file given relative to the skill's folder.
    [[nodiscard]] QString repositoryPath(const QString &relative) const
    {
        return path.isEmpty() || path == QStringLiteral(".") ? relative : path + u'/' + relative;
    }
};

// One installable skill found in a repository.
struct SkillCandidate {
    Q_GADGET
    Q_PROPERTY(QString path MEMBER path FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(QString description MEMBER description FINAL)
    Q_PROPERTY(int fileCount READ fileCount FINAL)
    Q_PROPERTY(qint64 totalBytes READ totalBytes FINAL)
    Q_PROPERTY(QString sizeText READ sizeText FINAL)
    Q_PROPERTY(QStringList warnings MEMBER warnings FINAL)
    Q_PROPERTY(QStringList formatWarnings MEMBER formatWarnings FINAL)

public:
    SkillCandidate() = default;
    SkillCandidate(QString path, QString name, QString description, QList<SkillSourceFile> files, QStringList warnings,
        QStringList formatWarnings = {})
        : path(std::move(path))
        , name(std::move(name))
        , description(std::move(description))
        , files(std::move(files))
        , warnings(std::move(warnings))
        , formatWarnings(std::move(formatWarnings))
    {
    }

    QString path; // the skill folder in the repository, "." for the root
    QString name;
    QString description;
    QList<SkillSourceFile> files; // in tree order, SKILL.md included
    QStringList warnings;         // risk notes, never empty
    // Where the skill departs from the Agent Skills format without being unusable: shown, never refused.
    QStringList formatWarnings;

    [[nodiscard]] qint64 totalBytes() const;
    // The total size as the desktop writes file sizes.
    [[nodiscard]] QString sizeText() const;
    [[nodiscard]] int fileCount() const { return int(files.size()); }
    bool operator==(const SkillCandidate &) const = default;
};

// A repository pinned to one commit with the skills found in it, sorted by name, and how much of it
// was read: SKILL.md files past the outer cap, or past what GitHub's allowance covers, are left out
// and the inspection says so.
struct SkillInspection {
    Q_GADGET
    Q_PROPERTY(QString repository MEMBER repository FINAL)
    Q_PROPERTY(QString commitSHA MEMBER commitSHA FINAL)
    Q_PROPERTY(QVariantList candidates READ candidateList FINAL)
    Q_PROPERTY(int skillFileCount MEMBER skillFileCount FINAL)
    Q_PROPERTY(int readCount MEMBER readCount FINAL)
    Q_PROPERTY(int leftOutCount MEMBER leftOutCount FINAL)
    Q_PROPERTY(QString leftOutNote MEMBER leftOutNote FINAL)

public:
    SkillInspection() = default;
    SkillInspection(QString repository, QString commitSHA, QList<SkillCandidate> candidates)
        : repository(std::move(repository))
        , commitSHA(std::move(commitSHA))
        , candidates(std::move(candidates))
    {
    }

    QString repository;
    QString commitSHA;
    QList<SkillCandidate> candidates;
    int skillFileCount = 0; // SKILL.md files in the commit's tree
    int readCount = 0;      // of them, read; the others were left out or failed a check before reading
    int leftOutCount = 0;   // not read: past the cap or past GitHub's allowance
    QString leftOutNote;    // why, in a sentence or two; empty when nothing was left out

    bool operator==(const SkillInspection &) const = default;

private:
    [[nodiscard]] QVariantList candidateList() const;
};

// One skill the application installed for one agent, as the manifest records it.
struct ManagedSkill {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id FINAL)
    Q_PROPERTY(QString repository MEMBER repository FINAL)
    Q_PROPERTY(QString skillName MEMBER skillName FINAL)
    Q_PROPERTY(QString skillPath MEMBER skillPath FINAL)
    Q_PROPERTY(QString revision MEMBER revision FINAL)
    Q_PROPERTY(QString target MEMBER target FINAL)
    Q_PROPERTY(QString directory MEMBER directory FINAL)
    Q_PROPERTY(QString project MEMBER project FINAL)
    Q_PROPERTY(int fileCount MEMBER fileCount FINAL)
    Q_PROPERTY(QDateTime installedDate READ installedDate FINAL)
    Q_PROPERTY(QString displayDirectory READ displayDirectory FINAL)

public:
    QString id; // upper-case UUID
    QString repository;
    QString skillName;
    QString skillPath;
    QString revision;
    QString target; // a SkillTarget raw value
    QString directory;
    QString digest; // 64 lower-case hex digits
    int fileCount = 0;
    double installedAt = 0; // seconds since 2001-01-01 00:00:00 UTC
    // The pinned files with their blob ids, under the extra key "files", so an installed folder can be
    // verified without asking GitHub. Records written before it existed have none.
    std::optional<QList<SkillSourceFile>> files;
    // The project folder it was installed into, under the extra key "project"; empty for the user's own
    // agent folders.
    QString project;

    [[nodiscard]] static std::optional<ManagedSkill> fromJson(const QJsonValue &value);
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] QDateTime installedDate() const;
    // The same for every record of one installation: one skill from one repository path at one commit
    // in one scope, one record per agent it was installed for.
    [[nodiscard]] QString installationKey() const
    {
        return repository + u'\n' + skillPath + u'\n' + skillName + u'\n' + revision + u'\n' + project;
    }
    // The directory with the home folder written as "~".
    [[nodiscard]] QString displayDirectory() const;
    [[nodiscard]] static double referenceSeconds(const QDateTime &time);

    bool operator==(const ManagedSkill &) const = default;
};

Q_DECLARE_METATYPE(SkillSourceFile)
Q_DECLARE_METATYPE(SkillCandidate)
Q_DECLARE_METATYPE(SkillInspection)
Q_DECLARE_METATYPE(ManagedSkill)
