/*
 * Draws one row of the object list as a card: DrawObjectRow paints into an RGB32 image of the
 * cell's size and copies it onto the canvas with a single drawImage. The background follows the
 * changed and selected flags, then come the wrapped caption and icon, the service column, the
 * optional status strip, and last the frames and badge so they stay on top. DrawStatusIconLine
 * asks StatusIcons which icons the profile enables; their pictures come from StatusColorImageIndex
 * and VoltageBandImage. The hint rectangles it returns are in card pixels, so a caller adds the
 * cell's top-left to get canvas coordinates.
 */
#include "monitoring/objectlist/ObjectRowRenderer.h"

#include "app/data/uDataUnit.h"
#include "core/records/ValueFormatters.h"
#include "core/texts/uLabels.h"
#include "monitoring/host/MonitoringPictures.h"
#include "monitoring/map/MapColors.h"
#include "monitoring/map/uTextRender.h"
#include "platform/Numbers.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// A colour component below this is "low".
constexpr int kLowComponent = 100;
// Corners of the card's outlines and of the strip: a 5 x 5 ellipse.
constexpr qreal kCornerRadius = 2.5;
// The dotted frame of a changed card sits 2 px inside every edge, so it does not overlap the
// selected frame drawn on the edge itself.
constexpr int kChangedFrameInset = 2;
// The icon and the caption keep this far from the card's left edge.
constexpr int kIconLeft = 3;
// The caption rectangle starts this far past the icon and leaves the same room on the right, so
// the caption is centred. For w = 200 and a 32 px icon: x = 36, width = 200 - 2 * 36 = 128.
constexpr int kCaptionMargin = 4;
// Taken off the wrap width together with the service column and the icon.
constexpr int kWrapMargin = 5;
// Services: the first two are drawn, one under the other.
constexpr int kServicesShown = 2;
// The first service icon's top; the second goes one column width less one pixel below it.
constexpr int kServicesTop = 2;
constexpr int kServicesGap = 3;  // added to the icons' width for the column
// The badge's "N" is drawn at this point size whatever the card's font.
constexpr int kBadgePointSize = 6;
// Both bounds of a voltage band the profile does not give.
constexpr double kNoBandBound = -1;

// The strip's eight places, left to right.
constexpr int kIgnitionX = 40;
// Consecutive places are 22 px apart.
constexpr int kEngineX = 62;
constexpr int kGpsX = 84;
constexpr int kAccumulatorX = 106;
constexpr int kBatteryX = 128;
constexpr int kDig1X = 150;
constexpr int kDig2X = 172;
constexpr int kDig3X = 194;

// The navigation badge is yellow with a red border; the display badge is light grey with a grey
// border.
const QColor kBadgeNavigationFill(0xFF, 0xFF, 0x66);
const QColor kBadgeNavigationBorder(0xFF, 0x00, 0x00);
const QColor kBadgeDisplayFill(0xEB, 0xEB, 0xEB);
const QColor kBadgeDisplayBorder(144, 144, 144);

// The component of a colour text at a 0-based position: two hex digits, 0
// when they are not.
int ColorComponent(const QString& text, int at)
{
    // mid takes at most two characters; text that does not parse as hex falls back to 0, which
    // counts as a low component.
    return HexToIntDef(QStringView(text).mid(at, 2), 0);
}

// A voltage of zero or below counts as not measured and gives the label followed by `none`;
// otherwise the label, a dash, the volts formatted by FloatToStrF with 1, and " V".
QString VoltsHint(const QString& label, double volts, const QString& none)
{
    if (volts <= 0)
        return label + none;
    return label + QLatin1Char('-') + FloatToStrF(volts, 1) + QStringLiteral(" V");
}

// An input that is off always shows the white picture; when on, the input's on_color picks the
// picture.
int DigitalInputImage(const TDigitalInput& input, bool on)
{
    return on ? StatusColorImageIndex(input.on_color) : kInputWhiteImage;
}

}  // namespace

