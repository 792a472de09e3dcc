#pragma once
// The reader of the caption markup: "<br>" separates paragraphs, "<b>"/"</b>"
// and "<i>"/"</i>" switch bold and italic, "<#RRGGBB>" sets the text colour and
// "</#>" returns to the window-text colour. Captions are measured and drawn
// through small interfaces, so wrapping is pure and drawing can be recorded.

#include "core/base/Colors.h"

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QPainter;

// "No colour": DrawWrappedText fills nothing.
constexpr TColor clNone = 0x1FFFFFFF;

// A caption wrapped into lines.
struct TWrapRecord {
    int Height = 0;     // pixels: the height of "|" for every line
    int Width = 0;      // pixels: the widest measured line
    QStringList Lines;  // one per line, each still holding its markup
};

// Measures texts in one font.
class TTextMeasurer {
public:
    virtual ~TTextMeasurer() = default;
    virtual int TextWidth(const QString& text) const = 0;
    virtual int TextHeight(const QString& text) const = 0;
};

// Measures with a font's metrics.
class TFontMeasurer : public TTextMeasurer {
public:
    explicit TFontMeasurer(const QFont& font);
    int TextWidth(const QString& text) const override;
    int TextHeight(const QString& text) const override;

private:
    QFont font_;
};

// The style the markup has switched on at a point of a caption.
struct TTextStyle {
    bool bold = false;
    bool italic = false;
    TColor color = clWindowText;
    bool operator==(const TTextStyle&) const = default;
};

// Where DrawWrappedText draws. Positions are the top-left corner of a text's
// cell, not its baseline.
class TCaptionCanvas {
public:
    virtual ~TCaptionCanvas() = default;
    // The height of "|" in the caption's plain font.
    virtual int LineHeight() = 0;
    virtual int TextWidth(const QString& text, const TTextStyle& style) = 0;
    virtual void DrawText(int x, int y, const QString& text, const TTextStyle& style) = 0;
    virtual void FillRect(const QRect& rect, TColor color) = 0;
    virtual void FrameRect(const QRect& rect, TColor color) = 0;
};

// Draws through a QPainter in the caption font: the painter's font with the
// caption font name and the caption size change. The painter's state is put
// back when the canvas goes.
class TPainterCaptionCanvas : public TCaptionCanvas {
public:
    explicit TPainterCaptionCanvas(QPainter& painter);
    ~TPainterCaptionCanvas() override;
    int LineHeight() override;
    int TextWidth(const QString& text, const TTextStyle& style) override;
    void DrawText(int x, int y, const QString& text, const TTextStyle& style) override;
    void FillRect(const QRect& rect, TColor color) override;
    void FrameRect(const QRect& rect, TColor color) override;

private:
    // The fonts of the four bold and italic combinations, with their metrics,
    // made once per canvas.
    struct StyledFont {
        QFont font;
        QFontMetrics metrics;
    };
    const StyledFont& FontOf(const TTextStyle& style) const;
    QPainter& painter_;
    QFont base_;
    std::vector<StyledFont> fonts_;
    int current_ = -1;  // the font set on the painter, as an index into fonts_
};

// The caption font DrawWrappedText draws in, made from a base font.
QFont CaptionFont(const QFont& base);

// The text without its tags: while a "<" comes before the first ">", the
// characters from the first "<" through the first ">" go. A ">" before the
// first "<" stops the removal even when complete tags follow.
QString StripTags(const QString& text);

// Wraps a caption at blanks into lines no wider than maxWidth where a word
// allows; a word wider than that gets a line of its own. Widths are measured
// on the words without their tags, each with one blank, by `boldMeasurer`,
// which measures in the bold caption font. Every paragraph starts a line and
// a line filled from empty begins with a blank. `Width` is the widest line,
// lines begun by wrapping included, so a balloon is never narrower than its
// text.
TWrapRecord WrapText(const TTextMeasurer& boldMeasurer, const QString& text, int maxWidth);
// The same with the bold form of a font.
TWrapRecord WrapText(const QFont& font, const QString& text, int maxWidth);

// Draws the wrapped lines inside rect (right and bottom exclusive): centred
// vertically and moved down by offset, or 5 pixels below the top when they do
// not fit; lines that would start below bottom less one line height are not
// drawn. The rectangle is filled first unless fillColor is clNone, and framed
// last when `frame` is set. Styles carry over from line to line; a tag that is
// cut short, or any other "<", is drawn as text.
void DrawWrappedText(TCaptionCanvas& canvas, const QRect& rect, const TWrapRecord& record,
                     TColor fillColor, TColor frameColor, TColor textColor, bool frame, int offset);
void DrawWrappedText(QPainter& painter, const QRect& rect, const TWrapRecord& record,
                     TColor fillColor, TColor frameColor, TColor textColor, bool frame, int offset);
