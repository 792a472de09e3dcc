#pragma once
// The map view's chrome: the toolbar (mode, zoom, measuring, drawing,
// clean-up and legend buttons), the hidden control panel with the scale and
// transparency sliders, and the rules its buttons follow. The rules are free
// functions so they can be checked without a window; the view builds the
// widgets (TMapView::CreateToolBar) and wires them to these rules.

#include "monitoring/mapview/MapButtons.h"

#include <QString>

// The scale slider: positions 5 (scale 4) to 40 (scale 0.5); 35 is scale 1.
constexpr int kScaleSliderMin = 5;
constexpr int kScaleSliderMax = 40;
constexpr int kScaleSliderOne = 35;
// The transparency slider: 0..255, its position is 255 - Alpha; the buttons
// move it by 30.
constexpr int kAlphaSliderMax = 255;
constexpr int kAlphaStep = 30;
// Steps of the zoom animations: "+" and "-" take 4, "max", "min" and "1:1" 10.
constexpr int kZoomStepsShort = 4;
constexpr int kZoomStepsLong = 10;
// A toolbar button asking for the next place is put this far right of the
// last one; map sources' buttons are this wide.
constexpr int kToolButtonSpacing = 30;
constexpr int kMapToolButtonWidth = 32;

// The scale of a slider position: (45 - position) / 10.
double ScaleOfSliderPosition(int position);
// The slider position of a scale: 45 - round(scale x 10), half to even.
int SliderPositionOfScale(double scale);
// Whether a scale differs from a limit: their "%.2f" texts differ, so 3.996
// counts as 4.
bool ScaleDiffersFrom(double scale, double limit);

// Where the control panel's buttons take the scale: none when the button
// does nothing at this scale.
struct TScaleAnimation {
    double target = 0;
    int steps = 0;
};
// "+": twice the scale (at most 4) in 4 steps, unless the scale is 4.
bool PlusAnimation(double scale, TScaleAnimation* out);
// "-": the lowest scale 0.5 in 4 steps, unless the scale is 0.5.
bool MinusAnimation(double scale, TScaleAnimation* out);
// "max" / "min": 4 / 0.5 in 10 steps, unless already there.
bool MaxAnimation(double scale, TScaleAnimation* out);
bool MinAnimation(double scale, TScaleAnimation* out);
// "1:1": 1.1 when the scale is at most 1, else 0.9, in 10 steps; the final
// scale 1 is set afterwards.
TScaleAnimation OneToOneAnimation(double scale);
// The transparency slider after "+" (position - 30) or "-" (position + 30),
// clamped to 0..255.
int AlphaSliderAfterPlus(int position);
int AlphaSliderAfterMinus(int position);

// The left edge of a new toolbar button: `lft` when given (not -1), else 0
// for the first button and the last button's left + 30 after it.
int NextToolButtonLeft(int lft, bool hasButtons, int lastLeft);
