#pragma once
// A Windows metafile writer: the placeable 16-bit form that drawing programs
// and office suites read, with pens, brushes, fonts, polylines, polygons,
// rectangles, text and rectangular clipping. Coordinates are logical units,
// `unitsPerInch` to the inch, within the signed 16-bit range (values beyond it are clamped).

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

// A colour as the metafile stores it (0x00BBGGRR).
constexpr std::uint32_t WmfColor(int red, int green, int blue)
{
    return static_cast<std::uint32_t>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}

enum class TWmfPenStyle : std::uint16_t { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, Null = 5 };

class TWmfWriter {
public:
    // `bounds` is the picture's extent in logical units.
    explicit TWmfWriter(const QRect& bounds, int unitsPerInch = 96);

    // Objects go into the lowest free slot of the metafile's object table; the
    // slot is returned for SelectObject and DeleteObject.
    int CreatePen(TWmfPenStyle style, int width, std::uint32_t color);
    int CreateSolidBrush(std::uint32_t color);
    int CreateNullBrush();
    // A font `height` units tall (character height), `weight` 400 normal, 700 bold;
    // texts are written in Windows-1251 with the Cyrillic character set.
    int CreateFont(int height, int weight, bool italic, const QString& face);
    void SelectObject(int slot);
    void DeleteObject(int slot);

    void SetTextColor(std::uint32_t color);
    void SetBkModeTransparent();
    void SetTextAlignBaseline();

    void SaveDC();
    void RestoreDC();  // the state saved last, with the objects then selected
    void IntersectClipRect(const QRect& r);

    void Polyline(const QList<QPoint>& points);  // longer lists are split, sharing their joints
    void Polygon(const QList<QPoint>& points);
    void Rectangle(const QRect& r);  // the outline with the pen, filled with the brush
    void TextOut(const QPoint& at, const QString& text);

    // The whole file: placeable header, metafile header, records, end record.
    QByteArray Finish() const;

    int ObjectSlotsUsed() const { return static_cast<int>(slots_.size()); }

private:
    void Record(std::uint16_t function, const std::vector<std::int16_t>& words, const QByteArray& tail = {});
    int TakeSlot();

    QRect bounds_;
    int unitsPerInch_;
    QByteArray records_;
    std::uint32_t maxRecordWords_ = 0;
    std::vector<bool> slots_;  // true while a slot holds an object
};
