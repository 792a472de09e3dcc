#include "core/RecordReadAhead.h"

#include "core/PackedEvents.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Lines per block: a block's parts stay well inside a core's caches.
constexpr qsizetype kBlockLines = 128;
// Below this many lines a history is read on the interpretation's own
// thread: waking helpers would cost more than they save.
constexpr qsizetype kLinesWorthHelpers = 4 * kBlockLines;
// The helpers begin this many blocks ahead: waking them takes about as long
// as the interpretation takes over these.
constexpr qsizetype kBlocksBeforeHelpers = 8;
// More helpers than this outrun the interpretation they feed.
constexpr int kMaxHelpers = 3;
std::atomic<int> maxHelpers{kMaxHelpers};

enum : int { kNotBegun = 0, kBeingRead = 1, kRead = 2 };

// The helper threads, kept for the life of the process: a thread started
// for every history would begin its share only after the interpretation had
// read ahead of it. One read-ahead at a time has helpers; another one at the
// same time reads by itself.
class THelperPool {
public:
    static THelperPool& Instance()
    {
        static THelperPool pool;
        return pool;
    }

    ~THelperPool()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    // Lets up to `count` helpers run job->Help(); false when another job has them.
    bool Start(TRecordReadAhead* job, int count, void (TRecordReadAhead::*help)())
    {
        {
            std::lock_guard lock(mutex_);
            if (job_ || count <= 0)
                return false;
            while (static_cast<int>(threads_.size()) < count)
                threads_.emplace_back([this] { Serve(); });
            job_ = job;
            help_ = help;
            wanted_ = count;
        }
        wake_.notify_all();
        return true;
    }

    // Returns once no helper runs the job any more.
    void Finish()
    {
        std::unique_lock lock(mutex_);
        wanted_ = 0;
        idle_.wait(lock, [this] { return running_ == 0; });
        job_ = nullptr;
    }

private:
    void Serve()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || wanted_ > 0; });
            if (stop_)
                return;
            --wanted_;
            ++running_;
            TRecordReadAhead* job = job_;
            const auto help = help_;
            lock.unlock();
            (job->*help)();
            lock.lock();
            if (--running_ == 0)
                idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::vector<std::thread> threads_;
    TRecordReadAhead* job_ = nullptr;
    void (TRecordReadAhead::*help_)() = nullptr;
    int wanted_ = 0;   // helpers still to begin the job
    int running_ = 0;  // helpers in the job
    bool stop_ = false;
};

}  // namespace

TRecordReadAhead::TRecordReadAhead(const QStringList& lines, int helpers)
    : lines_(lines), blockCount_((lines.size() + kBlockLines - 1) / kBlockLines),
      blocks_(static_cast<size_t>(blockCount_)),
      states_(std::make_unique<std::atomic<int>[]>(static_cast<size_t>(blockCount_)))
{
    // The first blocks are read here, while the helpers wake.
    next_.store(std::min(kBlocksBeforeHelpers, blockCount_), std::memory_order_relaxed);
    helped_ = THelperPool::Instance().Start(this, helpers, &TRecordReadAhead::Help);
}

TRecordReadAhead::~TRecordReadAhead()
{
    next_.store(blockCount_);
    if (helped_)
        THelperPool::Instance().Finish();
}

int TRecordReadAhead::HelpersFor(qsizetype lines)
{
    if (lines < kLinesWorthHelpers)
        return 0;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 0, MaxHelpers());
}

int TRecordReadAhead::MaxHelpers()
{
    return maxHelpers.load();
}

void TRecordReadAhead::SetMaxHelpers(int helpers)
{
    maxHelpers.store(std::max(helpers, 0));
}

void TRecordReadAhead::Help()
{
    for (;;) {
        const qsizetype block = next_.fetch_add(1);
        if (block >= blockCount_)
            return;
        int expected = kNotBegun;
        if (states_[static_cast<size_t>(block)].compare_exchange_strong(expected, kBeingRead))
            ReadBlock(block);
    }
}

void TRecordReadAhead::ReadBlock(qsizetype block)
{
    const qsizetype first = block * kBlockLines;
    const qsizetype count = std::min(kBlockLines, lines_.size() - first);
    auto parts = std::make_unique<TFullRecordOwnParts[]>(static_cast<size_t>(count));
    const TFullRecordOwnParts* before = nullptr;
    for (qsizetype j = 0; j < count; ++j) {
        const QString& line = lines_.at(first + j);
        if (IsPackedLine(line))
            continue;
        TFullRecordOwnParts& own = parts[static_cast<size_t>(j)];
        ReadFullRecordOwnParts(line, own, before);
        before = &own;
    }
    blocks_[static_cast<size_t>(block)] = std::move(parts);
    std::atomic<int>& state = states_[static_cast<size_t>(block)];
    state.store(kRead, std::memory_order_release);
}

TFullRecordOwnParts& TRecordReadAhead::Take(qsizetype line)
{
    const qsizetype block = line / kBlockLines;
    const auto at = static_cast<size_t>(line - block * kBlockLines);
    if (block == ready_)
        return blocks_[static_cast<size_t>(block)][at];
    FreeBlocksBefore(block);
    std::atomic<int>& state = states_[static_cast<size_t>(block)];
    int expected = kNotBegun;
    if (state.compare_exchange_strong(expected, kBeingRead))
        ReadBlock(block);
    else if (expected != kRead && state.load(std::memory_order_acquire) != kRead) {
        // A helper is still reading the block: the line is read here rather
        // than waited for, as a helper may be kept off its processor a while.
        scratch_ = TFullRecordOwnParts();
        ReadFullRecordOwnParts(lines_.at(line), scratch_);
        return scratch_;
    }
    ready_ = block;
    return blocks_[static_cast<size_t>(block)][at];
}

void TRecordReadAhead::FreeBlocksBefore(qsizetype block)
{
    for (; freed_ < block; ++freed_) {
        std::atomic<int>& state = states_[static_cast<size_t>(freed_)];
        // A block nobody began holds packed lines only: it is never read.
        int expected = kNotBegun;
        if (state.compare_exchange_strong(expected, kRead))
            continue;
        // One a helper is still reading is freed later, or with the rest.
        if (expected != kRead && state.load(std::memory_order_acquire) != kRead)
            return;
        blocks_[static_cast<size_t>(freed_)].reset();
    }
}
