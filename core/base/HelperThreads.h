#pragma once
// Helper threads for long computations on the GUI thread: a few threads,
// started when first wanted and kept for the life of the process (a thread
// started for every job would begin its share only after the caller had
// done most of the work). One job at a time has them; a job begun while
// another has them gets none, and its caller does all of its work itself.

#include <atomic>
#include <exception>
#include <functional>
#include <optional>

class THelperJob {
public:
    // Lets up to `helpers` helper threads call `work` (0 for none). `work`
    // must return once nothing is left to do, and may be called on several
    // threads at once; the caller usually calls it too.
    THelperJob(std::function<void()> work, int helpers);
    // Returns once no helper calls `work` any more: a helper that had not
    // begun by then never does.
    ~THelperJob();
    THelperJob(const THelperJob&) = delete;
    THelperJob& operator=(const THelperJob&) = delete;

    // Whether helpers were granted.
    bool Helped() const { return helped_; }

    // The helpers worth granting a job on this machine: one fewer than its
    // processors, at most MaxHelpers().
    static int HelpersOfThisMachine();
    // The most helpers a job gets (3 unless set; 0 keeps every job on its
    // caller's thread).
    static int MaxHelpers();
    static void SetMaxHelpers(int helpers);

private:
    std::function<void()> work_;
    bool helped_ = false;
};

// One piece of work begun on a helper thread when one is free, while the
// caller goes on. Wait() returns once it is done, and does it on the
// calling thread when no helper has begun it; an exception the work threw
// comes out of Wait(). The destructor waits too, and drops the exception.
class THelperTask {
public:
    explicit THelperTask(std::function<void()> work);
    ~THelperTask();
    THelperTask(const THelperTask&) = delete;
    THelperTask& operator=(const THelperTask&) = delete;

    void Wait();

private:
    void RunOnce();

    std::function<void()> work_;
    std::atomic<bool> taken_{false};
    std::exception_ptr failure_;
    std::optional<THelperJob> helper_;
};
