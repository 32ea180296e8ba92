// SPDX-License-Identifier: MIT
#pragma once

#include "downloads/apppackagekind.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The package kinds' table for the screens: the symbol shown beside a package of a kind.
class PackageKindTable : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE [[nodiscard]] static QString symbol(const QString &kind) { return AppPackageKinds::symbol(kind); }
};
