/*
 * Tests the pipe-separated text that map objects and their painters are stored in, and the KML
 * placemarks objects export. A text is a run of "|key=value|" fields, a painter sits in a <POBJ>
 * section and a menu in a <MENU> section; helpers escape values, cut sections and look up fields.
 * The tests pin the exact key order each class writes, the defaults readers use for missing or
 * damaged values, that each class reads its own text back unchanged, menu reading with a cap, and
 * that damaged texts still give well-formed KML. The KML fixture fixes the time zone so timestamps
 * convert to UTC predictably.
 */
#include "monitoring/map/MapObjectFactory.h"
#include "monitoring/map/uMapObjectText.h"

#include "core/routes/RouteObjects.h"
#include "monitoring/map/uMapLabels.h"
#include "monitoring/map/uMapObjects.h"
#include "platform/TDateTime.h"
#include "tests/support/lib/MapObjectFixture.h"
#include "tests/support/lib/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include <functional>
#include <limits>
#include <memory>

namespace {

// One shared TMapTexts, built on first use, serves every reader in this file.
const TMapTexts& Texts()
{
    static const TMapTexts texts;
    return texts;
}

// A text written, read into a fresh object of the class it names, written
// again: the same text.
template <class Make>
void ExpectRoundTrip(const QString& text, Make make)
{
    // The class is created from the text's own type field; reading and writing again must give
    // back the text exactly, so any dropped, reordered or reformatted field fails.
    auto copy = make(ObjectTextField(text, QStringLiteral("type")));
    ASSERT_NE(copy, nullptr) << text.toStdString();
    copy->InitFromString(Texts(), text);
    EXPECT_EQ(copy->toString(true), text);
}

// Every line ends in CR LF, matching the line endings toKML writes.
QString Crlf(std::initializer_list<const char*> lines)
{
    QString out;
    for (const char* line : lines)
        out += QString::fromUtf8(line) + QStringLiteral("\r\n");
    return out;
}

TEST(MapObjectText, HelpersEscapeSplitAndFindFields)
{
    // CR, LF and the separator are replaced by tags so that a value can never end its field early.
    EXPECT_EQ(EscapeObjectText(QStringLiteral("a\r\nb|c")), QStringLiteral("a<CR><LF>b<SEP>c"));
    // The text is cut at the first tag, and a text with no tag comes back whole.
    EXPECT_EQ(TextBeforeTag(QStringLiteral("|a=1|<POBJ>x")), QStringLiteral("|a=1|"));
    EXPECT_EQ(TextBeforeTag(QStringLiteral("|a=1|")), QStringLiteral("|a=1|"));
    struct Case {
        const char* name;
        QString text, key, value;
    };
    // A field is found only when it is closed by a separator, and the key must start right after a
    // separator, so "fg_color" never matches inside "pobj.fg_color".
    const Case cases[] = {
        {"last field not closed", QStringLiteral("|a=1|b=2"), QStringLiteral("b"), QString()},
        {"last field closed", QStringLiteral("|a=1|b=2|"), QStringLiteral("b"), QStringLiteral("2")},
        {"a key that is another's tail", QStringLiteral("|pobj.fg_color=1|fg_color=2|"), QStringLiteral("fg_color"),
         QStringLiteral("2")},
        {"only the longer key", QStringLiteral("|pobj.fg_color=1|"), QStringLiteral("fg_color"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ObjectTextField(c.text, c.key), c.value);
    }
    // A section runs to the first closing tag, or to the end when there is none; with no opening
    // tag there is no section.
    EXPECT_EQ(ObjectTextSection(QStringLiteral("x<MENU>a</MENU>b</MENU>"), kMenuSection), QStringLiteral("a"));
    EXPECT_EQ(ObjectTextSection(QStringLiteral("x<MENU>a"), kMenuSection), QStringLiteral("a"));
    EXPECT_EQ(ObjectTextSection(QStringLiteral("x</MENU>"), kMenuSection), std::nullopt);
    EXPECT_TRUE(ObjectTextToBool(QStringLiteral("1")));
    // Only the exact text "1" reads as true.
    for (const char* text : {"0", "true", " 1", "01", "", "2"})
        EXPECT_FALSE(ObjectTextToBool(QString::fromLatin1(text))) << text;
}

TEST(MapObjectText, PaintersWriteTheirKeysInOrder)
{
    TGPSPObject gps;
    gps.angle = 45.3f;
    // A float angle is written through double, so 45.3f becomes 45.2999992370605.
    EXPECT_EQ(gps.toString(true),
              QStringLiteral("|type=TGPSPObject|pobj.caption=|pobj.x=0|pobj.y=0|pobj.size=0|pobj.visible=0|"
                             "pobj.x_diff=0|pobj.y_diff=0|pobj.fg_color=8388608|pobj.bg_color=16711680|"
                             "pobj.arrow_color=16776960|pobj.angle=45.2999992370605|pobj.speed=0|"));
    TSectorPObject sector;
    sector.SetAngles(10, 1e-5f, 2500);
    // toString(false) leaves out the type field; the tiny end angle is written in exponent form.
    EXPECT_EQ(sector.toString(false),
              QStringLiteral("|pobj.caption=|pobj.x=0|pobj.y=0|pobj.size=0|pobj.visible=0|pobj.x_diff=0|"
                             "pobj.y_diff=0|pobj.fg_color=32768|pobj.bg_color=65280|pobj.transp=70|"
                             "pobj.need_repaint=1|pobj.draw_min=1|pobj.distance=2500|pobj.sangle=10|"
                             "pobj.eangle=9.99999974737875E-6|"));
}

TEST(MapObjectText, PaintersReadTheirDefaultsInReaderOrder)
{
    TGPSPObject gps;
    gps.InitFromString(Texts(), QStringLiteral("|type=TGPSPObject|"));
    // Reading an empty text gives the reader's defaults, which differ from what a new painter
    // writes: both colours become 255.
    EXPECT_EQ(gps.fgColor, 255u) << "the painter's reader runs last";
    EXPECT_EQ(gps.bgColor, 255u);
    EXPECT_EQ(gps.arrowColor, 65535u);
    EXPECT_EQ(gps.angle, 0);
    EXPECT_FALSE(gps.visible);

    TSectorPObject sector;
    sector.InitFromString(Texts(), QString());
    EXPECT_EQ(sector.transpStatus, 70);
    EXPECT_EQ(sector.distance, 1000);
    EXPECT_FALSE(sector.drawMinimal);
    EXPECT_FALSE(sector.needRepaint());
    sector.InitFromString(Texts(), QStringLiteral("|pobj.transp=300|pobj.fg_color=-999|pobj.bg_color=x|"));
    // A transparency of 300 is stored as 300 - 256 = 44.
    EXPECT_EQ(sector.transpStatus, 300 - 256);
    sector.InitFromString(Texts(), QStringLiteral("|pobj.distance=1E300|pobj.sangle=-1E300|"));
    // Values beyond the float range are clamped to the largest float, keeping their sign.
    EXPECT_EQ(sector.distance, std::numeric_limits<float>::max()) << "held in the single range";
    EXPECT_EQ(sector.startAngle, -std::numeric_limits<float>::max());
    // An unreadable or negative colour falls back to 255.
    EXPECT_EQ(sector.fgColor, 255u);
    EXPECT_EQ(sector.bgColor, 255u);

    TPaintableObject plain;
    plain.InitFromString(Texts(), QStringLiteral("|pobj.caption=A|pobj.x=12|pobj.y=9|pobj.size=4|pobj.visible=1|"
                                                 "pobj.x_diff=-3|pobj.y_diff=7|pobj.fg_color=16711680|"));
    EXPECT_EQ(plain.caption(), QStringLiteral("A"));
    EXPECT_EQ(plain.lblSize(), QPoint(12, 9));
    EXPECT_EQ(plain.captionPos(), QPoint(-3, 7));
    // The text value 16711680 reads as 0x0000FF: the text holds colours with their first and third
    // bytes swapped.
    EXPECT_EQ(plain.fgColor, 0x0000FFu);
    EXPECT_TRUE(plain.visible);
}

TEST(MapObjectText, EveryClassComesBackThroughItsText)
{
    auto makePainter = [](const QString& type) { return CreatePaintableByType(type); };
    TPaintableObject plain;
    // A Cyrillic caption checks that text outside ASCII survives the trip.
    plain.setCaption(QStringLiteral("Кола 7"));
    plain.size = 4;
    plain.visible = true;
    plain.fgColor = 0x123456;
    plain.bgColor = 0xFF0000;
    plain.setCaptionPos(QPoint(-4, 6));
    ExpectRoundTrip(plain.toString(true), makePainter);
    TGPSPObject gps;
    gps.angle = 271.5f;
    gps.speed = 0.1f;
    gps.arrowColor = 0x00FF00;
    ExpectRoundTrip(gps.toString(true), makePainter);
    TSectorPObject sector;
    sector.SetAngles(-30, 45.3f, 1e16f);
    sector.transpStatus = 200;
    sector.drawMinimal = false;
    ExpectRoundTrip(sector.toString(true), makePainter);

    auto makeObject = [](const QString& type) { return CreateMapObjectByType(type, nullptr); };
    TMapObject obj(nullptr, true);
    obj.SetCoord(MapPoint(42.6959, -23.0001));
    obj.SetColor(0x0000FF, 0xFF0000);
    obj.can_be_removed = false;
    ExpectRoundTrip(obj.toString(true), makeObject);
    obj.SetPaintObject(std::make_unique<TGPSPObject>());
    ExpectRoundTrip(obj.toString(true), makeObject);
    // With no painter an empty <POBJ></POBJ> section is written, and reading it leaves the new
    // object without a painter.
    obj.SetPaintObject(nullptr);
    ExpectRoundTrip(obj.toString(true), makeObject);
    auto bare = makeObject(QStringLiteral("TMapObject"));
    bare->InitFromString(Texts(), obj.toString(true));
    EXPECT_EQ(bare->pobj(), nullptr) << "an object without a painter reads back without one";

    TLabeledMapObject labelled(nullptr, true);
    // Coordinates near the ends of their range must come back with the same digits.
    labelled.SetCoord(MapPoint(1e-5, 179.999999));
    labelled.SetCaption(QStringLiteral("<b>Път</b> 1"));
    labelled.lblDiff = QPoint(-7, 33);
    labelled.SetCaptionColor(0x00ABCDEF);
    labelled.SetCaptionTextColor(0x000000FF);
    labelled.flashing = false;
    ExpectRoundTrip(labelled.toString(true), makeObject);
    labelled.MenuAddMapItems();
    ExpectRoundTrip(labelled.toString(true), makeObject);
    labelled.SetPaintObject(std::make_unique<TSectorPObject>());
    ExpectRoundTrip(labelled.toString(true), makeObject);
}

TEST(MapObjectText, ObjectsWriteTheirKeysInOrder)
{
    TMapObject obj(nullptr, true);
    obj.SetCoord(MapPoint(42.6959, 23.3219));
    obj.SetColor(0x0000FF, 0xFF0000);
    // coord.lat comes before the colours and coord.lon after them, and the painter section is
    // closed by </POBJ>.
    EXPECT_EQ(obj.toString(true),
              QStringLiteral("|type=TMapObject|coord.lat=42.6959|fg_color=16711680|bg_color=255|coord.lon=23.3219|"
                             "visible=1|flashing=1|can_be_removed=1|<POBJ>|type=TPaintableObject|pobj.caption=|"
                             "pobj.x=0|pobj.y=0|pobj.size=5|pobj.visible=1|pobj.x_diff=0|pobj.y_diff=0|"
                             "pobj.fg_color=16711680|pobj.bg_color=255|</POBJ>"));

    TLabeledMapObject labelled(nullptr, true);
    labelled.SetCaption(QStringLiteral("a\r\nb|c"));
    labelled.SetPaintObject(nullptr);
    EXPECT_EQ(labelled.toString(true),
              QStringLiteral("|type=TLabeledMapObject|lbl.dx=10|lbl.dy=-20|lbl.capt=a<CR><LF>b<SEP>c|"
                             "lbl.txtcolor=0|lbl.bgcolor=12910591|coord.lat=0|fg_color=0|bg_color=0|coord.lon=0|"
                             "visible=1|flashing=1|can_be_removed=1|<POBJ></POBJ>"));
    // The caption is one field and comes back readable.
    TLabeledMapObject read(nullptr, true);
    read.InitFromString(Texts(), labelled.toString(true));
    // Reading turns CR LF into <br> and the separator tag back into "|", so the caption is one
    // readable field.
    EXPECT_EQ(read.Caption(), QStringLiteral("a<br>b|c"));
}

TEST(MapObjectText, ObjectReadersGiveTheirDefaults)
{
    TLabeledMapObject obj(nullptr, true);
    obj.SetCoord(MapPoint(1, 2));
    obj.SetCaption(QStringLiteral("old"));
    obj.MenuAddMapItems();
    TPaintableObject* painter = obj.pobj();
    // Every field missing from the text goes back to its default: coordinate 0,0, can_be_removed
    // false, empty caption, label offset 10,-20, default caption colours.
    obj.InitFromString(Texts(), QStringLiteral("|visible=true|flashing=1|fg_color=-999|bg_color=65280|"));
    EXPECT_EQ(obj.Coord(), MapPoint(0, 0));
    EXPECT_FALSE(obj.visible) << "only \"1\" is true";
    EXPECT_TRUE(obj.flashing);
    EXPECT_FALSE(obj.can_be_removed);
    // fg_color -999 falls back to 255, as it does for painters.
    EXPECT_EQ(obj.fgColor(), 255u);
    EXPECT_EQ(obj.bgColor(), 0x00FF00u);
    EXPECT_EQ(obj.pobj(), painter) << "without a painter section the painter stays";
    EXPECT_EQ(obj.Caption(), QString());
    EXPECT_EQ(obj.lblDiff, QPoint(10, -20));
    EXPECT_EQ(obj.CaptionColor(), kDefaultCaptionColor);
    EXPECT_EQ(obj.CaptionTextColor(), 0u);
    // With no menu section the object's menu is removed.
    EXPECT_EQ(obj.Menu(), nullptr) << "the menu is cleared";

    struct Case {
        const char* name;
        const char* text;
        const char* painter;  // class name, or none
    };
    // A section must name a known class to give a painter, and only the text before the first
    // closing tag counts; a section left open still gives its painter.
    const Case cases[] = {
        {"unknown painter class", "|<POBJ>|type=TCarPainter|pobj.size=3|</POBJ>", nullptr},
        {"section without a type", "|<POBJ>|pobj.size=3|</POBJ>", nullptr},
        {"the first closing tag ends the section", "|<POBJ>|pobj.size=3|</POBJ>|type=TGPSPObject|", nullptr},
        {"GPS painter", "|<POBJ>|type=TGPSPObject|pobj.size=3|</POBJ>", "TGPSPObject"},
        {"section without a closing tag", "|<POBJ>|type=TSectorPObject|", "TSectorPObject"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMapObject target(nullptr, true);
        target.InitFromString(Texts(), QString::fromLatin1(c.text));
        if (c.painter) {
            ASSERT_NE(target.pobj(), nullptr);
            EXPECT_EQ(target.pobj()->ClassName(), QString::fromLatin1(c.painter));
        } else {
            EXPECT_EQ(target.pobj(), nullptr);
        }
    }
}

TEST(MapObjectText, MenusAreWrittenWithTheirActionsAndReadCapped)
{
    TMapMenuModel menu;
    const std::pair<QString, int> items[] = {{QStringLiteral("Премахни от картата"), 0}, {QStringLiteral("-"), 2},
                                             {QStringLiteral("X"), 300}, {QStringLiteral("Y"), -1},
                                             {QStringLiteral("Z"), 9}};
    for (const auto& [caption, tag] : items) {
        TMapMenuItem item;
        item.caption = caption;
        item.tag = tag;
        menu.items.push_back(item);
    }
    // count holds the highest index, so five items write 4 and an empty menu writes -1. A click
    // name is written only for tags with a handler, with "-" for the separator.
    EXPECT_EQ(MenuToText(Texts(), menu),
              QStringLiteral("|count=4|0.caption=Премахни от картата|0.tag=0|0.click=MenuOnRemoveEventClick|"
                             "1.caption=-|1.tag=2|1.click=-|2.caption=X|2.tag=300|3.caption=Y|3.tag=-1|"
                             "4.caption=Z|4.tag=9|4.click=MenuOnEditEventClick|"));
    EXPECT_EQ(MenuToText(Texts(), TMapMenuModel{}), QStringLiteral("|count=-1|"));

    struct Case {
        const char* name;
        QString text;
        std::size_t items;
    };
    // A missing or unreadable count reads as 0 and gives one item, count 1 gives two items, and a
    // huge count is capped at 256.
    const Case cases[] = {
        {"negative count", QStringLiteral("|count=-1|"), 0},
        {"no count: one empty item", QString(), 1},
        {"unreadable count", QStringLiteral("|count=x|"), 1},
        {"count is the highest index", QStringLiteral("|count=1|0.caption=A|0.tag=3|"), 2},
        {"hostile count", QStringLiteral("|count=2147483647|"), 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMapMenuModel read;
        TextToMenu(c.text, read);
        ASSERT_EQ(read.items.size(), c.items);
        if (!read.items.empty()) {
            EXPECT_EQ(read.items.back().caption, QString());
            EXPECT_EQ(read.items.back().tag, -1);
            // Items read this way have no caption, tag -1 and no handler.
            EXPECT_EQ(read.items.back().action, QString()) << "read items get no handler";
        }
    }
    TMapMenuModel two;
    TextToMenu(QStringLiteral("|count=1|0.caption=A|0.tag=3|"), two);
    EXPECT_EQ(two.items[0].caption, QStringLiteral("A"));
    EXPECT_EQ(two.items[0].tag, 3);
}

TEST(MapObjectText, ReadMenusBindTheObjectsOwnHandlersByTag)
{
    LayeredFakeView view;
    TLabeledMapObject obj(&view, true);
    obj.SetCoord(MapPoint(42.5, 23.5));
    // Reading a menu through an object binds each item to that class's own handler by tag: tag 3
    // gets the zoom-in handler, while tags 9, 2 and 99 get none here.
    obj.InitFromString(view.map_labels,
                       QStringLiteral("|coord.lat=42.5|coord.lon=23.5|can_be_removed=1|<MENU>|count=3|0.caption=In|0.tag=3|"
                                      "1.caption=Edit|1.tag=9|2.caption=-|2.tag=2|3.caption=Far|3.tag=99|</MENU>"));
    ASSERT_NE(obj.Menu(), nullptr);
    const std::vector<TMapMenuItem>& items = obj.Menu()->items;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].action, QStringLiteral("MenuOnZoomInClick"));
    EXPECT_EQ(items[1].action, QString()) << "this class has no edit handler";
    EXPECT_EQ(items[2].action, QString());
    EXPECT_EQ(items[3].action, QString());
    // The first item stands where the standard menu has "remove", so it is
    // enabled as the object may be removed.
    view.calls.clear();
    // The fake view picks item 0 on the first ShowMenu and item 1 on the second; only the first
    // has an action, and it zooms to the object's coordinate.
    view.menuChoices = {0, 1};
    obj.ShowMenu(0, 0);
    obj.ShowMenu(0, 0);
    EXPECT_EQ(view.calls, QStringList{QStringLiteral("zoomInMap(42.50000,23.50000)")});
    obj.can_be_removed = false;
    view.menuChoices = {0};
    obj.ShowMenu(0, 0);
    // With can_be_removed false, item 0 is disabled and choosing it adds no call.
    EXPECT_EQ(view.calls.size(), 1) << "a disabled item runs nothing";
}

bool KmlIsWellFormed(const QString& kml)
{
    // toKML returns only the children of a placemark, so the fragment is wrapped in one element
    // before it is parsed.
    QXmlStreamReader reader(QStringLiteral("<Placemark>") + kml + QStringLiteral("</Placemark>"));
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

TEST(MapObjectText, DamagedTextsReadPaintAndWriteWellFormedKml)
{
    // One good text, cut short at every length and damaged at every place.
    TLabeledMapObject good(nullptr, true);
    good.SetCoord(MapPoint(42.5, 23.5));
    good.SetCaption(QStringLiteral("Кола <b>7</b>\r\nred & blue"));
    auto gps = std::make_unique<TGPSPObject>();
    gps->setCaption(QStringLiteral("g"));
    gps->speed = 30;
    good.SetPaintObject(std::move(gps));
    good.MenuAddMapItems();
    good.timestamp = EncodeDateTime(2026, 3, 29, 3, 30, 0);
    const QString sample = good.toString(true);
    std::vector<QString> texts;
    // Every prefix of the good text, from empty to whole, is tried.
    for (qsizetype n = 0; n <= sample.size(); ++n)
        texts.push_back(sample.first(n));
    const QString damage[] = {QStringLiteral("|"), QStringLiteral("<"), QStringLiteral("="), QStringLiteral("]]>"),
                              QStringLiteral("\r"), QStringLiteral("99999999999"), QStringLiteral("</POBJ>")};
    // Each damaging piece is also inserted at every third position of the text.
    for (qsizetype at = 0; at < sample.size(); at += 3) {
        for (const QString& d : damage)
            texts.push_back(sample.first(at) + d + sample.sliced(at));
    }
    QImage image = Picture(200, 200);
    for (const QString& text : texts) {
        TLabeledMapObject obj(nullptr, true);
        obj.InitFromString(Texts(), text);
        // The description passed in holds "]]>" and "&", which must not break the CDATA block or
        // the markup.
        const QString kml = obj.toKML(QStringLiteral("d ]]> &"));
        ASSERT_TRUE(KmlIsWellFormed(kml)) << text.toStdString();
        // Calls the base class's toKML directly, so its own output is checked as well as the
        // override's.
        ASSERT_TRUE(KmlIsWellFormed(static_cast<const TMapObject&>(obj).TMapObject::toKML(QString()))) << text.toStdString();
        // Painting any object read from damaged text must not fail.
        PaintOnce(obj, image, RoundMapRect(), 1, 400, 300);
        TLabeledMapObject again(nullptr, true);
        again.InitFromString(Texts(), obj.toString(true));
        // After one read the text is settled: a second read and write gives the same text.
        ASSERT_EQ(again.toString(true), obj.toString(true)) << text.toStdString();
    }
}

// --- KML ---------------------------------------------------------------------------

class Kml : public ::testing::Test {
protected:
    Kml() : obj(nullptr, true)
    {
        obj.SetCoord(MapPoint(42.6959, 23.3219));
        obj.SetCaption(QStringLiteral("Truck 7"));
    }

    // Fixes a zone whose offset from UTC is two hours in winter and three in summer, which the
    // timestamp tests depend on.
    ScopedTimeZone zone{"Europe/Sofia"};
    TLabeledMapObject obj;
};

// Shared tail of each placemark; coordinates are written longitude first.
const char* const kLookAtAndPoint[] = {
    "      <LookAt>",
    "        <longitude>23.3219</longitude>",
    "        <latitude>42.6959</latitude>",
    "        <altitude>0</altitude>",
    "        <range>3000</range>",
    "        <tilt>60</tilt>",
    "        <heading>0</heading>",
    "      </LookAt>",
    "      <Point>",
    "        <coordinates>23.3219,42.6959</coordinates>",
    "      </Point>",
};

QString LookAtAndPoint()
{
    QString out;
    for (const char* line : kLookAtAndPoint)
        out += QString::fromLatin1(line) + QStringLiteral("\r\n");
    return out;
}

TEST_F(Kml, LabelledObjectWithoutTimeStamp)
{
    // Without a timestamp no TimeStamp element is written, and the description argument is wrapped
    // in CDATA with a space on each side.
    EXPECT_EQ(obj.toKML(QStringLiteral("Speed 50 km/h")), Crlf({
                                                              "      <name>Truck 7</name>",
                                                              "      <description>",
                                                              "        <![CDATA[ Speed 50 km/h ]]>",
                                                              "      </description>",
                                                              "      <visibility>1</visibility>",
                                                          }) + LookAtAndPoint());
}

TEST_F(Kml, TimeStampIsOneUtcInstant)
{
    // 01:30 local in winter is the evening before in UTC; in summer the
    // offset is three hours.
    obj.timestamp = EncodeDateTime(2026, 1, 2, 1, 30, 15);
    // With an empty argument the stored Description is used instead, and a hidden object writes
    // visibility 0.
    obj.Description = QStringLiteral("stored");
    obj.visible = false;
    EXPECT_EQ(obj.toKML(QString()), Crlf({
                                        "      <name>Truck 7</name>",
                                        "      <description>",
                                        "        <![CDATA[ stored ]]>",
                                        "      </description>",
                                        "      <TimeStamp><when>2026-01-01T23:30:15Z</when></TimeStamp>",
                                        "      <visibility>0</visibility>",
                                    }) + LookAtAndPoint());
    obj.timestamp = EncodeDateTime(2026, 7, 3, 12, 0, 0);
    EXPECT_TRUE(obj.toKML(QString()).contains(QStringLiteral("<when>2026-07-03T09:00:00Z</when>")));
}

TEST_F(Kml, StyleAndCaptionLines)
{
    obj.kml_style = QStringLiteral("truck");
    obj.SetCaption(QStringLiteral("Line 1\r\nLine 2\rLine 3"));
    // The first caption line becomes the name; the other lines, split at CR LF or a lone CR, go
    // into the description joined by <BR>, ahead of the argument. styleUrl gets a leading "#".
    EXPECT_EQ(obj.toKML(QStringLiteral("D")), Crlf({
                                                  "      <name>Line 1</name>",
                                                  "      <description>",
                                                  "        <![CDATA[ Line 2<BR>Line 3<BR>D ]]>",
                                                  "      </description>",
                                                  "      <visibility>1</visibility>",
                                                  "      <styleUrl>#truck</styleUrl>",
                                              }) + LookAtAndPoint());
    // A caption read back has its breaks as markup: the same split.
    obj.SetCaption(QStringLiteral("Line 1<br>Line 2"));
    EXPECT_TRUE(obj.toKML(QString()).startsWith(Crlf({
        "      <name>Line 1</name>",
        "      <description>",
        "        <![CDATA[ Line 2 ]]>",
    })));
}

TEST_F(Kml, PlainObjectWritesItsPaintersCaption)
{
    TMapObject plain(nullptr, true);
    plain.SetCoord(MapPoint(42.6959, 23.3219));
    // A plain object takes its name from its painter's caption, and with no caption it writes
    // nothing at all.
    EXPECT_EQ(plain.toKML(QStringLiteral("x")), QString()) << "no caption, no placemark";
    plain.pobj()->setCaption(QStringLiteral("P"));
    plain.kml_style = QStringLiteral("s");
    QString lookAt;
    for (int i = 0; i < 8; ++i)
        lookAt += QString::fromLatin1(kLookAtAndPoint[i]) + QStringLiteral("\r\n");
    // A plain object writes visibility before the description and ends with LookAt alone, the
    // first eight shared lines, without a Point.
    EXPECT_EQ(plain.toKML(QStringLiteral("a\rb")), Crlf({
                                                       "      <name>P</name>",
                                                       "      <visibility>1</visibility>",
                                                       "      <description>",
                                                       "        <![CDATA[ a<BR>b ]]>",
                                                       "      </description>",
                                                       "      <styleUrl>#s</styleUrl>",
                                                   }) + lookAt);
}

TEST_F(Kml, MarkupAndForbiddenCharactersStayWellFormed)
{
    // A control character and a lone surrogate may not appear in XML, while "&" and markup must be
    // escaped and come back as written.
    obj.SetCaption(QStringLiteral("A & <b>B</b>\x01") + QChar(0xD800));
    obj.kml_style = QStringLiteral("s<1>");
    const QString kml = obj.toKML(QStringLiteral("x ]]> y\x02"));
    const QString document = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                            "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark>\r\n") +
                             kml + QStringLiteral("</Placemark></Document></kml>\r\n");
    QXmlStreamReader reader(document);
    QString name, description, coordinates, style;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == u"name")
            name = reader.readElementText();
        else if (reader.name() == u"description")
            description = reader.readElementText();
        else if (reader.name() == u"coordinates")
            coordinates = reader.readElementText();
        else if (reader.name() == u"styleUrl")
            style = reader.readElementText();
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(name, QStringLiteral("A & <b>B</b>"));
    // The description's "]]>" must survive the CDATA block and come back intact.
    EXPECT_EQ(description.trimmed(), QStringLiteral("x ]]> y"));
    EXPECT_EQ(coordinates, QStringLiteral("23.3219,42.6959"));
    EXPECT_EQ(style, QStringLiteral("#s<1>"));
}

TEST(MapObjectText, RouteReaderReadsAPolygonTextAsTheMapReaderDoes)
{
    // A drawn polygon as stored on the server: its vertices, then the
    // captioned object's text with an escaped caption.
    TLabeledMapObject drawn(nullptr, true);
    drawn.SetCaption(QStringLiteral("Yard\r\nNorth|2"));
    drawn.SetCoord(MapPoint(42.000005, 23.5));
    const std::vector<TMapPoint> vertices = {MapPoint(42, 23), MapPoint(42, 24.000015), MapPoint(43.123456789, 23)};
    // Vertices are written as objectsCount and coord.<i>.lat/lon fields ahead of the object's own
    // fields, using the same number format as the object text.
    QString text = QStringLiteral("|objectsCount=") + IntToStr(qint64(vertices.size()));
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        text += QStringLiteral("|coord.%1.lat=").arg(i) + ObjectTextReal(vertices[i].latuide);
        text += QStringLiteral("|coord.%1.lon=").arg(i) + ObjectTextReal(vertices[i].longtuide);
    }
    text += drawn.toString(false);

    TLabeledMapObject mapRead(nullptr, true);
    mapRead.InitFromString(Texts(), text);
    TTrUserPolygonObject routeRead;
    routeRead.InitFromString(text);
    // The route reader's title must equal the map reader's caption, breaks and separator included.
    EXPECT_EQ(routeRead.title, mapRead.Caption());
    EXPECT_EQ(routeRead.title, QStringLiteral("Yard<br>North|2"));
    const TPipeKeyValues keys(text);
    ASSERT_EQ(routeRead.cVertices, ReadObjectsCount(keys));
    ASSERT_EQ(routeRead.prgrtVertice.size(), vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        SCOPED_TRACE(i);
        // Vertices are converted to units, longitude first.
        EXPECT_EQ(routeRead.prgrtVertice[i],
                  (TUnitPoint{DegreesToUnits(vertices[i].longtuide), DegreesToUnits(vertices[i].latuide)}));
    }
    // The vertex keys do not disturb the object's own coord.lat and coord.lon.
    EXPECT_EQ(mapRead.Coord(), MapPoint(42.000005, 23.5));
}

}  // namespace
