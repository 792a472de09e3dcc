#include "core/history/RecordReadAhead.h"

#include "core/history/PackedEvents.h"
#include "platform/Prefetch.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Lines per block: a block's parts stay well inside a core's caches.
constexpr qsizetype kBlockLines = 128;
// Below this many lines a history is read on the interpretation's own
// thread: waking helpers would cost more than they save.
constexpr qsizetype kLinesWorthHelpers = 4 * kBlockLines;
// The helpers begin this many blocks ahead, the first read here while they
// wake; a block none of them has begun when it is taken is read here too,
// so a late helper costs nothing but its share.
constexpr qsizetype kBlocksBeforeHelpers = 2;

// The helpers read at most this many blocks beyond the one the
// interpretation takes, and wait for it there: read further, a history's
// parts were all held at once (some 500 bytes a record, 11 MB for three days
// of 10-second records) when the interpretation is the slower.
constexpr qsizetype kBlocksAheadMax = 8;
// Helpers waiting there are woken once the interpretation has taken this
// many more blocks, not at every block, and one at a time: each wake-up of
// a sleeping thread costs the interpretation's thread a system call, and a
// woken helper reads the blocks there is room for faster than they are taken.
constexpr qsizetype kBlocksPerWake = 4;
static_assert(kBlocksPerWake <= kBlocksAheadMax);

// How many lines ahead the interpretation asks for a line as read.
constexpr size_t kPartsAhead = 2;

enum : int { kNotBegun = 0, kBeingRead = 1, kRead = 2 };

}  // namespace

TRecordReadAhead::TRecordReadAhead(std::span<const QStringView> lines, const TUserInfo& profile, int helpers,
                                   TOwnPartTexts texts)
    : TRecordReadAhead(std::vector<QStringView>(), lines, profile, helpers, texts)
{
}

TRecordReadAhead::TRecordReadAhead(const QStringList& lines, const TUserInfo& profile, int helpers,
                                   TOwnPartTexts texts)
    : TRecordReadAhead(std::vector<QStringView>(lines.begin(), lines.end()), {}, profile, helpers, texts)
{
}

TRecordReadAhead::TRecordReadAhead(std::vector<QStringView>&& listViews, std::span<const QStringView> lines,
                                   const TUserInfo& profile, int helpers, TOwnPartTexts texts)
    : listViews_(std::move(listViews)),
      lines_(listViews_.empty() ? lines : std::span<const QStringView>(listViews_)),
      profile_(profile),
      texts_(texts),
      blockCount_((static_cast<qsizetype>(lines_.size()) + kBlockLines - 1) / kBlockLines),
      blocks_(static_cast<size_t>(blockCount_)),
      states_(std::make_unique<std::atomic<int>[]>(static_cast<size_t>(blockCount_)))
{
    // The first blocks are read here, while the helpers wake.
    next_.store(std::min(kBlocksBeforeHelpers, blockCount_), std::memory_order_relaxed);
    if (helpers > 0 && blockCount_ < std::numeric_limits<int>::max())
        helpers_.emplace([this] { Help(); }, helpers);
}

TRecordReadAhead::~TRecordReadAhead()
{
    next_.store(blockCount_);
    // Helpers waiting for the interpretation to come nearer read no more.
    taken_.store(std::numeric_limits<int>::max(), std::memory_order_release);
    taken_.notify_all();
    helpers_.reset();
}

int TRecordReadAhead::HelpersFor(qsizetype lines)
{
    return lines < kLinesWorthHelpers ? 0 : THelperJob::HelpersOfThisMachine();
}

void TRecordReadAhead::Help()
{
    for (;;) {
        qsizetype block = next_.load(std::memory_order_relaxed);
        if (block >= blockCount_)
            return;
        const int taken = taken_.load(std::memory_order_acquire);
        if (taken >= blockCount_)
            return;  // the read-ahead is ending
        if (block > taken + kBlocksAheadMax) {
            // A helper claims no block before it may read it: one woken
            // helper reads for all while the others sleep on.
            taken_.wait(taken, std::memory_order_acquire);
            continue;
        }
        if (!next_.compare_exchange_weak(block, block + 1))
            continue;
        int expected = kNotBegun;
        if (states_[static_cast<size_t>(block)].compare_exchange_strong(expected, kBeingRead))
            ReadBlock(block);
    }
}

