/*
 * Runs the Linux side of the host's start: claims the single instance through SingleInstance and,
 * once the window exists, hooks up termination signals and second starts. A signal handler may not
 * touch Qt, so it writes one byte into a socket pair, and a notifier on the event loop reads it
 * and closes the window. claimSingleInstance must have returned true before adoptWindow runs,
 * because adoptWindow uses the instance kept by that call.
 */
#include "host_platform.h"

#include "host_program.h"
#include "single_instance.h"

#include <QQuickWindow>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalFds[2] = {-1, -1};

void onTerminationSignal(int)
{
    // A handler may only make async-signal-safe calls: write is one, closing a Qt window is not.
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(g_signalFds[0], &byte, 1);
}

// SIGTERM and SIGINT close the window like the member would, so the program ends the normal way (exit 0).
void closeWindowOnTermination(QQuickWindow* window)
{
    // Without the pair no handler is installed, so both signals keep the effect they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char byte = 0;
        // The byte must be taken out, or the notifier would fire again for the same signal.
        [[maybe_unused]] auto got = ::read(g_signalFds[1], &byte, 1);
        window->close();
    });
    // Installed last, so the descriptors and the notifier are ready for the first signal.
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

class LinuxHostPlatform final : public HostPlatform {
public:
    // The terminal that started the program, if any, already holds its output.
    void setUpConsole() override {}

    bool claimSingleInstance() override
    {
        m_instance =
            std::make_unique<SingleInstance>(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
        if (m_instance->tryClaim())
            return true;
        const bool answered = m_instance->askHolderToComeForward();
        std::fprintf(stderr, "[Host] another instance runs; %s\n",
                     answered ? "it came forward" : "it did not answer (still starting or closing)");
        m_instance.reset();
        return false;
    }

    QList<QByteArray> arguments(const QStringList& qtArguments) override
    {
        return HostProgram::collectArguments(qtArguments);
    }

    void adoptWindow(QQuickWindow* window) override
    {
        closeWindowOnTermination(window);
        const bool listening = m_instance->listen([window] {
            std::fprintf(stderr, "[Host] a second start brought the window forward\n");
            std::fflush(stderr);
            HostWindow::bringForward(window);
        });
        if (!listening)
            std::fprintf(stderr, "[Host] a second start cannot reach this instance: %s\n",
                         qPrintable(m_instance->socketPath()));
    }

private:
    std::unique_ptr<SingleInstance> m_instance;
};

} // namespace

std::unique_ptr<HostPlatform> HostPlatform::create() { return std::make_unique<LinuxHostPlatform>(); }
