// SPDX-License-Identifier: MIT
#include "skillscope.h"

#include "skills/core/skillrecords.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

SkillScope SkillScope::ofProject(const QString &path)
{
    // The folder holding the project is named by its real path, so one project reached by two
    // spellings (through /home as a link, say) is one scope; the project's own name is kept as it is,
    // and a link there is refused when the project is opened.
    const QFileInfo spelled(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
    const QString parent = QFileInfo(spelled.path()).canonicalFilePath();
    if (parent.isEmpty() || spelled.fileName().isEmpty())
        return {spelled.filePath()};
    return {QDir::cleanPath(parent + u'/' + spelled.fileName())};
}

bool SkillScope::holds(const ManagedSkill &record) const
{
    return record.project == project;
}

QString SkillScope::title() const
{
    return isProject() ? homeRelativePath(project) : u"For you"_s;
}
