/*
 * Tests the object row renderer: how a status colour text maps to an input image, where the status
 * icon line places its eight icons, which image and hint each icon takes from the event and the
 * profile, and how a whole row card is drawn into a cell. The card tests draw through Draw. It
 * paints into a larger picture filled with a marker colour at a fixed cell corner, checks that
 * every pixel outside the cell still holds that colour, and returns the cell's pixels with the
 * hint records. The icons and grounds use flat colours, so RowsWith and AnyPixel can find drawn
 * parts by exact pixel value.
 */
#include "monitoring/objectlist/ObjectRowRenderer.h"

#include "core/texts/uLabels.h"
#include "monitoring/host/MonitoringPictures.h"
#include "tests/support/lib/ProfileEventBuilders.h"
#include "tests/support/lib/ScopedLocale.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Many pixel positions below are measured from this width, for example the outline at x 274 and
// the service column at kCardWidth - (kServiceImageSide + 3).
constexpr int kCardWidth = 275;
// Cards are drawn into a larger picture at this cell corner, so every test
// also sees that a card lands in its cell and nowhere else.
const QPoint kCellCorner(7, 90);
// No test expects this colour inside a card, so any pixel outside the cell that differs from it
// was painted by the renderer.
const QRgb kPictureGround = qRgb(0x12, 0x34, 0x56);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kIconRed = qRgb(255, 0, 0);

QFont TestFont()
{
    // Set on the painter before drawing, so text layout does not depend on the application's
    // default font.
    return QFont(QStringLiteral("DejaVu Sans"), 8);
}

// A square icon of one flat colour, so its pixels are easy to find.
QImage FlatIcon(QRgb colour = kIconRed, int side = kCarImageSide)
{
    // Filled with one opaque colour, so every pixel of the drawn icon matches that colour exactly.
    QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
    icon.fill(colour);
    return icon;
}

struct DrawnCard {
    QImage card;  // the cell's pixels
    THintRecords hints;
    // Starts true and is cleared by the first pixel outside the cell that is not the ground
    // colour.
    bool outsideUntouched = true;
};

DrawnCard Draw(const TObjectRow& row, int height, const TUserInfo& profile = TUserInfo(),
               const TCarEvent& event = TCarEvent())
{
    // The picture is 20 px wider and 200 px taller than the card. With the corner at (7, 90), the
    // cell's right edge at 282 and bottom at 90 + height both stay inside it, with ground on every
    // side.
    QImage picture(kCardWidth + 20, height + 200, QImage::Format_RGB32);
    picture.fill(kPictureGround);
    const QRect cell(kCellCorner, QSize(kCardWidth, height));
    DrawnCard drawn;
    {
        // The painter lives in its own block so painting ends when it is destroyed, before any
        // pixel is read back.
        QPainter painter(&picture);
        painter.setFont(TestFont());
        // Here the cell width and the width argument are both kCardWidth.
        drawn.hints = DrawObjectRow(painter, cell, kCardWidth, row, profile, event);
    }
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (!cell.contains(x, y) && picture.pixel(x, y) != kPictureGround)
                drawn.outsideUntouched = false;
    // The copy is relative to the cell, so the tests use card coordinates from 0 to kCardWidth -
    // 1.
    drawn.card = picture.copy(cell);
    return drawn;
}

// Rows of `card` between x0 and x1 (inclusive) holding a pixel of `colour`.
std::vector<int> RowsWith(const QImage& card, int x0, int x1, QRgb colour)
{
    // Scans the rows top to bottom and breaks after the first match in a row, so each row appears
    // at most once and in ascending order; the result is empty when the colour never occurs.
    std::vector<int> rows;
    for (int y = 0; y < card.height(); ++y)
        for (int x = x0; x <= x1; ++x)
            if (card.pixel(x, y) == colour) {
                rows.push_back(y);
                break;
            }
    return rows;
}

