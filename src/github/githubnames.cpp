// SPDX-License-Identifier: MIT
#include "githubnames.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace GitHubNames {

bool validRepository(const QString &text)
{
    static const QRegularExpression pattern(uR"(\A[A-Za-z0-9_.-]{1,100}/[A-Za-z0-9_.-]{1,100}\z)"_s);
    return pattern.match(text).hasMatch() && !text.contains(u".."_s);
}

bool gitObjectId(const QString &text)
{
    static const QRegularExpression pattern(uR"(\A[0-9a-f]{40}\z)"_s);
    return pattern.match(text).hasMatch();
}

} // namespace GitHubNames
