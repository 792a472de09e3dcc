#pragma once
// A progress bar painted flat: a thin frame, and the done part of the range
// filled in the highlight colour, left to right; it shows no text. The
// style's own bar draws gradients and stripes, about a fifth of a
// millisecond a paint, which a window moving its bar while it works takes
// from that work.

#include <QProgressBar>

class FlatProgressBar : public QProgressBar {
    Q_OBJECT

public:
    explicit FlatProgressBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
