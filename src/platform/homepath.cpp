// SPDX-License-Identifier: MIT
#include "homepath.h"

#include <QDir>

QString homeRelativePath(const QString &path)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    if (path == home || path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}
