#pragma once
// Memory for large arrays that are filled once from start to end, such as
// an interpreted history's event entries (tens of megabytes). Fresh memory
// costs a page fault per page on first write, so blocks of at least
// kLargeBlockBytes are mapped on their own and have all their pages brought
// in by one request; they are aligned to that size (a system that gives
// every mapping huge pages can then do so). They are not asked
// for huge pages: where the system grants them only on request, the request
// makes the first write wait for the system to gather 2 MB of free memory,
// which made a first history's fill two to three times slower and erratic.
// Smaller blocks come from the ordinary heap. The last large block freed is
// kept (up to 512 MB) and handed out again, cut to size, so a history opened
// after another reuses memory already faulted in.

#include <cstddef>
#include <limits>
#include <new>

// The huge page size of x86-64 and AArch64 with 4 KB pages.
constexpr std::size_t kLargeBlockBytes = std::size_t{2} << 20;

// Both throw std::bad_alloc as operator new does; `bytes` of the free must be
// those of the allocation.
void* AllocateLargeBlock(std::size_t bytes);
void FreeLargeBlock(void* block, std::size_t bytes) noexcept;
#if defined(__linux__)
// A mapping of its own of `size` bytes (a multiple of kLargeBlockBytes),
// aligned to kLargeBlockBytes, its pages not yet brought in; given back with
// munmap. Throws std::bad_alloc.
void* MapAlignedLargeBlock(std::size_t size);
#endif

// A standard allocator over AllocateLargeBlock, for std::vector and its kind.
// It has no state: any two compare equal.
template <typename T>
struct TLargeBlockAllocator {
    using value_type = T;
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

    TLargeBlockAllocator() = default;
    template <typename U>
    constexpr TLargeBlockAllocator(const TLargeBlockAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocateLargeBlock(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeLargeBlock(p, n * sizeof(T)); }

    template <typename U>
    bool operator==(const TLargeBlockAllocator<U>&) const noexcept
    {
        return true;
    }
};
