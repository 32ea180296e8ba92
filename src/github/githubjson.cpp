// SPDX-License-Identifier: MIT
#include "githubjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace GitHubJson {

Expected<QJsonValue, QString> parse(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return Unexpected(error.errorString());
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

QString unexpectedShapeText()
{
    return u"The data couldn't be read because it isn't in the correct format."_s;
}

QString oversizedText()
{
    return u"GitHub's reply is larger than Lumarin accepts."_s;
}

} // namespace GitHubJson
