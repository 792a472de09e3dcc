/*
 * Paints the whole bar itself: a base-coloured background, then a highlight fill for the done part
 * inside a one-pixel margin, then the frame in the mid colour over it.
 */
#include "platform/widgets/FlatProgressBar.h"

#include <QPainter>
#include <algorithm>

FlatProgressBar::FlatProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
}

void FlatProgressBar::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    // A bar without a range (busy) or before its first value shows nothing done.
    const qint64 span = qint64{maximum()} - minimum();
    if (span > 0 && inside.width() > 0) {
        // The values are widened to 64 bits, so neither the range nor the product can overflow
        // int. For example, a range of 0..200, a value of 50 and an inside width of 98 give 98 *
        // 50 / 200 = 24 pixels.
        const qint64 done = std::clamp<qint64>(qint64{value()} - minimum(), 0, span);
        const auto width = static_cast<int>(inside.width() * done / span);
        if (width > 0)
            painter.fillRect(QRect(inside.left(), inside.top(), width, inside.height()),
                             palette().color(QPalette::Highlight));
    }
    painter.setPen(palette().color(QPalette::Mid));
    // The rectangle is shrunk by one because a one-pixel pen's drawRect reaches one pixel beyond
    // the width and height.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