void TRecordReadAhead::ReadLine(qsizetype line, TLineAhead& read, const TFullRecordOwnParts* before) const
{
    const QStringView text = lines_[static_cast<size_t>(line)];
    if (IsPackedLine(text)) {
        TPackedLineAhead& packed = read.emplace<TPackedLineAhead>();
        packed.read = ReadPackedLine(text, profile_, packed.line);
        return;
    }
    ReadFullRecordOwnParts(text, read.emplace<TFullRecordOwnParts>(), before, texts_);
}

void TRecordReadAhead::ReadBlock(qsizetype block)
{
    const qsizetype first = block * kBlockLines;
    const qsizetype count = std::min(kBlockLines, static_cast<qsizetype>(lines_.size()) - first);
    auto lines = std::make_unique<TLineAhead[]>(static_cast<size_t>(count));
    const TFullRecordOwnParts* before = nullptr;
    for (qsizetype j = 0; j < count; ++j) {
        TLineAhead& read = lines[static_cast<size_t>(j)];
        ReadLine(first + j, read, before);
        if (const auto* own = std::get_if<TFullRecordOwnParts>(&read))
            before = own;
    }
    blocks_[static_cast<size_t>(block)] = std::move(lines);
    std::atomic<int>& state = states_[static_cast<size_t>(block)];
    state.store(kRead, std::memory_order_release);
}

TLineAhead& TRecordReadAhead::TakeLine(qsizetype line)
{
    const qsizetype block = line / kBlockLines;
    const auto at = static_cast<size_t>(line - block * kBlockLines);
    if (block == ready_) {
        // The line a few lines on was read on a helper's processor: asked
        // for now, it is at hand when taken.
        if (at + kPartsAhead < static_cast<size_t>(kBlockLines) &&
            line + static_cast<qsizetype>(kPartsAhead) < static_cast<qsizetype>(lines_.size())) {
            const TLineAhead* ahead = &blocks_[static_cast<size_t>(block)][at + kPartsAhead];
            PrefetchBytes(ahead, ahead + 1);
        }
        return blocks_[static_cast<size_t>(block)][at];
    }
    FreeBlocksBefore(block);
    taken_.store(static_cast<int>(block), std::memory_order_release);
    // Helpers wait for the next block to come within kBlocksAheadMax of
    // this one: one is woken when the block taken enters a new group, and
    // finds room for kBlocksPerWake blocks or more.
    if (block / kBlocksPerWake != woken_ / kBlocksPerWake) {
        woken_ = block;
        taken_.notify_one();
    }
    std::atomic<int>& state = states_[static_cast<size_t>(block)];
    int expected = kNotBegun;
    if (state.compare_exchange_strong(expected, kBeingRead))
        ReadBlock(block);
    else if (expected != kRead && state.load(std::memory_order_acquire) != kRead) {
        // A helper is still reading the block: the line is read here rather
        // than waited for, as a helper may be kept off its processor a while.
        ReadLine(line, scratch_, nullptr);
        return scratch_;
    }
    ready_ = block;
    return blocks_[static_cast<size_t>(block)][at];
}

void TRecordReadAhead::FreeBlocksBefore(qsizetype block)
{
    for (; freed_ < block; ++freed_) {
        std::atomic<int>& state = states_[static_cast<size_t>(freed_)];
        // A block nobody began had no line taken: it is never read.
        int expected = kNotBegun;
        if (state.compare_exchange_strong(expected, kRead))
            continue;
        // One a helper is still reading is freed later, or with the rest.
        if (expected != kRead && state.load(std::memory_order_acquire) != kRead)
            return;
        blocks_[static_cast<size_t>(freed_)].reset();
    }
}
