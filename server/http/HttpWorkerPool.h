#pragma once
// A fixed number of worker threads taking tasks from a bounded queue. A task
// that finds the queue full is refused at once, so a flood of requests gets
// quick refusals instead of ever longer waits and an ever growing queue; one
// that waited past its deadline is taken back by the caller and refused then.
// Continuations (the next piece of a reply already being sent) skip the
// queue's bound and are taken first: each connection has at most one, and
// the replies they feed are already under way.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class THttpWorkerPool {
public:
    using TTask = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    THttpWorkerPool(int threads, std::size_t queueLimit);
    // Stops, as Stop does.
    ~THttpWorkerPool();
    THttpWorkerPool(const THttpWorkerPool&) = delete;
    THttpWorkerPool& operator=(const THttpWorkerPool&) = delete;

    // False, without the task, when `queueLimit` tasks already wait or the
    // pool has stopped. `tag` names the task to TakeBackWaiting.
    bool TryPost(TTask task, std::uint64_t tag = 0);
    // False, without the task, once the pool has stopped.
    bool PostContinuation(TTask task);
    // Takes back the tasks posted with TryPost before `postedBefore` that no
    // worker has started, dropping them, and returns their tags, oldest first.
    std::vector<std::uint64_t> TakeBackWaiting(Clock::time_point postedBefore);
    // Drops the tasks still waiting and waits for the running ones to end.
    void Stop();

private:
    struct TWaiting {
        TTask task;
        std::uint64_t tag;
        Clock::time_point posted;
    };
    void Run();

    const std::size_t queueLimit_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<TWaiting> queue_;
    std::deque<TTask> continuations_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
