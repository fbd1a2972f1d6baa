#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QThread;

namespace ovix {

class SerialJobWorker;

// Runs asynchronous jobs one after another on a thread of its own that lives as long as the queue, and answers
// each exactly once: with its result, or with a time-out when it has not finished in time. A job that timed out
// may still be running in the service it talks to; until it ends, later jobs are answered with the time-out at
// once rather than queued behind it. Callers never wait on anything here; answers come on the queue's thread.
//
// Made for libraries that keep thread-bound state between calls (the keyring client's job executor and its
// D-Bus connection): every job starts on the same long-lived thread.
class SerialJobQueue {
public:
    // Starts the job on the queue's thread; the job calls `finish` once with its result, from that thread.
    template <typename Result>
    using Start = std::function<void(std::function<void(Result)> finish)>;

    explicit SerialJobQueue(std::chrono::milliseconds timeout);
    // Answers what is still queued or running with the time-out and ends the thread (jobs still inside the
    // service are abandoned, never deleted under it).
    ~SerialJobQueue();

    template <typename Result>
    void run(Start<Result> start, Result timedOut, std::function<void(Result)> answer)
    {
        auto answered = std::make_shared<std::atomic<bool>>(false);
        auto once = [answered, answer](const Result &result) {
            if (!answered->exchange(true))
                answer(result);
        };
        submit([start, once](std::function<void()> done) { start([once, done](Result r) { once(r); done(); }); },
               [once, timedOut] { once(timedOut); });
    }

private:
    void submit(std::function<void(std::function<void()> done)> start, std::function<void()> timedOut);

    QThread *m_thread;
    SerialJobWorker *m_worker;
};

} // namespace ovix
