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

}  // namespace
