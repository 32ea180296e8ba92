// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What Settings says of this build: its version, and whether it was built for a package or from a
// development tree.
class BuildInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT FINAL)

public:
    using QObject::QObject;

    // "Version 0.4 · Development build", or "Version 0.4 · Packaged build" in the package.
    [[nodiscard]] static QString versionLine();
};
