#include "monitoring/map/uMapObjectText.h"

#include "monitoring/map/uMapLabels.h"
#include "platform/Numbers.h"
#include "platform/TDateTime.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

QString TextBeforeTag(const QString& text)
{
    const qsizetype p = text.indexOf(u'<');
    return p < 0 ? text : text.first(p);
}

QString EscapeObjectText(const QString& text)
{
    QString out = text;
    out.replace(u'\r', QStringLiteral("<CR>"));
    out.replace(u'\n', QStringLiteral("<LF>"));
    out.replace(u'|', QStringLiteral("<SEP>"));
    return out;
}

QString ObjectTextBool(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

bool ObjectTextToBool(const QString& text)
{
    return text == u"1";
}

QString ObjectTextPair(QStringView key, const QString& value)
{
    QString out;
    out.reserve(key.size() + value.size() + 2);
    out += key;
    out += u'=';
    out += value;
    out += u'|';
    return out;
}

std::optional<QString> ObjectTextSection(const QString& text, QStringView name)
{
    const QString open = u'<' + name.toString() + u'>';
    const QString close = QStringLiteral("</") + name.toString() + u'>';
    const qsizetype start = text.indexOf(open);
    if (start < 0)
        return std::nullopt;
    const qsizetype from = start + open.size();
    const qsizetype end = text.indexOf(close, from);
    return end < 0 ? text.sliced(from) : text.sliced(from, end - from);
}

QString MenuToText(const TMapTexts& texts, const TMapMenuModel& menu)
{
    const int actions = std::min<int>(int(texts.menu_actions_array.size()), kMaxMenuIndex + 1);
    QString out = QStringLiteral("|count=") + IntToStr(qsizetype(menu.items.size()) - 1) + u'|';
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        const TMapMenuItem& item = menu.items[i];
        const QString index = IntToStr(qint64(i));
        out += index + QStringLiteral(".caption=") + item.caption + u'|';
        out += index + QStringLiteral(".tag=") + IntToStr(item.tag);
        if (item.tag >= 0 && item.tag < actions)
            out += u'|' + index + QStringLiteral(".click=") + texts.menu_actions_array[item.tag];
        out += u'|';
    }
    return out;
}

void TextToMenu(const QString& text, TMapMenuModel& menu)
{
    const TPipeKeyValues keys(text);
    const int count = std::min(keys.Integer(QStringLiteral("count"), 0), kMaxMenuIndex);
    for (int i = 0; i <= count; ++i) {
        const QString index = IntToStr(i);
        TMapMenuItem item;
        item.caption = keys.Value(index + QStringLiteral(".caption"));
        item.tag = keys.Integer(index + QStringLiteral(".tag"), -1);
        menu.items.push_back(std::move(item));
    }
}

// --- KML ---------------------------------------------------------------------

namespace {

bool XmlAllows(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

QString KmlAllowedText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c.isSurrogate())
            continue;
        if (XmlAllows(c.unicode()))
            out += c;
    }
    return out;
}

QString KmlEscape(const QString& text)
{
    return KmlAllowedText(text).toHtmlEscaped().replace(QStringLiteral("&quot;"), QStringLiteral("\""));
}

QString KmlCData(const QString& text)
{
    return KmlAllowedText(text).replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
}

QString KmlLine(int indent, const QString& text)
{
    return QString(indent, u' ') + text + kKmlLineEnd.toString();
}

QString KmlName(const QString& name)
{
    return KmlLine(kKmlIndent, QStringLiteral("<name>") + KmlEscape(name) + QStringLiteral("</name>"));
}

QString KmlDescription(const QString& description)
{
    QString descr = description;
    descr.replace(u'\r', QStringLiteral("<BR>"));
    QString out = KmlLine(kKmlIndent, QStringLiteral("<description>"));
    out += KmlLine(kKmlNestedIndent, QStringLiteral("<![CDATA[ ") + KmlCData(descr) + QStringLiteral(" ]]>"));
    out += KmlLine(kKmlIndent, QStringLiteral("</description>"));
    return out;
}

QString KmlTimeStamp(double localTime)
{
    if (localTime == 0)
        return QString();
    return KmlLine(kKmlIndent,
                   QStringLiteral("<TimeStamp><when>") + KmlUtcTime(localTime) + QStringLiteral("</when></TimeStamp>"));
}

QString KmlNameAndDescription(const QString& name, const QString& description, double localTime)
{
    return KmlName(name) + KmlDescription(description) + KmlTimeStamp(localTime);
}

QString KmlVisibility(bool visible)
{
    return KmlLine(kKmlIndent, QStringLiteral("<visibility>") + ObjectTextBool(visible) + QStringLiteral("</visibility>"));
}

QString KmlStyleUrl(const QString& style)
{
    if (style.isEmpty())
        return QString();
    return KmlLine(kKmlIndent, QStringLiteral("<styleUrl>#") + KmlEscape(style) + QStringLiteral("</styleUrl>"));
}

QString KmlLookAt(const TMapPoint& at)
{
    QString out = KmlLine(kKmlIndent, QStringLiteral("<LookAt>"));
    out += KmlLine(kKmlNestedIndent, QStringLiteral("<longitude>") + ObjectTextReal(at.longtuide) + QStringLiteral("</longitude>"));
    out += KmlLine(kKmlNestedIndent, QStringLiteral("<latitude>") + ObjectTextReal(at.latuide) + QStringLiteral("</latitude>"));
    out += KmlLine(kKmlNestedIndent, QStringLiteral("<altitude>0</altitude>"));
    out += KmlLine(kKmlNestedIndent, QStringLiteral("<range>3000</range>"));
    out += KmlLine(kKmlNestedIndent, QStringLiteral("<tilt>60</tilt>"));
    out += KmlLine(kKmlNestedIndent, QStringLiteral("<heading>0</heading>"));
    out += KmlLine(kKmlIndent, QStringLiteral("</LookAt>"));
    return out;
}

QString KmlPoint(const TMapPoint& at)
{
    QString out = KmlLine(kKmlIndent, QStringLiteral("<Point>"));
    out += KmlLine(kKmlNestedIndent, QStringLiteral("<coordinates>") + ObjectTextReal(at.longtuide) + u',' +
                                         ObjectTextReal(at.latuide) + QStringLiteral("</coordinates>"));
    out += KmlLine(kKmlIndent, QStringLiteral("</Point>"));
    return out;
}

QString KmlUtcTime(double localTime)
{
    // Whole seconds, as the element shows them; a time in a gap of the local
    // clock moves forward with it, as Qt resolves local times.
    const TDateTimeParts p = DecodeDateTime(localTime);
    const QDateTime local(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
    return local.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}
