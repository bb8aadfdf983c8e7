// Termination signals handed to the event loop: the signal handler never blocks, however many
// signals come while the loop is busy elsewhere.
#include "app/signal_quit_qt.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <thread>

TEST(TerminationSignals, ManySignalsWhileTheLoopIsStalledNeverBlockTheirHandler) {
    int handled = 0;
    app::callOnTerminationSignals([&handled] { ++handled; });
    // Far more signals than the wake-up socket holds bytes, raised on a thread of their own
    // while this one runs no event loop; raise() returns only after the handler did.
    auto raising = std::async(std::launch::async, [] {
        for (int i = 0; i < 20000; ++i)
            std::raise(SIGTERM);
    });
    const bool returned = raising.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "a signal handler blocked";
    // The loop wakes once and the handler runs; a blocked raiser is let through meanwhile.
    while (raising.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready ||
           handled == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_GE(handled, 1);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        std::signal(sig, SIG_DFL);
}