// Components are read at offsets 0, 2 and 4 of "RRGGBB". Pairs are tested before single
// components, so mixtures win. For example, "FF8000" gives red 255 and green 128, both high, and
// blue 0, so the result is yellow.
int StatusColorImageIndex(const QString& colorText)
{
    const bool red = ColorComponent(colorText, 0) >= kLowComponent;
    const bool green = ColorComponent(colorText, 2) >= kLowComponent;
    const bool blue = ColorComponent(colorText, 4) >= kLowComponent;
    if (red && green && blue)
        return kInputWhiteImage;
    if (red && green)
        return kInputYellowImage;
    if (red && blue)
        return kInputMagentaImage;
    if (green && blue)
        return kInputCyanImage;
    if (red)
        return kInputRedImage;
    if (green)
        return kInputGreenImage;
    if (blue)
        return kInputBlueImage;
    // No component high gives the same cyan as green and blue together.
    return kInputCyanImage;
}

// Band k takes entries 2k and 2k+1, and both bounds are inclusive. With bands[0..1] = (11.0, 12.5)
// and volts = 12.0, the result is base + 1. When bands overlap, the lower k wins.
int VoltageBandImage(const std::array<double, 12>& bands, double volts, int base, int noBand)
{
    for (int k = 0; k < kVoltageBands; ++k) {
        const double lower = bands[size_t(2 * k)];
        const double upper = bands[size_t(2 * k + 1)];
        if (lower == kNoBandBound && upper == kNoBandBound)
            continue;  // a band the profile does not give holds no voltage, not -1 V
        if (lower <= volts && volts <= upper)
            return base + k + 1;
    }
    return noBand;
}

bool StatusLineEngineOn(const TUserInfo& profile, const TCarEvent& event)
{
    // Without ignition the engine is always off. With ignition, ign_On_eng_On is enough; otherwise
    // the accumulator must be strictly above ENGINE_HIS. With ENGINE_HIS = 13.2 and r_acc = 13.8
    // it is on; with r_acc = 13.2 it is off.
    return event.ign && (profile.ign_On_eng_On || event.r_acc > profile.ENGINE_HIS);
}

std::vector<TStatusIcon> StatusIcons(const TUserInfo& profile, const TCarEvent& event)
{
    const TUserViewStyles& v = profile.view;
    const TApplicationTexts& texts = ApplicationTexts();
    // Each flag adds at most one icon. They are pushed in the order of their x places, so the
    // vector runs left to right.
    std::vector<TStatusIcon> icons;
    if (v.list_ico_ign)
        icons.push_back({kIgnitionX, event.ign ? kIgnitionOnImage : kIgnitionOffImage,
                         event.ign ? profile.digIN[0].on_caption : profile.digIN[0].off_caption});
    if (v.list_ico_eng) {
        const bool on = StatusLineEngineOn(profile, event);
        icons.push_back(
            {kEngineX, on ? kEngineOnImage : kEngineOffImage,
             texts.label_track_Engine() + QStringLiteral(" - ") + EngineOnOffText(profile, on)});
    }
    if (v.list_ico_gps) {
        // Only the exact text "A" counts as a valid fix; empty or any other text shows the invalid
        // picture.
        const bool valid = event.gps.valid == QLatin1String("A");
        icons.push_back({kGpsX, valid ? kGpsValidImage : kGpsInvalidImage,
                         texts.label_track_Sky() + QStringLiteral(" - ") +
                             (valid ? texts.label_frameMapHistory_Visible()
                                    : texts.label_frameMapHistory_Hidden())});
    }
    if (v.list_ico_acc)
        icons.push_back(
            {kAccumulatorX,
             VoltageBandImage(v.view_list_acc_intervals, event.r_acc, kAccumulatorBandImage,
                              kAccumulatorNoBandImage),
             VoltsHint(texts.label_track_Acc(), event.r_acc, QStringLiteral("-Несвързан"))});
    if (v.list_ico_bat)
        icons.push_back(
            {kBatteryX,
             VoltageBandImage(v.view_list_bat_intervals, event.r_battery, kBatteryBandImage,
                              kBatteryNoBandImage),
             VoltsHint(texts.label_track_Bat(), event.r_battery, QStringLiteral("-n/a"))});
    if (v.list_ico_dig1)
        icons.push_back({kDig1X, DigitalInputImage(profile.digIN[0], event.dig1),
                         GetDig1Caption(profile, true, event.dig1)});
    if (v.list_ico_dig2)
        icons.push_back({kDig2X, DigitalInputImage(profile.digIN[1], event.dig2),
                         GetDig2Caption(profile, true, event.dig2)});
    if (v.list_ico_dig3)
        icons.push_back({kDig3X, DigitalInputImage(profile.digIN[2], event.dig3),
                         GetDig3Caption(profile, true, event.dig3)});
    return icons;
}

