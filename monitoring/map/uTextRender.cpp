/*
 * Wraps caption markup into lines and draws them with their styles. WrapText cuts the text into
 * paragraphs at "<br>" and words at blanks, measuring each word without its tags to decide where
 * lines break. DrawWrappedText walks each line one character at a time and turns tags into a
 * TTextStyle that carries over to later lines. It gathers characters of one style into runs and
 * hands them to a TCaptionCanvas. TPainterCaptionCanvas builds its four fonts once and puts the
 * painter's state back when it is destroyed.
 */
#include "monitoring/map/uTextRender.h"

#include "core/base/String_Routines.h"
#include "monitoring/map/MapColors.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstdint>

namespace {

const QString kParagraphBreak = QStringLiteral("<br>");
constexpr QChar kBlank = QLatin1Char(' ');
// DrawWrappedText starts the text this far below the top when it does not fit.
constexpr int kTopMarginWhenTooTall = 5;
// The text starts this far right of the rectangle's left edge.
constexpr int kLeftMargin = 2;
// "<#" and six colour digits and ">".
constexpr qsizetype kColorTagLength = 9;

// Blanks and control characters at the end of a text, as the wrapping has
// always trimmed them, are not text.
bool IsBlankToEnd(const QString& text, qsizetype from)
{
    // Any character above U+0020 counts as text, so an empty rest of the text, or one made only of
    // blanks and control characters, ends the word loop.
    for (qsizetype i = from; i < text.size(); ++i)
        if (text.at(i).unicode() > 0x20)
            return false;
    return true;
}

// The piece of text from `pos` up to the next separator (or the end); pos
// moves past the separator. The same cut as ExtractToken, without copying
// the rest of the text at every word.
QString NextToken(const QString& text, qsizetype& pos, const QString& separator)
{
    // For example, "a<br>b" read from 0 gives "a" and moves pos to 5; with no separator left, the
    // rest is the token and pos reaches the end.
    const qsizetype at = text.indexOf(separator, pos);
    QString token;
    if (at < 0) {
        token = text.mid(pos);
        pos = text.size();
    } else {
        token = text.mid(pos, at - pos);
        pos = at + separator.size();
    }
    return token;
}

}  // namespace

TFontMeasurer::TFontMeasurer(const QFont& font) : font_(font) {}

int TFontMeasurer::TextWidth(const QString& text) const
{
    return QFontMetrics(font_).horizontalAdvance(text);
}

int TFontMeasurer::TextHeight(const QString& text) const
{
    Q_UNUSED(text);
    // Every text gets the font's line height, whatever the text is.
    return QFontMetrics(font_).height();
}

QFont CaptionFont(const QFont& base)
{
    QFont font = base;
    font.setFamily(QString(CaptionFontName));
    // A font sized in pixels reports a point size of -1 and keeps its size; a point size never
    // drops below 1.
    if (font.pointSize() > 0)
        font.setPointSize(std::max(1, font.pointSize() + CaptionFontSizeDelta));
    return font;
}

namespace {

int StyleIndex(const TTextStyle& style)
{
    // Bold is bit 0 and italic bit 1, which matches how the constructor fills fonts_, so index 3
    // is bold italic.
    return (style.bold ? 1 : 0) + (style.italic ? 2 : 0);
}

}  // namespace

TPainterCaptionCanvas::TPainterCaptionCanvas(QPainter& painter)
    : painter_(painter), base_(CaptionFont(painter.font()))
{
    // The painter is saved here and restored in the destructor, so the fonts and pens set by
    // DrawText do not outlive the canvas.
    painter_.save();
    fonts_.reserve(4);
    for (int i = 0; i < 4; ++i) {
        QFont font = base_;
        font.setBold((i & 1) != 0);
        font.setItalic((i & 2) != 0);
        fonts_.push_back({font, QFontMetrics(font)});
    }
}

TPainterCaptionCanvas::~TPainterCaptionCanvas()
{
    painter_.restore();
}

const TPainterCaptionCanvas::StyledFont& TPainterCaptionCanvas::FontOf(const TTextStyle& style) const
{
    return fonts_[std::size_t(StyleIndex(style))];
}

