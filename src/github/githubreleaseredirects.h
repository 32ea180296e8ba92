// SPDX-License-Identifier: MIT
#pragma once

#include <QUrl>

// Where a release download may be redirected: GitHub's own download hosts, over https. Every hop is
// a fresh GET, whatever the redirect's status asked for.
namespace GitHubReleaseRedirects {

inline constexpr int maxHops = 5;

[[nodiscard]] bool allows(const QUrl &target);

} // namespace GitHubReleaseRedirects
