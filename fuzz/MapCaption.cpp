// Caption markup of arbitrary bytes: stripped, wrapped and drawn into a small
// picture with its balloon, as a map object draws its caption. The first two
// bytes choose the wrap width, the drawing rectangle, the offset, the balloon's
// angle and flags; the rest is the caption (UTF-8 or Latin-1).
#include "FuzzSupport.h"
#include "MapFuzzSupport.h"

#include "monitoring/map/G32_Interface.h"
#include "monitoring/map/MapColors.h"
#include "monitoring/map/uTextRender.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <numbers>

namespace {

// Captions are short; longer inputs only slow the run down.
constexpr std::size_t kMostCaptionBytes = 4096;
constexpr int kCaptionPictureWidth = 160;
constexpr int kCaptionPictureHeight = 90;

// Every character 7 pixels wide: the wrapping's own arithmetic can be checked.
class SevenPixelMeasurer : public TTextMeasurer {
public:
    int TextWidth(const QString& text) const override { return int(text.size()) * 7; }
    int TextHeight(const QString&) const override { return 11; }
};

// The words of a wrapped line: a line filled from empty starts with a blank.
QStringList WordsOf(const QString& line)
{
    return (line.startsWith(QLatin1Char(' ')) ? line.mid(1) : line).split(QLatin1Char(' '));
}

// Blanks and the control characters the wrapping trims at a paragraph's end.
QString WithoutBlanks(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (c.unicode() > 0x20)
            out += c;
    return out;
}

void CheckWrap(const QString& caption, int maxWidth)
{
    const SevenPixelMeasurer measurer;
    const TWrapRecord record = WrapText(measurer, caption, maxWidth);
    FuzzCheck(!record.Lines.isEmpty());
    FuzzCheck(record.Height == 11 * record.Lines.size());
    // Nothing is lost or added but blanks and paragraph breaks.
    QString paragraphs = caption;
    paragraphs.remove(QStringLiteral("<br>"));
    FuzzCheck(WithoutBlanks(record.Lines.join(QString())) == WithoutBlanks(paragraphs));
    // A balloon as wide as Width holds every line's words.
    for (const QString& line : record.Lines) {
        if (line.isEmpty())
            continue;
        qint64 width = 0;
        for (const QString& word : WordsOf(line))
            width += measurer.TextWidth(StripTags(word) + QLatin1Char(' '));
        FuzzCheck(width <= record.Width);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > kMostCaptionBytes)
        return 0;
    const int shape = data[0];
    const int flags = data[1];
    const QString caption = FuzzText(data + 2, size - 2, (flags & 0x80) != 0);

    const QString stripped = StripTags(caption);
    FuzzCheck(stripped.size() <= caption.size());
    FuzzCheck(StripTags(stripped) == stripped);

    const int maxWidth = (shape & 0x3F) * 6 - 20;  // negative too: every word wraps
    CheckWrap(caption, maxWidth);

    QImage picture(kCaptionPictureWidth, kCaptionPictureHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setFont(QFont(QStringLiteral("Verdana"), 8));
    const TWrapRecord record = WrapText(painter.font(), caption, maxWidth);
    const int offset = (shape >> 6) * 7 - 10;
    const QRect box(-5 + (flags & 0x07) * 10, -5 + ((flags >> 3) & 0x07) * 10, record.Width + 4,
                    record.Height + 4);

    TBezierFlattener flattener;
    const double angle = (shape & 0x0F) * std::numbers::pi / 8;
    BalloonOutline(flattener, painter, FixedPoint(box.center().x(), box.center().y()),
                   ToFixed(box.width() / 2.0), ToFixed(box.height() / 2.0), ToFixed(3), angle,
                   Color32(0x00EEFFFF, 238), flags & 0x0F);
    FuzzCheck(flattener.count() == 0 || flattener.count() % 3 == 1);
    DrawWrappedText(painter, box, record, (flags & 0x40) ? clNone : TColor(0x00C4FFFF), 0, 0,
                    (flags & 0x20) != 0, offset);
    return 0;
}
