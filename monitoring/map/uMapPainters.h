#pragma once
// The glyphs drawn at a map object's point: a plain circle with a caption box,
// a GPS position with its course arrow, and a radio-cell sector. A painter
// draws at a pixel it is given; the map object decides where.

#include "core/base/Colors.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class TMapRect;
class TMapTexts;

// What a paint pass wants of every object.
struct TPaintMethod {
    bool must_visible = false;  // draw even in the hidden phase of a flash
    bool main_flash = false;    // the pass is in the hidden phase of flashing
    bool main_drag = false;     // the map is being dragged
    int timer = 0;              // the view's tick counter
    std::uint8_t ten_counter = 0;  // cycles with the flashing; a sector grows its circle by half of it
    // The view's current map rectangle, which converts metres to pixels; none
    // (or an empty one) measures every distance as 0 pixels. The map objects
    // fill it from their view when the pass leaves it out.
    const TMapRect* mapRect = nullptr;
};

// Puts back a painter's pen, brush and anti-aliasing when it goes: all that
// a glyph or a caption's pointer changes, for a fraction of what saving and
// restoring the painter's whole state costs per object.
class TPenBrushKeeper {
public:
    explicit TPenBrushKeeper(QPainter& painter)
        : painter_(painter), pen_(painter.pen()), brush_(painter.brush()),
          antialiased_(painter.testRenderHint(QPainter::Antialiasing))
    {
    }
    ~TPenBrushKeeper()
    {
        painter_.setPen(pen_);
        painter_.setBrush(brush_);
        painter_.setRenderHint(QPainter::Antialiasing, antialiased_);
    }
    TPenBrushKeeper(const TPenBrushKeeper&) = delete;
    TPenBrushKeeper& operator=(const TPenBrushKeeper&) = delete;

private:
    QPainter& painter_;
    QPen pen_;
    QBrush brush_;
    bool antialiased_;
};

// Whether the painter lays a kept picture's pixels as it draws shapes: no
// transform, full opacity, composition by covering, one device pixel a
// pixel. Captions and glyphs are drawn from kept pictures only then.
bool PaintsPlainly(const QPainter& painter);

// The part of `image` that holds drawn (not fully transparent) pixels, and in
// `topLeft` where that part starts; a null picture when nothing was drawn.
QImage CroppedToDrawn(const QImage& image, QPoint& topLeft);

// Drawing bounds of GPS glyphs and tracks: a point farther from the picture's
// origin is not drawn (it would only cost time far outside the picture).
constexpr int kMaxDrawX = 4872;
constexpr int kMaxDrawY = 3072;

// The painter caption box's fill: alpha 238 over (255, 255, 238).
constexpr std::uint32_t kPainterCaptionFill = 0xEEFFFFEEu;

// A circle of `size` pixels (scaled) in fgColor over bgColor, and a caption in
// a box beside it.
class TPaintableObject {
public:
    static constexpr const char* kClassName = "TPaintableObject";

    // Everything zero or empty.
    TPaintableObject() = default;
    virtual ~TPaintableObject() = default;
    TPaintableObject(const TPaintableObject&) = delete;
    TPaintableObject& operator=(const TPaintableObject&) = delete;

    // The class name the object text and the factory use.
    virtual QString ClassName() const { return QString::fromLatin1(kClassName); }
    virtual void Paint(QPainter& canvas, int x, int y, const TPaintMethod& paintmethod, float scale);
    virtual QString toString(bool includeType) const;
    virtual void InitFromString(const TMapTexts& labels, const QString& data);
    // The hit box around the glyph at (x, y): 10 pixels each way.
    virtual QRect GetObjectRect(int x, int y) const;

    const QString& caption() const { return caption_; }
    // Clears the cached label size.
    void setCaption(const QString& caption);
    QPoint captionPos() const { return FcaptDiff; }
    void setCaptionPos(QPoint p) { FcaptDiff = p; }
    // The cached caption text size; width 0 means measure again.
    QPoint lblSize() const { return FlblSize; }
    void setLblSize(QPoint s) { FlblSize = s; }

