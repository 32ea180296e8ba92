// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickImageProvider>
#include <QString>

#include <optional>

// Draws the icon for one of the application's symbol names ("house.fill", "sparkles", …) from the
// vendored Phosphor SVGs, tinted: "image://symbol/<name>?<#rrggbb>". Names ending in ".fill" use the
// filled variant.
class SymbolIcons : public QQuickImageProvider
{
public:
    SymbolIcons();

    // The resource path of the SVG drawn for a symbol name; none for a name without a mapping.
    [[nodiscard]] static std::optional<QString> resourceFor(const QString &symbol);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
