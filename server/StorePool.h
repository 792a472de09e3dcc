#pragma once
// Stores for the worker threads: each request borrows one for its own use and
// gives it back afterwards, so a connection is never shared between threads.

#include "server/ServerStore.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TStorePool {
public:
    using Factory = std::function<std::unique_ptr<IServerStore>()>;

    explicit TStorePool(Factory factory) : factory_(std::move(factory)) {}

    class Lease {
    public:
        Lease(TStorePool& pool, std::unique_ptr<IServerStore> store)
            : pool_(&pool), store_(std::move(store))
        {
        }
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease()
        {
            if (pool_ && store_)
                pool_->GiveBack(std::move(store_));
        }
        IServerStore* operator->() const { return store_.get(); }
        IServerStore& operator*() const { return *store_; }

    private:
        TStorePool* pool_;
        std::unique_ptr<IServerStore> store_;
    };

    // An idle store, or a new one from the factory (which may throw).
    Lease Borrow()
    {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                std::unique_ptr<IServerStore> store = std::move(idle_.back());
                idle_.pop_back();
                return Lease(*this, std::move(store));
            }
        }
        return Lease(*this, factory_());
    }

private:
    void GiveBack(std::unique_ptr<IServerStore> store)
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(store));
    }

    Factory factory_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<IServerStore>> idle_;
};
