// SPDX-License-Identifier: MIT
#pragma once

#include "platform/cancellation.h"

#include <QObject>

#include <coroutine>

class QNetworkReply;

// Waits for one reply: until it finishes, its cancellation fires, or its reader stops it (a body over
// its cap, a status whose page is not wanted), and aborts it if it is still running and has not
// failed. Qt 6.4 reports a second failure of a reply, an abort after its error status or the error
// status that its network thread had queued before the abort, with the warning "this method must only
// be called once". So an abort drops that queue, and the waiting coroutine resumes, and deletes the
// reply, ahead of anything queued after it.
class ReplyWait : public QObject
{
    Q_OBJECT

public:
    explicit ReplyWait(QNetworkReply &reply, const Cancellation &cancellation = nullptr);

    // Ends the wait and aborts the reply once the signal being handled, if any, is over, so a reader
    // may call it from the reply's own signals.
    void stop();

    struct Ended {
        ReplyWait &wait;
        [[nodiscard]] bool await_ready() const noexcept { return wait.m_ended; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { wait.m_waiting = waiting; }
        void await_resume() const noexcept { }
    };
    // `co_await wait.ended()`: resumes once the reply has ended; the owner then deletes the reply.
    [[nodiscard]] Ended ended() { return Ended{*this}; }

protected:
    bool event(QEvent *event) override;

private:
    void cancel();
    void abort();

    QNetworkReply &m_reply;
    std::coroutine_handle<> m_waiting;
    bool m_stopping = false;
    bool m_ended = false;
};