int TPainterCaptionCanvas::LineHeight()
{
    // The plain font's height, whatever style a line is drawn in.
    return QFontMetrics(base_).height();
}

int TPainterCaptionCanvas::TextWidth(const QString& text, const TTextStyle& style)
{
    return FontOf(style).metrics.horizontalAdvance(text);
}

void TPainterCaptionCanvas::DrawText(int x, int y, const QString& text, const TTextStyle& style)
{
    const StyledFont& styled = FontOf(style);
    // current_ starts at -1, so the first DrawText always sets a font; later calls set one only
    // when the style changes.
    if (StyleIndex(style) != current_) {
        painter_.setFont(styled.font);
        current_ = StyleIndex(style);
    }
    painter_.setPen(TColorToQColor(style.color));
    // The canvas is given the top of the text's cell, while QPainter::drawText takes the baseline,
    // one ascent lower.
    painter_.drawText(x, y + styled.metrics.ascent(), text);
}

void TPainterCaptionCanvas::FillRect(const QRect& rect, TColor color)
{
    painter_.fillRect(rect, TColorToQColor(color));
}

void TPainterCaptionCanvas::FrameRect(const QRect& rect, TColor color)
{
    if (rect.isEmpty())
        return;
    const QColor c = TColorToQColor(color);
    // Four one-pixel strips for the top, bottom, left and right edges. QRect's bottom() and
    // right() are the last row and column inside rect.
    painter_.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), c);
    painter_.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), c);
    painter_.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), c);
    painter_.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), c);
}

QString StripTags(const QString& text)
{
    // Removing "<...>" never brings a "<" before the next ">", so one pass
    // over the text does what removing the first tag again and again does.
    QString out;
    qsizetype pos = 0;
    for (;;) {
        // For example, "x<b>y</b>" gives "x" with pos 4, then "xy" with pos 9, and then ends
        // because no "<" is left.
        const qsizetype lt = text.indexOf(QLatin1Char('<'), pos);
        const qsizetype gt = text.indexOf(QLatin1Char('>'), pos);
        if (lt < 0 || gt < 0 || lt > gt) {
            out += QStringView(text).mid(pos);
            return out;
        }
        out += QStringView(text).mid(pos, lt - pos);
        pos = gt + 1;
    }
}

TWrapRecord WrapText(const TTextMeasurer& boldMeasurer, const QString& text, int maxWidth)
{
    TWrapRecord record;
    // Every line, whatever its markup, gets the height of "|" in the bold font.
    const int lineHeight = boldMeasurer.TextHeight(QStringLiteral("|"));
    const QString blank(kBlank);
    const QString all = text + blank;
    qsizetype pos = 0;
    while (pos < all.size()) {
        const QString paragraph = NextToken(all, pos, kParagraphBreak);
        record.Lines.append(QString());
        record.Height += lineHeight;
        // w is 64-bit, so adding up many widths cannot overflow before it is compared with
        // maxWidth.
        std::int64_t w = 0;
        qsizetype wordPos = 0;
        do {
            const QString word = NextToken(paragraph, wordPos, blank);
            const int ww = boldMeasurer.TextWidth(StripTags(word) + blank);
            // For example, with maxWidth 100 and word widths of 60 and 50 (blank included), 60
            // fits, then 60 + 50 > 100 puts the second word on a new line with w = 50.
            if (w + ww > maxWidth) {
                record.Lines.append(word);
                record.Height += lineHeight;
                w = ww;
            } else {
                record.Lines.last() += blank + word;
                w += ww;
            }
            // Width is updated after every word, so a lone word wider than maxWidth pushes Width
            // past maxWidth.
            record.Width = int(std::max<std::int64_t>(record.Width, w));
        } while (!IsBlankToEnd(paragraph, wordPos));
    }
    return record;
}

TWrapRecord WrapText(const QFont& font, const QString& text, int maxWidth)
{
    QFont bold = font;
    bold.setBold(true);
    return WrapText(TFontMeasurer(bold), text, maxWidth);
}

