// SPDX-License-Identifier: MIT
#include "appplatform.h"

using namespace Qt::StringLiterals;

// Converts the platform choice to its stored word and back, so that fromKey(key(p)) returns p.
QString AppPlatforms::key(AppPlatform platform)
{
    return platform == AppPlatform::MacOS ? u"macos"_s : u"linux"_s;
}

std::optional<AppPlatform> AppPlatforms::fromKey(const QString &key)
{
    if (key == u"linux"_s)
        return AppPlatform::Linux;
    if (key == u"macos"_s)
        return AppPlatform::MacOS;
    // Matching is exact, so "Linux" or an empty string ends here.
    return std::nullopt;
}
