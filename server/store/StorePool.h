#pragma once
// Stores for the worker threads: each request borrows one for its own use and
// gives it back afterwards, so a connection is never shared between threads.
//
// A store whose connection was lost (the database restarted, a network cut)
// is let go when it comes back or before it is lent again, and a new one is
// opened in its place. When no new one can be opened the database is taken
// for unreachable: borrowing then fails at once with TStoreUnavailable,
// without trying, until a wait has passed (doubling after each failed try up
// to a cap); then one borrower tries again. The outage is reported once when
// it begins and once when a store opens again, never once per request.

#include "server/store/ServerStore.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// How a pool waits between tries to reach a database it lost, and where it
// reports an outage; the defaults serve a real server.
struct TStoreRecovery {
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The wait after the first failed try; it doubles up to the cap, so a
    // database that comes back is in use again within about the cap.
    std::chrono::milliseconds firstWait{250};
    std::chrono::milliseconds maxWait{2000};
    // Where the outage is reported; empty: standard error.
    std::function<void(const QString&)> report;
    Clock clock;  // empty: the steady clock
};

class TStorePool {
public:
    using Factory = std::function<std::unique_ptr<IServerStore>()>;

    explicit TStorePool(Factory factory, TStoreRecovery recovery = {});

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

    // An idle store that is still usable, or a new one from the factory.
    // Throws TStoreUnavailable when the factory fails, and without trying
    // while the database is taken for unreachable.
    Lease Borrow();

    // Requests refused during the outages so far, without a try.
    std::int64_t RefusedDuringOutages() const;

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    void GiveBack(std::unique_ptr<IServerStore> store);
    // A new store, or the refusal while the database is unreachable.
    std::unique_ptr<IServerStore> Open();
    TimePoint Now() const;
    void Report(const QString& text) const;

    Factory factory_;
    TStoreRecovery recovery_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<IServerStore>> idle_;
    // The outage, while the last try to open a store failed.
    bool down_ = false;
    bool trying_ = false;  // one borrower is trying during the outage
    TimePoint downSince_{};
    TimePoint nextTry_{};
    std::chrono::milliseconds wait_{0};
    std::string lastError_;
    std::int64_t refusedNow_ = 0;  // in the current outage
    std::int64_t refused_ = 0;
};