bool AnyPixel(const QImage& card, const QRect& area, const std::function<bool(QRgb)>& test)
{
    // QRect's right() and bottom() are inclusive: QRect(10, 2, 255, 1) scans x 10 to 264 on row 2
    // only.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(card.pixel(x, y)))
                return true;
    return false;
}

// From the cases, each two-digit hex pair is one channel, and a value below 100 counts as low.
// 646464 is 100 per channel, so it reads as white, while 636363 is 99 and reads as cyan. ff8000
// has red 255, green 128 and blue 0, which gives yellow. A pair that is not hex, or is missing,
// reads as 0, so FFFF is yellow and the empty text is cyan.
TEST(StatusColorImageIndex, ReadsTheOnColourAsRedGreenBlueClasses)
{
    struct Case {
        const char* colour;
        int image;
    };
    const Case cases[] = {
        {"00FF00", kInputGreenImage},   {"0000FF", kInputBlueImage},
        {"FFFF00", kInputYellowImage},  {"FF0000", kInputRedImage},
        {"FF00FF", kInputMagentaImage}, {"00FFFF", kInputCyanImage},
        {"000000", kInputCyanImage},                                   // all low reads as cyan too
        {"FFFFFF", kInputWhiteImage},   {"646464", kInputWhiteImage},  // 100 is not low
        {"636363", kInputCyanImage},                                   // 99 is
        {"ZZ00FF", kInputBlueImage},  // a pair that is no hex reads 0
        {"ff8000", kInputYellowImage},  {"", kInputCyanImage},
        {"FFFF", kInputYellowImage},  // a missing pair reads 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        EXPECT_EQ(StatusColorImageIndex(QString::fromLatin1(c.colour)), c.image);
    }
}