THintRecords DrawStatusIconLine(QPainter& row, QSize size, const TUserInfo& profile,
                                const TCarEvent& event)
{
    // The strip's rectangle starts kStatusStripHeight above the bottom. On a 60 px card it covers
    // y 35 to 59, and the icons stand at y 37.
    const int w = size.width();
    const int h = size.height();
    // save/restore keeps the strip's pen and brush from reaching the caller's later drawing on
    // this painter.
    row.save();
    const QColor strip = TColorToQColor(kStatusStripColor);
    row.setPen(strip);
    row.setBrush(strip);
    // Right and bottom edges exclusive, as the card's other outlines.
    row.drawRoundedRect(QRect(0, h - kStatusStripHeight, w - 1, kStatusStripHeight - 1),
                        kCornerRadius, kCornerRadius);
    row.restore();

    THintRecords hints;
    const TImageList& images = TabloWhiteImages();
    for (const TStatusIcon& icon : StatusIcons(profile, event)) {
        const QPoint at(icon.x, h - kStatusIconTop);
        // An index outside the image list draws nothing, but the hint is still added, so there is
        // always one hint per icon.
        if (icon.image >= 0 && icon.image < images.Count())
            row.drawImage(at, images.images[icon.image]);
        // The hint covers a kStatusImageSide square at the icon's place, in card pixels.
        hints.append({QRect(at, QSize(kStatusImageSide, kStatusImageSide)), icon.hint});
    }
    return hints;
}

void DrawNavigationBadge(QPainter& canvas, int state, int x, int y)
{
    // Any state other than navigation or display, kBadgeNone included, draws nothing.
    if (state != kBadgeNavigation && state != kBadgeDisplay)
        return;
    canvas.save();
    // Only the size and the plain style are forced; the family is the painter's, so a bold or
    // underlined caption font does not carry into the badge.
    QFont font = canvas.font();
    font.setPointSize(kBadgePointSize);
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    canvas.setFont(font);
    const QFontMetrics metrics(font);
    const QString n = QStringLiteral("N");
    const int w = metrics.horizontalAdvance(n);
    const int h = metrics.height();
    const bool navigation = state == kBadgeNavigation;
    // The box from (x - 2, y - 1) to (x + w + 2, y + h + 1), right and bottom
    // exclusive: the border, then the fill inside it.
    const QRect box(QPoint(x - 2, y - 1), QPoint(x + w + 1, y + h));
    canvas.fillRect(box, navigation ? kBadgeNavigationBorder : kBadgeDisplayBorder);
    canvas.fillRect(box.adjusted(1, 1, -1, -1),
                    navigation ? kBadgeNavigationFill : kBadgeDisplayFill);
    canvas.setPen(TColorToQColor(clWindowText));
    // The baseline is y plus the ascent, so the text's top edge lands at y.
    canvas.drawText(x, y + metrics.ascent(), n);
    canvas.restore();
}

