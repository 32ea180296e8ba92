// SPDX-License-Identifier: MIT
#include "lumarinterminal.h"

#include "app/lumarinapp.h"
#include "cli/commandline.h"
#include "cli/lumarincommands.h"
#include "cli/terminalworkspace.h"
#include "platform/fd.h"
#include "platform/networkconfiguration.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

int interruptWriter = -1;

void forwardInterrupt(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(interruptWriter, &byte, 1);
}

// Turns Ctrl+C into an event-loop call, so an installation can stop at a safe point and clean up
// instead of dying half-way. A second Ctrl+C, or one while nothing can stop cleanly, quits at once.
class InterruptWatch
{
public:
    explicit InterruptWatch(LumarinCommands &commands)
    {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return;
        m_reader = Fd(pair[0]);
        m_writer = Fd(pair[1]);
        interruptWriter = m_writer.get();
        m_notifier = std::make_unique<QSocketNotifier>(m_reader.get(), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this, &commands] {
            char byte;
            [[maybe_unused]] const ssize_t read = ::read(m_reader.get(), &byte, 1);
            if (m_interrupted || !commands.interrupt())
                QCoreApplication::exit(130);
            m_interrupted = true;
        });
        std::signal(SIGINT, forwardInterrupt);
    }

    ~InterruptWatch()
    {
        std::signal(SIGINT, SIG_DFL);
        interruptWriter = -1;
    }

    // Whether Ctrl+C stopped the command: it then exits 130, as a shell expects of an interrupted one.
    [[nodiscard]] bool interrupted() const { return m_interrupted; }

private:
    Fd m_reader;
    Fd m_writer;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_interrupted = false;
};

} // namespace

namespace LumarinTerminal {

int exec(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    LumarinApp::nameTheApplication();
    QTextStream out(stdout);
    QTextStream err(stderr);

    const CommandLine::Outcome outcome = CommandLine::parse(QCoreApplication::arguments().mid(1));
    if (!outcome.invocation) {
        (outcome.exitCode == CommandLine::Success ? out : err) << outcome.text << Qt::flush;
        return outcome.exitCode;
    }

    // A frozen restore runs in CI: it reads the project only, so it opens no keyring, network or settings.
    if (outcome.invocation->command == CommandLine::Command::SkillRestore && outcome.invocation->isSet(u"frozen"_s))
        return ProjectCommands::restoreFrozen(*outcome.invocation, out, err);

    NetworkConfiguration::fromEnvironment().install();
    TerminalWorkspace workspace(err);
    LumarinApp app(workspace, GitHubAccount::Identity::OnDemand);
    LumarinCommands commands(app, out, err);
    InterruptWatch interrupts(commands);
    QCoro::connect(commands.run(*outcome.invocation), &application, [&interrupts](int code) {
        if (code != CommandLine::Success && interrupts.interrupted())
            code = 130;
        // Queued, because a command that needs no network finishes before the loop has started.
        QMetaObject::invokeMethod(
            qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    });
    return QCoreApplication::exec();
}

} // namespace LumarinTerminal
