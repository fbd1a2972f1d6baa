#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace ovix {

// Lets a worker sleep in a way that ends early when the host shuts down.
class StopSignal {
public:
    // Waits; false when stop was requested (the worker should end).
    bool sleepFor(std::chrono::milliseconds duration) const;

private:
    friend class BackgroundWorkers;
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        bool stop = false;
    };
    explicit StopSignal(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    std::shared_ptr<Shared> m_shared;
};

// Short- and long-lived threads of the host (login-window watcher, main-window rebuild, the tray's
// flash loop) with one way to end them all before the objects they use go away.
class BackgroundWorkers {
public:
    BackgroundWorkers();
    ~BackgroundWorkers();
    BackgroundWorkers(const BackgroundWorkers &) = delete;
    BackgroundWorkers &operator=(const BackgroundWorkers &) = delete;

    void spawn(std::function<void(const StopSignal &)> work);

    // Asks every worker to stop and waits for them. Workers may be waiting for the main thread;
    // `pump` (when given) lets it serve them while we wait.
    void stopAndJoin(const std::function<void()> &pump = {});
    // Waits for the running workers to end by themselves.
    void waitForAll();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void reapFinished();

    std::shared_ptr<StopSignal::Shared> m_shared;
    std::mutex m_listMutex;
    std::list<Worker> m_workers;
};

} // namespace ovix
