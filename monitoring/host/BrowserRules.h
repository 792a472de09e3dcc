#pragma once
// What the browser window decides without a browser: how an address is sent
// as a form post, which page titles the caption hides, how load progress is
// shown, which positions section a page's window uses, and the part of the
// window a screen shot keeps.

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

// An address for NavigatePOST, split at its first "?".
struct TPostSplit {
    QString address;   // the part before the "?"; the whole address when it has none
    QByteArray body;   // the form body; empty: the address is opened by GET
    bool post = false; // true when there is a body to send
    bool operator==(const TPostSplit&) const = default;
};

// The content type of a form body.
inline constexpr char kFormContentType[] = "application/x-www-form-urlencoded";

// Splits at the first "?": the text after it is the body, sent as it stands,
// one byte per character up to 255; a character above 255 cannot be one byte
// and goes percent-encoded as UTF-8 ("ж" becomes "%D0%B6"). An address without
// "?", or with nothing after it, is opened by GET without a body.
TPostSplit SplitPostUrl(const QString& url);

// The window caption for a page title: the loading text
// (label_browserUnit_Loading) while the title still holds "http://", "Applet"
// or "Web site" (case counts: these are what pages show before their own
// title arrives), otherwise the title.
QString BrowserCaption(const QString& title);

// The progress bar for a load at `progress` of `progressMax`: the bar counts
// whole hundreds of those units and shows while its position and maximum differ.
struct TBrowserProgress {
    int maximum = 0;
    int position = 0;
    bool visible = false;
    bool operator==(const TBrowserProgress&) const = default;
};
TBrowserProgress BrowserProgress(qint64 progress, qint64 progressMax);
// Units of progress per step of the bar. The engine reports whole percents,
// given to BrowserProgress as this many units each, so the bar counts percents.
inline constexpr qint64 kProgressUnitsPerStep = 100;

// The name a page's window keeps its bounds under: the page's window name
// (`window.name`, empty for most pages), "-" and the user logged in. The base
// form puts "orv-" before it: the page "report" of "ivan" is "orv-report-ivan".
QString BrowserPositionsName(const QString& windowName, const QString& userName);

// The part of a window picture of `size` a screen shot keeps: from 2 pixels
// inside the left and top edges, one pixel less than the window wide and
// high, cut at the picture's right and bottom edges.
QRect GrabArea(QSize size);
