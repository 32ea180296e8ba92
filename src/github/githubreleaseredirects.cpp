// SPDX-License-Identifier: MIT
#include "githubreleaseredirects.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace GitHubReleaseRedirects {

bool allows(const QUrl &target)
{
    static const QStringList hosts{
        u"github.com"_s, u"release-assets.githubusercontent.com"_s, u"objects.githubusercontent.com"_s};
    return target.isValid() && target.scheme() == u"https"_s && target.port(443) == 443
        && hosts.contains(target.host().toLower());
}

} // namespace GitHubReleaseRedirects
