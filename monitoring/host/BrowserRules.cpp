/*
 * Helpers for the browser window that work only on strings and sizes: splitting a POST address
 * into address and body, picking the caption, scaling load progress, naming the positions section
 * and cutting the grab area. None of them keeps state between calls.
 */
#include "monitoring/host/BrowserRules.h"

#include "core/texts/uLabels.h"

namespace {

// The highest character that is sent as one byte of the body.
constexpr char16_t kLastSingleByteCharacter = 255;
// Where a screen shot starts inside the window's left and top edges.
constexpr int kGrabInset = 2;

// Every UTF-8 byte of the run is encoded, letters included: "ж" is the bytes D0 B6 and becomes
// "%D0%B6".
void AppendPercentEncoded(QByteArray& body, const QString& characters)
{
    const QByteArray utf8 = characters.toUtf8();
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char byte : utf8) {
        const auto value = static_cast<unsigned char>(byte);
        body.append('%');
        body.append(kHex[value >> 4]);
        body.append(kHex[value & 0x0F]);
    }
}

}  // namespace

TPostSplit SplitPostUrl(const QString& url)
{
    TPostSplit split;
    const qsizetype mark = url.indexOf(QLatin1Char('?'));
    if (mark < 0) {
        split.address = url;
        return split;
    }
    split.address = url.left(mark);
    const QString query = url.mid(mark + 1);
    qsizetype i = 0;
    while (i < query.size()) {
        // Characters up to 255 go in as one raw byte each, so "é" (U+00E9) is sent as the single
        // byte 0xE9, not percent-encoded.
        if (query[i].unicode() <= kLastSingleByteCharacter) {
            split.body.append(static_cast<char>(query[i].unicode()));
            ++i;
            continue;
        }
        // A run of wider characters at once, so a surrogate pair stays one
        // character in UTF-8.
        qsizetype end = i;
        while (end < query.size() && query[end].unicode() > kLastSingleByteCharacter)
            ++end;
        AppendPercentEncoded(split.body, query.mid(i, end - i));
        i = end;
    }
    // A trailing "?" with nothing after it leaves the body empty, so the address is still opened
    // by GET.
    split.post = !split.body.isEmpty();
    return split;
}

QString BrowserCaption(const QString& title)
{
    for (const QString& mark : {QStringLiteral("http://"), QStringLiteral("Applet"), QStringLiteral("Web site")}) {
        if (title.contains(mark, Qt::CaseSensitive))
            return ApplicationTexts().label_browserUnit_Loading();
    }
    return title;
}

TBrowserProgress BrowserProgress(qint64 progress, qint64 progressMax)
{
    TBrowserProgress bar;
    // Integer division cuts both values to whole steps: progress 4550 of 10000 gives position 45
    // of maximum 100; the bar hides once the two are equal, 0 of 0 included.
    bar.maximum = static_cast<int>(progressMax / kProgressUnitsPerStep);
    bar.position = static_cast<int>(progress / kProgressUnitsPerStep);
    bar.visible = bar.position != bar.maximum;
    return bar;
}

QString BrowserPositionsName(const QString& windowName, const QString& userName)
{
    return windowName + QLatin1Char('-') + userName;
}

QRect GrabArea(QSize size)
{
    // The rectangle starts 2 pixels in and is one pixel smaller than the picture, and the
    // intersection cuts off what overhangs: for 100x50 it is 98 wide and 48 high from (2, 2).
    return QRect(kGrabInset, kGrabInset, size.width() - 1, size.height() - 1)
        .intersected(QRect(QPoint(0, 0), size));
}
