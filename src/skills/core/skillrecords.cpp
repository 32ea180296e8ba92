// SPDX-License-Identifier: MIT
#include "skillrecords.h"

#include "github/githubnames.h"
#include "platform/jsonfields.h"

#include <QDir>
#include <QJsonArray>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());

} // namespace

qint64 SkillCandidate::totalBytes() const
{
    qint64 total = 0;
    for (const SkillSourceFile &file : files)
        total += file.size;
    return total;
}

QString SkillCandidate::sizeText() const
{
    return QLocale().formattedDataSize(totalBytes(), 1, QLocale::DataSizeSIFormat);
}

QVariantList SkillInspection::candidateList() const
{
    QVariantList list;
    for (const SkillCandidate &candidate : candidates)
        list.append(QVariant::fromValue(candidate));
    return list;
}

namespace {

std::optional<QList<SkillSourceFile>> filesFromJson(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<SkillSourceFile> files;
    for (const QJsonValue item : value.toArray()) {
        JsonFields in(item.toObject());
        SkillSourceFile file{in.required<QString>(u"path"), in.required<QString>(u"sha"), in.required<qint64>(u"size")};
        if (!item.isObject() || !in.ok() || !GitHubNames::gitObjectId(file.sha))
            return std::nullopt;
        files.append(file);
    }
    return files;
}

QJsonArray filesToJson(const QList<SkillSourceFile> &files)
{
    QJsonArray array;
    for (const SkillSourceFile &file : files)
        array.append(QJsonObject{{u"path"_s, file.path}, {u"sha"_s, file.sha}, {u"size"_s, file.size}});
    return array;
}

} // namespace

std::optional<ManagedSkill> ManagedSkill::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    JsonFields in(value.toObject());
    ManagedSkill skill;
    skill.id = in.required<QString>(u"id");
    skill.repository = in.required<QString>(u"repository");
    skill.skillName = in.required<QString>(u"skillName");
    skill.skillPath = in.required<QString>(u"skillPath");
    skill.revision = in.required<QString>(u"revision");
    skill.target = in.required<QString>(u"target");
    skill.directory = in.required<QString>(u"directory");
    skill.digest = in.required<QString>(u"digest");
    const qint64 fileCount = in.required<qint64>(u"fileCount");
    skill.installedAt = in.required<double>(u"installedAt");
    if (!in.ok() || fileCount < 0 || fileCount > std::numeric_limits<int>::max())
        return std::nullopt;
    skill.fileCount = int(fileCount);
    // A damaged file list only costs the offline verification: the record itself still holds.
    skill.files = filesFromJson(value.toObject().value(u"files"_s));
    const QJsonValue project = value.toObject().value(u"project"_s);
    if (!project.isUndefined()
        && (!project.isString() || !QDir::isAbsolutePath(project.toString())
            || QDir::cleanPath(project.toString()) != project.toString()))
        return std::nullopt;
    skill.project = project.toString();
    return skill;
}

QJsonObject ManagedSkill::toJson() const
{
    QJsonObject json{
        {u"id"_s, id},
        {u"repository"_s, repository},
        {u"skillName"_s, skillName},
        {u"skillPath"_s, skillPath},
        {u"revision"_s, revision},
        {u"target"_s, target},
        {u"directory"_s, directory},
        {u"digest"_s, digest},
        {u"fileCount"_s, fileCount},
        {u"installedAt"_s, installedAt},
    };
    if (files)
        json.insert(u"files"_s, filesToJson(*files));
    if (!project.isEmpty())
        json.insert(u"project"_s, project);
    return json;
}

QDateTime ManagedSkill::installedDate() const
{
    // A stored time is outside input: clamped to some thousand years either way before it is scaled.
    constexpr double limit = 1e11;
    const double seconds = std::isfinite(installedAt) ? std::clamp(installedAt, -limit, limit) : 0.0;
    return referenceDate.addMSecs(qint64(seconds * 1000.0));
}

QString ManagedSkill::displayDirectory() const
{
    return homeRelativePath(directory);
}

double ManagedSkill::referenceSeconds(const QDateTime &time)
{
    return double(referenceDate.msecsTo(time)) / 1000.0;
}
