#pragma once
// Caption measuring and drawing with every character the same width, so
// wrapping and text placement can be checked in exact pixels. Header-only:
// only the map suites include it.

#include "monitoring/map/uTextRender.h"

#include <QRect>
#include <QString>

#include <vector>

// Every character is `charWidth` pixels wide, every text `height` high.
class FixedWidthMeasurer : public TTextMeasurer {
public:
    explicit FixedWidthMeasurer(int charWidth = 10, int height = 12) : charWidth_(charWidth), height_(height) {}
    int TextWidth(const QString& text) const override { return int(text.size()) * charWidth_; }
    int TextHeight(const QString&) const override { return height_; }

private:
    int charWidth_;
    int height_;
};

// A caption canvas that records what is drawn, measuring like
// FixedWidthMeasurer (bold and italic are no wider).
class RecordingCaptionCanvas : public TCaptionCanvas {
public:
    struct Text {
        int x;
        int y;
        QString text;
        TTextStyle style;
    };
    struct Box {
        QRect rect;
        TColor color;
    };

    explicit RecordingCaptionCanvas(int charWidth = 10, int lineHeight = 12)
        : charWidth_(charWidth), lineHeight_(lineHeight) {}

    int LineHeight() override { return lineHeight_; }
    int TextWidth(const QString& text, const TTextStyle&) override { return int(text.size()) * charWidth_; }
    void DrawText(int x, int y, const QString& text, const TTextStyle& style) override
    {
        texts.push_back({x, y, text, style});
    }
    void FillRect(const QRect& rect, TColor color) override { fills.push_back({rect, color}); }
    void FrameRect(const QRect& rect, TColor color) override { frames.push_back({rect, color}); }

    // The texts drawn, joined in drawing order.
    QString DrawnText() const
    {
        QString all;
        for (const Text& t : texts)
            all += t.text;
        return all;
    }

    std::vector<Text> texts;
    std::vector<Box> fills;
    std::vector<Box> frames;

private:
    int charWidth_;
    int lineHeight_;
};