// Slots lie 22 px apart starting at x 40, so slot i starts at 40 + 22 * i. Every icon keeps its
// own slot even when the others are off: d2 alone still sits at 172, the seventh slot. Each hint
// rectangle is 20 by 20 with its top at 37 in this 60 px card.
TEST(StatusIconLine, PlacesEachIconAtItsFixedPlaceWithItsHintRectangle)
{
    struct Case {
        const char* name;
        QString flags;
        std::vector<int> lefts;
    };
    const Case cases[] = {
        {"all eight", kAllListIcons, {40, 62, 84, 106, 128, 150, 172, 194}},
        {"only the second input keeps its place", QStringLiteral("d2"), {172}},
        {"ignition and third input", QStringLiteral("ign|d3"), {40, 194}},
        {"none", QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list-icon flags pick which icons are drawn; an empty text gives no icons and no
        // hints.
        const TUserInfo profile = ProfileBuilder().ListIcons(c.flags);
        QImage card(kCardWidth, 60, QImage::Format_RGB32);
        card.fill(kWhite);
        QPainter painter(&card);
        const THintRecords hints =
            DrawStatusIconLine(painter, card.size(), profile, EventBuilder());
        painter.end();
        // There is one hint for each drawn icon, in slot order, which the index-by-index
        // comparison relies on.
        ASSERT_EQ(hints.size(), qsizetype(c.lefts.size()));
        for (size_t i = 0; i < c.lefts.size(); ++i) {
            const QRect r = hints[qsizetype(i)].rect;
            // Left and top inclusive, right and bottom exclusive.
            EXPECT_EQ((std::array{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}),
                      (std::array{c.lefts[i], 37, c.lefts[i] + 20, 57}));
        }
    }
}

// The ignition's hint uses the first digital input's on and off captions. Each input's on image
// comes from its profile colour through StatusColorImageIndex, and an input that is off shows
// white with its off caption. With these engine volts, ignition with 12.9 V is on but 12.8 V is
// off, so the engine needs more than 12.8 V. Volts are written with one decimal: 10 as 10.0 and
// 28.25 as 28.3. A value matching several bands takes the first, and a band's bounds count as
// inside it.
TEST(StatusIconLine, PicksImagesAndHintsFromTheEventAndTheProfile)
{
    const TApplicationTexts& texts = ApplicationTexts();
    const QString acc = texts.label_track_Acc();
    const QString bat = texts.label_track_Bat();
    const ProfileBuilder base =
        ProfileBuilder()
            .ListIcons(kAllListIcons)
            .AccumulatorBands({{10, 11.9}, {12, 13}, {12.5, 14}})
            .BatteryBands({{3.5, 4.2}})
            .EngineVolts(13, 12.8)
            .DigitalInput(1, QStringLiteral("Контакт"), QStringLiteral("Контакт вкл."),
                          QStringLiteral("Контакт изкл."), QStringLiteral("00FF00"))
            .DigitalInput(2, QStringLiteral("Врата"), QStringLiteral("Отворена"),
                          QStringLiteral("Затворена"), QStringLiteral("FFFF00"))
            .DigitalInput(3, QStringLiteral("Хладилник"), QStringLiteral("Работи"),
                          QStringLiteral("Спрян"), QStringLiteral("00FFFF"));
    // Copies the builder, so base keeps its settings for the other cases.
    const TUserInfo engineFromIgnition = ProfileBuilder(base).EngineFromIgnition();

    struct Expect {
        int x;
        int image;
        QString hint;
    };
    struct Case {
        const char* name;
        TUserInfo profile;
        TCarEvent event;
        std::vector<Expect> expected;  // the icons named, by place
    };
    const Case cases[] = {
        {"ignition on, engine above the stop volts, inputs on",
         base,
         EventBuilder().Ignition(true).Accumulator(12.9).Inputs(true, true, true),
         {{40, kIgnitionOnImage, QStringLiteral("Контакт вкл.")},
          {62, kEngineOnImage,
           texts.label_track_Engine() + QStringLiteral(" - ") + texts.label_track_On()},
          {150, kInputGreenImage, QStringLiteral("Контакт вкл.")},
          {172, kInputYellowImage, QStringLiteral("Отворена")},
          {194, kInputCyanImage, QStringLiteral("Работи")}}},
        {"inputs off show white and their off captions",
         base,
         EventBuilder(),
         {{40, kIgnitionOffImage, QStringLiteral("Контакт изкл.")},
          {150, kInputWhiteImage, QStringLiteral("Контакт изкл.")},
          {172, kInputWhiteImage, QStringLiteral("Затворена")},
          {194, kInputWhiteImage, QStringLiteral("Спрян")}}},
        {"the stop volts themselves are an engine off",
         base,
         EventBuilder().Ignition(true).Accumulator(12.8),
         {{62, kEngineOffImage,
           texts.label_track_Engine() + QStringLiteral(" - ") + texts.label_track_Off()}}},
        {"no ignition is an engine off whatever the volts",
         base,
         EventBuilder().Accumulator(14),
         {{62, kEngineOffImage,
           texts.label_track_Engine() + QStringLiteral(" - ") + texts.label_track_Off()}}},
        {"the engine from the ignition ignores the volts",
         engineFromIgnition,
         EventBuilder().Ignition(true).Accumulator(11),
         {{62, kEngineOnImage,
           texts.label_track_Engine() + QStringLiteral(" - ") + texts.label_track_On()}}},
        {"a valid fix",
         base,
         EventBuilder(),
         {{84, kGpsValidImage,
           texts.label_track_Sky() + QStringLiteral(" - ") +
               texts.label_frameMapHistory_Visible()}}},
        {"no valid fix",
         base,
         EventBuilder().Gps(false),
         {{84, kGpsInvalidImage,
           texts.label_track_Sky() + QStringLiteral(" - ") + QStringLiteral("Невидимо")}}},
        {"an accumulator of 0 V in no band",
         base,
         EventBuilder().Accumulator(0),
         {{106, kAccumulatorNoBandImage, acc + QStringLiteral("-Несвързан")},
          {128, kBatteryNoBandImage, bat + QStringLiteral("-n/a")}}},
        {"12.6 V lies in the second band, the first that holds it",
         base,
         EventBuilder().Accumulator(12.6),
         {{106, 13, acc + QStringLiteral("-12.6 V")}}},
        {"a band's bounds belong to it",
         base,
         EventBuilder().Accumulator(10).Battery(4.2),
         {{106, 12, acc + QStringLiteral("-10.0 V")}, {128, 6, bat + QStringLiteral("-4.2 V")}}},
        {"volts above every band",
         base,
         EventBuilder().Accumulator(28.25).Battery(4.25),
         {{106, kAccumulatorNoBandImage, acc + QStringLiteral("-28.3 V")},
          {128, kBatteryNoBandImage, bat + QStringLiteral("-4.3 V")}}},
        {"a battery of -1 V lies in none of the bands the profile leaves unset",
         base,
         EventBuilder().Battery(-1),
         {{128, kBatteryNoBandImage, bat + QStringLiteral("-n/a")}}},
    };
    // Battery hints show n/a both when the event's battery is left as built and at -1 V, yet show
    // 4.3 V for 4.25, which is outside the only battery band.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With every list icon on, StatusIcons returns all eight; each expectation below finds its
        // icon by x rather than by index.
        const std::vector<TStatusIcon> icons = StatusIcons(c.profile, c.event);
        ASSERT_EQ(icons.size(), 8u);
        for (const Expect& e : c.expected) {
            SCOPED_TRACE(e.x);
            const auto it = std::find_if(icons.begin(), icons.end(),
                                         [&e](const TStatusIcon& i) { return i.x == e.x; });
            ASSERT_NE(it, icons.end());
            EXPECT_EQ(it->image, e.image);
            EXPECT_EQ(it->hint, e.hint);
        }
    }
}

