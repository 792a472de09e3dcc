#include "platform/LargeBlockAllocator.h"

#include <cstdint>
#include <mutex>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

std::size_t RoundUpToLargeBlock(std::size_t bytes)
{
    return (bytes + kLargeBlockBytes - 1) & ~(kLargeBlockBytes - 1);
}

}  // namespace

#if defined(__linux__)

namespace {

// The last freed block is kept for the next allocation: memory the process
// has already written is not faulted and cleared by the system again, which
// on a virtual machine costs more than the fill itself. One block at most,
// and none larger than this.
constexpr std::size_t kKeptBlockMaxBytes = std::size_t{512} << 20;

struct TKeptBlock {
    std::mutex lock;
    void* block = nullptr;
    std::size_t size = 0;
};

TKeptBlock& Kept()
{
    static TKeptBlock kept;
    return kept;
}

// The kept block when it holds `size` bytes, cut to them; null otherwise.
void* TakeKeptBlock(std::size_t size)
{
    TKeptBlock& kept = Kept();
    const std::lock_guard<std::mutex> guard(kept.lock);
    if (kept.block == nullptr || kept.size < size)
        return nullptr;
    void* block = kept.block;
    if (kept.size > size)
        munmap(static_cast<char*>(block) + size, kept.size - size);
    kept.block = nullptr;
    kept.size = 0;
    return block;
}

}  // namespace

void* AllocateLargeBlock(std::size_t bytes)
{
    if (bytes < kLargeBlockBytes)
        return ::operator new(bytes);
    const std::size_t size = RoundUpToLargeBlock(bytes);
    if (size < bytes || size > SIZE_MAX - kLargeBlockBytes)
        throw std::bad_alloc();
    if (void* block = TakeKeptBlock(size))
        return block;
    void* block = MapAlignedLargeBlock(size);
#if defined(MADV_POPULATE_WRITE)
    // The pages in one request rather than a fault for each as the block is
    // filled: on a virtual machine the faults cost several times more. A
    // system without the request (before Linux 5.14) faults them as before.
    // Only the pages the caller asked for (the system rounds the length up to
    // a page): the rest of the last large block stays unwritten until used.
    madvise(block, bytes, MADV_POPULATE_WRITE);
#endif
    return block;
}

void* MapAlignedLargeBlock(std::size_t size)
{
    if (size > SIZE_MAX - kLargeBlockBytes)
        throw std::bad_alloc();
    // One block more than needed, so an aligned start lies inside; the parts
    // before and after it are given back at once.
    const std::size_t mapped = size + kLargeBlockBytes;
    void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(map);
    const std::uintptr_t aligned = (start + kLargeBlockBytes - 1) & ~(kLargeBlockBytes - 1);
    const std::size_t head = aligned - start;
    if (head > 0)
        munmap(map, head);
    const std::size_t tail = mapped - head - size;
    if (tail > 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    return reinterpret_cast<void*>(aligned);
}

void FreeLargeBlock(void* block, std::size_t bytes) noexcept
{
    if (!block)
        return;
    if (bytes < kLargeBlockBytes) {
        ::operator delete(block);
        return;
    }
    // The block becomes the kept one; the one kept before is given back.
    std::size_t size = RoundUpToLargeBlock(bytes);
    if (size <= kKeptBlockMaxBytes) {
        TKeptBlock& kept = Kept();
        const std::lock_guard<std::mutex> guard(kept.lock);
        std::swap(block, kept.block);
        std::swap(size, kept.size);
    }
    if (block != nullptr)
        munmap(block, size);
}

#else

void* AllocateLargeBlock(std::size_t bytes)
{
    return ::operator new(bytes);
}

void FreeLargeBlock(void* block, std::size_t /*bytes*/) noexcept
{
    ::operator delete(block);
}

#endif
