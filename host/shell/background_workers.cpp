/*
 * Runs host threads that share one stop flag and condition variable. Each worker gets a StopSignal
 * over that shared state and sets its own done flag when its work returns. spawn joins finished
 * threads first; stopAndJoin sets the flag, wakes every sleeper and joins all workers.
 */
#include "shell/background_workers.h"

namespace ovix {

bool StopSignal::sleepFor(std::chrono::milliseconds duration) const
{
    std::unique_lock lock(m_shared->mutex);
    // wait_for returns the predicate's value, so a stop requested even before the call ends the
    // wait at once and yields false.
    return !m_shared->wake.wait_for(lock, duration, [this] { return m_shared->stop; });
}

BackgroundWorkers::BackgroundWorkers() : m_shared(std::make_shared<StopSignal::Shared>()) {}

BackgroundWorkers::~BackgroundWorkers()
{
    stopAndJoin();
}

void BackgroundWorkers::spawn(std::function<void(const StopSignal &)> work)
{
    // Joining finished threads here keeps m_workers from growing with every spawn.
    reapFinished();
    auto done = std::make_shared<std::atomic<bool>>(false);
    StopSignal signal(m_shared);
    std::lock_guard lock(m_listMutex);
    // The thread holds its own copies of the signal and the done flag, which share ownership, so
    // both stay valid while it runs.
    m_workers.push_back({std::thread([work = std::move(work), signal, done] {
                             work(signal);
                             done->store(true);
                         }),
                         done});
}

void BackgroundWorkers::reapFinished()
{
    std::lock_guard lock(m_listMutex);
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

void BackgroundWorkers::waitForAll()
{
    std::list<Worker> workers;
    {
        std::lock_guard lock(m_listMutex);
        // The list is moved out under the lock and joined without it, so other threads can still
        // call spawn during the wait.
        workers.swap(m_workers);
    }
    for (Worker &worker : workers)
        worker.thread.join();
}

void BackgroundWorkers::stopAndJoin(const std::function<void()> &pump)
{
    {
        std::lock_guard lock(m_shared->mutex);
        // Set under the mutex so that a worker between its predicate check and its wait cannot
        // miss the notify.
        m_shared->stop = true;
    }
    m_shared->wake.notify_all();
    std::list<Worker> workers;
    {
        std::lock_guard lock(m_listMutex);
        workers.swap(m_workers);
    }
    for (Worker &worker : workers) {
        // With a pump, the done flag is polled every 2 ms while the caller's events are served;
        // without one, the thread is joined directly.
        while (pump && !worker.done->load()) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        worker.thread.join();
    }
}

} // namespace ovix
