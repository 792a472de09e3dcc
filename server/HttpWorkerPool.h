#pragma once
// A fixed number of worker threads taking tasks from a bounded queue. A task
// that finds the queue full is refused at once, so a flood of requests gets
// quick refusals instead of ever longer waits and an ever growing queue.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class THttpWorkerPool {
public:
    using TTask = std::function<void()>;

    THttpWorkerPool(int threads, std::size_t queueLimit);
    // Stops, as Stop does.
    ~THttpWorkerPool();
    THttpWorkerPool(const THttpWorkerPool&) = delete;
    THttpWorkerPool& operator=(const THttpWorkerPool&) = delete;

    // False, without the task, when `queueLimit` tasks already wait or the
    // pool has stopped.
    bool TryPost(TTask task);
    // Drops the tasks still waiting and waits for the running ones to end.
    void Stop();

private:
    void Run();

    const std::size_t queueLimit_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<TTask> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
