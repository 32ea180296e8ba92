// SPDX-License-Identifier: MIT
#include "automatedlumarin.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace Control {

QJsonObject named(const QString &name, int index)
{
    return {{u"name"_s, name}, {u"index"_s, index}};
}

QJsonObject text(const QString &text, const QString &within)
{
    QJsonObject selector{{u"text"_s, text}};
    if (!within.isEmpty())
        selector.insert(u"within"_s, within);
    return selector;
}

QJsonObject namedWithin(const QString &name, const QString &within)
{
    return {{u"name"_s, name}, {u"within"_s, within}};
}

QJsonObject reading(QJsonObject selector, const QString &property)
{
    selector.insert(u"property"_s, property);
    return selector;
}

} // namespace Control

AutomatedLumarin::AutomatedLumarin(
    const QString &binary, const QProcessEnvironment &environment, const QString &socketPath)
    : m_binary(binary)
    , m_socketPath(socketPath)
{
    QProcessEnvironment withSocket = environment;
    withSocket.insert(u"LUMARIN_AUTOMATION_SOCKET"_s, socketPath);
    m_process.setProcessEnvironment(withSocket);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
}

AutomatedLumarin::~AutomatedLumarin()
{
    m_socket.abort();
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
    QFile::remove(m_socketPath);
}

bool AutomatedLumarin::start()
{
    QFile::remove(m_socketPath);
    m_process.start(m_binary, {});
    QDeadlineTimer deadline(60'000); // a sanitizer build takes a while to start
    while (m_socket.state() != QLocalSocket::ConnectedState) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
            return fail("the window never opened its automation socket");
        m_socket.connectToServer(m_socketPath);
        if (!m_socket.waitForConnected(100))
            QTest::qWait(100);
    }
    // The sidebar is in the first frame. The page and the sheets are made after it, and a test may act
    // before they all are, as a quick user may.
    return waitUntilShown(Control::named(u"sidebar"_s));
}

bool AutomatedLumarin::quit()
{
    // The window may be gone before it answers.
    (void)request({{u"op"_s, u"key"_s}, {u"sequence"_s, u"Ctrl+Q"_s}});
    QDeadlineTimer deadline(30'000);
    while (m_process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(50);
    if (m_process.state() != QProcess::NotRunning)
        return fail("the window did not quit");
    if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
        return fail("the window quit with exit code " + QByteArray::number(m_process.exitCode()));
    return true;
}

bool AutomatedLumarin::click(const QJsonObject &selector)
{
    // A control that is still moving (a sheet sliding in, a list laying out) waits until it rests.
    QJsonValue lastArea;
    const bool resting = waitFor(selector, [&lastArea](const QJsonObject &state) {
        const QJsonValue area = state.value(u"area"_s);
        const bool same = present(state) && area == lastArea;
        lastArea = area;
        return same;
    });
    if (!resting)
        return false;
    QJsonObject clicking = selector;
    clicking.insert(u"op"_s, u"click"_s);
    const QJsonObject answer = request(clicking);
    if (answer.contains(u"error"_s))
        return fail(answer.value(u"error"_s).toString().toUtf8());
    QTest::qWait(30); // lets handlers deferred with Qt.callLater run before the next step
    return true;
}

bool AutomatedLumarin::key(const QString &sequence)
{
    const QJsonObject answer = request({{u"op"_s, u"key"_s}, {u"sequence"_s, sequence}});
    QTest::qWait(30);
    return answer.value(u"ok"_s).toBool() || fail("key " + sequence.toUtf8() + " not delivered");
}

bool AutomatedLumarin::type(const QString &text)
{
    const QJsonObject answer = request({{u"op"_s, u"type"_s}, {u"text"_s, text}});
    return answer.value(u"ok"_s).toBool() || fail("text " + text.toUtf8() + " not delivered");
}

bool AutomatedLumarin::waitFor(
    const QJsonObject &selector, const std::function<bool(const QJsonObject &)> &test, int timeout)
{
    QDeadlineTimer deadline(timeout);
    QJsonObject last;
    do {
        last = state(selector);
        if (test(last))
            return true;
        QTest::qWait(50);
    } while (!deadline.hasExpired() && m_process.state() == QProcess::Running);
    return fail("gave up waiting for " + QJsonDocument(selector).toJson(QJsonDocument::Compact) + ", last seen "
        + QJsonDocument(last).toJson(QJsonDocument::Compact));
}

bool AutomatedLumarin::waitForText(const QJsonObject &selector, const QString &text, int timeout)
{
    return waitFor(
        selector, [&text](const QJsonObject &state) { return state.value(u"text"_s).toString() == text; }, timeout);
}

bool AutomatedLumarin::waitUntilNotBusy(const QJsonObject &selector, int timeout)
{
    return waitFor(
        Control::reading(selector, u"busy"_s), [](const QJsonObject &state) { return !valueIsTrue(state); }, timeout);
}

QJsonObject AutomatedLumarin::state(const QJsonObject &selector)
{
    QJsonObject asking = selector;
    asking.insert(u"op"_s, u"state"_s);
    return request(asking);
}

int AutomatedLumarin::count(const QJsonObject &selector)
{
    QJsonObject asking = selector;
    asking.insert(u"op"_s, u"count"_s);
    return request(asking).value(u"count"_s).toInt(-1);
}

QJsonObject AutomatedLumarin::request(QJsonObject request)
{
    if (m_socket.state() != QLocalSocket::ConnectedState)
        return {};
    m_socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    if (!QTest::qWaitFor(
            [this] { return m_socket.canReadLine() || m_socket.state() != QLocalSocket::ConnectedState; }, 30'000))
        return {};
    return QJsonDocument::fromJson(m_socket.readLine()).object();
}

bool AutomatedLumarin::fail(const QByteArray &reason)
{
    m_error = reason;
    return false;
}
