/*
 * Writes map objects, their painters and their menus as "|"-delimited key=value text and reads
 * them back, and builds the KML fragments of an object's placemark. A labeled object's text holds
 * its lbl pairs, then the map object's pairs, with the painter's own pairs nested in a <POBJ>
 * section, then an optional <MENU> section. Readers fetch values by key from the whole text and
 * cut the sections out with ObjectTextSection. Each painter type writes the base pairs first, but
 * reads its own fields before calling the base reader. The KML helpers filter and escape text,
 * then emit one indented line per element.
 */
#include "monitoring/map/uMapObjectText.h"

#include "monitoring/map/MapColors.h"
#include "monitoring/map/uMapLabels.h"
#include "monitoring/map/uMapObjects.h"
#include "monitoring/map/uMapPainters.h"
#include "platform/Numbers.h"
#include "platform/TDateTime.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

QString TextBeforeTag(const QString& text)
{
    // The text up to the first "<", or all of it: "Car<br>x" gives "Car".
    const qsizetype p = text.indexOf(u'<');
    return p < 0 ? text : text.first(p);
}

QString EscapeObjectText(const QString& text)
{
    QString out = text;
    // Breaks and "|" become tags so the value can sit inside a pipe-delimited pair: "a|b\r\n"
    // becomes "a<SEP>b<CR><LF>".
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
    // Only the exact text "1" is true, so "0", "true" and an empty text all read as false.
    return text == u"1";
}

QString ObjectTextPair(QStringView key, const QString& value)
{
    QString out;
    // Two more characters for "=" and the closing "|". Appending "key=value|" after a leading "|"
    // keeps every pair delimited on both sides.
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
    // The first opening tag starts the section and the first closing tag after it ends it, so
    // "x<POBJ>|a=1|</POBJ>" gives "|a=1|".
    const qsizetype start = text.indexOf(open);
    if (start < 0)
        return std::nullopt;
    const qsizetype from = start + open.size();
    const qsizetype end = text.indexOf(close, from);
    // An unclosed section runs to the end of the text. A missing one gives nullopt, which callers
    // tell apart from an empty section.
    return end < 0 ? text.sliced(from) : text.sliced(from, end - from);
}

QString MenuToText(const TMapTexts& texts, const TMapMenuModel& menu)
{
    // Only tags below this bound get a click name; the bound is the smaller of the handler count
    // and kMaxMenuIndex + 1.
    const int actions = std::min<int>(int(texts.menu_actions_array.size()), kMaxMenuIndex + 1);
    // count holds the last index, not the number of items: two items write "count=1" and an empty
    // menu writes "count=-1".
    QString out = QStringLiteral("|count=") + IntToStr(qsizetype(menu.items.size()) - 1) + u'|';
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        const TMapMenuItem& item = menu.items[i];
        const QString index = IntToStr(qint64(i));
        out += index + QStringLiteral(".caption=") + item.caption + u'|';
        // With the default handler names and tag 1 inside the bound, one item with caption "X"
        // writes "0.caption=X|0.tag=1|0.click=MenuOnProtectClick|". A tag outside the bound omits
        // the click pair.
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
    // A missing count reads as 0 and still yields one item. A count above kMaxMenuIndex is cut to
    // it, and a negative one yields no items.
    const int count = std::min(keys.Integer(QStringLiteral("count"), 0), kMaxMenuIndex);
    for (int i = 0; i <= count; ++i) {
        const QString index = IntToStr(i);
        // Missing tags read as -1. Click names are not read here; ReadLabeledObjectText binds
        // actions from the tag.
        TMapMenuItem item;
        item.caption = keys.Value(index + QStringLiteral(".caption"));
        item.tag = keys.Integer(index + QStringLiteral(".tag"), -1);
        // Items are appended after any already in the model.
        menu.items.push_back(std::move(item));
    }
}

// --- KML ---------------------------------------------------------------------

