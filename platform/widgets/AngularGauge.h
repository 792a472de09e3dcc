#pragma once
// An instrument dial painted with antialiasing: a scale arc with major and
// minor ticks, whole-number tick labels, coloured ranges, a needle and a
// caption above the hub, on a round face (the lower half is left free for
// read-outs placed over the dial). The dial is drawn once and kept; a new
// value draws only the needle over it. The scale is pure geometry
// (`GaugeTicks`, `GaugeAngle`, `GaugeNeedlePoint`), so where a value points
// is checked without painting.
//
// Angles are degrees as QPainter's arcs count them: 0 at three o'clock,
// counter-clockwise positive. A scale starts at `startAngle` (the minimum)
// and turns by `sweep` to the maximum; a negative sweep turns clockwise.
// The default dial is a speedometer: 225 (lower left) clockwise by 270 to
// -45 (lower right). A quarter dial whose upper-left quarter shows, as the
// engine-speed dial, is `setArc(180, -90)`: the minimum at nine o'clock, the
// maximum at twelve.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <vector>

// What the ticks of a dial depend on.
struct TGaugeScale {
    double min = 0;
    double max = 100;
    int majorTicks = 9;  // counting both ends; 1 gives one tick at the minimum, 0 none
    int minorTicks = 0;  // between two neighbouring major ticks
    double startAngle = 225;
    double sweep = -270;
};

struct TGaugeTick {
    double value = 0;
    double angle = 0;  // degrees, as above
    bool major = false;
};

// The ticks from the minimum to the maximum, major ones evenly spaced with
// `minorTicks` minor ones between each pair.
std::vector<TGaugeTick> GaugeTicks(const TGaugeScale& scale);
// The angle a value points at, clamped to the scale; a value that is not a
// number and an empty range (min = max) point at the minimum.
double GaugeAngle(const TGaugeScale& scale, double value);
// The point at `radius` from `center` in the direction of `angle` (y grows downwards).
QPointF GaugeNeedlePoint(QPointF center, double radius, double angle);
// A tick's label: its value as a whole number, rounded half to even.
QString GaugeTickLabel(double value);

// A coloured band along the scale, from one value to another.
struct TGaugeRange {
    double from = 0;
    double to = 0;
    QColor color;
};

class AngularGauge : public QWidget {
    Q_OBJECT

public:
    // Sized 150 x 150, black face, white ticks, labels and caption, red needle.
    explicit AngularGauge(QWidget* parent = nullptr);

    void setMin(double min);
    void setMax(double max);
    void setRange(double min, double max);
    // Any number; the needle stops at the ends of the scale.
    void setValue(double value);
    void setMajorTicks(int count);
    void setMinorTicks(int count);
    void setArc(double startAngle, double sweep);
    void setCaption(const QString& caption);
    void setLabelsVisible(bool visible);
    // Ranges are painted only while visible (hidden by default).
    void setRanges(const std::vector<TGaugeRange>& ranges);
    void setRangesVisible(bool visible);
    void setFaceColor(const QColor& color);
    void setTickColor(const QColor& color);  // ticks, labels and caption
    void setNeedleColor(const QColor& color);

    double min() const { return scale_.min; }
    double max() const { return scale_.max; }
    double value() const { return value_; }
    const TGaugeScale& scale() const { return scale_; }
    const QString& caption() const { return caption_; }
    bool labelsVisible() const { return labelsVisible_; }
    QColor needleColor() const { return needleColor_; }

    // The dial's centre and outer radius within the widget.
    QPointF center() const;
    double radius() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Everything but the needle, drawn once until the dial changes.
    QImage drawDial(qreal pixelRatio) const;
    void dialChanged();

    TGaugeScale scale_;
    double value_ = 0;
    QString caption_;
    bool labelsVisible_ = true;
    bool rangesVisible_ = false;
    std::vector<TGaugeRange> ranges_;
    QColor faceColor_{Qt::black};
    QColor tickColor_{Qt::white};
    QColor needleColor_{Qt::red};
    QImage dial_;
};
