// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

// What a controller's screen shows of the operation it runs: busy while it runs, then one error text
// for a failure or one note for a success, never both. Starting an operation clears the last outcome,
// so an old message never stands beside a new attempt. A controller owns one and reports through it.
class OperationStatus : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged FINAL)
    // Empty while there is nothing to report.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged FINAL)
    Q_PROPERTY(QString note READ note NOTIFY noteChanged FINAL)

public:
    explicit OperationStatus(QObject *parent = nullptr);

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString note() const { return m_note; }

    // Busy, with the last outcome cleared.
    void start();
    // Not busy, with a failure's text (which takes the note's place), or a success's note.
    void fail(const QString &error);
    void succeed(const QString &note = {});
    // A failure's text (which takes the note's place) with busy left as it is: a refused request, or a
    // check beside the operation that failed, while the running operation, if any, goes on.
    void reportFailure(const QString &error);
    // Not busy, reporting nothing: the operation was cancelled or replaced by a newer one.
    void stop();
    // The last outcome cleared, busy or not.
    void clear();
    // Only a failure's text cleared, busy or not.
    void forgetFailure();

Q_SIGNALS:
    void busyChanged();
    void errorChanged();
    void noteChanged();

private:
    void setBusy(bool busy);
    void setOutcome(const QString &error, const QString &note);

    bool m_busy = false;
    QString m_error;
    QString m_note;
};
