#include "platform/HugePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

// The request changes nothing of the memory: what was written before and
// after it reads back, whatever the range's alignment and size.
TEST(HugePages, TheMemoryStaysAsItIs)
{
    constexpr std::size_t kBytes = std::size_t{9} << 20;
    const auto memory = std::make_unique<std::uint8_t[]>(kBytes);
    for (std::size_t i = 0; i < kBytes; i += 4096)
        memory[i] = static_cast<std::uint8_t>(i / 4096);
    for (const std::size_t offset :
         {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{12345}}) {
        for (const std::size_t bytes :
             {std::size_t{0}, std::size_t{100}, std::size_t{3} << 20, kBytes - offset}) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", bytes " << bytes);
            AdviseHugePages(memory.get() + offset, bytes);
        }
    }
    AdviseHugePages(nullptr, kBytes);
    for (std::size_t i = 0; i < kBytes; i += 4096)
        ASSERT_EQ(memory[i], static_cast<std::uint8_t>(i / 4096)) << i;
    for (std::size_t i = 1; i < kBytes; i += 4096)
        memory[i] = 0x5A;
    for (std::size_t i = 1; i < kBytes; i += 4096)
        ASSERT_EQ(memory[i], 0x5A) << i;
}

}  // namespace
