// SPDX-License-Identifier: MIT
#include "replywait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QNetworkReply>

#include <utility>

namespace {

const QEvent::Type endEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

ReplyWait::ReplyWait(QNetworkReply &reply, const Cancellation &cancellation)
    : m_reply(reply)
{
    connect(&reply, &QNetworkReply::finished, this, &ReplyWait::stop);
    if (cancellation) {
        connect(cancellation.get(), &CancellationToken::cancelled, this, &ReplyWait::cancel);
        if (cancellation->isCancelled())
            cancel();
    }
}

void ReplyWait::stop()
{
    if (std::exchange(m_stopping, true))
        return;
    // Ahead of whatever the network thread queues for the reply from now on, with the normal priority.
    QCoreApplication::postEvent(this, new QEvent(endEvent), Qt::HighEventPriority);
}

void ReplyWait::cancel()
{
    // Aborted at once: with the abort left for later, a request made right after the cancellation
    // (a new search replacing the cancelled one) can stall behind this one until it times out.
    abort();
    stop();
}

void ReplyWait::abort()
{
    // A reply that has failed finishes by itself; aborting it now would fail it a second time.
    if (m_reply.isFinished() || m_reply.error() != QNetworkReply::NoError)
        return;
    m_reply.abort();
    // What the network thread had already queued for the reply, an error status among it, is dropped
    // unread, so that it can't fail the reply a second time.
    QCoreApplication::removePostedEvents(&m_reply, QEvent::MetaCall);
}

bool ReplyWait::event(QEvent *event)
{
    if (event->type() != endEvent)
        return QObject::event(event);
    abort();
    m_ended = true;
    // The coroutine goes on to delete the reply, and this wait with it, before anything the network
    // thread queued since the abort is delivered.
    if (const std::coroutine_handle<> waiting = std::exchange(m_waiting, {}))
        waiting.resume();
    return true;
}
