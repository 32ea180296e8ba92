// SPDX-License-Identifier: MIT
#include "filehop.h"

#include "github/githubreply.h"
#include "github/replywait.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

QCoro::Task<FileHop> FileHop::get(
    QNetworkAccessManager &session, QNetworkRequest request, QFile *file, qint64 maxBytes, Cancellation cancellation)
{
    std::unique_ptr<QNetworkReply> reply(session.get(request));
    reply->setReadBufferSize(1 << 20);
    ReplyWait wait(*reply, cancellation);
    FileHop hop;
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&hop, &wait, raw = reply.get()] {
        hop.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        hop.location = raw->rawHeader("Location");
        if (hop.status != 200)
            wait.stop();
    });
    QObject::connect(
        reply.get(), &QNetworkReply::readyRead, reply.get(), [&hop, &wait, file, maxBytes, raw = reply.get()] {
            if (hop.status != 200 || hop.exceeded)
                return;
            file->write(raw->readAll());
            if (file->size() > maxBytes) {
                hop.exceeded = true;
                wait.stop();
            }
        });
    co_await wait.ended();

    if (cancellation && cancellation->isCancelled()) {
        hop.cancelled = true;
        co_return hop;
    }
    if (hop.exceeded)
        co_return hop;
    const bool stoppedAtHeaders = hop.status != 0 && hop.status != 200;
    if (stoppedAtHeaders)
        co_return hop;
    if (reply->error() != QNetworkReply::NoError && int(reply->error()) < 200) {
        hop.transportError = GitHubReply::transportErrorText(*reply);
        co_return hop;
    }
    hop.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (hop.status == 200) {
        file->write(reply->readAll());
        file->flush();
    }
    co_return hop;
}
