#include "githubreply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

using namespace Qt::StringLiterals;

namespace {

// Qt numbers network and proxy failures below 200; higher codes only restate an HTTP status.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && int(error) < 200;
}

} // namespace

GitHubReply GitHubReply::read(QNetworkReply &reply)
{
    GitHubReply answer;
    if (isTransportFailure(reply.error())) {
        answer.transportError = transportErrorText(reply);
        return answer;
    }
    answer.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply.readAll();
    return answer;
}

QString GitHubReply::transportErrorText(const QNetworkReply &reply)
{
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return u"The request timed out."_s;
    return reply.errorString();
}

QString GitHubReply::errorMessage() const
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue message = document.object().value(u"message"_s);
    if (document.isObject() && message.isString())
        return message.toString();
    return u"HTTP "_s + QString::number(status);
}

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

} // namespace GitHubJson
