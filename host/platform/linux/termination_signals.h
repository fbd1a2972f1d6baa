#pragma once
// SIGTERM, SIGINT and SIGHUP (session logout, Ctrl+C, a closed terminal) end the host the way the tray's
// exit does, through the event loop, so that windows close and the web engine writes its storage out.
// The web engine installs handlers of its own for these signals once it has started, at a time of its
// choosing, and then does nothing with them (the host would ignore a logout); so ours are put back whenever
// they are found replaced.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace ovix {

class TerminationSignals : public QObject {
public:
    // `onSignal` runs on the thread that created this object, once per signal received. One instance at a time.
    explicit TerminationSignals(std::function<void(int signal)> onSignal, QObject *parent = nullptr);
    ~TerminationSignals() override;

private:
    void drain();
    void claim();

    std::function<void(int)> m_onSignal;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace ovix
