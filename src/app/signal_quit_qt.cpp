#include "app/signal_quit_qt.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace app {

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // Only async-signal-safe work here: wake the event loop. The socket never blocks: when it
    // is full, a byte is waiting already and the loop will wake anyway.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[0], &byte, 1);
    errno = saved;
}

} // namespace

void quitOnTerminationSignals(std::function<void()> saveState) {
    // Any event loop serves the notifier, a modal box's own included. Leaving the loops one by
    // one would not do: code after a box goes on (and may show the next one), and before the
    // main loop runs there is no loop to quit at all.
    callOnTerminationSignals([saveState = std::move(saveState)] {
        if (saveState) saveState();
        std::fflush(nullptr);
        std::_Exit(0);
    });
}

void callOnTerminationSignals(std::function<void()> handler) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0)
        return;
    auto* notifier =
        new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [handler = std::move(handler)] {
        // Signals that came together are handled once.
        char bytes[64];
        while (::read(g_signalPipe[1], bytes, sizeof bytes) > 0) {
        }
        handler();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

} // namespace app
