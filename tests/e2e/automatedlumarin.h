// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>

// One run of the real `lumarin` window, driven through its automation socket: controls are clicked
// and keys typed through the window's own input path, and states are read back. Every wait spins
// this process's event loop, because the fake GitHub answers from it.
class AutomatedLumarin
{
public:
    AutomatedLumarin(const QString &binary, const QProcessEnvironment &environment, const QString &socketPath);
    ~AutomatedLumarin();
    AutomatedLumarin(const AutomatedLumarin &) = delete;
    AutomatedLumarin &operator=(const AutomatedLumarin &) = delete;

    // Starts the window and waits until it has drawn and accepts requests; false with a reason in lastError().
    [[nodiscard]] bool start();
    // Quits through the window's own command (Ctrl+Q) and waits for a clean exit.
    [[nodiscard]] bool quit();

    // Clicks the first visible control matching `selector`, waiting for it to appear.
    [[nodiscard]] bool click(const QJsonObject &selector);
    [[nodiscard]] bool key(const QString &sequence);
    [[nodiscard]] bool type(const QString &text);
    // Waits until the control's state satisfies `test` ("found", "enabled", "text", "checked", "value").
    [[nodiscard]] bool waitFor(
        const QJsonObject &selector, const std::function<bool(const QJsonObject &)> &test, int timeout = 30'000);
    [[nodiscard]] bool waitForText(const QJsonObject &selector, const QString &text, int timeout = 30'000);
    [[nodiscard]] bool waitUntilShown(const QJsonObject &selector) { return waitFor(selector, present); }
    // Waits until a control that shows an operation running (its "busy") no longer does, however the
    // operation ended: the control gone or back.
    [[nodiscard]] bool waitUntilNotBusy(const QJsonObject &selector, int timeout = 30'000);
    [[nodiscard]] QJsonObject state(const QJsonObject &selector);
    [[nodiscard]] int count(const QJsonObject &selector);

    // What went wrong last, with the window's own output, for test failure messages.
    [[nodiscard]] QByteArray lastError() const { return m_error + "\n--- lumarin output ---\n" + m_output; }

    static bool present(const QJsonObject &state) { return state.value(QStringLiteral("found")).toBool(); }
    static bool enabled(const QJsonObject &state) { return state.value(QStringLiteral("enabled")).toBool(); }
    // The property a selector made with Control::reading asks for is true.
    static bool valueIsTrue(const QJsonObject &state) { return state.value(QStringLiteral("value")).toBool(); }

private:
    [[nodiscard]] QJsonObject request(QJsonObject request);
    bool fail(const QByteArray &reason);

    QString m_binary;
    QString m_socketPath;
    QProcess m_process;
    QLocalSocket m_socket;
    QByteArray m_error;
    QByteArray m_output;
};

// Selectors for AutomatedLumarin: a control by objectName, by its text, optionally under a named ancestor.
namespace Control {
QJsonObject named(const QString &name, int index = 0);
QJsonObject text(const QString &text, const QString &within = {});
QJsonObject namedWithin(const QString &name, const QString &within);
// The control `selector` finds, with the value of its `property` in the state's "value".
QJsonObject reading(QJsonObject selector, const QString &property);
} // namespace Control