TEST(StatusIconLine, WritesVoltsWithAPointWhateverTheLocale)
{
    // Took() is asserted so the test fails when the locale cannot be set, instead of passing
    // without a comma-decimal locale in force.
    const ScopedLocale locale("bg_BG.UTF-8");
    ASSERT_TRUE(locale.Took());
    const TUserInfo profile = ProfileBuilder().ListIcons(QStringLiteral("acc|bat"));
    // With only two flags StatusIcons returns two icons, the accumulator first; 3.65 is written as
    // 3.7.
    const std::vector<TStatusIcon> icons = StatusIcons(profile, EventBuilder().Accumulator(12.6).Battery(3.65));
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].hint, ApplicationTexts().label_track_Acc() + QStringLiteral("-12.6 V"));
    EXPECT_EQ(icons[1].hint, ApplicationTexts().label_track_Bat() + QStringLiteral("-3.7 V"));
}

// The icon covers 32 rows. Centred without the strip, a 60 px row puts it at rows 14 to 45 ((60 -
// 32) / 2 = 14) and a 40 px row at rows 4 to 35. With the strip, it starts at row 4 and ends at
// 34, because the strip covers rows 35 to 59.
TEST(ObjectRow, WithTheStripTheIconRisesAboveItAndTheStripFillsTheBottom)
{
    struct Case {
        const char* name;
        bool statusLine;
        int height;
        int firstIconRow, lastIconRow;
    };
    const Case cases[] = {
        {"a 60 px row with the strip: rows 4..35, the strip over the last", true, 60, 4, 34},
        {"a 60 px row without it: centred", false, 60, 14, 45},
        {"a 40 px row without it", false, 40, 4, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObjectRow row;
        row.id = 5;
        row.caption = QStringLiteral("<b>СА 1234 ВК</b>");
        row.icon = FlatIcon();
        row.statusLine = c.statusLine;
        const DrawnCard drawn =
            Draw(row, c.height, ProfileBuilder().ListIcons(kAllListIcons), EventBuilder());
        EXPECT_TRUE(drawn.outsideUntouched);
        const std::vector<int> rows = RowsWith(drawn.card, 3, 3 + kCarImageSide - 1, kIconRed);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), c.firstIconRow);
        EXPECT_EQ(rows.back(), c.lastIconRow);
        EXPECT_EQ(RowsWith(drawn.card, 0, 2, kIconRed).size(), 0u);  // the icon starts at x = 3
        // At x 250, row 34 is still white and every row from 35 to 59 is the strip's grey; only a
        // row with the strip returns the eight icon hints.
        if (c.statusLine) {
            const QRgb strip = qRgb(0xF5, 0xF5, 0xF5);
            EXPECT_EQ(drawn.card.pixel(250, 34), kWhite);
            for (int y = 35; y < 60; ++y)
                EXPECT_EQ(drawn.card.pixel(250, y), strip) << "row " << y;
            EXPECT_EQ(drawn.hints.size(), 8);
        } else {
            EXPECT_TRUE(drawn.hints.isEmpty());
        }
    }
}

