// SPDX-License-Identifier: MIT
#include "buildinfo.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

// Joins the first two dot-separated parts of the application version, so 0.4.2 reads "0.4", to an
// ending that LUMARIN_PACKAGED picks at compile time.
QString BuildInfo::versionLine()
{
    const QString version = QCoreApplication::applicationVersion().section(u'.', 0, 1);
#ifdef LUMARIN_PACKAGED
    return u"Version %1 · Packaged build"_s.arg(version);
#else
    return u"Version %1 · Development build"_s.arg(version);
#endif
}
