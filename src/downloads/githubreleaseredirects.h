#pragma once

#include <QByteArray>
#include <QUrl>

// Where a release download may be redirected: GitHub's own download hosts, over https, with GET.
namespace GitHubReleaseRedirects {

inline constexpr int maxHops = 5;

[[nodiscard]] bool allows(const QUrl &target, const QByteArray &method);

} // namespace GitHubReleaseRedirects
