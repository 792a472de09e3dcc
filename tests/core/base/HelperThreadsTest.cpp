#include "core/base/HelperThreads.h"
#include "tests/support/lib/ScopedProcessWideState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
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

TEST(HelperThreads, ATaskIsDoneOnceByAHelperOrByItsWaiter)
{
    const ScopedProcessWideState state;
    for (int maxHelpers : {0, 3}) {
        SCOPED_TRACE(maxHelpers);
        THelperJob::SetMaxHelpers(maxHelpers);
        for (int round = 0; round < 50; ++round) {
            std::atomic<int> runs{0};
            std::atomic<bool> done{false};
            THelperTask task([&] {
                ++runs;
                done = true;
            });
            task.Wait();
            EXPECT_TRUE(done.load());
            task.Wait();
            EXPECT_EQ(runs.load(), 1);
        }
        // The destructor alone waits for the work too.
        std::atomic<int> runs{0};
        { THelperTask task([&] { ++runs; }); }
        EXPECT_EQ(runs.load(), 1);
    }
}

TEST(HelperThreads, ATasksFailureComesOutOfItsWait)
{
    THelperTask task([] { throw std::runtime_error("no memory"); });
    EXPECT_THROW(task.Wait(), std::runtime_error);
    // Once told, the failure is not told again.
    EXPECT_NO_THROW(task.Wait());
    // A task nobody waited for drops its failure.
    EXPECT_NO_THROW({ THelperTask dropped([] { throw std::runtime_error("dropped"); }); });
}

}  // namespace
