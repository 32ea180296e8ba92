// SPDX-License-Identifier: MIT
#pragma once

#include "platform/expected.h"
#include "skills/inspect/contentreview.h"

#include <QList>
#include <QString>
#include <QStringList>

// A skill folder already on this computer, such as one a cloned repository brought, read for its
// content review. Nothing is written; the folder is walked through descriptors and no link is followed,
// the folder itself included. Version-control folders (.git, .hg, .svn) are left out at any depth. A
// skill's limits on files and bytes hold.
namespace SkillFolder {

struct Contents {
    QString name;                     // from SKILL.md's front matter, else the folder's name
    QList<ContentReview::File> files; // in path order
    QStringList links;                // symbolic links: listed as links, never followed
    QStringList unread;               // other entries that are not plain files, or can't be opened: listed
};

// The failure names the folder and says why it can't be read.
[[nodiscard]] Expected<Contents, QString> read(const QString &path);

} // namespace SkillFolder
