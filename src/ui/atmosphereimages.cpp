// SPDX-License-Identifier: MIT
#include "atmosphereimages.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int downscale = 8;

// A glow around `center` that fades out at `radius`.
void paintGlow(QPainter &painter, const QSizeF &area, QPointF center, qreal radius, const QColor &color)
{
    QRadialGradient glow(center, radius, center, 0);
    glow.setColorAt(0, color);
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(QRectF(QPointF(), area), glow);
}

void paintAtmosphere(QPainter &painter, const QSizeF &area, bool dark, const QColor &base)
{
    const QRectF bounds(QPointF(), area);
    painter.fillRect(bounds, base);

    QLinearGradient wash(0, 0, 0, area.height());
    wash.setColorAt(0, dark ? QColor::fromRgbF(0.13f, 0.15f, 0.28f, 0.65f) : QColor::fromRgbF(0.69f, 0.77f, 1, 0.27f));
    wash.setColorAt(0.5, dark ? QColor(Qt::transparent) : QColor::fromRgbF(1, 1, 1, 0.05f));
    wash.setColorAt(1, dark ? QColor::fromRgbF(0.10f, 0.11f, 0.23f, 0.6f) : QColor::fromRgbF(0.77f, 0.74f, 1, 0.18f));
    painter.fillRect(bounds, wash);

    paintGlow(painter, area, {area.width(), 0}, std::max(area.width() * 0.86, 500.0),
        QColor::fromRgbF(0.59f, 0.55f, 0.95f, dark ? 0.12f : 0.16f));
    paintGlow(painter, area, {0, area.height()}, std::max(area.width() * 0.65, 400.0),
        QColor::fromRgbF(0.34f, 0.72f, 1, dark ? 0.06f : 0.15f));
}

} // namespace

AtmosphereImages::AtmosphereImages()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

// The wash is painted small with 16 bits a channel, scaled up smoothly at that depth to half the window,
// and only then brought to 8 bits with an ordered dither: a dark gradient stretched over a window
// otherwise shows each of its few 8-bit steps as a band, and the small image's pixels as blocks.
QImage AtmosphereImages::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QSize area = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(1260, 860);
    const auto scaledBy = [&area](int factor) {
        return QSize(std::max(1, int(std::ceil(area.width() / double(factor)))),
            std::max(1, int(std::ceil(area.height() / double(factor)))));
    };
    const QSize small = scaledBy(downscale);
    const QSize shown = scaledBy(2);
    if (size)
        *size = shown;

    const bool dark = id.section(u'?', 0, 0) == u"dark"_s;
    const QColor base(id.section(u'?', 1));
    QImage deep(small, QImage::Format_RGBX64);
    {
        QPainter painter(&deep);
        painter.scale(double(small.width()) / area.width(), double(small.height()) / area.height());
        paintAtmosphere(painter, area, dark, base.isValid() ? base : QColor(Qt::white));
    }
    return dithered(deep.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QImage AtmosphereImages::dithered(const QImage &deep)
{
    // A 4 by 4 Bayer matrix: thresholds spread evenly over one 8-bit step.
    static constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    QImage out(deep.size(), QImage::Format_RGB32);
    for (int y = 0; y < deep.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgba64 *>(deep.constScanLine(y));
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < deep.width(); ++x) {
            const int offset = bayer[y & 3][x & 3] * 16 + 8; // within one step of 256
            const auto channel = [offset](quint16 value) { return std::min(255, (int(value) + offset) >> 8); };
            line[x] = qRgb(channel(in[x].red()), channel(in[x].green()), channel(in[x].blue()));
        }
    }
    return out;
}
