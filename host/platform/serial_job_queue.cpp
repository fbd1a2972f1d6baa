#include "platform/serial_job_queue.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QSet>
#include <QThread>
#include <QTimer>

namespace ovix {

class SerialJobWorker : public QObject {
public:
    struct Entry {
        std::function<void(std::function<void()> done)> start;
        std::function<void()> timedOut;
    };

    explicit SerialJobWorker(std::chrono::milliseconds timeout) : m_timeout(timeout)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { timeOutCurrent(); });
    }

    // On the worker's thread.
    void add(Entry entry)
    {
        m_queue.enqueue(std::move(entry));
        startNext();
    }

    // On the worker's thread, before it ends.
    void abandonAll()
    {
        m_closing = true;
        if (m_current)
            timeOutCurrent();
        while (!m_queue.isEmpty())
            m_queue.dequeue().timedOut();
    }

private:
    void startNext()
    {
        while (!m_current && !m_queue.isEmpty()) {
            Entry entry = m_queue.dequeue();
            if (!m_abandoned.isEmpty() || m_closing) {
                entry.timedOut();
                continue;
            }
            const quint64 id = ++m_lastId;
            m_current = id;
            m_currentTimedOut = entry.timedOut;
            m_timer.start(m_timeout);
            QPointer<SerialJobWorker> self(this);
            // The job may finish at once or much later, from inside a library callback: carry on from the
            // event loop either way.
            entry.start([self, id] {
                QMetaObject::invokeMethod(self, [self, id] {
                    if (self)
                        self->finished(id);
                }, Qt::QueuedConnection);
            });
        }
    }

    void finished(quint64 id)
    {
        if (m_abandoned.remove(id) || id != m_current) {
            startNext();
            return;
        }
        m_timer.stop();
        m_current = 0;
        m_currentTimedOut = {};
        startNext();
    }

    void timeOutCurrent()
    {
        m_timer.stop();
        m_abandoned.insert(m_current);
        m_current = 0;
        std::exchange(m_currentTimedOut, {})();
        startNext();
    }

    std::chrono::milliseconds m_timeout;
    QQueue<Entry> m_queue;
    QTimer m_timer{this};
    quint64 m_lastId = 0;
    quint64 m_current = 0; // 0: none running
    std::function<void()> m_currentTimedOut;
    QSet<quint64> m_abandoned; // timed out, still inside the service
    bool m_closing = false;
};

SerialJobQueue::SerialJobQueue(std::chrono::milliseconds timeout)
    : m_thread(new QThread), m_worker(new SerialJobWorker(timeout))
{
    m_thread->setObjectName(QStringLiteral("ovix-serial-jobs"));
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

SerialJobQueue::~SerialJobQueue()
{
    // Queued behind whatever is pending, and never waited on without a limit: a library call that holds the
    // thread must not hold the caller (the host's exit) as well.
    SerialJobWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker] {
        worker->abandonAll();
        QThread::currentThread()->quit();
    }, Qt::QueuedConnection);
    if (m_thread->wait(1000)) {
        delete m_worker;
        delete m_thread;
    }
    // Else leave both rather than free them under the call.
}

void SerialJobQueue::submit(std::function<void(std::function<void()> done)> start, std::function<void()> timedOut)
{
    SerialJobWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, entry = SerialJobWorker::Entry{std::move(start), std::move(timedOut)}]() mutable {
        worker->add(std::move(entry));
    }, Qt::QueuedConnection);
}

} // namespace ovix
