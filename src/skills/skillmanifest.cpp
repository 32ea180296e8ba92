#include "skillmanifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace SkillManifest {

std::optional<QList<ManagedSkill>> read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray())
        return std::nullopt;
    QList<ManagedSkill> skills;
    for (const QJsonValue value : document.array()) {
        std::optional<ManagedSkill> skill = ManagedSkill::fromJson(value);
        if (!skill)
            return std::nullopt;
        skills.append(*std::move(skill));
    }
    return skills;
}

std::optional<QString> write(const QString &path, const QList<ManagedSkill> &skills)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return u"Couldn't create the folder “%1”."_s.arg(folder);

    QJsonArray array;
    for (const ManagedSkill &skill : skills)
        array.append(skill.toJson());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(QJsonDocument(array).toJson(QJsonDocument::Compact));
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace SkillManifest