namespace {

bool XmlAllows(char32_t c)
{
    // The character ranges of XML 1.0; every other character, most control characters included, is
    // dropped by KmlAllowedText.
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
        // A well-formed pair is one code point of at least 0x10000, which XML allows, so it is
        // copied whole without a test.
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
    // toHtmlEscaped escapes "<", ">", "&" and the double quote; element text may hold the quote,
    // so it is put back. A literal "&quot;" in the input has already become "&amp;quot;" and is
    // not affected.
    return KmlAllowedText(text).toHtmlEscaped().replace(QStringLiteral("&quot;"), QStringLiteral("\""));
}

QString KmlCData(const QString& text)
{
    // "a]]>b" becomes "a]]]]><![CDATA[>b": the first section ends after "]]" and a new one starts
    // with ">", so the text can't close the caller's section early.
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
    // Only CR becomes "<BR>". An LF stays in the CDATA as it is, so "a\r\nb" yields "a<BR>\nb".
    descr.replace(u'\r', QStringLiteral("<BR>"));
    QString out = KmlLine(kKmlIndent, QStringLiteral("<description>"));
    out += KmlLine(kKmlNestedIndent, QStringLiteral("<![CDATA[ ") + KmlCData(descr) + QStringLiteral(" ]]>"));
    out += KmlLine(kKmlIndent, QStringLiteral("</description>"));
    return out;
}

QString KmlTimeStamp(double localTime)
{
    // A time of exactly 0 means no time, and no element is written.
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
    // An object without a style writes no styleUrl. The "#" makes the value a reference to a style
    // id in the same document.
    if (style.isEmpty())
        return QString();
    return KmlLine(kKmlIndent, QStringLiteral("<styleUrl>#") + KmlEscape(style) + QStringLiteral("</styleUrl>"));
}

QString KmlLookAt(const TMapPoint& at)
{
    QString out = KmlLine(kKmlIndent, QStringLiteral("<LookAt>"));
    out += KmlLine(kKmlNestedIndent, QStringLiteral("<longitude>") + ObjectTextReal(at.longtuide) + QStringLiteral("</longitude>"));
    out += KmlLine(kKmlNestedIndent, QStringLiteral("<latitude>") + ObjectTextReal(at.latuide) + QStringLiteral("</latitude>"));
    // Only the position varies; every object gets the same altitude, range, tilt and heading.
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
    // KML coordinates run longitude first, then latitude.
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
    // The time is built as local time, so toUTC applies the offset in force on that date, daylight
    // saving included.
    const QDateTime local(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
    return local.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// --- the painters' and objects' texts -------------------------------------------

namespace {

QString Key(const char* key)
{
    // Keys are ASCII, so the Latin-1 conversion keeps them exact.
    return QString::fromLatin1(key);
}

// A stored real as a single-precision field: beyond the single range it is
// held at the largest single value (a NaN stays one).
float ToSingle(double value)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    // 1e40 is stored as the float maximum and -1e40 as its negative; an infinity is clamped the
    // same way.
    return std::isnan(value) ? std::numeric_limits<float>::quiet_NaN() : float(std::clamp(value, -kMax, kMax));
}

}  // namespace

QString TPaintableObject::toString(bool includeType) const
{
    // A leading "|" delimits the first pair like the others. The type comes first only when asked
    // for; the painter section asks for it so the reader can pick the class.
    QString out = QStringLiteral("|");
    if (includeType)
        out += ObjectTextPair(u"type", ClassName());
    out += ObjectTextPair(u"pobj.caption", caption_);
    out += ObjectTextPair(u"pobj.x", IntToStr(FlblSize.x()));
    out += ObjectTextPair(u"pobj.y", IntToStr(FlblSize.y()));
    out += ObjectTextPair(u"pobj.size", IntToStr(size));
    out += ObjectTextPair(u"pobj.visible", ObjectTextBool(visible));
    out += ObjectTextPair(u"pobj.x_diff", IntToStr(FcaptDiff.x()));
    out += ObjectTextPair(u"pobj.y_diff", IntToStr(FcaptDiff.y()));
    out += ObjectTextPair(u"pobj.fg_color", ColorToObjectText(fgColor));
    out += ObjectTextPair(u"pobj.bg_color", ColorToObjectText(bgColor));
    return out;
}

void TPaintableObject::InitFromString(const TMapTexts& /*labels*/, const QString& data)
{
    // Missing numbers take the defaults passed here, and a missing visible flag reads false.
    // labels is not used.
    const TPipeKeyValues keys(data);
    caption_ = keys.Value(Key("pobj.caption"));
    FlblSize = QPoint(keys.Integer(Key("pobj.x"), 0), keys.Integer(Key("pobj.y"), 0));
    size = keys.Integer(Key("pobj.size"), 0);
    visible = ObjectTextToBool(keys.Value(Key("pobj.visible")));
    FcaptDiff = QPoint(keys.Integer(Key("pobj.x_diff"), 0), keys.Integer(Key("pobj.y_diff"), 0));
    fgColor = ColorFromObjectText(keys.Value(Key("pobj.fg_color")), 255);
    bgColor = ColorFromObjectText(keys.Value(Key("pobj.bg_color")), 255);
}

QString TGPSPObject::toString(bool includeType) const
{
    QString out = TPaintableObject::toString(includeType);
    out += ObjectTextPair(u"pobj.arrow_color", ColorToObjectText(arrowColor));
    out += ObjectTextPair(u"pobj.angle", ObjectTextReal(double(angle)));
    out += ObjectTextPair(u"pobj.speed", ObjectTextReal(double(speed)));
    return out;
}

void TGPSPObject::InitFromString(const TMapTexts& labels, const QString& data)
{
    const TPipeKeyValues keys(data);
    // The painter's own fields are read first; the base reader at the end sets the caption, size,
    // offsets, visibility and both colours.
    angle = ToSingle(keys.Real(Key("pobj.angle"), 0));
    speed = ToSingle(keys.Real(Key("pobj.speed"), 0));
    arrowColor = ColorFromObjectText(keys.Value(Key("pobj.arrow_color")), 65535);
    // The painter's reader runs next and gives its own defaults, so a text
    // without "pobj.fg_color" ends with 255 here too.
    fgColor = ColorFromObjectText(keys.Value(Key("pobj.fg_color")), 128);
    bgColor = ColorFromObjectText(keys.Value(Key("pobj.bg_color")), 255);
    TPaintableObject::InitFromString(labels, data);
}

QString TSectorPObject::toString(bool includeType) const
{
    QString out = TPaintableObject::toString(includeType);
    // transpStatus is a byte and is written as its number.
    out += ObjectTextPair(u"pobj.transp", IntToStr(transpStatus));
    out += ObjectTextPair(u"pobj.need_repaint", ObjectTextBool(needRepaint_));
    out += ObjectTextPair(u"pobj.draw_min", ObjectTextBool(drawMinimal));
    out += ObjectTextPair(u"pobj.distance", ObjectTextReal(double(distance)));
    out += ObjectTextPair(u"pobj.sangle", ObjectTextReal(double(startAngle)));
    out += ObjectTextPair(u"pobj.eangle", ObjectTextReal(double(endAngle)));
    return out;
}

void TSectorPObject::InitFromString(const TMapTexts& labels, const QString& data)
{
    const TPipeKeyValues keys(data);
    // A byte in the text: larger numbers keep their low byte.
    transpStatus = std::uint8_t(keys.Integer(Key("pobj.transp"), 70) & 0xFF);
    distance = ToSingle(keys.Real(Key("pobj.distance"), 1000));
    startAngle = ToSingle(keys.Real(Key("pobj.sangle"), 0));
    endAngle = ToSingle(keys.Real(Key("pobj.eangle"), 0));
    needRepaint_ = ObjectTextToBool(keys.Value(Key("pobj.need_repaint")));
    drawMinimal = ObjectTextToBool(keys.Value(Key("pobj.draw_min")));
    TPaintableObject::InitFromString(labels, data);
}

QString TMapObject::MapObjectText() const
{
    // No leading "|", because callers start the text with one.
    QString out = ObjectTextPair(u"coord.lat", ObjectTextReal(coord_.latuide));
    out += ObjectTextPair(u"fg_color", ColorToObjectText(fgColor_));
    out += ObjectTextPair(u"bg_color", ColorToObjectText(bgColor_));
    out += ObjectTextPair(u"coord.lon", ObjectTextReal(coord_.longtuide));
    out += ObjectTextPair(u"visible", ObjectTextBool(visible));
    out += ObjectTextPair(u"flashing", ObjectTextBool(flashing));
    out += ObjectTextPair(u"can_be_removed", ObjectTextBool(can_be_removed));
    // An object without a painter writes an empty section, which reads back
    // as "no painter".
    out += QStringLiteral("<POBJ>");
    // The painter's keys carry "pobj.", so the object's reader parses the whole text, section
    // included, and still finds its own "visible" and colours, not the painter's.
    if (pobj_)
        out += pobj_->toString(true);
    out += QStringLiteral("</POBJ>");
    return out;
}

QString TMapObject::toString(bool includeType) const
{
    QString out = QStringLiteral("|");
    // toString(false) leaves the type out; the labeled object uses it to embed this text after its
    // own type.
    if (includeType)
        out += ObjectTextPair(u"type", ClassName());
    return out + MapObjectText();
}

void TMapObject::ReadMapObjectText(const TMapTexts& labels, const QString& data)
{
    const TPipeKeyValues keys(data);
    // Stored directly: reading is not a move.
    coord_.latuide = keys.Real(Key("coord.lat"), 0);
    coord_.longtuide = keys.Real(Key("coord.lon"), 0);
    visible = ObjectTextToBool(keys.Value(Key("visible")));
    flashing = ObjectTextToBool(keys.Value(Key("flashing")));
    can_be_removed = ObjectTextToBool(keys.Value(Key("can_be_removed")));
    fgColor_ = ColorFromObjectText(keys.Value(Key("fg_color")), 255);
    bgColor_ = ColorFromObjectText(keys.Value(Key("bg_color")), 255);
    // With no <POBJ> section, pobj_ keeps what it had. With one, pobj_ is replaced by what
    // CreatePaintableByType makes of the section's type, and initialised only when that is not
    // null.
    if (const std::optional<QString> section = ObjectTextSection(data, kPainterSection)) {
        // The type is read from the section alone; the outer text has its own type key for the
        // object itself.
        pobj_ = CreatePaintableByType(ObjectTextField(*section, Key("type")));
        if (pobj_)
            pobj_->InitFromString(labels, *section);
    }
}

void TMapObject::InitFromString(const TMapTexts& labels, const QString& data)
{
    ReadMapObjectText(labels, data);
}

QString TMapObject::toKML(const QString& descr) const
{
    // No painter, or an empty painter caption, writes no placemark body at all.
    if (!pobj_ || pobj_->caption().isEmpty())
        return QString();
    return KmlName(pobj_->caption()) + KmlVisibility(visible) + KmlDescription(descr) + KmlStyleUrl(kml_style) +
           KmlLookAt(coord_);
}

QString TLabeledMapObject::LabeledObjectText() const
{
    QString out = ObjectTextPair(u"lbl.dx", IntToStr(lblDiff.x()));
    out += ObjectTextPair(u"lbl.dy", IntToStr(lblDiff.y()));
    // Only the caption is escaped; the reader reverses it with UnescapeObjectCaption.
    out += ObjectTextPair(u"lbl.capt", EscapeObjectText(caption_));
    out += ObjectTextPair(u"lbl.txtcolor", ColorToObjectText(captionTextColor_));
    // The colour runs straight into the object text, which begins with "|".
    out += QStringLiteral("lbl.bgcolor=") + ColorToObjectText(captionColor_);
    out += TMapObject::toString(false);
    // The menu section comes last, after the </POBJ> of the embedded object text.
    if (menu)
        out += QStringLiteral("<MENU>") + MenuToText(Labels(), *menu) + QStringLiteral("</MENU>");
    return out;
}

QString TLabeledMapObject::toString(bool includeType) const
{
    QString out = QStringLiteral("|");
    if (includeType)
        out += ObjectTextPair(u"type", ClassName());
    return out + LabeledObjectText();
}

void TLabeledMapObject::ReadLabeledObjectText(const TMapTexts& labels, const QString& data)
{
    // The map object's keys are read first, and the lbl keys come from the same whole text.
    ReadMapObjectText(labels, data);
    const TPipeKeyValues keys(data);
    SetCaption(UnescapeObjectCaption(keys.Value(Key("lbl.capt"))));
    lblDiff = QPoint(keys.Integer(Key("lbl.dx"), 10), keys.Integer(Key("lbl.dy"), -20));
    captionTextColor_ = ColorFromObjectText(keys.Value(Key("lbl.txtcolor")), kDefaultCaptionTextColor);
    captionColor_ = ColorFromObjectText(keys.Value(Key("lbl.bgcolor")), kDefaultCaptionColor);
    // MenuClear runs whether or not a section follows; menu is set only when the text has one.
    MenuClear();
    if (const std::optional<QString> section = ObjectTextSection(data, kMenuSection)) {
        auto read = std::make_unique<TMapMenuModel>();
        TextToMenu(*section, *read);
        const qsizetype actions = std::min<qsizetype>(labels.menu_actions_array.size(), kMaxMenuIndex + 1);
        for (TMapMenuItem& item : read->items) {
            // A click is bound only when the tag indexes the handler list and MenuHandler accepts
            // the name. Tag 9 binds "MenuOnEditEventClick" with the default list, given
            // kMaxMenuIndex is at least 9; other items keep no action.
            if (item.tag >= 0 && item.tag < actions && MenuHandler(labels.menu_actions_array[item.tag]))
                item.action = labels.menu_actions_array[item.tag];
        }
        menu = std::move(read);
    }
}

void TLabeledMapObject::InitFromString(const TMapTexts& labels, const QString& data)
{
    ReadLabeledObjectText(labels, data);
}

QString TLabeledMapObject::getKMLCaptionAndDescription(const QString& descr) const
{
    // The first line of the caption is the name; the others go before the
    // description. A read caption has its line breaks as "<br>".
    QString name = caption_;
    QString description = descr;
    qsizetype cr = caption_.indexOf(u'\r');
    qsizetype rest = cr + 1;
    const qsizetype br = caption_.indexOf(QStringLiteral("<br>"), 0, Qt::CaseInsensitive);
    // Take caption "Car\r\nSpeed 50" with descr "x": cr is 3 and there is no "<br>", so the LF at
    // 4 moves rest to 5. The name is "Car" and the description "Speed 50<BR>x". For "A<br>B" the
    // tag comes first, so cr becomes 1 and rest 5, giving "A" and "B".
    if (br >= 0 && (cr < 0 || br < cr)) {
        cr = br;
        // The +4 skips the four characters of "<br>", whatever their case.
        rest = br + 4;
    } else if (cr >= 0 && rest < caption_.size() && caption_[rest] == u'\n') {
        ++rest;
    }
    if (cr >= 0) {
        name = caption_.first(cr);
        const QString more = caption_.sliced(rest);
        description = descr.isEmpty() ? more : more + QStringLiteral("<BR>") + descr;
    }
    return KmlNameAndDescription(name, description, timestamp);
}

QString TLabeledMapObject::toKML(const QString& descr) const
{
    // An empty argument falls back to the object's Description. The Point follows the LookAt and
    // gives the placemark its location.
    return getKMLCaptionAndDescription(descr.isEmpty() ? Description : descr) + KmlVisibility(visible) +
           KmlStyleUrl(kml_style) + KmlLookAt(coord_) + KmlPoint(coord_);
}
