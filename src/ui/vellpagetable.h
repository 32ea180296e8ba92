// SPDX-License-Identifier: MIT
#pragma once

#include "app/vellpage.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The pages' table for the screens: what a sidebar row and the heading above a page show of it.
class VellPageTable : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE [[nodiscard]] static QString title(VellPages::VellPage page) { return VellPages::rawValue(page); }
    Q_INVOKABLE [[nodiscard]] static QString symbol(VellPages::VellPage page) { return VellPages::symbol(page); }
    Q_INVOKABLE [[nodiscard]] static QString subtitle(VellPages::VellPage page, AppPlatforms::AppPlatform platform)
    {
        return VellPages::subtitle(page, platform);
    }
};
