#pragma once
// A level bar: a track in its background colour, filled from the minimum
// end (the bottom of a vertical bar, the left of a horizontal one) in
// proportion to the value, inside a one-pixel border. "Glass" lays a shine
// over a flat fill; "metal" shades track and fill across the bar like
// brushed steel. Colours keep their alpha. A value change repaints only the
// strip between the old and the new end of the fill, so a bar animated tick
// by tick costs a sliver of its window; the bar's empty and full looks are
// drawn once and copied from. The fill and that strip are pure functions of
// the bar's size and values.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

enum class TValueBarStyle { Glass, Metal };

// The track inside the border.
QRect ValueBarTrack(QSize size);
// The filled part of the track: the value's share of min..max, in whole
// pixels rounded half to even, clamped to the track; empty when max <= min
// or the value is not a number.
QRect ValueBarFillRect(QSize size, Qt::Orientation orientation, double min, double max, double value);
// What changes when the value goes from `from` to `to`: the strip between the
// two ends of the fill, across the whole track; empty when the fill ends at
// the same pixel.
QRect ValueBarRepaintRect(QSize size, Qt::Orientation orientation, double min, double max, double from, double to);

class ValueBar : public QWidget {
    Q_OBJECT

public:
    // Vertical, 10 x 115, metal, range 0..100 at 0; border, fill and
    // background as the fuel bar's: green-yellow, lime green, 0xEE0A360A.
    explicit ValueBar(QWidget* parent = nullptr);

    void setOrientation(Qt::Orientation orientation);
    void setStyle(TValueBarStyle style);
    // The value is kept within the range (at the minimum when max < min).
    void setMin(double min);
    void setMax(double max);
    void setRange(double min, double max);
    // Clamped into min..max; a value that is not a number counts as the minimum.
    void setValue(double value);
    void setColors(const QColor& border, const QColor& fill, const QColor& background);
    void setFillColor(const QColor& fill);

    Qt::Orientation orientation() const { return orientation_; }
    TValueBarStyle barStyle() const { return style_; }
    double min() const { return min_; }
    double max() const { return max_; }
    double value() const { return value_; }
    QColor borderColor() const { return border_; }
    QColor fillColor() const { return fill_; }
    QColor backgroundColor() const { return background_; }
    QRect fillRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void clampValue();
    // The bar drawn empty or full, into a picture of `pixelRatio` device pixels per pixel.
    QImage look(bool full, qreal pixelRatio) const;
    void lookChanged();

    Qt::Orientation orientation_ = Qt::Vertical;
    TValueBarStyle style_ = TValueBarStyle::Metal;
    double min_ = 0;
    double max_ = 100;
    double value_ = 0;
    QColor border_;
    QColor fill_;
    QColor background_;
    // The empty and the full bar, drawn once for the size, colours and style:
    // a paint copies the fill from one and the rest from the other.
    QImage emptyLook_;
    QImage fullLook_;
};
