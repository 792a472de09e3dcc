#include "server/HttpWorkerPool.h"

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

bool THttpWorkerPool::TryPost(TTask task)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() >= queueLimit_)
            return false;
        queue_.push_back(std::move(task));
    }
    ready_.notify_one();
    return true;
}

void THttpWorkerPool::Stop()
{
    std::deque<TTask> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
    }
    ready_.notify_all();
    for (std::thread& thread : threads_)
        if (thread.joinable())
            thread.join();
}

void THttpWorkerPool::Run()
{
    for (;;) {
        TTask task;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}
