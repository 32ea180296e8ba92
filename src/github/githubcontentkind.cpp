// SPDX-License-Identifier: MIT
#include "githubcontentkind.h"

using namespace Qt::StringLiterals;

QString GitHubContentKinds::rawValue(GitHubContentKind kind)
{
    return kind == GitHubContentKind::Skills ? u"skills"_s : u"apps"_s;
}

QString GitHubContentKinds::title(GitHubContentKind kind, AppPlatform platform)
{
    if (kind == GitHubContentKind::Skills)
        return u"Skills from GitHub"_s;
    return platform == AppPlatform::MacOS ? u"Discover Mac apps"_s : u"Discover Linux apps"_s;
}

QString GitHubContentKinds::subtitle(GitHubContentKind kind, AppPlatform platform)
{
    if (kind == GitHubContentKind::Skills)
        return u"Find open-source agent skills across GitHub."_s;
    return platform == AppPlatform::MacOS ? u"Explore independent Mac apps and utilities."_s
                                          : u"Explore independent Linux apps and utilities."_s;
}

QStringList GitHubContentKinds::queries(GitHubContentKind kind, const QString &text, AppPlatform platform)
{
    const QString trimmed = text.trimmed();
    if (kind == GitHubContentKind::Skills) {
        if (trimmed.isEmpty())
            return {u"topic:agent-skills"_s, u"topic:claude-skills"_s};
        return {trimmed + u" topic:agent-skills"_s, trimmed + u" skill in:name,description"_s};
    }
    if (platform == AppPlatform::Linux) {
        if (trimmed.isEmpty())
            return {u"topic:linux-app"_s, u"topic:appimage"_s};
        return {trimmed + u" topic:linux"_s, trimmed + u" linux in:name,description"_s};
    }
    if (trimmed.isEmpty())
        return {u"topic:macos-app"_s, u"topic:menu-bar-app"_s};
    return {trimmed + u" topic:macos"_s, trimmed + u" macos in:name,description"_s};
}
