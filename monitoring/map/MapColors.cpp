/*
 * Converts colours between the stored 0x00BBGGRR form, the 0xAARRGGBB drawing form, Qt colours and
 * the decimal object-text number. Each conversion keeps only the low three bytes and swaps red and
 * blue, and only SetAlpha sets the alpha.
 */
#include "monitoring/map/MapColors.h"

#include "platform/Numbers.h"

namespace {

// 0x00BBGGRR <-> 0x00RRGGBB: the first and third byte change places.
constexpr std::uint32_t SwapRedBlue(std::uint32_t v)
{
    return ((v & 0x0000FFu) << 16) | (v & 0x00FF00u) | ((v & 0xFF0000u) >> 16);
}

}  // namespace

TColor32 Color32(TColor color, int alpha)
{
    return SetAlpha(SwapRedBlue(ColorToRGB(color) & 0x00FFFFFFu), alpha);
}

TColor WinColor(TColor32 color32)
{
    return SwapRedBlue(color32 & 0x00FFFFFFu);
}

QColor ToQColor(TColor32 color32)
{
    return QColor::fromRgba(color32);
}

QColor TColorToQColor(TColor color, int alpha)
{
    return ToQColor(Color32(color, alpha));
}

QString ColorToObjectText(TColor color)
{
    return IntToStr(SwapRedBlue(color & 0x00FFFFFFu));
}

TColor ColorFromObjectText(const QString& text, TColor def)
{
    std::int64_t v = 0;
    if (!TryStrToInt64(text, v) || v == -999)
        return def;
    // Only the low three bytes of the parsed number survive, so 16777216 (0x1000000) reads as
    // black.
    return SwapRedBlue(std::uint32_t(v) & 0x00FFFFFFu);
}