void DrawWrappedText(TCaptionCanvas& canvas, const QRect& rect, const TWrapRecord& record,
                     TColor fillColor, TColor frameColor, TColor textColor, bool frame, int offset)
{
    // Lines are one pixel apart on top of the line height. The value is 64-bit so that h times the
    // number of lines cannot overflow.
    const std::int64_t h = std::int64_t(canvas.LineHeight()) + 1;
    const std::int64_t top = rect.top();
    const std::int64_t bottom = top + rect.height();
    // For example, height 50, h 15 and 2 lines give (50 - 30) / 2 = 10. With h 20 and 3 lines the
    // result is -5, so y0 becomes 5.
    std::int64_t y0 = (std::int64_t(rect.height()) - h * record.Lines.size()) / 2 + offset;
    if (y0 < 1)
        y0 = kTopMarginWhenTooTall;
    std::int64_t y = top + y0;

    if (fillColor != clNone)
        canvas.FillRect(rect, fillColor);

    TTextStyle style;
    style.color = textColor;
    for (const QString& line : record.Lines) {
        std::int64_t x = std::int64_t(rect.left()) + kLeftMargin;
        // Characters of one style are drawn together.
        QString run;
        TTextStyle runStyle = style;
        // Draws the gathered run in the style it started with and moves x by the run's width, so
        // the next run begins where this one ends.
        const auto flush = [&] {
            if (run.isEmpty())
                return;
            canvas.DrawText(int(x), int(y), run, runStyle);
            x += canvas.TextWidth(run, runStyle);
            run.clear();
        };
        const qsizetype n = line.size();
        for (qsizetype i = 0; i < n;) {
            const QChar c = line.at(i);
            // A "<" that is the line's last character cannot start a tag and is drawn as text.
            if (c == QLatin1Char('<') && i + 1 < n) {
                const QChar d = line.at(i + 1);
                // Past the end of the line, e is the null character, so a line ending in "</"
                // matches no closing tag.
                const QChar e = i + 2 < n ? line.at(i + 2) : QChar();
                TTextStyle next = style;
                qsizetype skip = 0;
                // Only the second character decides: "<b" followed by any third character switches
                // bold on and skips three characters.
                if (d == QLatin1Char('b')) {
                    next.bold = true;
                    skip = 3;
                } else if (d == QLatin1Char('i')) {
                    next.italic = true;
                    skip = 3;
                } else if (d == QLatin1Char('#') && n - i >= kColorTagLength) {
                    next.color = ColorTextToColor(line.mid(i + 2, 6));
                    skip = kColorTagLength;
                } else if (d == QLatin1Char('/') && e == QLatin1Char('b')) {
                    next.bold = false;
                    skip = 4;
                } else if (d == QLatin1Char('/') && e == QLatin1Char('i')) {
                    next.italic = false;
                    skip = 4;
                } else if (d == QLatin1Char('/') && e == QLatin1Char('#')) {
                    // The colour goes back to clWindowText, not to textColor.
                    next.color = clWindowText;
                    skip = 4;
                }
                if (skip > 0) {
                    // Text gathered before the tag is drawn in the old style before the style
                    // changes.
                    flush();
                    style = next;
                    i += skip;
                    continue;
                }
            }
            // A run takes the style in force at its first character.
            if (run.isEmpty())
                runStyle = style;
            run += c;
            ++i;
        }
        flush();
        y += h;
        // For example, with top 0, height 50, h 15 and y starting at 5, lines are drawn at 5, 20
        // and 35; then y = 50 > 35 and drawing stops.
        if (y > bottom - h)
            break;
    }

    // The frame is drawn last, so no text covers it.
    if (frame)
        canvas.FrameRect(rect, frameColor);
}

void DrawWrappedText(QPainter& painter, const QRect& rect, const TWrapRecord& record, TColor fillColor,
                     TColor frameColor, TColor textColor, bool frame, int offset)
{
    // The canvas restores the painter's state when it goes out of scope at the end of this call.
    TPainterCaptionCanvas canvas(painter);
    DrawWrappedText(canvas, rect, record, fillColor, frameColor, textColor, frame, offset);
}