TEST(ObjectRow, SelectedAndChangedTakesTheChangedGroundAndBothOutlines)
{
    struct Case {
        const char* name;
        bool selected, changed;
        QRgb ground;
    };
    // When a row is both selected and changed, it takes the changed ground.
    const Case cases[] = {
        {"plain", false, false, kWhite},
        {"selected", true, false, qRgb(0xF9, 0xF9, 0xFF)},
        {"changed", false, true, qRgb(0xF0, 0xF0, 0xFF)},
        {"selected and changed", true, true, qRgb(0xF0, 0xF0, 0xFF)},
    };
    const QRgb black = qRgb(0, 0, 0);
    const QRgb frame = qRgb(0xC0, 0xC0, 0xC0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObjectRow row;
        row.id = 5;
        row.caption = QStringLiteral("x");
        row.selected = c.selected;
        row.changed = c.changed;
        const DrawnCard drawn = Draw(row, 40);
        EXPECT_TRUE(drawn.outsideUntouched);
        const QImage& card = drawn.card;
        EXPECT_EQ(card.pixel(20, 20), c.ground);
        EXPECT_EQ(card.pixel(250, 10), c.ground);
        // The selected outline runs along the card's edges.
        for (const QPoint at : {QPoint(137, 0), QPoint(137, 39), QPoint(0, 20), QPoint(274, 20)})
            EXPECT_EQ(card.pixel(at), c.selected ? black : c.ground) << at.x() << "," << at.y();
        // The changed frame is dotted, two pixels inside.
        const QRect top(10, 2, kCardWidth - 20, 1);
        EXPECT_EQ(AnyPixel(card, top, [&](QRgb p) { return p == frame; }), c.changed);
        EXPECT_TRUE(AnyPixel(card, top, [&](QRgb p) { return p == c.ground; }));
        // Pixels at x 1 and 3 on row 20 stay the ground colour, so the edge outline does not
        // spread inward to them.
        EXPECT_EQ(card.pixel(1, 20), c.ground);
        EXPECT_EQ(card.pixel(3, 20), c.ground);
    }
}

// With id 0, neither the row's icon nor its caption is drawn; only a grey placeholder appears.
TEST(ObjectRow, NoObjectShowsAGreyNaWithoutIcon)
{
    TObjectRow row;
    row.id = 0;
    row.caption = QStringLiteral("<#000000>ignored");
    row.icon = FlatIcon();
    const DrawnCard drawn = Draw(row, 40);
    EXPECT_TRUE(drawn.outsideUntouched);
    EXPECT_TRUE(RowsWith(drawn.card, 3, 3, kIconRed).empty());
    EXPECT_TRUE(RowsWith(drawn.card, 0, kCardWidth - 1, kIconRed).empty());
    const QRect whole(0, 0, kCardWidth, 40);
    EXPECT_TRUE(AnyPixel(drawn.card, whole, [](QRgb p) { return p == qRgb(0xA0, 0xA0, 0xA0); }));
    // Nothing darker than the grey: the caption was not drawn.
    EXPECT_FALSE(AnyPixel(drawn.card, whole, [](QRgb p) { return qGray(p) < 0xA0 - 1; }));
}

