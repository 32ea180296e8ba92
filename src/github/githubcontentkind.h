// SPDX-License-Identifier: MIT
#pragma once

#include "platform/appplatform.h"

#include <QObject>
#include <QStringList>

// The two kinds of live catalog, with their fixed searches and headings.
namespace GitHubContentKinds {
Q_NAMESPACE

enum class GitHubContentKind { Skills, Apps };
Q_ENUM_NS(GitHubContentKind)

[[nodiscard]] QString rawValue(GitHubContentKind kind);
// The apps kind names the platform the apps are for.
[[nodiscard]] QString title(GitHubContentKind kind, AppPlatform platform);
[[nodiscard]] QString subtitle(GitHubContentKind kind, AppPlatform platform);
// The two searches for a page; the text is trimmed first, and an empty text uses the kind's topics.
[[nodiscard]] QStringList queries(GitHubContentKind kind, const QString &text, AppPlatform platform);
} // namespace GitHubContentKinds

using GitHubContentKind = GitHubContentKinds::GitHubContentKind;
