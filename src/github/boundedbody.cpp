// SPDX-License-Identifier: MIT
#include "boundedbody.h"

#include "github/replywait.h"

#include <QNetworkReply>

BoundedBody::BoundedBody(QNetworkReply &reply, qint64 maxBytes, ReplyWait &wait)
    : m_reply(reply)
    , m_wait(wait)
    , m_maxBytes(maxBytes)
{
    QObject::connect(&reply, &QNetworkReply::metaDataChanged, &reply, [this] { checkAnnouncedLength(); });
    QObject::connect(&reply, &QNetworkReply::readyRead, &reply, [this] { collect(); });
}

QByteArray BoundedBody::take()
{
    collect();
    return std::move(m_body);
}

void BoundedBody::checkAnnouncedLength()
{
    const QVariant length = m_reply.header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_maxBytes)
        stop();
}

void BoundedBody::collect()
{
    if (m_exceeded)
        return;
    m_body += m_reply.read(m_maxBytes + 1 - m_body.size());
    if (m_body.size() > m_maxBytes)
        stop();
}

void BoundedBody::stop()
{
    m_exceeded = true;
    m_body.clear();
    m_wait.stop();
}
