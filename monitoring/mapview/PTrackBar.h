#pragma once
// The zoom slider of the map view: a flat track with a highlight from the
// minimum to the position, an optional selection band and a raised
// rectangular thumb, driven by mouse, keyboard and wheel. A vertical bar has
// its maximum at the top. The geometry is a set of pure functions, so the
// pixels of a value and the value of a pixel can be checked without painting.

#include <QColor>
#include <QRect>
#include <QWidget>

enum class TPTrackBarOrientation { toVertical, toHorizontal };

// What the geometry of a bar depends on.
struct TTrackBarGeometry {
    TPTrackBarOrientation orientation = TPTrackBarOrientation::toHorizontal;
    int width = 150;
    int height = 30;
    int min = 0;
    int max = 10;
    int position = 0;
    int thickness = 6;  // pixels across the track
    int padding = 10;   // free pixels at both ends of the track
    int selStart = 0;
    int selEnd = 0;
};

// Pixels per unit of value along the track (a real number; the range counts
// as at least 1).
double PixelsPerUnit(const TTrackBarGeometry& g);
// The pixel of a value along the track, truncated: from the left edge of a
// horizontal bar, from the bottom edge of a vertical one.
int PixelOf(const TTrackBarGeometry& g, int value);
// The value at a point of the bar, rounded half to even and clamped to the
// range. A bar with no pixels along its track answers its minimum.
int ValueAt(const TTrackBarGeometry& g, int x, int y);
QRect TrackRect(const TTrackBarGeometry& g);
// From the minimum end of the track to the position.
QRect HighlightRect(const TTrackBarGeometry& g);
QRect SelectionRect(const TTrackBarGeometry& g);
QRect ThumbRect(const TTrackBarGeometry& g);

class TPTrackBar : public QWidget {
    Q_OBJECT

public:
    explicit TPTrackBar(QWidget* parent = nullptr);

    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int Position() const { return FPosition; }
    int SelStart() const { return FSelStart; }
    int SelEnd() const { return FSelEnd; }
    int Thickness() const { return FThickness; }
    int Padding() const { return FPadding; }
    int FocusPadding() const { return FFocusPadding; }
    TPTrackBarOrientation Orientation() const { return FOrientation; }
    bool SliderVisible() const { return FSliderVisible; }
    bool PosHighlight() const { return FPosHighlight; }
    bool Changing() const { return FChanging; }
    bool Dragging() const { return FDragging; }

    // The minimum, kept at or below the maximum; position and selection are
    // raised to it. No change event.
    void SetMin(int value);
    // The maximum, kept at or above the minimum; position and selection are
    // lowered to it. No change event.
    void SetMax(int value);
    // Clamped to the range; OnChange fires whenever the value asked for
    // differs from the stored one, even when clamping gives it back.
    void SetPosition(int value);
    void SetSelStart(int value);
    void SetSelEnd(int value);
    void SetThickness(int value);     // at least 2
    void SetPadding(int value);       // at least 0
    void SetFocusPadding(int value);  // at least 0
    // Swaps the width and height, keeping the top-left corner.
    void SetOrientation(TPTrackBarOrientation value);
    void SetSliderVisible(bool value);
    void SetPosHighlight(bool value);
    void SetShadowColor(const QColor& value);
    void SetHighlightColor(const QColor& value);
    void SetTrackColor(const QColor& value);
    void SetSelectionColor(const QColor& value);
    void SetPosHighlightColor(const QColor& value);

    int PageSize = 2;         // step of Page Up and Page Down
    int LineSize = 1;         // step of the arrow keys and of one wheel notch
    bool ClickFocus = false;  // a left click gives the bar the focus

    TTrackBarGeometry Geometry() const;

signals:
    void OnChange();
    void OnBeginChange();
    void OnEndChange();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void BeginChange();
    void EndChange();
    // The new position a key asks for, or false for a key the bar leaves alone.
    bool KeyTarget(int key, int& target) const;

    TPTrackBarOrientation FOrientation = TPTrackBarOrientation::toHorizontal;
    QColor FShadowColor;
    QColor FHighlightColor;
    QColor FTrackColor;
    QColor FSelectionColor;
    int FPosition = 0;
    int FMin = 0;
    int FMax = 10;
    int FThickness = 6;
    int FPadding = 10;
    bool FDragging = false;
    bool FSliderVisible = true;
    bool FChanging = false;
    bool FPosHighlight = true;
    QColor FPosHighlightColor;
    int FSelStart = 0;
    int FSelEnd = 0;
    int FFocusPadding = 0;
    int FWheelAccumulator = 0;  // wheel movement not yet turned into steps, sign kept
};
