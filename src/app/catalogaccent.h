// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QString>

// The accent colour of a curated record: either one of the palette's named colours, whose light and
// dark values the screens look up, or a fixed opaque sRGB colour.
struct CatalogAccent {
    QString paletteName; // "peach", "lavender" or "aqua"; empty for a fixed colour
    QColor color;        // the fixed colour when paletteName is empty

    static CatalogAccent palette(const QString &name) { return {name, QColor()}; }
    static CatalogAccent rgb(double red, double green, double blue)
    {
        return {QString(), QColor::fromRgbF(float(red), float(green), float(blue))};
    }
    bool operator==(const CatalogAccent &) const = default;
};
