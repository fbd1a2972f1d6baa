/*
 * Checks that a TerminationSignals object reports SIGTERM and SIGHUP to its callback while the Qt
 * event loop runs, takes SIGTERM back when another handler replaces it, and leaves SIGTERM, SIGINT
 * and SIGHUP at their default disposition once destroyed.
 */
#include "platform/linux/termination_signals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace ovix;

namespace {

// Passing a null new action makes sigaction only report the installed handler without changing it.
void (*currentHandler(int signal))(int)
{
    struct sigaction action = {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

} // namespace

TEST(TerminationSignals, EndTheEventLoopInsteadOfTheProcessAndLeaveNoHandlerBehind)
{
    {
        std::vector<int> received;
        TerminationSignals handler([&received](int signal) { received.push_back(signal); });
        ::signal(SIGTERM, SIG_IGN); // somebody else takes the signal over; it is claimed back
        const QDeadlineTimer claimed(3000);
        // Polls for up to three seconds until SIG_IGN is replaced, because a SIGTERM raised while
        // it is ignored would be dropped and the callback would see only SIGHUP.
        while (currentHandler(SIGTERM) == SIG_IGN && !claimed.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ::raise(SIGTERM);
        ::raise(SIGHUP);
        const QDeadlineTimer deadline(3000);
        while (received.size() < 2 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGHUP}));
    }
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        EXPECT_EQ(currentHandler(signal), SIG_DFL) << signal;
}