THintRecords DrawObjectRow(QPainter& canvas, const QRect& cell, int availableWidth,
                           const TObjectRow& row, const TUserInfo& profile, const TCarEvent& event)
{
    const int w = cell.width();
    const int h = cell.height();
    // An empty cell draws nothing and gives no hints; an image of that size could not be painted.
    if (w <= 0 || h <= 0)
        return {};
    QImage card(w, h, QImage::Format_RGB32);
    QPainter p(&card);
    // The card uses the canvas's font so that wrapping and drawing measure the same glyphs.
    p.setFont(canvas.font());

    const int raise = row.statusLine ? kStatusLineRaise : 0;
    // The service column is the service image width plus the gap, or 0 when the row has no
    // services. A nonzero value also turns the service drawing on below.
    const int services =
        row.activeServices.isEmpty() ? 0 : ServiceModuleImages().Width() + kServicesGap;
    // The icon's width is also used as its height when centring, so a non-square icon is placed as
    // if square.
    const int iconWidth = row.icon.isNull() ? 0 : row.icon.width();
    // A changed row's colour wins over a selected row's; otherwise the window colour is used.
    const TColor background = row.changed    ? kChangedRowColor
                              : row.selected ? kSelectedRowColor
                                             : ColorToRGB(clWindow);
    card.fill(TColorToQColor(background));

    const QFont captionFont = CaptionFont(p.font());
    const QRect captionRect(iconWidth + kCaptionMargin, 0,
                            std::max(0, w - 2 * (iconWidth + kCaptionMargin)), h);
    // Id 0 shows the grey "n/a" markup, wrapped to the full list width, and no icon.
    if (row.id != 0) {
        const TWrapRecord wrapped =
            WrapText(captionFont, row.caption, availableWidth - services - iconWidth - kWrapMargin);
        DrawWrappedText(p, captionRect, wrapped, background, clNone, clWindowText, false, raise);
        if (iconWidth > 0)
            p.drawImage(QPoint(kIconLeft, (h - iconWidth) / 2 + raise), row.icon);
    } else {
        const TWrapRecord wrapped =
            WrapText(captionFont, QStringLiteral("<#A0A0A0>n/a"), availableWidth);
        DrawWrappedText(p, captionRect, wrapped, background, clNone, clWindowText, false, raise);
    }

    if (services > 0) {
        const TServiceItems items = ParseNumberedItems(row.activeServices);
        const TImageList& images = ServiceModuleImages();
        // At most the first two items are drawn, and drawing stops early at the first item whose
        // id is -1.
        for (int i = 0; i < kServicesShown && items[size_t(i)].id != -1; ++i) {
            const int icon = items[size_t(i)].icon;
            if (icon >= 0 && icon < images.Count())
                p.drawImage(QPoint(w - services, kServicesTop + i * (services - 1)),
                            images.images[icon]);
        }
    }

    THintRecords hints;
    // The strip is drawn after the caption, so it covers whatever of the caption reaches into the
    // bottom band.
    if (row.statusLine)
        hints = DrawStatusIconLine(p, card.size(), profile, event);

    // With no brush the frames below are outlines that keep the background visible.
    p.setBrush(Qt::NoBrush);
    if (row.selected) {
        p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
        p.drawRoundedRect(QRect(0, 0, w - 1, h - 1), kCornerRadius, kCornerRadius);
    }
    if (row.changed) {
        p.setPen(QPen(TColorToQColor(kChangedFrameColor), 1, Qt::DotLine));
        const int inset = kChangedFrameInset;
        p.drawRoundedRect(QRect(inset, inset, w - 1 - 2 * inset, h - 1 - 2 * inset), kCornerRadius,
                          kCornerRadius);
    }
    if (row.navigationBadge != kBadgeNone)
        DrawNavigationBadge(p, row.navigationBadge, kBadgeX, kBadgeY);
    // The painter must be ended before the card is copied, so that everything drawn into it is
    // finished.
    p.end();

    // A single copy puts the whole card on the canvas, so no partly drawn row is ever visible.
    canvas.drawImage(cell.topLeft(), card);
    return hints;
}
