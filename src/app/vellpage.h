// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <optional>

// The pages of the main window, in sidebar order. A page's raw value is its title and identifier;
// note that the home page is titled "Discover" and the discover page "Skills".
namespace VellPages {
Q_NAMESPACE

enum class VellPage { Home, Discover, Apps, Saved, Updates, Settings };
Q_ENUM_NS(VellPage)

inline constexpr std::array all{
    VellPage::Home, VellPage::Discover, VellPage::Apps, VellPage::Saved, VellPage::Updates, VellPage::Settings};

[[nodiscard]] QString rawValue(VellPage page);
[[nodiscard]] QString symbol(VellPage page);
// Exact, case-sensitive match of a raw value; any other text names no page.
[[nodiscard]] std::optional<VellPage> fromRawValue(QStringView text);
// The page's action name for the desktop (the launcher's and the notifications' "open this page").
[[nodiscard]] QString actionName(VellPage page);
[[nodiscard]] std::optional<VellPage> fromActionName(QStringView name);
} // namespace VellPages

using VellPage = VellPages::VellPage;
