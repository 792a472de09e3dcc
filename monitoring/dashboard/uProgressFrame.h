#pragma once
// The dashboard's animated level bar (tanks and thermometer): a level bar
// filling the frame that walks to a new target in ten steps of 10 ms. A step
// that would pass the bar's maximum or minimum jumps there and ends the walk;
// otherwise the tenth step lands on the target. A new range keeps the bar's
// relative position ((v - min) / (max - min), 0 for an empty range) within
// the new one. `Tick` is one step, public so tests walk the bar without the
// timer.

#include "platform/widgets/ValueBar.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

class TProgressFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSteps = 10;
    static constexpr int kStepMs = 10;

    // 10 x 115, a metal bar over 0..100 at 0, colour green.
    explicit TProgressFrame(QWidget* parent = nullptr);

    // A new target: the bar walks there from where it stands. A target that
    // is not a number is ignored.
    void SetValue(double v);
    void SetMin(double x);
    void SetMax(double x);
    // The bar's fill colour.
    void SetColor(const QColor& c);
    // One step of the walk.
    void Tick();

    double Value() const { return FValue; }  // the target
    double Position() const { return FValue; }
    double Min() const { return FMin; }
    double Max() const { return FMax; }
    QColor Color() const { return FColor; }
    // Whether the bar is still walking.
    bool Running() const { return ValuesTimer->isActive(); }

    // The bar itself: the dashboard sets its style and its border and background colours here.
    ValueBar* const ProgressBar;
    QTimer* const ValuesTimer;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Rescale(double newMin, double newMax);

    QColor FColor;
    double FValue = 0;
    double FOldValue = 0;  // where the bar stood when the target was set
    double FMin = 0;
    double FMax = 100;
    double FAStep = 0;  // per tick
    int FStepsDone = 0;
};
