// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The computer the apps half finds and downloads packages for: this Linux computer by default, or a
// Mac, with the original product's catalog, packages and words.
namespace AppPlatforms {
Q_NAMESPACE

enum class AppPlatform { Linux, MacOS };
Q_ENUM_NS(AppPlatform)

// The settings key that remembers the choice, and the words the settings file and the terminal use.
inline const QString settingsKey = QStringLiteral("AppsFor");
[[nodiscard]] QString key(AppPlatform platform);
[[nodiscard]] std::optional<AppPlatform> fromKey(const QString &key);
} // namespace AppPlatforms

using AppPlatform = AppPlatforms::AppPlatform;
