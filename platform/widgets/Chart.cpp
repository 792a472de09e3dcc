/*
 * Hosts a TChartModel in a widget. The layout and the pixel-to-value mapper are computed afresh
 * from the current size and font on each call, and both on-screen painting and exports go through
 * PaintChart. The mouse handlers turn right-drags into pans and short left clicks into legend
 * toggles or a clicked signal. Setters change the model and request a repaint; of the signals,
 * only scrolled comes from user panning, and seriesVisibilityChanged also fires for changes made
 * in code.
 */
#include "platform/widgets/Chart.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A left press and release further apart than this is a drag, not a click.
constexpr double kClickSlop = 3;

}  // namespace

TChart::TChart(QWidget* parent) : QWidget(parent)
{
    // Qt then skips erasing the background before paintEvent, so the painting has to cover every
    // pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(60, 40);
}

void TChart::SetTitle(const QString& title)
{
    model_.title = title;
    update();
}

void TChart::SetTitleVisible(bool visible)
{
    model_.titleVisible = visible;
    update();
}

void TChart::SetSeriesActive(int index, bool active)
{
    // An index outside the series is ignored, and an unchanged state neither repaints nor signals.
    if (index < 0 || index >= static_cast<int>(model_.series.size()))
        return;
    TChartSeries& s = model_.series[static_cast<size_t>(index)];
    if (s.active == active)
        return;
    s.active = active;
    update();
    emit seriesVisibilityChanged(index, active);
}

void TChart::SetOverlay(TChartOverlay overlay)
{
    overlay_ = std::move(overlay);
    update();
}

TChartLayout TChart::Layout() const
{
    return LayoutChart(model_, QSizeF(size()), QFontMetricsF(font(), this));
}

TChartMapper TChart::Mapper() const
{
    return model_.Mapper(Layout().plot);
}

void TChart::ZoomPercent(double percent)
{
    model_.ZoomPercent(percent);
    update();
}

void TChart::ZoomNarrowed(int dx, int dy)
{
    // The mapper at the current size turns the pixel margins into the model's values.
    model_.ZoomNarrowed(Mapper(), dx, dy);
    update();
}

void TChart::UndoZoom()
{
    model_.UndoZoom();
    update();
}

bool TChart::SetBottomAxisBounds(double min, double max)
{
    // When the model rejects the bounds, the method returns false and nothing is repainted.
    if (!model_.SetViewX({min, max}))
        return false;
    update();
    return true;
}

void TChart::Render(QPainter& painter, const QRectF& target) const
{
    // The painter is saved and restored, so the caller gets it back unchanged after the translate
    // and font change.
    painter.save();
    painter.translate(target.topLeft());
    painter.setFont(font());
    PaintChart(painter, model_, target.size(), overlay_);
    painter.restore();
}

void TChart::RenderTo(QPaintDevice& device) const
{
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing, false);
    Render(painter, QRectF(0, 0, device.width(), device.height()));
}

QImage TChart::ToImage(QSize size) const
{
    // An invalid or empty size falls back to the widget's own size.
    if (!size.isValid() || size.isEmpty())
        size = this->size();
    QImage image(size, QImage::Format_RGB32);
    // RGB32 has no alpha channel, so the image is filled white before drawing.
    image.fill(Qt::white);
    RenderTo(image);
    return image;
}

void TChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintChart(painter, model_, QSizeF(size()), overlay_);
}

void TChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        panning_ = true;
        panFrom_ = event->position();
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        leftDown_ = true;
        leftFrom_ = event->position();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TChart::mouseMoveEvent(QMouseEvent* event)
{
    if (panning_ && (event->buttons() & Qt::RightButton)) {
        const QPointF delta = event->position() - panFrom_;
        // Each move pans only by the step since the previous move, so the steps add up to the
        // whole drag.
        panFrom_ = event->position();
        if (delta.isNull())
            return;
        model_.Pan(Mapper(), delta.x(), delta.y());
        update();
        emit scrolled();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void TChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        panning_ = false;
        return;
    }
    if (event->button() == Qt::LeftButton && leftDown_) {
        leftDown_ = false;
        const QPointF at = event->position();
        // Uses the Manhattan distance: moving 2 right and 2 down gives 4, which exceeds the
        // 3-pixel slop, so the release counts as a drag and does nothing.
        if ((at - leftFrom_).manhattanLength() > kClickSlop)
            return;
        // A click inside a legend row toggles that series instead of emitting clicked.
        for (const auto& [index, row] : Layout().legendItems)
            if (row.contains(at)) {
                SetSeriesActive(index, !model_.series[static_cast<size_t>(index)].active);
                return;
            }
        emit clicked(at);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
