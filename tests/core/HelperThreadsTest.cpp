#include "core/HelperThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Work shared out in items: every caller takes items until none is left.
struct SharedItems {
    explicit SharedItems(int count) : count(count) {}
    void Work()
    {
        {
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        while (next.fetch_add(1) < count)
            done.fetch_add(1);
    }
    const int count;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex mutex;
    std::set<std::thread::id> threads;
};

TEST(HelperThreads, EveryItemIsDoneOnceWhateverTheHelpers)
{
    for (int helpers : {0, 1, 3}) {
        SCOPED_TRACE(helpers);
        SharedItems items(100000);
        {
            THelperJob job([&] { items.Work(); }, helpers);
            EXPECT_EQ(job.Helped(), helpers > 0);
            items.Work();
        }
        EXPECT_EQ(items.done.load(), items.count);
        // No more threads than the caller and its helpers.
        EXPECT_LE(static_cast<int>(items.threads.size()), helpers + 1);
    }
}

TEST(HelperThreads, AJobWhileAnotherHasTheHelpersGetsNone)
{
    SharedItems first(1000);
    SharedItems second(1000);
    {
        THelperJob a([&] { first.Work(); }, 2);
        THelperJob b([&] { second.Work(); }, 2);
        EXPECT_TRUE(a.Helped());
        EXPECT_FALSE(b.Helped());
        second.Work();
        first.Work();
    }
    EXPECT_EQ(first.done.load(), 1000);
    EXPECT_EQ(second.done.load(), 1000);
    EXPECT_EQ(second.threads.size(), 1u);
    // Once both are gone the helpers serve the next job.
    THelperJob c([] {}, 1);
    EXPECT_TRUE(c.Helped());
}

}  // namespace
