#pragma once
// The three forms a colour takes in the map engine:
// - TColor (core/base/Colors.h): 0x00BBGGRR, or a system colour with high byte 0xFF;
//   what objects store and the property dialogs hand over;
// - TColor32: 0xAARRGGBB, what the drawing routines take (QRgb's layout);
// - the object-text number: R * 65536 + G * 256 + B as a decimal text, what
//   stored map-object texts and the server's layer texts hold.

#include "core/base/Colors.h"

#include <QColor>
#include <QString>

#include <cstdint>

using TColor32 = std::uint32_t;

// The 32-bit drawing colour of `color` with the given alpha (0..255). A system
// colour is resolved first (core's resolver).
TColor32 Color32(TColor color, int alpha = 255);
// The RGB TColor of a drawing colour; its alpha is dropped.
TColor WinColor(TColor32 color32);
// A drawing colour as Qt's colour, alpha kept.
QColor ToQColor(TColor32 color32);
// `color` (resolved like Color32) as Qt's colour with the given alpha.
QColor TColorToQColor(TColor color, int alpha = 255);
// The alpha of a drawing colour.
constexpr int AlphaComponent(TColor32 color32) { return int(color32 >> 24); }
// `color32` with its alpha replaced.
constexpr TColor32 SetAlpha(TColor32 color32, int alpha)
{
    return (color32 & 0x00FFFFFFu) | (TColor32(alpha & 0xFF) << 24);
}

// The object-text number of a colour: its low three bytes with the first and
// third swapped. The top byte is dropped, so a system colour is stored as the
// RGB its index bytes happen to form.
QString ColorToObjectText(TColor color);
// The colour an object-text number stands for; a text that is not a whole
// number, or is -999, gives `def`.
TColor ColorFromObjectText(const QString& text, TColor def);
