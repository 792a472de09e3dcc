#include "platform/widgets/WmfPaintDevice.h"

#include "platform/Numbers.h"
#include "platform/WmfWriter.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace {

constexpr int kDpi = 96;
constexpr double kPointsPerInch = 72.0;

std::uint32_t ToWmf(const QColor& c)
{
    return WmfColor(c.red(), c.green(), c.blue());
}

TWmfPenStyle ToWmf(Qt::PenStyle s)
{
    switch (s) {
    case Qt::NoPen: return TWmfPenStyle::Null;
    case Qt::DashLine: return TWmfPenStyle::Dash;
    case Qt::DotLine: return TWmfPenStyle::Dot;
    case Qt::DashDotLine:
    case Qt::DashDotDotLine: return TWmfPenStyle::DashDot;
    default: return TWmfPenStyle::Solid;
    }
}

}  // namespace

// Translates the painter's calls into metafile records. Objects are created
// when a drawing call needs a pen, brush or font other than the selected one;
// clipping is a saved state with the clip rectangle, restored when it changes.
class TWmfPaintEngine : public QPaintEngine {
public:
    explicit TWmfPaintEngine(QSize size)
        : QPaintEngine(QPaintEngine::AllFeatures), writer_(QRect(QPoint(0, 0), size))
    {
        writer_.SetBkModeTransparent();
        writer_.SetTextAlignBaseline();
    }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override
    {
        SetClip(std::nullopt);
        return true;
    }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags flags = state.state();
        if (flags & DirtyPen)
            pen_ = state.pen();
        if (flags & DirtyBrush)
            brush_ = state.brush();
        if (flags & DirtyFont)
            font_ = state.font();
        if (flags & DirtyTransform)
            transform_ = state.transform();
        if (flags & (DirtyClipEnabled | DirtyClipRegion | DirtyClipPath)) {
            if (!state.isClipEnabled() || state.clipOperation() == Qt::NoClip) {
                SetClip(std::nullopt);
            } else {
                // Clips come in the painter's coordinates at the time they are set.
                QRectF r = (flags & DirtyClipPath) ? state.clipPath().boundingRect()
                                                   : QRectF(state.clipRegion().boundingRect());
                r = transform_.mapRect(r);
                if (state.clipOperation() == Qt::IntersectClip && clip_)
                    r = r.intersected(QRectF(*clip_));
                SetClip(r.toAlignedRect());
            }
        }
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        QList<QPoint> mapped;
        mapped.reserve(count);
        for (int i = 0; i < count; ++i)
            mapped.append(Map(points[i]));
        SelectPen();
        if (mode == PolylineMode) {
            writer_.Polyline(mapped);
            return;
        }
        SelectBrush(brush_);
        writer_.Polygon(mapped);
    }

    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        QList<QPointF> f;
        for (int i = 0; i < count; ++i)
            f.append(points[i]);
        drawPolygon(f.constData(), count, mode);
    }

    void drawLines(const QLineF* lines, int count) override
    {
        SelectPen();
        for (int i = 0; i < count; ++i)
            writer_.Polyline({Map(lines[i].p1()), Map(lines[i].p2())});
    }

    void drawRects(const QRectF* rects, int count) override
    {
        SelectPen();
        SelectBrush(brush_);
        for (int i = 0; i < count; ++i) {
            if (transform_.type() <= QTransform::TxScale) {
                writer_.Rectangle(transform_.mapRect(rects[i]).toRect());
            } else {
                const QPolygonF p = transform_.map(QPolygonF(rects[i]));
                QList<QPoint> points;
                for (const QPointF& pt : p)
                    points.append(Round(pt));
                writer_.Polygon(points);
            }
        }
    }

    void drawPath(const QPainterPath& path) override
    {
        const QList<QPolygonF> parts = path.toSubpathPolygons(transform_);
        SelectPen();
        const bool filled = brush_.style() != Qt::NoBrush;
        if (filled)
            SelectBrush(brush_);
        for (const QPolygonF& part : parts) {
            QList<QPoint> points;
            for (const QPointF& pt : part)
                points.append(Round(pt));
            if (filled)
                writer_.Polygon(points);
            else
                writer_.Polyline(points);
        }
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        SelectFont(item.font());
        const QColor c = pen_.color();
        if (!textColor_ || *textColor_ != c) {
            writer_.SetTextColor(ToWmf(c));
            textColor_ = c;
        }
        writer_.TextOut(Map(p), item.text());
    }

    // Pictures are not part of the vector drawing.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

    QByteArray Data() const { return writer_.Finish(); }

