/*
 * Animates a level bar toward new targets. SetValue divides the distance from the bar's current
 * value into ten equal steps and starts ValuesTimer. Tick applies one step every 10 ms until the
 * tenth step, the target, or a range edge ends the walk. SetMin and SetMax go through Rescale,
 * which maps the bar's current value into the new range by its share of the old one.
 */
#include "monitoring/dashboard/uProgressFrame.h"

#include <cmath>

namespace {

constexpr QSize kDefaultFrameSize(10, 115);
const QColor kDefaultColor(0, 255, 0);

}  // namespace

TProgressFrame::TProgressFrame(QWidget* parent)
    : QWidget(parent), ProgressBar(new ValueBar(this)), ValuesTimer(new QTimer(this)), FColor(kDefaultColor)
{
    ProgressBar->setStyle(TValueBarStyle::Metal);
    ProgressBar->setRange(FMin, FMax);
    ProgressBar->setFillColor(FColor);
    ValuesTimer->setInterval(kStepMs);
    connect(ValuesTimer, &QTimer::timeout, this, &TProgressFrame::Tick);
    resize(kDefaultFrameSize);
    ProgressBar->setGeometry(rect());
}

void TProgressFrame::SetValue(double v)
{
    if (std::isnan(v))
        return;
    FValue = v;
    FOldValue = ProgressBar->value();
    // For example, a bar at 20 with a target of 70 moves by 5 per tick.
    FAStep = (v - FOldValue) / kSteps;
    FStepsDone = 0;
    // A target equal to the bar's current value stops any walk still running.
    if (FAStep != 0)
        ValuesTimer->start();
    else
        ValuesTimer->stop();
}

void TProgressFrame::Tick()
{
    const double next = ProgressBar->value() + FAStep;
    if (FAStep > 0 && next > ProgressBar->max()) {
        ProgressBar->setValue(ProgressBar->max());
        ValuesTimer->stop();
        return;
    }
    if (FAStep < 0 && next < ProgressBar->min()) {
        ProgressBar->setValue(ProgressBar->min());
        ValuesTimer->stop();
        return;
    }
    // The last step lands on the target itself, not on a sum of ten rounded steps.
    double v = ++FStepsDone >= kSteps ? FValue : next;
    // A step that would overshoot the target lands on the target instead.
    if ((FAStep > 0 && v > FValue) || (FAStep < 0 && v < FValue))
        v = FValue;
    ProgressBar->setValue(v);
    if (FAStep == 0 || ProgressBar->value() == FValue)
        ValuesTimer->stop();
}

void TProgressFrame::SetMin(double x)
{
    Rescale(x, FMax);
}

void TProgressFrame::SetMax(double x)
{
    Rescale(FMin, x);
}

void TProgressFrame::Rescale(double newMin, double newMax)
{
    const double span = FMax - FMin;
    // For example, with a range of 0..100 and the bar at 25, the share is 0.25. Changing the
    // maximum to 200 puts the bar at 50. The isfinite guard covers infinite bounds.
    double share = span != 0 ? (ProgressBar->value() - FMin) / span : 0;
    if (!std::isfinite(share))
        share = 0;
    FMin = newMin;
    FMax = newMax;
    ProgressBar->setRange(newMin, newMax);
    ProgressBar->setValue(newMin + share * (newMax - newMin));  // the bar keeps it within the range
}

void TProgressFrame::SetColor(const QColor& c)
{
    FColor = c;
    ProgressBar->setFillColor(c);
}

void TProgressFrame::resizeEvent(QResizeEvent*)
{
    ProgressBar->setGeometry(rect());
}
