#include "platform/VectorState.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

namespace {

// Built for AVX on its own: it runs only where the processor has AVX.
__attribute__((target("avx"))) void ZeroUpperHalves()
{
    _mm256_zeroupper();
}

bool HasAvx()
{
    static const bool avx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return avx;
}

}  // namespace

void ClearUpperVectorState()
{
    if (HasAvx())
        ZeroUpperHalves();
}

#else

void ClearUpperVectorState() {}

#endif
