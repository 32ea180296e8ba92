// SPDX-License-Identifier: MIT
#pragma once

#include "fakegithub.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

// The fake GitHub on a thread of its own, so the work of answering (TLS, git, JSON) runs beside the
// application's instead of on its thread, as GitHub's runs elsewhere; everything done with it goes
// through `with`, on that thread.
class FakeGitHubThread
{
public:
    FakeGitHubThread()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        with([this](FakeGitHub &) {});
    }
    ~FakeGitHubThread()
    {
        run([this] { m_github.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    FakeGitHubThread(const FakeGitHubThread &) = delete;
    FakeGitHubThread &operator=(const FakeGitHubThread &) = delete;

    // Runs `work` on the fake's thread and waits for it; the first call starts the fake.
    void with(const std::function<void(FakeGitHub &)> &work)
    {
        run([&] {
            if (!m_github) {
                m_github = std::make_unique<FakeGitHub>();
                if (!m_github->start())
                    qFatal("fake GitHub did not start");
            }
            work(*m_github);
        });
    }

private:
    void run(const std::function<void()> &work)
    {
        QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject m_context;
    std::unique_ptr<FakeGitHub> m_github;
};
