// SPDX-License-Identifier: MIT
#include "applicationsupport.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace ApplicationSupport {

// Builds the path of a product's data folder as text only, without creating the folder or checking
// that it exists.
QString folder(QStringView product, const std::optional<QString> &homeRoot)
{
    // cleanPath removes the doubled slash when the root ends in one: "/home/a/" gives
    // "/home/a/.local/share".
    const QString dataHome = homeRoot ? QDir::cleanPath(*homeRoot + u"/.local/share"_s)
                                      : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return dataHome % u'/' % product;
}

} // namespace ApplicationSupport
