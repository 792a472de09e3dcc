/*
 * Builds a placeable 16-bit Windows metafile in memory. Each drawing call appends one or more
 * records of little-endian words to records_, while the writer tracks the longest record and which
 * object-table slots are taken. Creating a pen, brush or font writes its record and claims the
 * lowest free slot, so the returned number can be selected and deleted later. The constructor
 * writes the mapping and window records first. Finish then puts the placeable header and the
 * metafile header, whose sizes and object count depend on everything recorded, before the records
 * and adds the end record.
 */
#include "platform/WmfWriter.h"

#include "platform/CodePage1251.h"

#include <algorithm>

namespace {

// Record functions of the 16-bit metafile.
constexpr std::uint16_t kMetaEof = 0x0000;
constexpr std::uint16_t kMetaSaveDc = 0x001E;
constexpr std::uint16_t kMetaSetBkMode = 0x0102;
constexpr std::uint16_t kMetaSetMapMode = 0x0103;
constexpr std::uint16_t kMetaSetPolyFillMode = 0x0106;
constexpr std::uint16_t kMetaRestoreDc = 0x0127;
constexpr std::uint16_t kMetaSelectObject = 0x012D;
constexpr std::uint16_t kMetaSetTextAlign = 0x012E;
constexpr std::uint16_t kMetaDeleteObject = 0x01F0;
constexpr std::uint16_t kMetaSetTextColor = 0x0209;
constexpr std::uint16_t kMetaSetWindowOrg = 0x020B;
constexpr std::uint16_t kMetaSetWindowExt = 0x020C;
constexpr std::uint16_t kMetaCreatePenIndirect = 0x02FA;
constexpr std::uint16_t kMetaCreateFontIndirect = 0x02FB;
constexpr std::uint16_t kMetaCreateBrushIndirect = 0x02FC;
constexpr std::uint16_t kMetaPolygon = 0x0324;
constexpr std::uint16_t kMetaPolyline = 0x0325;
constexpr std::uint16_t kMetaIntersectClipRect = 0x0416;
constexpr std::uint16_t kMetaRectangle = 0x041B;
constexpr std::uint16_t kMetaExtTextOut = 0x0A32;

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::int16_t kMapModeAnisotropic = 8;
constexpr std::int16_t kBkModeTransparent = 1;
constexpr std::int16_t kPolyFillWinding = 2;
constexpr std::int16_t kTextAlignBaseline = 24;
constexpr std::int16_t kBrushSolid = 0;
constexpr std::int16_t kBrushNull = 1;
constexpr quint8 kCharsetCyrillic = 204;
constexpr int kFaceNameBytes = 32;
// A point count is a signed 16-bit word.
constexpr int kMaxPointsPerRecord = 16000;

// Values beyond the signed 16-bit range are pinned to its ends, so 40000 becomes 32767 and -40000
// becomes -32768.
std::int16_t Clamp16(int v)
{
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

void PutWord(QByteArray& out, std::uint16_t w)
{
    out.append(static_cast<char>(w & 0xFF));
    out.append(static_cast<char>(w >> 8));
}

void PutDword(QByteArray& out, std::uint32_t d)
{
    PutWord(out, static_cast<std::uint16_t>(d & 0xFFFF));
    PutWord(out, static_cast<std::uint16_t>(d >> 16));
}

// Low and High split a colour into the two 16-bit parameter words, low half first.
std::int16_t Low(std::uint32_t d)
{
    return static_cast<std::int16_t>(d & 0xFFFF);
}

std::int16_t High(std::uint32_t d)
{
    return static_cast<std::int16_t>(d >> 16);
}

}  // namespace

TWmfWriter::TWmfWriter(const QRect& bounds, int unitsPerInch) : bounds_(bounds), unitsPerInch_(unitsPerInch)
{
    // Record parameters run in reverse of the usual argument order, so the window origin and
    // extent give y or height before x or width.
    Record(kMetaSetMapMode, {kMapModeAnisotropic});
    Record(kMetaSetWindowOrg, {Clamp16(bounds.top()), Clamp16(bounds.left())});
    Record(kMetaSetWindowExt, {Clamp16(bounds.height()), Clamp16(bounds.width())});
    Record(kMetaSetPolyFillMode, {kPolyFillWinding});
}

void TWmfWriter::Record(std::uint16_t function, const std::vector<std::int16_t>& words, const QByteArray& tail)
{
    // A trailing byte string is padded to whole words, because record sizes count 16-bit words.
    QByteArray padded = tail;
    if (padded.size() % 2 != 0)
        padded.append('\0');
    // The size in words counts 3 for the size and function fields, one per parameter and half the
    // padded tail. A Rectangle record, for example, is 3 + 4 = 7.
    const std::uint32_t size = 3 + static_cast<std::uint32_t>(words.size()) + static_cast<std::uint32_t>(padded.size() / 2);
    PutDword(records_, size);
    PutWord(records_, function);
    for (std::int16_t w : words)
        PutWord(records_, static_cast<std::uint16_t>(w));
    records_.append(padded);
    // Finish writes the largest record size into the metafile header.
    maxRecordWords_ = std::max(maxRecordWords_, size);
}

int TWmfWriter::TakeSlot()
{
    // Slots freed by DeleteObject are reused lowest first, which keeps the numbering in step with
    // the object table.
    const auto it = std::find(slots_.begin(), slots_.end(), false);
    if (it != slots_.end()) {
        *it = true;
        return static_cast<int>(it - slots_.begin());
    }
    slots_.push_back(true);
    return static_cast<int>(slots_.size()) - 1;
}

int TWmfWriter::CreatePen(TWmfPenStyle style, int width, std::uint32_t color)
{
    // The width is a point whose y is unused (0), and the colour follows as two words.
    Record(kMetaCreatePenIndirect,
           {static_cast<std::int16_t>(style), Clamp16(std::max(0, width)), 0, Low(color), High(color)});
    return TakeSlot();
}

int TWmfWriter::CreateSolidBrush(std::uint32_t color)
{
    // The last word is the hatch, which a solid brush does not use.
    Record(kMetaCreateBrushIndirect, {kBrushSolid, Low(color), High(color), 0});
    return TakeSlot();
}

int TWmfWriter::CreateNullBrush()
{
    Record(kMetaCreateBrushIndirect, {kBrushNull, 0, 0, 0});
    return TakeSlot();
}

int TWmfWriter::CreateFont(int height, int weight, bool italic, const QString& face)
{
    QByteArray tail;
    tail.append(static_cast<char>(italic ? 1 : 0));
    tail.append('\0');  // underline
    tail.append('\0');  // strike-out
    tail.append(static_cast<char>(kCharsetCyrillic));
    tail.append('\0');  // output precision: default
    tail.append('\0');  // clip precision: default
    tail.append('\0');  // quality: default
    tail.append('\0');  // pitch and family: default
    // At most 31 bytes of the name are kept and zeros pad it to 32, so the face name always ends
    // in a zero byte.
    QByteArray name = EncodeCp1251(face).left(kFaceNameBytes - 1);
    name.append(QByteArray(kFaceNameBytes - name.size(), '\0'));
    tail.append(name);
    // A negative height asks for that character height, without the internal leading.
    Record(kMetaCreateFontIndirect, {Clamp16(-std::abs(height)), 0, 0, 0, Clamp16(weight)}, tail);
    return TakeSlot();
}

void TWmfWriter::SelectObject(int slot)
{
    Record(kMetaSelectObject, {Clamp16(slot)});
}

void TWmfWriter::DeleteObject(int slot)
{
    // A slot that was never taken or is already freed writes nothing, so deleting it twice leaves
    // the table unchanged.
    if (slot < 0 || slot >= static_cast<int>(slots_.size()) || !slots_[static_cast<size_t>(slot)])
        return;
    Record(kMetaDeleteObject, {Clamp16(slot)});
    slots_[static_cast<size_t>(slot)] = false;
}

void TWmfWriter::SetTextColor(std::uint32_t color)
{
    Record(kMetaSetTextColor, {Low(color), High(color)});
}

void TWmfWriter::SetBkModeTransparent()
{
    Record(kMetaSetBkMode, {kBkModeTransparent});
}

void TWmfWriter::SetTextAlignBaseline()
{
    Record(kMetaSetTextAlign, {kTextAlignBaseline});
}

void TWmfWriter::SaveDC()
{
    Record(kMetaSaveDc, {});
}

void TWmfWriter::RestoreDC()
{
    Record(kMetaRestoreDc, {-1});
}

void TWmfWriter::IntersectClipRect(const QRect& r)
{
    // Right and bottom are exclusive in the metafile.
    Record(kMetaIntersectClipRect, {Clamp16(r.bottom() + 1), Clamp16(r.right() + 1), Clamp16(r.top()), Clamp16(r.left())});
}

void TWmfWriter::Polyline(const QList<QPoint>& points)
{
    // Chunks hold at most 16000 points, and each starts on the last point of the one before. So
    // 16001 points give one record of 16000 and one of 2. Fewer than 2 points write nothing.
    for (qsizetype from = 0; from + 1 < points.size(); from += kMaxPointsPerRecord - 1) {
        const qsizetype n = std::min<qsizetype>(kMaxPointsPerRecord, points.size() - from);
        std::vector<std::int16_t> words{static_cast<std::int16_t>(n)};
        for (qsizetype i = from; i < from + n; ++i) {
            words.push_back(Clamp16(points[i].x()));
            words.push_back(Clamp16(points[i].y()));
        }
        Record(kMetaPolyline, words);
    }
}

void TWmfWriter::Polygon(const QList<QPoint>& points)
{
    if (points.size() < 2)
        return;
    // Points past the first 16000 are left out, since the polygon is a single record.
    const qsizetype n = std::min<qsizetype>(kMaxPointsPerRecord, points.size());
    std::vector<std::int16_t> words{static_cast<std::int16_t>(n)};
    for (qsizetype i = 0; i < n; ++i) {
        words.push_back(Clamp16(points[i].x()));
        words.push_back(Clamp16(points[i].y()));
    }
    Record(kMetaPolygon, words);
}

void TWmfWriter::Rectangle(const QRect& r)
{
    // The parameters run bottom, right, top, left, with right and bottom made exclusive, as for
    // the clip rectangle.
    Record(kMetaRectangle, {Clamp16(r.bottom() + 1), Clamp16(r.right() + 1), Clamp16(r.top()), Clamp16(r.left())});
}

void TWmfWriter::TextOut(const QPoint& at, const QString& text)
{
    // The text is cut to 32000 bytes so that its byte count fits a signed 16-bit word. Text that
    // encodes to nothing writes no record.
    const QByteArray bytes = EncodeCp1251(text).left(32000);
    if (bytes.isEmpty())
        return;
    // With options 0 there is no clipping or opaque rectangle, so the bytes follow the four words
    // directly.
    Record(kMetaExtTextOut, {Clamp16(at.y()), Clamp16(at.x()), static_cast<std::int16_t>(bytes.size()), 0}, bytes);
}

QByteArray TWmfWriter::Finish() const
{
    QByteArray out;
    // Placeable header: key, handle, bounding box, units per inch, reserved, checksum.
    QByteArray placeable;
    PutDword(placeable, kPlaceableKey);
    PutWord(placeable, 0);
    // The bounding box ends at left + width, one past QRect::right().
    for (int v : {bounds_.left(), bounds_.top(), bounds_.left() + bounds_.width(), bounds_.top() + bounds_.height()})
        PutWord(placeable, static_cast<std::uint16_t>(Clamp16(v)));
    PutWord(placeable, static_cast<std::uint16_t>(unitsPerInch_));
    PutDword(placeable, 0);
    std::uint16_t checksum = 0;
    // The checksum XORs the 10 words written so far, from the key through the reserved dword.
    for (int i = 0; i < 10; ++i)
        checksum ^= static_cast<std::uint16_t>(static_cast<quint8>(placeable[2 * i]) |
                                               (static_cast<quint8>(placeable[2 * i + 1]) << 8));
    PutWord(placeable, checksum);
    out.append(placeable);

    constexpr std::uint32_t kHeaderWords = 9;
    constexpr std::uint32_t kEofWords = 3;
    // records_ holds only whole words, since Record writes words and pads its tail.
    const std::uint32_t totalWords = kHeaderWords + static_cast<std::uint32_t>(records_.size() / 2) + kEofWords;
    PutWord(out, 1);  // in memory (not on disk)
    PutWord(out, kHeaderWords);
    PutWord(out, 0x0300);  // Windows 3.0 records
    PutDword(out, totalWords);
    // The object count is the size of the slot table, freed slots included.
    PutWord(out, static_cast<std::uint16_t>(slots_.size()));
    // This is never less than the end record's 3 words.
    PutDword(out, std::max(maxRecordWords_, kEofWords));
    PutWord(out, 0);
    out.append(records_);
    PutDword(out, kEofWords);
    PutWord(out, kMetaEof);
    return out;
}
