// SPDX-License-Identifier: MIT
#include "githubreply.h"

#include "github/boundedbody.h"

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

GitHubReply GitHubReply::read(QNetworkReply &reply, BoundedBody &body)
{
    GitHubReply answer;
    answer.body = body.take();
    answer.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The cap's own abort is not a transport failure. An error status stays an error status, its
    // page cut off: the status is what the caller reports.
    if (body.exceeded())
        answer.exceeded = answer.status == 200 || answer.status == 0;
    else if (isTransportFailure(reply.error()))
        answer.transportError = transportErrorText(reply);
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
