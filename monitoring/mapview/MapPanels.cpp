/*
 * Builds two small floating panels of the map view and passes what the user picks on through
 * callback members. TDrawPanel holds an exclusive group of four drawing tools and a GPX import
 * button. Init enables the tools a host allows and clicks the first of them, which reaches
 * OnDrawModeChange through ToolClicked and ButtonMode. TDistancePanel switches between length and
 * area measuring, swaps which result label and unit row is visible, and reports each change
 * through OnDistanceModeChange. A single-shot timer replaces its captions and unit list with the
 * view's TMapTexts shortly after construction.
 */
#include "monitoring/mapview/MapPanels.h"

#include "app/forms/uDefForm.h"
#include "monitoring/map/uMapViewInterface.h"
#include "monitoring/map/uMultiMapObjects.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <array>

namespace {

// The drawing panel: 274 x 30, tool buttons side by side from the left.
constexpr int kDrawPanelWidth = 274;
constexpr int kDrawPanelHeight = 30;
// Each tool button is a 30-pixel square, so button n starts at n * 30: 0, 30, 60 and 90 for the
// tools and 120 for the file button.
constexpr int kDrawButtonSize = 30;
constexpr int kIconSize = 22;
// Room right of the last button the panel keeps.
constexpr int kRightMargin = 6;

// The measuring panel: 215 x 83.
constexpr int kDistancePanelWidth = 215;
constexpr int kDistancePanelHeight = 83;
// Delay after construction before the distance panel reads the view's texts; the read runs from
// the event loop, not inside the constructor.
constexpr int kStartupDelayMs = 10;

template <typename T>
T* NamedPanelControl(T* widget, const char* name)
{
    widget->setObjectName(QLatin1StringView(name));
    return widget;
}

// The pictures of the tool buttons, drawn at run time.
enum class TToolPicture { Circle, Polygon, Rectangle, Line, File };

// Draws each picture with a 2-pixel pen on a transparent 22 x 22 pixmap, using coordinates that
// stay inside it. Only the line picture has no fill.
QPixmap ToolPicture(TToolPicture kind)
{
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x20, 0x90), 2));
    p.setBrush(QColor(0x40, 0x80, 0xE0, 90));
    switch (kind) {
    case TToolPicture::Circle:
        p.drawEllipse(QRectF(3, 3, 16, 16));
        p.setBrush(QColor(0x20, 0x20, 0x90));
        p.drawEllipse(QPointF(11, 11), 1.5, 1.5);
        break;
    case TToolPicture::Polygon: {
        const QPointF points[] = {{3, 8}, {11, 3}, {19, 9}, {15, 19}, {5, 17}};
        p.drawPolygon(points, 5);
        break;
    }
    case TToolPicture::Rectangle:
        p.drawRect(QRectF(3, 5, 16, 12));
        break;
    case TToolPicture::Line: {
        p.setBrush(Qt::NoBrush);
        QPainterPath path(QPointF(2, 18));
        path.lineTo(8, 8);
        path.lineTo(14, 14);
        path.lineTo(20, 4);
        p.drawPath(path);
        break;
    }
    case TToolPicture::File:
        p.setBrush(QColor(0xF0, 0xF0, 0xF0));
        p.drawRect(QRectF(4, 2, 14, 18));
        p.drawLine(QPointF(7, 8), QPointF(15, 8));
        p.drawLine(QPointF(7, 12), QPointF(15, 12));
        p.drawLine(QPointF(7, 16), QPointF(12, 16));
        break;
    }
    return pixmap;
}

// Places the button by absolute geometry at `left`, top 0, with no layout, so the panel's width
// decides which buttons can be seen.
QToolButton* ToolButton(QWidget* parent, const char* name, const QString& hint, TToolPicture picture, int left)
{
    auto* button = NamedPanelControl(new QToolButton(parent), name);
    button->setToolTip(hint);
    button->setIcon(QIcon(ToolPicture(picture)));
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setAutoRaise(true);
    button->setGeometry(left, 0, kDrawButtonSize, kDrawButtonSize);
    return button;
}

