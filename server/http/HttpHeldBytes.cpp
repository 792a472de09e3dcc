/*
 * Picks which held uploads to refuse once the request bytes held across connections pass their
 * bound, ranking uploads by arrival rate. UploadRate gives the rate; UploadsToRefuse refuses
 * slower uploads first.
 */
#include "server/http/HttpHeldBytes.h"

#include <algorithm>

namespace {

constexpr double kShortestSeconds = 0.001;

}  // namespace

double UploadRate(std::size_t bytes, double seconds)
{
    // A zero-second interval counts as one millisecond, so 5000 bytes give 5,000,000 per second
    // rather than a division by zero.
    return static_cast<double>(bytes) / std::max(seconds, kShortestSeconds);
}

std::vector<std::uint64_t> UploadsToRefuse(std::vector<THeldUpload> others, const THeldUpload& crossing,
                                           std::size_t total, std::size_t limit)
{
    if (total <= limit)
        return {};
    std::sort(others.begin(), others.end(), [](const THeldUpload& a, const THeldUpload& b) {
        return a.bytesPerSecond < b.bytesPerSecond || (a.bytesPerSecond == b.bytesPerSecond && a.key < b.key);
    });
    std::vector<std::uint64_t> refused;
    for (const THeldUpload& upload : others) {
        // The list is sorted by rate, so the first upload as fast as crossing ends the loop; whole
        // requests (infinite rate) always end it.
        if (total <= limit || !(upload.bytesPerSecond < crossing.bytesPerSecond))
            break;
        refused.push_back(upload.key);
        total -= std::min(total, upload.bytes);
    }
    // The slower uploads freed too little, so crossing alone is refused and they keep their bytes.
    if (total > limit)
        return {crossing.key};
    return refused;
}
