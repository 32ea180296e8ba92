// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickImageProvider>

// Draws the atmospheric background of the window for its size: the base colour, a vertical wash and two
// soft glows, "image://atmosphere/<light|dark>?<#base>". The washes and glows are smooth, so they are
// drawn at an eighth of the size: one small image costs far less to draw than four window-sized
// gradients, in the first frame and in every repaint behind the pages. It is handed out at half the
// window's size, dithered, so no 8-bit step shows as a band.
class AtmosphereImages : public QQuickImageProvider
{
public:
    AtmosphereImages();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
    // 16 bits a channel down to 8, with an ordered dither.
    [[nodiscard]] static QImage dithered(const QImage &deep);
};
