#include "platform/LargeBlockAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using TLargeVector = std::vector<std::uint64_t, TLargeBlockAllocator<std::uint64_t>>;

// A vector that grows from heap blocks into large blocks and back keeps
// every value, and a large block starts on a large-block boundary (a huge
// page can back only an aligned block).
TEST(LargeBlockAllocatorTest, VectorKeepsItsValuesAcrossBlockKinds)
{
    constexpr std::size_t kLarge = 3 * kLargeBlockBytes / sizeof(std::uint64_t) + 5;
    TLargeVector v;
    for (std::uint64_t i = 0; i < kLarge; ++i)
        v.push_back(i * 7);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % kLargeBlockBytes, 0u);
    for (std::uint64_t i = 0; i < kLarge; ++i)
        ASSERT_EQ(v[i], i * 7) << i;

    TLargeVector copy = v;
    EXPECT_EQ(copy, v);
    v.resize(10);
    v.shrink_to_fit();
    ASSERT_EQ(v.size(), 10u);
    for (std::uint64_t i = 0; i < v.size(); ++i)
        EXPECT_EQ(v[i], i * 7);
    EXPECT_EQ(copy.back(), (kLarge - 1) * 7);
}

// A freed large block is handed out again for a request it can hold, cut to
// that request's size; the cut block and a block too small to serve are each
// freed on their own without harm (the sanitizers and the kernel would object).
TEST(LargeBlockAllocatorTest, AFreedBlockServesTheNextRequestItCanHold)
{
    const std::size_t big = 4 * kLargeBlockBytes;
    void* first = AllocateLargeBlock(big);
    static_cast<char*>(first)[big - 1] = 1;
    FreeLargeBlock(first, big);

    void* again = AllocateLargeBlock(2 * kLargeBlockBytes + 100);
    EXPECT_EQ(again, first);
    static_cast<char*>(again)[2 * kLargeBlockBytes + 99] = 2;

    // Nothing is kept now: a new request gets fresh memory.
    void* other = AllocateLargeBlock(kLargeBlockBytes);
    EXPECT_NE(other, first);
    FreeLargeBlock(again, 2 * kLargeBlockBytes + 100);
    // The kept block is too small for this one.
    void* larger = AllocateLargeBlock(8 * kLargeBlockBytes);
    EXPECT_NE(larger, first);
    static_cast<char*>(larger)[8 * kLargeBlockBytes - 1] = 3;
    FreeLargeBlock(larger, 8 * kLargeBlockBytes);
    FreeLargeBlock(other, kLargeBlockBytes);
}

}  // namespace
