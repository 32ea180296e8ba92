// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

// Shared between whoever may cancel an operation and the task running it. The task checks it at its
// cancellation points; an in-flight request listens to cancelled() and aborts at once.
class CancellationToken : public QObject
{
    Q_OBJECT

public:
    [[nodiscard]] static std::shared_ptr<CancellationToken> create() { return std::make_shared<CancellationToken>(); }

    void cancel()
    {
        if (m_cancelled.exchange(true))
            return;
        Q_EMIT cancelled();
    }
    // Also from a worker that writes or reads files for the operation.
    [[nodiscard]] bool isCancelled() const { return m_cancelled; }

Q_SIGNALS:
    void cancelled();

private:
    std::atomic<bool> m_cancelled = false;
};

using Cancellation = std::shared_ptr<CancellationToken>;

// The platform's words for an operation stopped by its user.
inline QString operationCanceledText()
{
    return QStringLiteral("Operation canceled");
}
