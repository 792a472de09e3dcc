#pragma once
// A seven-segment read-out painted with antialiasing: one row of character
// cells, the text aligned right, unlit segments drawn faintly. Digits, "-",
// blank and the hexadecimal letters have segments; any other character
// shows as a blank cell. A text longer than the columns is shown whole in
// narrower cells, never cut. The segments of a character and the cells of a
// text are pure functions, checked without painting.

#include <QColor>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

// Segment bits: a top, b upper right, c lower right, d bottom, e lower left,
// f upper left, g middle.
enum TSegment : std::uint8_t {
    segA = 1 << 0,
    segB = 1 << 1,
    segC = 1 << 2,
    segD = 1 << 3,
    segE = 1 << 4,
    segF = 1 << 5,
    segG = 1 << 6,
};
constexpr int kSegmentCount = 7;

// The lit segments of a character; 0 for one without segments.
std::uint8_t SegmentMask(QChar c);
// The cell of each character of a text of `length` characters in `area`
// divided into max(columns, length) equal cells, aligned right.
std::vector<QRectF> SegmentCells(const QRectF& area, int columns, int length);
// The seven segment outlines of a cell, in the order a to g.
std::array<QPolygonF, kSegmentCount> SegmentPolygons(const QRectF& cell);

class SegmentDisplay : public QWidget {
    Q_OBJECT

public:
    // Six columns, 54 x 14, white segments on black.
    explicit SegmentDisplay(QWidget* parent = nullptr);

    void setText(const QString& text);
    void setColumns(int columns);
    // Lit segments, unlit segments (transparent hides them) and the
    // background (transparent lets the parent show through).
    void setColors(const QColor& on, const QColor& off, const QColor& background);

    const QString& text() const { return text_; }
    int columns() const { return columns_; }
    QColor onColor() const { return on_; }
    QColor offColor() const { return off_; }
    QColor backgroundColor() const { return background_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    int columns_ = 6;
    QColor on_{Qt::white};
    QColor off_{255, 255, 255, 28};
    QColor background_{Qt::black};
};
