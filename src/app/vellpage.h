// SPDX-License-Identifier: MIT
#pragma once

#include "platform/appplatform.h"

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

// What the sidebar, the menu and the heading above a page show of it.
struct Info {
    VellPage page;
    QStringView title;       // also what the settings remember as the last page
    QStringView symbol;      // the sidebar row's icon
    QStringView shortcut;    // the menu command's key sequence
    QStringView subtitle;    // the line under the heading; the home page has no heading
    QStringView macSubtitle; // the line while the apps half is for a Mac, when it differs
    QStringView action;      // the desktop's name for opening the page (org.freedesktop.Application)
};

inline constexpr std::array table{
    Info{VellPage::Home, u"Discover", u"house.fill", u"Ctrl+1", u"", u"", u"discover"},
    Info{VellPage::Discover, u"Skills", u"sparkles", u"Ctrl+2",
        u"Powerful capabilities for Codex, Claude, Cursor, and more.", u"", u"skills"},
    Info{VellPage::Apps, u"Apps", u"app.badge", u"Ctrl+3", u"Independent Linux software, straight from GitHub.",
        u"Independent Mac software, straight from GitHub.", u"apps"},
    Info{VellPage::Saved, u"My Library", u"square.stack.3d.up", u"Ctrl+4",
        u"Your favorite finds in one beautiful place.", u"", u"library"},
    Info{VellPage::Updates, u"Updates", u"arrow.down.to.line.compact", u"Ctrl+5",
        u"Manage the skills you've installed with Lumarin.", u"", u"updates"},
    Info{VellPage::Settings, u"Settings", u"gearshape", u"Ctrl+,", u"Quiet controls. Everything in its place.", u"",
        u"settings"},
};

inline constexpr std::array all{
    VellPage::Home, VellPage::Discover, VellPage::Apps, VellPage::Saved, VellPage::Updates, VellPage::Settings};

[[nodiscard]] const Info &info(VellPage page);
[[nodiscard]] QString rawValue(VellPage page);
[[nodiscard]] QString symbol(VellPage page);
// The line under the page's heading while the apps half is for `platform`.
[[nodiscard]] QString subtitle(VellPage page, AppPlatform platform);
// Exact, case-sensitive match of a raw value; any other text names no page.
[[nodiscard]] std::optional<VellPage> fromRawValue(QStringView text);
// The page's action name for the desktop (the launcher's and the notifications' "open this page").
[[nodiscard]] QString actionName(VellPage page);
[[nodiscard]] std::optional<VellPage> fromActionName(QStringView name);
} // namespace VellPages

using VellPage = VellPages::VellPage;
