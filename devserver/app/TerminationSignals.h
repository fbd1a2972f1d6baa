#pragma once
// SIGTERM and SIGINT as a Qt signal: the handler only writes a byte to a socket pair, and the event loop
// reads it, so the server stops through its ordinary shutdown path instead of dying mid-write.
#include <QObject>

class QSocketNotifier;

namespace ovix {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);   // installs the handlers (once per process)

signals:
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace ovix
