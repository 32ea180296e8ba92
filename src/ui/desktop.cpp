// SPDX-License-Identifier: MIT
#include "desktop.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

bool Desktop::isWebAddress(const QString &url, const QString &host) const
{
    // White space as JavaScript's \s knows it, so a link the screens hid before stays hidden.
    const QString hostPart = host.isEmpty() ? QString() : QRegularExpression::escape(host) + u'/';
    const QRegularExpression pattern(
        u"\\Ahttps://"_s + hostPart + u"[^\\s\\x{FEFF}]+\\z"_s, QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(url).hasMatch();
}

void Desktop::openUrl(const QString &url)
{
    if (isWebAddress(url))
        Workspace::system().openUrl(QUrl(url));
}
