#include "server/http/HttpWorkerPool.h"

#include <cstdlib>

namespace {

// The block each worker takes and frees once as it starts: its heap is made
// and the first pages a reply's pieces take are in place (more would cost
// every worker's memory from the start, used or not).
constexpr std::size_t kWarmHeapBytes = std::size_t{128} << 10;
constexpr std::size_t kPageBytes = 4096;

// Has the C library set up this thread's heap and its pages before the first
// request, instead of during it: the server's heap settings keep a freed block
// of this size for reuse.
void WarmThreadHeap()
{
    // Written through volatile, so the block is really taken and touched.
    volatile char* block = static_cast<char*>(std::malloc(kWarmHeapBytes));
    if (!block)
        return;
    for (std::size_t at = 0; at < kWarmHeapBytes; at += kPageBytes)
        block[at] = 0;
    std::free(const_cast<char*>(block));
}

}  // namespace

THttpWorkerPool::THttpWorkerPool(int threads, std::size_t queueLimit) : queueLimit_(queueLimit)
{
    threads_.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Run(); });
}

THttpWorkerPool::~THttpWorkerPool()
{
    Stop();
}

bool THttpWorkerPool::TryPost(TTask task, std::uint64_t tag)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() >= queueLimit_)
            return false;
        queue_.push_back({std::move(task), tag, Clock::now()});
    }
    ready_.notify_one();
    return true;
}

bool THttpWorkerPool::PostContinuation(TTask task)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return false;
        continuations_.push_back(std::move(task));
    }
    ready_.notify_one();
    return true;
}

std::vector<std::uint64_t> THttpWorkerPool::TakeBackWaiting(Clock::time_point postedBefore)
{
    std::vector<std::uint64_t> tags;
    std::deque<TWaiting> taken;
    {
        std::lock_guard lock(mutex_);
        // Posted in time order: the late ones are all at the front.
        while (!queue_.empty() && queue_.front().posted < postedBefore) {
            tags.push_back(queue_.front().tag);
            taken.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
    }
    return tags;
}

void THttpWorkerPool::Stop()
{
    std::deque<TWaiting> dropped;
    std::deque<TTask> droppedContinuations;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
        droppedContinuations.swap(continuations_);
    }
    ready_.notify_all();
    for (std::thread& thread : threads_)
        if (thread.joinable())
            thread.join();
}

void THttpWorkerPool::Run()
{
    WarmThreadHeap();
    for (;;) {
        TTask task;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock,
                        [this] { return stopping_ || !queue_.empty() || !continuations_.empty(); });
            if (stopping_)
                return;
            if (!continuations_.empty()) {
                task = std::move(continuations_.front());
                continuations_.pop_front();
            } else {
                task = std::move(queue_.front().task);
                queue_.pop_front();
            }
        }
        task();
    }
}
