// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickImageProvider>

// Draws the atmospheric background of the window for its size: the base colour, a vertical wash and two
// soft glows, "image://atmosphere/<light|dark>?<#base>". The washes and glows are smooth, so they are
// drawn at an eighth of the size and scaled up with no visible change (at most three levels in 255): one
// small image costs far less to draw than four window-sized gradients, in the first frame and in every
// repaint behind the pages.
class AtmosphereImages : public QQuickImageProvider
{
public:
    AtmosphereImages();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
