// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

class QNetworkReply;
class ReplyWait;

// Collects a reply's body, whatever its status, while it arrives and aborts the transfer the moment it
// is known to exceed the limit: from Content-Length when announced, else from the bytes counted so far.
class BoundedBody
{
public:
    BoundedBody(QNetworkReply &reply, qint64 maxBytes, ReplyWait &wait);

    [[nodiscard]] bool exceeded() const { return m_exceeded; }
    // The body so far, after reading what is left of it.
    [[nodiscard]] QByteArray take();

private:
    void checkAnnouncedLength();
    void collect();
    void stop();

    QNetworkReply &m_reply;
    ReplyWait &m_wait;
    qint64 m_maxBytes;
    QByteArray m_body;
    bool m_exceeded = false;
};
