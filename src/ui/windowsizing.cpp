// SPDX-License-Identifier: MIT
#include "windowsizing.h"

#include "platform/userdefaults.h"

#include <QRectF>
#include <QScreen>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace WindowSizing {

// Computes a first frame for the window and applies it until that has succeeded once. With 1920 by
// 1080 free at the origin, the frame is 1225 by 862 at (348, 109). The least area that yields a
// frame is 935 by 706.
std::optional<QRect> firstLaunchFrame(const QRect &available)
{
    const int width = std::min(available.width() - 45, 1225);
    const int height = std::min(available.height() - 46, 862);
    if (width < 890 || height < 660)
        return std::nullopt;
    // Centred on the centre of the free area, as the desktop measures it (QRect::center rounds down).
    const QPointF centre = QRectF(available).center();
    return QRect(qRound(centre.x() - width / 2.0), qRound(centre.y() - height / 2.0), width, height);
}

void applyOnce(QWindow &window, UserDefaults &defaults)
{
    const QString key = u"LumarinWindowLayoutV04"_s;
    if (defaults.boolean(key).value_or(false) || !window.screen())
        return;
    if (const std::optional<QRect> frame = firstLaunchFrame(window.screen()->availableGeometry())) {
        window.setGeometry(*frame);
        // Stored only after a frame was set, so a screen that is too small leaves the next start
        // to try again.
        defaults.setBoolean(key, true);
    }
}

} // namespace WindowSizing