TEST(ObjectRow, ShowsTheFirstTwoServicesOnly)
{
    // The service column ends 3 px before the card's right edge. The second slot starts 2 px below
    // the first, and the area below it must stay empty, which shows that a third service is not
    // drawn.
    const int column = kCardWidth - (kServiceImageSide + 3);
    const QRect firstSlot(column, 2, kServiceImageSide, kServiceImageSide);
    const QRect secondSlot(column, 2 + kServiceImageSide + 2, kServiceImageSide, kServiceImageSide);
    const QRect below(column, secondSlot.bottom() + 1, kServiceImageSide,
                      60 - secondSlot.bottom() - 1);
    struct Case {
        const char* name;
        QString services;
        bool first, second;
    };
    const Case cases[] = {
        {"five services",
         ServicesText({{1, QStringLiteral("Маршрут"), 0, {}},
                       {2, QStringLiteral("Гориво"), 1, {}},
                       {3, QStringLiteral("Т"), 2, {}},
                       {4, QStringLiteral("А"), 3, {}},
                       {5, QStringLiteral("Б"), 4, {}}}),
         true, true},
        {"one service", ServicesText({{1, QStringLiteral("Гориво"), 1, {}}}), true, false},
        {"an icon the list lacks draws nothing", ServicesText({{1, QStringLiteral("x"), 999, {}}}),
         false, false},
        {"none", QString(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObjectRow row;
        row.id = 5;
        row.activeServices = c.services;
        const DrawnCard drawn = Draw(row, 60);
        const auto notGround = [](QRgb p) { return p != kWhite; };
        EXPECT_EQ(AnyPixel(drawn.card, firstSlot, notGround), c.first);
        EXPECT_EQ(AnyPixel(drawn.card, secondSlot, notGround), c.second);
        EXPECT_FALSE(AnyPixel(drawn.card, below, notGround));
    }
}

TEST(ObjectRow, NavigationBadgeTakesItsStateColours)
{
    struct Case {
        const char* name;
        int state;
        QRgb border, fill;
    };
    const Case cases[] = {
        {"navigation", kBadgeNavigation, qRgb(255, 0, 0), qRgb(0xFF, 0xFF, 0x66)},
        {"display", kBadgeDisplay, qRgb(144, 144, 144), qRgb(0xEB, 0xEB, 0xEB)},
        {"none", kBadgeNone, kWhite, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObjectRow row;
        row.id = 5;
        row.navigationBadge = c.state;
        const DrawnCard drawn = Draw(row, 60);
        // The border is sampled one pixel up and two pixels left of the badge's anchor, and the
        // fill one pixel left of it; with kBadgeNone both samples stay white.
        EXPECT_EQ(drawn.card.pixel(kBadgeX - 2, kBadgeY - 1), c.border);
        EXPECT_EQ(drawn.card.pixel(kBadgeX - 1, kBadgeY), c.fill);
    }
}

TEST(ObjectRow, ADegenerateCellDrawsNothing)
{
    TObjectRow row;
    row.id = 5;
    row.icon = FlatIcon();
    QImage picture(50, 50, QImage::Format_RGB32);
    picture.fill(kPictureGround);
    QPainter painter(&picture);
    // Zero width, zero height and negative width each return no hints.
    for (const QRect cell : {QRect(5, 5, 0, 40), QRect(5, 5, 40, 0), QRect(5, 5, -3, 10)})
        EXPECT_TRUE(DrawObjectRow(painter, cell, 100, row, TUserInfo(), TCarEvent()).isEmpty());
    painter.end();
    // (10, 10) lies where the 40 px sides of these cells would reach, so finding ground there
    // shows that nothing was painted.
    EXPECT_EQ(picture.pixel(10, 10), kPictureGround);
}

}  // namespace
