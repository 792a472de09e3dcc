/*
 * Checks how UploadsToRefuse picks which held uploads to drop when the bytes held pass a limit,
 * and how UploadRate turns bytes and seconds into a rate. Each case gives the other uploads as id,
 * bytes and rate, the upload whose bytes crossed the limit, the new total and the limit. It
 * expects the refused ids in order, with lower rates going first.
 */
#include "server/http/HttpHeldBytes.h"

#include <gtest/gtest.h>

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

TEST(HttpHeldBytes, TheSlowestUploadsGiveWayAndNeverARequestThatCameWhole)
{
    // Three stalled uploads of nearly 1 MiB each, slowest first by key.
    const std::vector<THeldUpload> stalled = {
        {1, 900000, 1000.0},
        {2, 900000, 3000.0},
        {3, 900000, 2000.0},
    };
    struct Case {
        const char* what;
        std::vector<THeldUpload> others;
        THeldUpload crossing;
        std::size_t total;
        std::size_t limit;
        std::vector<std::uint64_t> refused;
    };
    // Worked example for "as many as it takes": 3600000 is 1800000 over. Refusing 1 (rate 1000)
    // leaves 2700000, still over; refusing 3 (rate 2000) leaves 1800000, so 2 stays. For rate
    // 1500, only upload 1 is slower, and its 900000 cannot cover 1800000, so 9 itself is refused.
    const Case cases[] = {
        {"within the limit nobody", stalled, {9, 500, kWholeRequest}, 2700500, 3 * kMiB, {}},
        {"a request that came whole pushes out the slowest", stalled, {9, 500, kWholeRequest},
         2700500, 2700000, {1}},
        {"as many as it takes, slowest first", stalled, {9, 900000, kWholeRequest}, 3600000,
         1800000, {1, 3}},
        {"a faster upload pushes out only slower ones", stalled, {9, 900000, 2500.0}, 3600000,
         2700000, {1}},
        {"the slowest upload is itself refused", stalled, {9, 900000, 500.0}, 3600000, 2700000, {9}},
        {"refused itself when the slower ones are not enough", stalled, {9, 900000, 1500.0},
         3600000, 1800000, {9}},
        {"bytes of requests being answered cannot be freed", {}, {9, 500, kWholeRequest}, 3 * kMiB,
         2 * kMiB, {9}},
        {"equal rates: the older connection first",
         {{5, 900000, 1000.0}, {4, 900000, 1000.0}},
         {9, 500, kWholeRequest},
         1800500,
         1000000,
         {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UploadsToRefuse(c.others, c.crossing, c.total, c.limit), c.refused);
    }
}

TEST(HttpHeldBytes, AnUploadsRateIsItsBytesOverItsTime)
{
    // 1000 bytes in 2 s give 500 per second. At 0 s the time counts as 0.001 s, so 1000 / 0.001 =
    // 1000000.
    EXPECT_DOUBLE_EQ(UploadRate(1000, 2.0), 500.0);
    // A request's first read comes at once: the time counts as a millisecond.
    EXPECT_DOUBLE_EQ(UploadRate(1000, 0.0), 1000000.0);
}

}  // namespace
