// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>

#include <optional>

class QWindow;
class UserDefaults;

// The first time a large enough screen allows it, sizes the main window to fit the screen's free
// area (45 by 46 points of margin, at most 1225 by 862) and centres it; once done, it never resizes
// the window again.
namespace WindowSizing {

// The frame for a screen's available area, or none when the area is too small for the window's
// minimum of 890 by 660.
[[nodiscard]] std::optional<QRect> firstLaunchFrame(const QRect &available);
void applyOnce(QWindow &window, UserDefaults &defaults);

} // namespace WindowSizing