private:
    static QPoint Round(QPointF p) { return {RoundToInt(p.x()), RoundToInt(p.y())}; }
    QPoint Map(QPointF p) const { return Round(transform_.map(p)); }

    void SelectPen()
    {
        const int width = pen_.isCosmetic() ? RoundToInt(pen_.widthF())
                                            : RoundToInt(pen_.widthF() * std::sqrt(std::abs(transform_.determinant())));
        // Width 0 is the device's thinnest line, as a one-pixel pen is on screen.
        const auto key = std::make_tuple(pen_.style(), width <= 1 ? 0 : width, pen_.color().rgb());
        if (penKey_ == key && penSlot_ >= 0)
            return;
        const int slot = writer_.CreatePen(ToWmf(std::get<0>(key)), std::get<1>(key), ToWmf(QColor(std::get<2>(key))));
        Replace(penSlot_, slot);
        penKey_ = key;
    }

    void SelectBrush(const QBrush& b)
    {
        const bool none = b.style() == Qt::NoBrush;
        const QRgb rgb = none ? 0 : b.color().rgb();
        if (brushSlot_ >= 0 && brushNone_ == none && (none || brushRgb_ == rgb))
            return;
        const int slot = none ? writer_.CreateNullBrush() : writer_.CreateSolidBrush(ToWmf(b.color()));
        Replace(brushSlot_, slot);
        brushNone_ = none;
        brushRgb_ = rgb;
    }

    void SelectFont(const QFont& f)
    {
        const int height = f.pixelSize() > 0 ? f.pixelSize() : RoundToInt(f.pointSizeF() * kDpi / kPointsPerInch);
        const auto key = std::make_tuple(f.family(), height, f.weight() >= QFont::DemiBold, f.italic());
        if (fontSlot_ >= 0 && fontKey_ == key)
            return;
        const int slot = writer_.CreateFont(height, f.weight() >= QFont::DemiBold ? 700 : 400, f.italic(), f.family());
        Replace(fontSlot_, slot);
        fontKey_ = key;
    }

    // Selects the new object and lets the old one go. While a clip state is
    // saved, the old object may be selected in that state, so it lives until the restore.
    void Replace(int& current, int fresh)
    {
        writer_.SelectObject(fresh);
        if (current >= 0) {
            if (clip_)
                pendingDelete_.push_back(current);
            else
                writer_.DeleteObject(current);
        }
        current = fresh;
    }

    void SetClip(std::optional<QRect> r)
    {
        if (clip_ == r)
            return;
        if (clip_) {
            writer_.RestoreDC();
            // The restored state selects the objects of the save; select ours again.
            for (int slot : {penSlot_, brushSlot_, fontSlot_})
                if (slot >= 0)
                    writer_.SelectObject(slot);
            for (int slot : pendingDelete_)
                writer_.DeleteObject(slot);
            pendingDelete_.clear();
        }
        clip_ = r;
        if (clip_) {
            writer_.SaveDC();
            writer_.IntersectClipRect(*clip_);
        }
    }

    TWmfWriter writer_;
    QPen pen_;
    QBrush brush_;
    QFont font_;
    QTransform transform_;
    std::optional<QRect> clip_;
    std::optional<QColor> textColor_;
    int penSlot_ = -1, brushSlot_ = -1, fontSlot_ = -1;
    std::tuple<Qt::PenStyle, int, QRgb> penKey_;
    bool brushNone_ = false;
    QRgb brushRgb_ = 0;
    std::tuple<QString, int, bool, bool> fontKey_;
    std::vector<int> pendingDelete_;
};

TWmfPaintDevice::TWmfPaintDevice(QSize size) : size_(size), engine_(std::make_unique<TWmfPaintEngine>(size)) {}

TWmfPaintDevice::~TWmfPaintDevice() = default;

QPaintEngine* TWmfPaintDevice::paintEngine() const
{
    return engine_.get();
}

QByteArray TWmfPaintDevice::Data() const
{
    return engine_->Data();
}

int TWmfPaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return size_.width();
    case PdmHeight: return size_.height();
    case PdmWidthMM: return RoundToInt(size_.width() * 25.4 / kDpi);
    case PdmHeightMM: return RoundToInt(size_.height() * 25.4 / kDpi);
    case PdmNumColors: return 0xFFFFFF;
    case PdmDepth: return 24;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return kDpi;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
    }
    return 0;
}
