/*
 * Turns program colours into plain RGB and shifts their channels. A system colour is looked up
 * through the installed resolver, or the built-in table when none is set. The resolver is guarded
 * by one mutex, and RegisterProcessWide gets a getter that copies it under that lock and a setter
 * that installs one.
 */
#include "core/base/Colors.h"

#include "platform/ProcessWide.h"

#include <algorithm>
#include <mutex>

namespace {

constexpr TColor kSystemColorFlag = 0xFF000000;
constexpr TColor kRGBMask = 0x00FFFFFF;

std::mutex resolverMutex;
TSystemColorResolver resolver;  // empty: the built-in colours
[[maybe_unused]] const bool resolverRegistered = RegisterProcessWide(
    [] {
        const std::lock_guard lock(resolverMutex);
        return resolver;
    },
    [](const TSystemColorResolver& r) { SetSystemColorResolver(r); }, nullptr);

TColor BuiltInSystemColor(int index)
{
    switch (index) {
    case kWindowIndex:
        return kDefaultWindowRGB;
    case kWindowTextIndex:
        return kDefaultWindowTextRGB;
    default:
        return kDefaultButtonFaceRGB;
    }
}

int Channel(TColor rgb, int shift)
{
    return static_cast<int>((rgb >> shift) & 0xFF);
}

// Adds delta to every channel, keeping each within 0..255. Computed in 64 bits
// so no n can overflow.
TColor ShiftChannels(TColor color, std::int64_t delta)
{
    const TColor rgb = ColorToRGB(color);
    TColor out = 0;
    for (int shift : {0, 8, 16}) {
        const std::int64_t v = std::clamp<std::int64_t>(Channel(rgb, shift) + delta, 0, 255);
        out |= static_cast<TColor>(v) << shift;
    }
    return out;
}

}  // namespace

void SetSystemColorResolver(TSystemColorResolver r)
{
    const std::lock_guard lock(resolverMutex);
    resolver = std::move(r);
}

TColor ColorToRGB(TColor color)
{
    if ((color & kSystemColorFlag) != kSystemColorFlag)
        return color & kRGBMask;
    // For example, clWindow (0xFF000005) gives index 5, which the built-in table answers with
    // white.
    const int index = static_cast<int>(color & 0xFF);
    TSystemColorResolver r;
    {
        const std::lock_guard lock(resolverMutex);
        // The resolver is copied under the lock and called outside it, so a resolver that calls
        // SetSystemColorResolver cannot deadlock on the non-recursive mutex.
        r = resolver;
    }
    return (r ? r(index) : BuiltInSystemColor(index)) & kRGBMask;
}

TColor DarkenColor(TColor color, int n)
{
    // The value is negated after widening, so n = INT_MIN does not overflow.
    return ShiftChannels(color, -static_cast<std::int64_t>(n));
}

TColor LightenColor(TColor color, int n)
{
    return ShiftChannels(color, n);
}
