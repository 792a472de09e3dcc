#pragma once
// Colour values in the form the whole program stores and passes them: an RGB
// colour is 0x00BBGGRR (red in the low byte); a value whose high byte is 0xFF
// names a system colour by the index in its low byte.

#include <cstdint>
#include <functional>

using TColor = std::uint32_t;

constexpr TColor clBtnFace = 0xFF00000F;     // system colour: button face
constexpr TColor clWindow = 0xFF000005;      // system colour: window background
constexpr TColor clWindowText = 0xFF000008;  // system colour: window text
constexpr TColor clRed = 0x000000FF;
constexpr TColor clBlue = 0x00FF0000;
constexpr TColor clMaroon = 0x00000080;
constexpr TColor clYellow = 0x0000FFFF;
constexpr TColor clWhite = 0x00FFFFFF;

// The built-in system colours, used until the GUI installs the real ones:
// a white window with black text; every other index answers the light grey
// of a classic dialog background, RGB(240, 240, 240).
constexpr int kWindowIndex = 5;
constexpr int kWindowTextIndex = 8;
constexpr TColor kDefaultWindowRGB = 0x00FFFFFF;
constexpr TColor kDefaultWindowTextRGB = 0x00000000;
constexpr TColor kDefaultButtonFaceRGB = 0x00F0F0F0;

// Gives the RGB value (0x00BBGGRR) of the system colour with the given index.
using TSystemColorResolver = std::function<TColor(int index)>;

// Installs the source of system colours (the GUI hands in its palette). An
// empty function restores the built-in one (above).
void SetSystemColorResolver(TSystemColorResolver resolver);

// The RGB value of a colour: a system colour is looked up, any other value
// keeps its low three bytes.
TColor ColorToRGB(TColor color);

// Each of red, green and blue less n, not below 0; the result is RGB.
TColor DarkenColor(TColor color, int n);
// Each of red, green and blue plus n, not above 255; the result is RGB.
TColor LightenColor(TColor color, int n);
