#pragma once
// The object list's rows: each object drawn as a small card with its icon at
// the left, its caption (markup, wrapped and centred) in the middle, up to two
// service icons at the right edge, optionally a strip of eight status icons
// along the bottom, a navigation badge and a frame for the selected or changed
// state. A card is composed in a picture of its own and copied onto the
// canvas at once, so a list never shows half a row; the status icons'
// rectangles come back with their hint texts, so a hover hint needs no layout.

#include "core/base/Colors.h"
#include "core/records/CarEvent.h"
#include "core/records/UserInfo.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <vector>

class QPainter;

// The hint of one status icon: its rectangle in the card's pixels and the
// text shown when the mouse rests on it.
struct THintRecord {
    QRect rect;
    QString text;
    bool operator==(const THintRecord&) const = default;
};
using THintRecords = QList<THintRecord>;

// Colours of a card (TColor: 0x00BBGGRR).
constexpr TColor kSelectedRowColor = 0x00FFF9F9;  // #F9F9FF
constexpr TColor kChangedRowColor = 0x00FFF0F0;   // #F0F0FF, wins over selected
constexpr TColor kStatusStripColor = 0x00F5F5F5;
constexpr TColor kChangedFrameColor = 0x00C0C0C0;
constexpr TColor kNoObjectTextColor = 0x00A0A0A0;

// With the status strip the icon and the caption move up by this many pixels
// (a negative offset moves a caption up), so that on a 60 px row the 32 px
// icon spans rows 4 to 35, above the strip.
constexpr int kStatusLineRaise = -10;
// The strip is this high, along the bottom of the card; its icons stand two
// pixels below its top edge.
constexpr int kStatusStripHeight = 25;
constexpr int kStatusIconTop = 23;  // from the bottom of the card
// Where the navigation badge stands on a card.
constexpr int kBadgeX = 32;
constexpr int kBadgeY = 23;

// The navigation badge's states.
constexpr int kBadgeNone = 0;
constexpr int kBadgeNavigation = 1;  // navigation on while online: yellow, red border
constexpr int kBadgeDisplay = 2;     // the object has a display: grey

// What one card shows. The object's profile and last event are given beside
// it; they are read only when the card has a status strip.
struct TObjectRow {
    int id = 0;       // 0: no object, the card shows a grey "n/a"
    QString caption;  // with markup
    QImage icon;      // taken as square; a null image: no icon
    bool selected = false;
    bool changed = false;
    bool statusLine = false;
    int navigationBadge = kBadgeNone;
    QString activeServices;  // "id|title|icon|crit::..."
};

// One status icon of the strip: where it stands, which picture of the status
// icons it shows and its hint.
struct TStatusIcon {
    int x = 0;
    int image = 0;
    QString hint;
    bool operator==(const TStatusIcon&) const = default;
};

// The image of a digital input whose "on" colour is `colorText` ("RRGGBB"):
// each component below 100 is low. All low or green and blue high give cyan
// (26), none low white (27), red alone 24, green alone 20, blue alone 21,
// red and green 23, red and blue 25. A pair that is not hexadecimal reads 0.
int StatusColorImageIndex(const QString& colorText);

// The status icon of a voltage among the profile's six bands (lower, upper),
// the first band that holds it winning: band k (1..6) gives base + k, none
// gives `noBand`. A band of (-1, -1) is one the profile does not give and
// holds nothing.
int VoltageBandImage(const std::array<double, 12>& bands, double volts, int base, int noBand);

// The engine state the strip shows: the ignition on and, unless the profile
// takes the engine from the ignition, the accumulator above ENGINE_HIS.
bool StatusLineEngineOn(const TUserInfo& profile, const TCarEvent& event);

// The icons of the strip whose flags the profile's view styles set, left to
// right at their fixed places.
std::vector<TStatusIcon> StatusIcons(const TUserInfo& profile, const TCarEvent& event);

// Draws the strip along the bottom of a card of the given size and its icons;
// the result holds one hint record per icon, in the order drawn.
THintRecords DrawStatusIconLine(QPainter& row, QSize size, const TUserInfo& profile,
                                const TCarEvent& event);

// The "N" badge with its top-left text corner at (x, y), in the painter's
// font at 6 points; nothing for state 0.
void DrawNavigationBadge(QPainter& canvas, int state, int x, int y);

// Draws the card of `row` into `cell` of the canvas, in the canvas's font;
// `availableWidth` is the list's width, which the caption wraps to. The
// result holds the hint records of the status icons (none without a strip).
THintRecords DrawObjectRow(QPainter& canvas, const QRect& cell, int availableWidth,
                           const TObjectRow& row, const TUserInfo& profile, const TCarEvent& event);