    TColor fgColor = 0;  // outline
    TColor bgColor = 0;  // fill
    int size = 0;        // glyph radius in pixels before scaling
    bool visible = false;

protected:
    // The circle and caption of the plain painter (what descendants reuse).
    void PaintCircleAndCaption(QPainter& canvas, int x, int y, const TPaintMethod& paintmethod, float scale);
    // The circle's radius in pixels at that scale.
    int CircleRadius(float scale) const;

    QString caption_;
    QPoint FcaptDiff;  // caption box offset from the glyph
    QPoint FlblSize;   // cached caption text size
};

// A GPS position: circles and, when moving, an arrow along the course (a
// cross when standing).
class TGPSPObject : public TPaintableObject {
public:
    static constexpr const char* kClassName = "TGPSPObject";

    // Arrow yellow, outline dark red, fill red, arrows and circles drawn.
    TGPSPObject();

    QString ClassName() const override { return QString::fromLatin1(kClassName); }
    void Paint(QPainter& canvas, int x, int y, const TPaintMethod& paintmethod, float scale) override;
    QString toString(bool includeType) const override;
    void InitFromString(const TMapTexts& labels, const QString& data) override;

    TColor arrowColor = 0x00FFFF;
    float angle = 0;  // course in degrees, 0 = up, clockwise
    float speed = 0;  // km/h; 0 or less draws the standing cross
    bool allways_draw_arrow = false;  // even when the glyph is small
    bool draw_arrows = true;
    bool draw_circles = true;

    // The arrow geometry of the last drawing.
    struct TArrowCache {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        int headLength = 0, headWidth = 0;
        int lx = 0, ly = 0;  // head length offsets
        int wx = 0, wy = 0;  // head width offsets
        bool valid = false;
    };
    const TArrowCache& arrowCache() const { return arrow_; }

private:
    // The arrow from (x1, y1) to its tip (x2, y2) into arrow_, its head
    // offsets computed again only when one of these changed.
    void PlaceArrow(int x1, int y1, int x2, int y2, int headLength, int headWidth);

    TArrowCache arrow_;
};

// A radio cell's sector: a polygon from the point over the cell's angles and
// reach, filled half transparent, with the base circle on top.
class TSectorPObject : public TPaintableObject {
public:
    static constexpr const char* kClassName = "TSectorPObject";
    // The smallest drawn radius in pixels while drawMinimal is set.
    static constexpr int kMinimalRadius = 20;
    // Arc steps at most.
    static constexpr int kMaxArcSteps = 12;

    // Fill green, outline dark green, alpha 70, drawn at least 20 pixels wide.
    TSectorPObject();

    QString ClassName() const override { return QString::fromLatin1(kClassName); }
    void Paint(QPainter& canvas, int x, int y, const TPaintMethod& paintmethod, float scale) override;
    QString toString(bool includeType) const override;
    void InitFromString(const TMapTexts& labels, const QString& data) override;

    void SetAngles(float startA, float endA, float dist);
    // The polygon is built again at the next paint.
    void Invalidate() { needRepaint_ = true; }

    float startAngle = 0;  // degrees
    float endAngle = 0;    // degrees
    float distance = 0;    // metres
    std::uint8_t transpStatus = 70;  // alpha of the fill
    bool drawMinimal = true;

    // The polygon of the last build (the centre, then the arc) and its radius
    // in pixels before scaling.
    const std::vector<QPointF>& sectorPolygon() const { return polygon_; }
    int sectorRadius() const { return radius_; }
    bool needRepaint() const { return needRepaint_; }
    // Builds the polygon for a glyph at (x, y) unless it is built for these
    // inputs already; `mapRect` converts the reach to pixels (none: 0).
    void buildSector(int x, int y, float scale, const TMapRect* mapRect);

private:
    bool needRepaint_ = true;
    std::vector<QPointF> polygon_;
    int radius_ = 0;
    int builtX_ = 0, builtY_ = 0;
    float builtScale_ = 0, builtStart_ = 0, builtEnd_ = 0;
};
