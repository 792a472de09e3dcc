#pragma once
// The flat text of map objects ("|key=value|" fields, the painter in a
// "<POBJ>" section, the popup menu in a "<MENU>" section) and the pieces of
// the KML placemark a captioned object writes. The same text travels between
// sessions and, as layer texts, to and from the server, whose route and
// geofence readers (core/routes/RouteObjects.h) read the same keys: the field
// reader, the real-number writer and the caption unescaping are core's.
// The text and KML members of the painters and of TMapObject and
// TLabeledMapObject are defined in this unit's source.

#include "core/base/Geo.h"
#include "core/routes/RouteObjects.h"
#include "monitoring/map/MapMenuModel.h"

#include <QString>
#include <QStringView>

#include <optional>

class TMapTexts;

// A field's value: the text after the first "|" + key + "=" up to the next
// "|"; empty when absent or not closed. Readers of a whole object parse the
// text once with TPipeKeyValues, which gives the same values.
inline QString ObjectTextField(const QString& text, const QString& key)
{
    return GetPipeKeyValue(text, key);
}

// The text before the first "<"; the whole text without one.
QString TextBeforeTag(const QString& text);

// Every CR becomes "<CR>", every LF "<LF>", every "|" "<SEP>". The readers
// undo it with UnescapeObjectCaption (core).
QString EscapeObjectText(const QString& text);

// "1" or "0".
QString ObjectTextBool(bool value);
// True only for exactly "1".
bool ObjectTextToBool(const QString& text);

// A key and its value closed by "|": "key=value|".
QString ObjectTextPair(QStringView key, const QString& value);

// The text of a section "<name>" … "</name>": after the first opening tag up
// to the first closing tag after it (to the end without one); none without an
// opening tag.
std::optional<QString> ObjectTextSection(const QString& text, QStringView name);

// The section tags.
inline constexpr QStringView kPainterSection = u"POBJ";
inline constexpr QStringView kMenuSection = u"MENU";

// The most menu items a menu text makes: tags are single bytes.
constexpr int kMaxMenuIndex = 255;

// "|count=" highest index "|", then per item "i.caption=…|i.tag=…" and, when
// the tag is an index of the texts' menu_actions_array (at most 255),
// "|i.click=" that action name, then "|". Captions are written as they are.
QString MenuToText(const TMapTexts& texts, const TMapMenuModel& menu);
// Appends the items of a menu text: count (default 0, at most 255; a
// negative count adds nothing) is the highest index; each item's caption and
// tag (default -1). The items get no handler.
void TextToMenu(const QString& text, TMapMenuModel& menu);

// --- KML ---------------------------------------------------------------------

// Lines of a placemark's inside end with CR LF.
inline constexpr QStringView kKmlLineEnd = u"\r\n";
// Blanks before an element of the placemark and before a nested one.
constexpr int kKmlIndent = 6;
constexpr int kKmlNestedIndent = 8;

// The text without the characters XML does not allow (controls other than
// TAB, CR and LF, lone surrogates, U+FFFE and U+FFFF).
QString KmlAllowedText(const QString& text);
// The text for an element's content: &, < and > escaped, forbidden
// characters left out.
QString KmlEscape(const QString& text);
// The text inside a CDATA section: every "]]>" split across two sections,
// forbidden characters left out.
QString KmlCData(const QString& text);
// `indent` blanks, the text and CR LF.
QString KmlLine(int indent, const QString& text);
// "      <name>…</name>".
QString KmlName(const QString& name);
// The description block, every CR as "<BR>", in a CDATA section.
QString KmlDescription(const QString& description);
// The time-stamp line of a local time (TDateTime); empty for 0.
QString KmlTimeStamp(double localTime);
// KmlName, KmlDescription and KmlTimeStamp.
QString KmlNameAndDescription(const QString& name, const QString& description, double localTime);
// "      <visibility>1</visibility>" or 0.
QString KmlVisibility(bool visible);
// "      <styleUrl>#style</styleUrl>"; empty for no style.
QString KmlStyleUrl(const QString& style);
// The look-at block at a point.
QString KmlLookAt(const TMapPoint& at);
// The point element of a position.
QString KmlPoint(const TMapPoint& at);
// "yyyy-mm-ddThh:nn:ssZ": the UTC instant of a local time stamp (TDateTime),
// through the time-zone database.
QString KmlUtcTime(double localTime);
