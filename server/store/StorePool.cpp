/*
 * Lends stores to request threads from a stack of idle ones, opens new ones through the factory,
 * and tracks whether the database can be reached. The mutex guards the idle stack and the outage
 * fields. It is never held while a store is tested or opened, or while an outage is reported. Open
 * is the only place that changes the outage state: a failed factory call starts the outage or
 * lengthens its wait, and a successful call ends it.
 */
#include "server/store/StorePool.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cstdio>
#include <optional>

TStorePool::TStorePool(Factory factory, TStoreRecovery recovery)
    : factory_(std::move(factory)), recovery_(std::move(recovery))
{
}

TStorePool::Lease TStorePool::Borrow()
{
    // Idle stores are taken newest first. An unusable one is destroyed when store leaves scope,
    // and the loop then tries the next, until none is left.
    for (;;) {
        std::unique_ptr<IServerStore> store;
        {
            std::lock_guard lock(mutex_);
            if (idle_.empty())
                break;
            store = std::move(idle_.back());
            idle_.pop_back();
        }
        // Looked at outside the lock: the look reads what the database sent.
        if (store->Usable())
            return Lease(*this, std::move(store));
    }
    return Lease(*this, Open());
}

std::int64_t TStorePool::RefusedDuringOutages() const
{
    std::lock_guard lock(mutex_);
    return refused_;
}

void TStorePool::GiveBack(std::unique_ptr<IServerStore> store)
{
    // A store whose connection was lost on the way goes with this lease.
    if (!store->Usable())
        return;
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(store));
}

std::unique_ptr<IServerStore> TStorePool::Open()
{
    {
        std::lock_guard lock(mutex_);
        if (down_) {
            // A borrower that arrives while another holds the single try, or before nextTry_, is
            // refused and counted without calling the factory.
            if (trying_ || Now() < nextTry_) {
                ++refusedNow_;
                ++refused_;
                throw TStoreUnavailable("the database cannot be reached: " + lastError_);
            }
            trying_ = true;
        }
    }
    std::optional<QString> news;
    try {
        std::unique_ptr<IServerStore> store = factory_();
        {
            std::lock_guard lock(mutex_);
            if (down_) {
                // Rounded up, so an outage of 1.2 s is reported as 2 s.
                const auto seconds = std::chrono::ceil<std::chrono::seconds>(Now() - downSince_).count();
                news = QStringLiteral("the database is reached again after ") + IntToStr(seconds) +
                       QStringLiteral(" s; ") + IntToStr(refusedNow_) +
                       QStringLiteral(" requests were refused meanwhile");
                down_ = false;
                trying_ = false;
                refusedNow_ = 0;
            }
        }
        if (news)
            Report(*news);
        return store;
    } catch (const TStoreError& e) {
        {
            std::lock_guard lock(mutex_);
            trying_ = false;
            lastError_ = e.what();
            if (!down_) {
                down_ = true;
                downSince_ = Now();
                wait_ = recovery_.firstWait;
                news = QStringLiteral("the database cannot be reached (") + QString::fromLocal8Bit(e.what()) +
                       QStringLiteral("); requests are refused until it can be reached again");
            } else {
                // With the defaults the waits after successive failures run 250, 500, 1000, 2000,
                // 2000 ms.
                wait_ = std::min(wait_ * 2, recovery_.maxWait);
            }
            nextTry_ = Now() + wait_;
        }
        if (news)
            Report(*news);
        // Reported above for the whole outage.
        throw TStoreUnavailable(e.what());
    } catch (...) {
        // Any other exception frees the try but leaves the outage and its wait as they were.
        std::lock_guard lock(mutex_);
        trying_ = false;
        throw;
    }
}

TStorePool::TimePoint TStorePool::Now() const
{
    return recovery_.clock ? recovery_.clock() : std::chrono::steady_clock::now();
}

void TStorePool::Report(const QString& text) const
{
    if (recovery_.report)
        recovery_.report(text);
    else
        std::fprintf(stderr, "halvetorn-server: %s\n", text.toLocal8Bit().constData());
}
