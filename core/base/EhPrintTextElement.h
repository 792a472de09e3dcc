#pragma once
// The texts printed around a grid: title, texts before and after the grid,
// the three header and three footer texts, and the report name under which the
// grid printer's settings are stored.

#include <QString>

struct TEhPrintTextElement {
    QString Title;
    QString BeforeGrid;
    QString AfterGrid;
    QString Header_Center;
    QString Header_Left;
    QString Header_Right;
    QString Footer_Center;
    QString Footer_Left;
    QString Footer_Right;
    QString ReportName;
    QString PrintTitle;

    bool operator==(const TEhPrintTextElement&) const = default;
};
