#pragma once
// Which uploads give way when the request bytes held by all connections would
// pass their bound. The bound keeps many bodies arriving together from
// exhausting memory; who is refused decides whether a crowd of stalled
// uploads can lock everyone else out. The slowest uploads go first: a
// request that has come whole is answered, and one that is coming faster
// than others pushes the slower ones out, so only the upload that is itself
// the slowest is refused.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

struct THeldUpload {
    std::uint64_t key = 0;
    std::size_t bytes = 0;      // request bytes it holds
    double bytesPerSecond = 0;  // since its request began; kWholeRequest once it came whole
};

inline constexpr double kWholeRequest = std::numeric_limits<double>::infinity();

// How fast an upload has come: `bytes` over `seconds` since its request
// began (at least a millisecond).
double UploadRate(std::size_t bytes, double seconds);

// The keys to refuse now that `crossing`'s latest bytes brought the bytes held
// by all connections to `total`, past `limit`: uploads of `others` slower than
// `crossing`, slowest first, until the rest fits; or `crossing` alone when
// those are not enough. Bytes held by requests being answered are in `total`
// but in none of `others`: they cannot be refused.
std::vector<std::uint64_t> UploadsToRefuse(std::vector<THeldUpload> others, const THeldUpload& crossing,
                                           std::size_t total, std::size_t limit);
