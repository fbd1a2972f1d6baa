/*
 * Turns termination signals into calls on the event loop's thread. The handler writes the signal
 * number as one byte into one end of a nonblocking socket pair, and a socket notifier on the other
 * end drains the bytes and calls the callback for each. A one-second timer puts the handler back
 * on any listed signal where it was replaced. The destructor restores the default actions and
 * closes both ends.
 */
#include "platform/linux/termination_signals.h"

#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ovix {

namespace {

// A signal handler may do almost nothing: it writes the signal number into a socket, and the event loop
// reads it on the other end.
int g_pipe[2] = {-1, -1};
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int signal)
{
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &number, 1);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignalReceived, QObject *parent)
    : QObject(parent), m_onSignal(std::move(onSignalReceived))
{
    // If the pair cannot be made, no handler is installed and the default actions stay.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { drain(); });
    claim();
    auto *watch = new QTimer(this);
    connect(watch, &QTimer::timeout, this, [this] { claim(); });
    watch->start(1000);
}

void TerminationSignals::claim()
{
    for (int signal : kSignals) {
        struct sigaction current = {};
        // Already ours, so the timer's check changes nothing for this signal.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == onSignal)
            continue;
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    for (int &fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TerminationSignals::drain()
{
    unsigned char number = 0;
    // Reads until the nonblocking socket is empty, so signals that arrived together are all handed
    // on in one activation.
    while (::read(g_pipe[1], &number, 1) == 1)
        m_onSignal(number);
}

} // namespace ovix
