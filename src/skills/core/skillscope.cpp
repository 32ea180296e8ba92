// SPDX-License-Identifier: MIT
#include "skillscope.h"

#include "skills/core/skillrecords.h"

#include <QDir>

using namespace Qt::StringLiterals;

SkillScope SkillScope::ofProject(const QString &path)
{
    return {QDir::cleanPath(QDir::current().absoluteFilePath(path))};
}

bool SkillScope::holds(const ManagedSkill &record) const
{
    return record.project == project;
}

QString SkillScope::title() const
{
    return isProject() ? homeRelativePath(project) : u"For you"_s;
}
