/*
 * Draws scroll bars in horizontal bands of kBandRows rows. The base style paints each band into a
 * transparent image of the band's own height, and the image is then laid onto the real painter at
 * its place. Other controls, bars no taller than one band, and painters whose device ratio is not
 * 1 or whose transform goes beyond translation go straight to the base style.
 */
#include "platform/widgets/BandedScrollBarStyle.h"

#include <QApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionComplex>

#include <algorithm>

// Proxies a fresh instance of the style the application uses now, looked up by its name.
BandedScrollBarStyle::BandedScrollBarStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

void BandedScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                              QPainter* painter, const QWidget* widget) const
{
    const QRect area = option->rect;
    const bool plainPixels = painter->device() != nullptr && painter->device()->devicePixelRatio() == 1 &&
                             painter->worldTransform().type() <= QTransform::TxTranslate;
    if (control != CC_ScrollBar || area.height() <= kBandRows || !plainPixels) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    for (int top = area.top(); top <= area.bottom(); top += kBandRows) {
        QImage band(area.width(), std::min(kBandRows, area.bottom() + 1 - top), QImage::Format_ARGB32_Premultiplied);
        band.fill(Qt::transparent);
        {
            QPainter bandPainter(&band);
            // Copies the caller's painter state, so a band draws just as the whole bar would.
            bandPainter.setRenderHints(painter->renderHints());
            bandPainter.setFont(painter->font());
            bandPainter.setPen(painter->pen());
            bandPainter.setBrush(painter->brush());
            // Shifts the bar's coordinates so this band's top row lands on the image's row 0; the
            // last band is cut to the rows that are left.
            bandPainter.translate(-area.left(), -top);
            QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
        }
        // The band painter has ended with the block above, so the image is complete when it is
        // laid down.
        painter->drawImage(QPoint(area.left(), top), band);
    }
}

void BandedScrollBarStyle::Apply(QScrollBar* bar)
{
    auto* style = new BandedScrollBarStyle;
    // Parented to the bar, so it is deleted together with it.
    style->setParent(bar);
    bar->setStyle(style);
}
