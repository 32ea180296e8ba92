// SPDX-License-Identifier: MIT
#include "platform/operationstatus.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// Steps are written "start", "fail:text", "succeed:text", "report:text", "stop", "clear", "forget".
class TestOperationStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outcome_data();
    void outcome();
    void signalsOnlyWhatChanged();
};

namespace {

// Turns one written step into a call. The text is split at its first colon, so "fail:No network."
// becomes the verb "fail" and the text "No network."; later colons stay in the text. A step
// without a colon has an empty text.
void apply(OperationStatus &status, const QString &step)
{
    const QString verb = step.section(u':', 0, 0);
    const QString text = step.section(u':', 1);
    if (verb == u"start")
        status.start();
    else if (verb == u"fail")
        status.fail(text);
    else if (verb == u"succeed")
        status.succeed(text);
    else if (verb == u"report")
        status.reportFailure(text);
    else if (verb == u"stop")
        status.stop();
    else if (verb == u"clear")
        status.clear();
    else if (verb == u"forget")
        status.forgetFailure();
    else
        QFAIL(qPrintable(u"unknown step "_s + step));
}

} // namespace

// In each row at most one of error and note is set, since the two outcomes replace each other.
void TestOperationStatus::outcome_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("note");

    QTest::newRow("running") << QStringList{u"start"_s} << true << QString() << QString();
    QTest::newRow("failed") << QStringList{u"start"_s, u"fail:No network."_s} << false << u"No network."_s << QString();
    QTest::newRow("succeeded") << QStringList{u"start"_s, u"succeed:Installed."_s} << false << QString()
                               << u"Installed."_s;
    QTest::newRow("a new start clears a failure")
        << QStringList{u"start"_s, u"fail:No network."_s, u"start"_s} << true << QString() << QString();
    QTest::newRow("a new start clears a note")
        << QStringList{u"start"_s, u"succeed:Installed."_s, u"start"_s} << true << QString() << QString();
    QTest::newRow("a failure takes the note's place")
        << QStringList{u"succeed:Installed."_s, u"fail:Refused."_s} << false << u"Refused."_s << QString();
    QTest::newRow("a note takes the failure's place")
        << QStringList{u"fail:Refused."_s, u"succeed:Installed."_s} << false << QString() << u"Installed."_s;
    // "report" differs from "fail" in leaving busy as it is: the error is shown while the running
    // operation goes on.
    QTest::newRow("a refusal leaves the operation running")
        << QStringList{u"start"_s, u"report:Refused."_s} << true << u"Refused."_s << QString();
    QTest::newRow("a refusal takes the note's place")
        << QStringList{u"succeed:Installed."_s, u"report:Refused."_s} << false << u"Refused."_s << QString();
    // "stop" ends the operation without giving an outcome, so both texts stay as they were: empty
    // here, and "Refused." in the row about keeping the last outcome.
    QTest::newRow("a replaced operation reports nothing")
        << QStringList{u"start"_s, u"stop"_s} << false << QString() << QString();
    QTest::newRow("stopping keeps the last outcome")
        << QStringList{u"fail:Refused."_s, u"stop"_s} << false << u"Refused."_s << QString();
    // "clear" concerns the texts, not the operation, so busy stays true.
    QTest::newRow("clearing keeps it running") << QStringList{u"start"_s, u"clear"_s} << true << QString() << QString();
    // "forget" removes an error but not a note.
    QTest::newRow("forgetting a failure keeps a note")
        << QStringList{u"succeed:Updated."_s, u"forget"_s} << false << QString() << u"Updated."_s;
    QTest::newRow("forgetting a failure")
        << QStringList{u"fail:Refused."_s, u"forget"_s} << false << QString() << QString();
}

void TestOperationStatus::outcome()
{
    QFETCH(QStringList, steps);
    OperationStatus status;
    // The steps act in order on one fresh status, so a row's result depends on their sequence.
    for (const QString &step : steps)
        apply(status, step);
    // QTEST fetches the expected value from the column named in its second argument, which is why
    // only the steps are fetched by hand.
    QTEST(status.busy(), "busy");
    QTEST(status.error(), "error");
    QTEST(status.note(), "note");
}

void TestOperationStatus::signalsOnlyWhatChanged()
{
    OperationStatus status;
    // The spies must be connected before the first call, or its signals would go uncounted.
    QSignalSpy busy(&status, &OperationStatus::busyChanged);
    QSignalSpy error(&status, &OperationStatus::errorChanged);
    QSignalSpy note(&status, &OperationStatus::noteChanged);
    status.start();
    status.start();
    status.fail(u"Refused."_s);
    status.fail(u"Refused."_s);
    // Busy changes twice: to true at the first start and to false at the first failure. The
    // repeated calls change nothing and so must not signal.
    QCOMPARE(busy.count(), 2);
    // The first failure sets the error; the starts had none to clear, and the second failure
    // brings the same text.
    QCOMPARE(error.count(), 1);
    QCOMPARE(note.count(), 0);
}

QTEST_GUILESS_MAIN(TestOperationStatus)
#include "tst_operationstatus.moc"
