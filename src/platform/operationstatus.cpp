// SPDX-License-Identifier: MIT
#include "operationstatus.h"

OperationStatus::OperationStatus(QObject *parent)
    : QObject(parent)
{
}

void OperationStatus::start()
{
    setOutcome({}, {});
    setBusy(true);
}

void OperationStatus::fail(const QString &error)
{
    setOutcome(error, {});
    setBusy(false);
}

void OperationStatus::succeed(const QString &note)
{
    setOutcome({}, note);
    setBusy(false);
}

void OperationStatus::reportFailure(const QString &error)
{
    setOutcome(error, {});
}

void OperationStatus::stop()
{
    setBusy(false);
}

void OperationStatus::clear()
{
    setOutcome({}, {});
}

void OperationStatus::forgetFailure()
{
    setOutcome({}, m_note);
}

void OperationStatus::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void OperationStatus::setOutcome(const QString &error, const QString &note)
{
    if (error != m_error) {
        m_error = error;
        Q_EMIT errorChanged();
    }
    if (note != m_note) {
        m_note = note;
        Q_EMIT noteChanged();
    }
}