// An empty answer (dialog cancelled) makes FileClicked return without importing.
QString DefaultChooseGpxFile(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                        QStringLiteral("GPX File (*.gpx);;All files (*)"));
}

}  // namespace

// --- TDrawPanel --------------------------------------------------------------

TDrawPanel::TDrawPanel(QWidget* parent, TMapViewInterface* view) : QFrame(parent), mapView(view)
{
    setObjectName(QStringLiteral("DrawPanel"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    resize(kDrawPanelWidth, kDrawPanelHeight);

    SpeedButton1 = ToolButton(this, "SpeedButton1", QStringLiteral("Постави окръжност"), TToolPicture::Circle,
                              0 * kDrawButtonSize);
    SpeedButton2 = ToolButton(this, "SpeedButton2", QStringLiteral("Начертай обект с неправилна форма"),
                              TToolPicture::Polygon, 1 * kDrawButtonSize);
    SpeedButton4 = ToolButton(this, "SpeedButton4", QStringLiteral("Начертай правоъгълник"),
                              TToolPicture::Rectangle, 2 * kDrawButtonSize);
    SpeedButton3 = ToolButton(this, "SpeedButton3", QStringLiteral("Начертай линия"), TToolPicture::Line,
                              3 * kDrawButtonSize);
    btnFile = ToolButton(this, "btnFile", QStringLiteral("Импорт на GPX файл..."), TToolPicture::File,
                         4 * kDrawButtonSize);

    drawGroup = new QButtonGroup(this);
    drawGroup->setExclusive(true);
    // The group ids are the kDrawButton bits, so Init and ToolClicked look up buttons by the same
    // bits a host passes in draw_buttons. The rectangle button sits left of the line button.
    drawGroup->addButton(SpeedButton1, kDrawButtonPoint);
    drawGroup->addButton(SpeedButton2, kDrawButtonPolygon);
    drawGroup->addButton(SpeedButton4, kDrawButtonRectangle);
    drawGroup->addButton(SpeedButton3, kDrawButtonLine);
    for (QAbstractButton* button : drawGroup->buttons())
        button->setCheckable(true);
    SpeedButton1->setChecked(true);
    connect(drawGroup, &QButtonGroup::idClicked, this, &TDrawPanel::ToolClicked);
    connect(btnFile, &QToolButton::clicked, this, &TDrawPanel::FileClicked);

    HideTimer = NamedPanelControl(new QTimer(this), "HideTimer");
    // Single-shot at 1 ms: once started, the panel hides from the event loop rather than inside
    // the caller.
    HideTimer->setInterval(1);
    HideTimer->setSingleShot(true);
    connect(HideTimer, &QTimer::timeout, this, &QWidget::hide);

    // Replaceable; FileClicked treats a null chooser like a cancelled dialog.
    ChooseGpxFile = DefaultChooseGpxFile;

    DefForm = new TDefForm(this, QStringLiteral("TDrawPanel"));
    DefForm->FormCreate();
}

TAMapDrawMode TDrawPanel::ButtonMode(int bit)
{
    // Any id other than the four tool bits yields mdm_None.
    switch (bit) {
    case kDrawButtonPoint:
        return TAMapDrawMode::mdm_AddObject;
    case kDrawButtonPolygon:
        return TAMapDrawMode::mdm_DrawPoly;
    case kDrawButtonRectangle:
        return TAMapDrawMode::mdm_DrawRectangle;
    case kDrawButtonLine:
        return TAMapDrawMode::mdm_DrawLines;
    default:
        return TAMapDrawMode::mdm_None;
    }
}

void TDrawPanel::Init(int draw_buttons)
{
    haveToView_ = false;
    // Narrows the panel to end 6 pixels after the line button. Its right() is 90 + 30 - 1 = 119,
    // so the width becomes 126, which cuts off the file button at 120.
    resize(SpeedButton3->geometry().right() + 1 + kRightMargin, height());
    // The order a first tool is chosen in.
    constexpr std::array<int, 4> kOrder = {kDrawButtonPoint, kDrawButtonPolygon, kDrawButtonRectangle,
                                           kDrawButtonLine};
    int offered = 0;
    for (const int bit : kOrder) {
        const bool on = (draw_buttons & bit) != 0;
        drawGroup->button(bit)->setEnabled(on);
        if (on)
            ++offered;
    }
    // With no tool offered, no button stays pressed.
    drawGroup->setExclusive(false);
    // An exclusive group will not uncheck its checked button, so exclusivity is dropped while all
    // are cleared and restored before a new one is pressed.
    for (QAbstractButton* button : drawGroup->buttons())
        button->setChecked(false);
    drawGroup->setExclusive(true);
    for (const int bit : kOrder)
        if (draw_buttons & bit) {
            // click() checks the first offered tool in kOrder and emits idClicked, so
            // OnDrawModeChange hears the starting mode. For example, with the polygon and line
            // bits set, the polygon tool is chosen.
            drawGroup->button(bit)->click();
            break;
        }
    // True only when more than one tool is enabled; in that example it is true.
    haveToView_ = offered > 1;
}

void TDrawPanel::showEvent(QShowEvent* event)
{
    // Every show widens the panel to include the file button: its right() is 120 + 30 - 1 = 149,
    // so the width is 156.
    resize(btnFile->geometry().right() + 1 + kRightMargin, height());
    QFrame::showEvent(event);
}

void TDrawPanel::ToolClicked(int bit)
{
    if (OnDrawModeChange)
        OnDrawModeChange(ButtonMode(bit));
}

void TDrawPanel::FileClicked()
{
    // An empty name returns before importing and leaves the panel shown; the panel hides only
    // after a file was chosen.
    const QString fileName = ChooseGpxFile ? ChooseGpxFile(this) : QString();
    if (fileName.isEmpty())
        return;
    if (OnImportGPX)
        OnImportGPX(fileName);
    hide();
}

// --- TDistancePanel ----------------------------------------------------------

QStringList MeasureUnitItems(const QString& text)
{
    // The texts write line breaks as the literal markers {#13} and {#10}. These become CR and LF,
    // the text is split at LF, a trailing CR is dropped and empty lines are skipped, e.g.
    // "a{#13}{#10}{#10}b" gives "a" and "b".
    QString lines = text;
    lines.replace(QStringLiteral("{#13}"), QStringLiteral("\r"));
    lines.replace(QStringLiteral("{#10}"), QStringLiteral("\n"));
    QStringList items;
    for (QString line : lines.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            items << line;
    }
    return items;
}

TDistancePanel::TDistancePanel(QWidget* parent, TMapViewInterface* view)
    : QFrame(parent), mapView(view), distanceMode_(TDistanceMode::dmLine)
{
    setObjectName(QStringLiteral("DistancePanel"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    resize(kDistancePanelWidth, kDistancePanelHeight);

    distMode = NamedPanelControl(new QRadioButton(QStringLiteral("Разстояние"), this), "distMode");
    distMode->setGeometry(6, 4, 100, 18);
    distMode->setChecked(true);
    areaMode = NamedPanelControl(new QRadioButton(QStringLiteral("Площ"), this), "areaMode");
    areaMode->setGeometry(110, 4, 70, 18);

    newDistance = NamedPanelControl(new QToolButton(this), "newDistance");
    newDistance->setText(QStringLiteral("Нов"));
    newDistance->setToolTip(QStringLiteral("Ново измерване. Запазва старото и започва ново измерване."));
    newDistance->setAutoRaise(true);
    newDistance->setGeometry(kDistancePanelWidth - 36, 2, 32, 20);

    distLabel = NamedPanelControl(new QLabel(this), "distLabel");
    distLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    distLabel->setGeometry(6, 26, kDistancePanelWidth - 12, 16);
    areaLabel = NamedPanelControl(new QLabel(this), "areaLabel");
    areaLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Shares distLabel's exact geometry; ModeClick shows only one of the two, and the distance
    // label starts visible.
    areaLabel->setGeometry(6, 26, kDistancePanelWidth - 12, 16);
    areaLabel->hide();

    merniEdiniciPanel = NamedPanelControl(new QFrame(this), "merniEdiniciPanel");
    merniEdiniciPanel->setGeometry(0, 48, kDistancePanelWidth, 30);
    LabelMerniEdinici = NamedPanelControl(new QLabel(QStringLiteral("Единици:"), merniEdiniciPanel),
                                          "LabelMerniEdinici");
    LabelMerniEdinici->setGeometry(6, 6, 60, 18);
    merniEdinici = NamedPanelControl(new QComboBox(merniEdiniciPanel), "merniEdinici");
    merniEdinici->addItems({QStringLiteral("метър"), QStringLiteral("хектар")});
    merniEdinici->setCurrentIndex(0);
    merniEdinici->setGeometry(70, 4, kDistancePanelWidth - 76, 22);
    merniEdiniciPanel->hide();

    connect(distMode, &QRadioButton::clicked, this, &TDistancePanel::ModeClick);
    connect(areaMode, &QRadioButton::clicked, this, &TDistancePanel::ModeClick);
    // Choosing a unit also runs ModeClick, so measure_ is recomputed and OnDistanceModeChange
    // fires even when the mode is unchanged.
    connect(merniEdinici, &QComboBox::activated, this, &TDistancePanel::ModeClick);
    connect(newDistance, &QToolButton::clicked, this, [this] {
        if (OnNewDistanceObject)
            OnNewDistanceObject(this);
    });

    StartupTimer = NamedPanelControl(new QTimer(this), "StartupTimer");
    StartupTimer->setInterval(kStartupDelayMs);
    StartupTimer->setSingleShot(true);
    connect(StartupTimer, &QTimer::timeout, this, &TDistancePanel::ApplyViewTexts);
    // Started here, so ApplyViewTexts runs once, about 10 ms after construction.
    StartupTimer->start();

    DefForm = new TDefForm(this, QStringLiteral("TDistancePanel"));
    DefForm->FormCreate();
}

void TDistancePanel::ApplyViewTexts()
{
    StartupTimer->stop();
    // Without a view, the constructor's own texts and its two units stay.
    if (!mapView)
        return;
    const TMapTexts& texts = mapView->map_labels;
    distMode->setText(texts.label_Map_Dist_DistMode);
    areaMode->setText(texts.label_Map_Dist_AreaMode);
    LabelMerniEdinici->setText(texts.label_Map_Dist_LabelMerniEd);
    newDistance->setText(texts.label_Map_Dist_newDistance);
    // The unit list is rebuilt from the view's text, and if that yields no lines the index becomes
    // -1. measure_ is recomputed only on the next ModeClick.
    merniEdinici->clear();
    merniEdinici->addItems(MeasureUnitItems(texts.label_Map_Dist_merniEdinici));
    merniEdinici->setCurrentIndex(merniEdinici->count() > 0 ? 0 : -1);
}

void TDistancePanel::ShowResults(const QString& distanceText, const QString& areaText)
{
    distLabel->setText(distanceText);
    areaLabel->setText(areaText);
}

void TDistancePanel::ModeClick()
{
    // The mode follows the area radio button alone, whichever control triggered the call.
    distanceMode_ = areaMode->isChecked() ? TDistanceMode::dmPolygon : TDistanceMode::dmLine;
    const bool polygon = distanceMode_ == TDistanceMode::dmPolygon;
    merniEdiniciPanel->setVisible(polygon);
    areaLabel->setVisible(polygon);
    distLabel->setVisible(!polygon);
    // Only row 1 gives meHe; row 0, any other row and -1 give meKM, so the order of the unit list
    // matters.
    measure_ = merniEdinici->currentIndex() == 1 ? TDistanceMeasure::meHe : TDistanceMeasure::meKM;
    if (OnDistanceModeChange)
        OnDistanceModeChange(this);
}
