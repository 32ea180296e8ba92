// SPDX-License-Identifier: MIT
#include "symbolicons.h"

#include <QColor>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

namespace {

// Turns an icon id into a tinted image. The part before the question mark is looked up in a table
// read from a resource file, which gives the path of an SVG; the part after it is the colour
// written into that SVG before it is drawn. The table is a static local, filled on first use and
// shared by later calls; if its file can't be opened, it stays empty for the rest of the run. A
// name without a mapping, or an SVG that can't be opened, yields a fully transparent image.
const QHash<QString, QString> &symbolTable()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> entries;
        QFile file(u":/icons/symbols.tsv"_s);
        if (!file.open(QIODevice::ReadOnly))
            return entries;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split('\t');
            // Skips the empty piece after a final newline; for a repeated symbol the later line
            // wins.
            if (fields.size() == 2)
                entries.insert(QString::fromLatin1(fields[0]), QString::fromLatin1(fields[1]));
        }
        return entries;
    }();
    return table;
}

} // namespace

SymbolIcons::SymbolIcons()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

std::optional<QString> SymbolIcons::resourceFor(const QString &symbol)
{
    const auto file = symbolTable().constFind(symbol);
    if (file == symbolTable().cend())
        return std::nullopt;
    // The suffix is also part of the lookup key, so "house.fill" needs its own row. If that row
    // says "house", the path is ":/icons/house-fill.svg".
    const bool filled = symbol.endsWith(u".fill"_s) || symbol.endsWith(u".filled"_s);
    return u":/icons/"_s + *file + (filled ? u"-fill.svg"_s : u".svg"_s);
}

QImage SymbolIcons::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QString symbol = id.section(u'?', 0, 0);
    const QColor color(id.section(u'?', 1));
    // A size with one side zero, such as 100 by 0, counts as empty and also gives 64 by 64.
    const QSize target = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(64, 64);
    if (size)
        *size = target;

    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const std::optional<QString> path = resourceFor(symbol);
    QFile file(path.value_or(QString()));
    if (!path || !file.open(QIODevice::ReadOnly))
        return image;
    QByteArray svg = file.readAll();
    // HexRgb drops the alpha, so it is applied as painter opacity below: "#80ff0000" becomes
    // "#ff0000" at about 0.5.
    svg.replace("currentColor", (color.isValid() ? color : QColor(Qt::black)).name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    QPainter painter(&image);
    painter.setOpacity(color.isValid() ? color.alphaF() : 1.0);
    renderer.render(&painter);
    return image;
}
