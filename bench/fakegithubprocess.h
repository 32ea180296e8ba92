// SPDX-License-Identifier: MIT
#pragma once

#include "platform/networkconfiguration.h"

#include <QProcess>
#include <QSslCertificate>
#include <QStringList>
#include <QThread>

// The fake GitHub as a process of its own, so its work is not counted as the application's. This
// process's network goes through it for as long as the object lives.
class FakeGitHubProcess
{
public:
    explicit FakeGitHubProcess(const QStringList &arguments)
    {
        m_process.start(QStringLiteral(FAKE_GITHUB_BINARY), arguments);
        if (!m_process.waitForReadyRead(60'000))
            qFatal("fake GitHub did not start");
        QThread::msleep(200);
        const QList<QByteArray> lines = m_process.readAllStandardOutput().split('\n');
        NetworkConfiguration network;
        network.proxy
            = QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(lines[0].mid(5).toInt()));
        network.extraCaCertificates = QSslCertificate::fromPath(QString::fromLocal8Bit(lines[1].mid(3)));
        network.install();
    }
    // Asked to stop, the fake removes its repositories' folders; killed, it would leave them.
    ~FakeGitHubProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10'000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    FakeGitHubProcess(const FakeGitHubProcess &) = delete;
    FakeGitHubProcess &operator=(const FakeGitHubProcess &) = delete;

private:
    QProcess m_process;
};
