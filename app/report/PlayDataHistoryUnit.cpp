/*
 * Shows one object's trip report. History lines are interpreted into events, and a first pass over
 * the whole history looks for the trip. After a 50 ms pause, a second pass over the interval found
 * fills the temperature charts, the sensor table with its footer, and the titles. During the pause
 * the second pass and the table's rows are worked out on a helper, and the window then only
 * replays their progress and readings. TPrivate holds every widget and all calculation state, and
 * the public methods forward to it. A close asked for during a TBusyScope is ignored and replayed
 * when the last scope ends.
 */
#include "app/report/PlayDataHistoryUnit.h"

#include "app/net/ZelkNetLib.h"
#include "app/net/netCommunication.h"
#include "app/report/SeriesChoices.h"
#include "app/report/TempSensorCharts.h"
#include "app/report/TempSensorTable.h"
#include "app/report/TripReportTexts.h"
#include "app/report/mover.h"
#include "app/report/uPrintForm.h"
#include "app/state/AppState.h"
#include "app/state/ExceptionLog.h"
#include "app/state/IProgress.h"
#include "core/trip/TripReportRoad.h"
#include "core/base/Colors.h"
#include "core/base/HelperThreads.h"
#include "core/history/HistoryInterpretation.h"
#include "core/routes/TrackChecker.h"
#include "core/texts/uLabels.h"
#include "core/ui/Dialogs.h"
#include "core/ui/FeCapPnl.h"
#include "platform/MemTable.h"
#include "platform/Numbers.h"
#include "platform/SafeFile.h"
#include "platform/VectorState.h"
#include "platform/widgets/BandedScrollBarStyle.h"
#include "platform/widgets/Chart.h"
#include "platform/widgets/ChartFile.h"
#include "platform/widgets/FileDialogSuffix.h"
#include "platform/widgets/GridExport.h"
#include "platform/widgets/GridPrinter.h"
#include "platform/widgets/MemTableModel.h"
#include "platform/widgets/ToolButton.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The window's starting size, applied by Build before any layout is filled.
constexpr int kDesignWidth = 1073;
constexpr int kDesignHeight = 614;
// Fixed heights of the title strip and of the caption panels; Panel also records each one as the
// panel's default height.
constexpr int kTitlePanelHeight = 69;
constexpr int kIntervalPanelHeight = 89;
constexpr int kSensorPanelHeight = 180;
constexpr int kTimePanelHeight = 120;
// Height of the thin strip under the chart toolbar; zoomVerticalCharts sets it back to this before
// zooming.
constexpr int kZoomStripHeight = 3;
// Length of the pause between the first and the second pass; the second pass is worked out ahead
// on a helper while it runs.
constexpr int kAfterPrecalcMs = 50;
// Delay of the single-shot sync timer. Each scroll restarts it, so a burst of scroll signals ends
// in one SynchronizeCharts call.
constexpr int kChartSyncMs = 10;
// The bar of the progress window moves at most this many times a pass: each
// move repaints it and lets the events through.
constexpr int kProgressSteps = 100;
// The events between two moves of the bar in a pass over Y1 .. Y2.
int ProgressEvery(int Y1, int Y2)
{
    // Example: Y1 = 1 and Y2 = 5001 give 50, so the bar moves at every 50th event. Any interval
    // under 100 events, or one given backwards, gives 1. The result is never 0, so the modulo in
    // calc_OnNewEvent is always defined.
    return std::max(1, (Y2 - Y1) / kProgressSteps);
}

// Rows of the sensor table the time column's width is taken from.
constexpr int kTimeColumnFitRows = 50;

// Zoom percentages of the chart toolbar and of the passes.
constexpr double kZoomIn = 110;
constexpr double kZoomOut = 90;
// Chart zoom percentages. The reset button undoes the zoom and then zooms to 80; the end of the
// pause does the same with 90.
constexpr double kZoomReset = 80;
constexpr double kZoomAfterPass = 90;
// Horizontal zoom narrows each side by the charts box's width divided by this.
constexpr int kHorizontalZoomDivisor = 10;
// Degrees C kept free above and below the readings on the temperature chart.
constexpr double kTemperatureAxisMargin = 2;
// Chart cursor and value labels, in chart pixels.
constexpr int kTickLeft = 109, kTickRight = 121;
constexpr int kFrameTickLeft = 110, kFrameTickRight = 120;
// How far the two ticks framing each value tick are darkened from the series colour; DarkenColor
// gets this amount.
constexpr int kDarkenFrameTicks = 32;
constexpr int kLabelLeft = 30, kLabelTextLeft = 33, kLabelRightPad = 36;
// Value labels stack from y = 20 downwards, each one the width of an "A" plus this gap below the
// last.
constexpr int kLabelFirstY = 20, kLabelGap = 5;
constexpr int kTimeTextDx = 5, kTimeTextFromBottom = 25;
constexpr int kExtremesTextFromBottom = 40;
constexpr int kResizeButtonSize = 16;

const QString kWaitingText = QStringLiteral("Моля изчакайте зареждането на  пътен лист...");
const QString kSearchingText = QStringLiteral("Търсене на интервал...");
const QString kBigTitle = QStringLiteral("Справка");
const QString kExportFilter =
    QStringLiteral("MS-Excel file (*.xls);;Text File (*.txt);;HTML Document (*.html);;RTF Document (*.rtf)");
// ExportTable subtracts one, so filter index 2, the HTML filter, is the one selected when the
// dialog opens.
constexpr int kExportFilterPreselected = 3;  // 1-based: HTML
const QString kChartFilter =
    QStringLiteral("BMP Windows or OS/2 Bitmap (*.bmp);;WMF Windows Meta File (*.wmf)");

// The room of the charts' value labels: temperatures to a hundredth of a
// degree (deep zooms), so every chart's plot starts at one x.
const QString kValueLabelsSample = QStringLiteral("-000.00");

// The interval colour, shared by the first sensor, the interval marks series and the interval bar
// of the time chart.
const QColor kLime(0, 255, 0);
// One colour per sensor in sensor order. Both the interval chart's sensor series and the sensor
// charts use it, so a sensor keeps one colour on every chart.
const std::array<QColor, kTermoSensorsMax> kSensorColors = {kLime, QColor(Qt::blue), QColor(Qt::cyan),
                                                            QColor(Qt::magenta)};

// The three items of the chart panels' context menu, handled by CopySaveClick.
enum TChartAction { chaSave, chaCopy, chaCopyBmp };

// The text colour that reads best on a fill: black, unless white stands out
// more from it (blue), by the relative luminance of the screen's colours.
QColor TextColorOn(const QColor& fill)
{
    // Converts one screen channel from 0..1 to linear light with the sRGB transfer curve; for
    // example, 1.0 stays 1.0 and 0.04 becomes about 0.0031.
    const auto linear = [](double channel) {
        constexpr double kKnee = 0.04045, kSlope = 12.92, kOffset = 0.055, kGamma = 2.4;
        return channel <= kKnee ? channel / kSlope : std::pow((channel + kOffset) / (1 + kOffset), kGamma);
    };
    // Weights of red, green and blue in relative luminance.
    constexpr double kRed = 0.2126, kGreen = 0.7152, kBlue = 0.0722;
    const double luminance =
        kRed * linear(fill.redF()) + kGreen * linear(fill.greenF()) + kBlue * linear(fill.blueF());
    // Where black and white stand out equally: (1 + f) / (L + f) = (L + f) / f, f = 0.05.
    constexpr double kFlare = 0.05;
    // The crossover is sqrt(1.05 * 0.05) - 0.05, about 0.179. Pure blue has luminance 0.0722 and
    // gets white text. Pure red (0.2126) and lime (0.7152) get black.
    const double equal = std::sqrt((1 + kFlare) * kFlare) - kFlare;
    return luminance < equal ? QColor(Qt::white) : QColor(Qt::black);
}

// Packs the colour with red in the low byte, as TColor holds it, for DarkenColor, then unpacks the
// result the same way.
QColor Darken(const QColor& c, int n)
{
    const TColor bgr = static_cast<TColor>(c.red()) | (static_cast<TColor>(c.green()) << 8) |
                       (static_cast<TColor>(c.blue()) << 16);
    const TColor d = DarkenColor(bgr, n);
    return QColor(static_cast<int>(d & 0xFF), static_cast<int>((d >> 8) & 0xFF),
                  static_cast<int>((d >> 16) & 0xFF));
}

// The pixel of a chart coordinate; nothing for one no pixel can hold.
bool ToPixel(double value, int& pixel)
{
    // NaN, infinity and anything beyond a million pixels are refused, so rounding to int cannot
    // overflow. The caller then skips the mark.
    constexpr double kFar = 1e6;
    if (!std::isfinite(value) || std::fabs(value) > kFar)
        return false;
    pixel = RoundToInt(value);
    return true;
}

// Text at a top-left corner, as window descriptions place texts.
void TextAt(QPainter& p, int left, int top, const QString& text)
{
    // QPainter places drawText's point on the baseline; adding the ascent puts the text's top at
    // `top`.
    p.drawText(QPoint(left, top + p.fontMetrics().ascent()), text);
}

// Tabs and line breaks become spaces, so a value stays one cell of one row in the tab-separated
// output.
QString TsvField(QString text)
{
    text.replace(u'\t', u' ');
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// The footer row under the sensor grid: one text per model column, drawn
// under the column and moved with it when columns are resized or scrolled.
class TGridFooter : public QWidget {
public:
    // The footer is one text line plus 6 pixels tall. Every header resize, move or geometry
    // change, and every horizontal scroll, repaints it, so its cells follow the columns.
    TGridFooter(QTableView* grid, QWidget* parent) : QWidget(parent), grid_(grid)
    {
        setFixedHeight(fontMetrics().height() + 6);
        QHeaderView* header = grid->horizontalHeader();
        connect(header, &QHeaderView::sectionResized, this, [this] { update(); });
        connect(header, &QHeaderView::sectionMoved, this, [this] { update(); });
        connect(header, &QHeaderView::geometriesChanged, this, [this] { update(); });
        connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    }
    void SetTexts(const QStringList& texts)
    {
        texts_ = texts;
        update();
    }
    const QStringList& Texts() const { return texts_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const QHeaderView* header = grid_->horizontalHeader();
        // The grid and the footer share the page they stand on.
        const int offset = grid_->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
        // Columns are visited in model order. sectionViewportPosition already accounts for
        // scrolling and moved sections, and hidden columns get no cell. For example, with the
        // viewport 20 pixels right of the footer's left edge, a column at viewport position 0 is
        // drawn from footer x 20.
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const QRect cell(offset + header->sectionViewportPosition(c), 0, header->sectionSize(c),
                             height() - 1);
            p.setPen(palette().mid().color());
            p.drawRect(cell);
            // A list shorter than the columns leaves the later cells empty. Texts are indexed by
            // model column, not by visual position.
            if (c < texts_.size()) {
                p.setPen(palette().text().color());
                p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignRight, texts_[c]);
            }
        }
    }

private:
    QTableView* grid_;
    QStringList texts_;
};

// A page whose content is built the first time it is shown: the window
// builds pages this edition never shows, and their views cost the opening
// of every report.
class TPageBuiltWhenShown : public QWidget {
public:
    // The build function runs at most once, on the first show. A page given none stays an empty
    // page with only its layout.
    TPageBuiltWhenShown(QWidget* parent, std::function<void(QWidget* page)> build)
        : QWidget(parent), build_(std::move(build))
    {
        // The layout exists before the build runs, so a build can add its widgets through
        // page->layout().
        new QVBoxLayout(this);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        // The function is taken out before it is called, so a show raised while the page builds
        // cannot run it a second time.
        if (build_)
            std::exchange(build_, nullptr)(this);
        QWidget::showEvent(event);
    }

private:
    std::function<void(QWidget*)> build_;
};

}  // namespace

// The window's state and widgets; q is the form that owns them, and every handler here reaches the
// form through it.
struct TDataHistoryForm::TPrivate {
    explicit TPrivate(TDataHistoryForm* form) : q(form) {}

    // Marks the window busy for the life of the object; a close asked for
    // meanwhile is replayed once the last such scope ends.
    class TBusyScope {
    public:
        explicit TBusyScope(TPrivate& d);
        ~TBusyScope();
        // Each scope raises busyDepth once and its destructor lowers it once; a copy would lower
        // it twice.
        TBusyScope(const TBusyScope&) = delete;
        TBusyScope& operator=(const TBusyScope&) = delete;

    private:
        TPrivate& d_;
    };

    TDataHistoryForm* q;

    // The calculation.
    TBulkEventsStructure bulk;
    TUserInfo userInfo;
    TAdminOptions admin;
    // 1 for log lines and 2 for data lines, set by the SetEvents_ methods and passed to
    // InterpretEventLines.
    int dataType = 1;
    // The interpretation's steps over the whole history, run on a helper
    // while the first pass's requests go out and its progress shows;
    // declared after `bulk`, so it is done before the history goes.
    std::unique_ptr<THelperTask> interpretationTail;
    // What the interpretation read besides the events: its timer rule log.
    TInterpretedLines interpretedLines;
    // The user's tracks, loaded in AfterInterpretEvents. When loading gives nothing it is an empty
    // checker, so road->Begin always gets one.
    std::unique_ptr<TMyTrackChecker> TrackChecker;
    // What the second pass worked out on a helper during the pause before it
    // handed over: the interval it ran over, the events its progress would
    // show, the thermometer readings and the sensor table's rows after it
    // (in the view chosen when it began), given to the window when the pause
    // ends.
    int aheadY1 = 0, aheadY2 = 0;
    std::vector<int> aheadProgress;
    TTempSensorReadings aheadReadings;
    bool aheadCompressed = false;
    // Empty until the helper's gathering has run. FilltemSensorData takes the rows out, so they
    // serve at most one fill.
    std::optional<TTempSensorRows> aheadRows;
    // The calculator, the trip search and the second pass worked out ahead.
    // Declared after the history, the profile and what the pass ahead fills,
    // so it is done before they go.
    std::unique_ptr<TTripReportRoad> road;
    // True until the first CalcForRegeon call ends. While it is true, the calculator's chart texts
    // and sensor values are dropped, so the first pass fills no chart.
    bool first_Time_Precalc = true;
    // History index of the chart cursor, 1-based like Y1 and Y2, set by chart clicks and row
    // clicks. The overlay draws the cursor only while it indexes an event of `bulk.bss`.
    int TrackBar_Position = 0;
    // The Y1 of the last pass. Chart point k stands for history index k plus this value, in both
    // the click and the overlay.
    int IntervalSelector_PselStart = 0;
    // The interval of the last pass, which a toggle of the compressed view fills the table over
    // again.
    int lastY1 = 0, lastY2 = 0;
    std::array<TTempSensorExtremes, kTermoSensorsMax> minMax{};  // index -1: none
    // One footer text per sensor from the last fill; FooterRow puts each under its sensor column.
    std::array<QString, kTermoSensorsMax> footers;
    // Set from the pass's interval at the start of each CalcForRegeon call.
    int progressEvery = 1;
    // Set only inside CalcForRegeon, so progress from the calculator outside a pass moves no bar.
    IProgress* progress = nullptr;

    // Busy while downloading or calculating; a close waits for the end.
    int busyDepth = 0;
    // Set by closeEvent while busy; the last TBusyScope to end clears it and posts the close.
    bool closePending = false;

    // The window.
    QWidget* Panel2 = nullptr;
    QLabel* BigTitle = nullptr;
    QLabel* Title = nullptr;
    QString titleText;  // the three lines joined by CR
    QStackedWidget* PageControl = nullptr;
    QWidget* ChartTabSheet = nullptr;
    QWidget* TempSensorTab = nullptr;
    QLabel* PanelHideOther = nullptr;
    QWidget* ToolBarPanel = nullptr;
    QWidget* Panel8 = nullptr;
    QScrollArea* ChartsScrollBox = nullptr;
    TFECaptionPanel* TemperSensorsPanel = nullptr;
    std::array<TFECaptionPanel*, kTermoSensorsMax> PanSen{};
    TFECaptionPanel* chartTimePanel = nullptr;
    TChart* TempSensorsChart = nullptr;
    std::array<TChart*, kTermoSensorsMax> TSC{};
    TChart* TimeChart = nullptr;
    std::vector<TChart*> charts;  // the six, in the box's order
    QToolButton* SpeedButton31 = nullptr;
    QMenu* SerieVisInvisMenu = nullptr;
    QMenu* ChartPopupMenu = nullptr;
    TFECaptionPanel* popupPanel = nullptr;
    // The chart the series menu was built for; PopupSeriesSelector always sets it to the interval
    // chart.
    TChart* SelectedChart = nullptr;
    // The chart the next sync copies its horizontal view from, set by each scroll and at the end
    // of every pass.
    TChart* move_selectedChart = nullptr;
    QCheckBox* compressedCheck = nullptr;
    QTableView* TempSensGrid = nullptr;
    TGridFooter* footer = nullptr;
    MemTable* kbmTempSensors = nullptr;
    MemTableModel* tempSensorsModel = nullptr;
    MemTable* memTrackTable = nullptr;
    MemTable* pbTable = nullptr;
    QPlainTextEdit* notes1 = nullptr;  // built with their pages, none until shown
    QPlainTextEdit* notes2 = nullptr;
    QTimer* ChartSyncTimer = nullptr;
    QTimer* AfterPrecalcTimer = nullptr;
    TMover* mover = nullptr;

    void Build();
    QToolButton* Button(QWidget* parent, QLayout* layout, const QString& name, const QString& text,
                        const QString& hint, const std::function<void()>& onClick);
    TFECaptionPanel* Panel(QVBoxLayout* box, const QString& name, const QString& caption, int height,
                           int tag);
    TChart* ChartOn(TFECaptionPanel* panel, const QString& name);
    void DefineTrackTable();

    // Requests go through the form's serverRequest when one is set, otherwise straight to
    // HttpRequest.
    QString Request(const QString& url) const
    {
        return q->serverRequest ? q->serverRequest(url)
                                : HttpRequest(url, QString(), QString(), true, false, false);
    }
    void Interpret(THistoryLines lines, bool strictDate);
    void FinishInterpreting();
    void AfterInterpretEvents();
    void CalcForRegeon(int Y1, int Y2);
    void RunCalculation(int Y1, int Y2, bool secondPass);
    void ReportPassToWindow();
    void StartSecondPassAhead();
    void DropWorkOnHelpers();
    bool TakeSecondPassAhead(int Y1, int Y2);
    void calc_OnNewEvent(int index);
    void calc_OnChartAdd(TWhichChart whichChart, int index, const QString& data);
    void calc_OnTermoSensorValue(int index, int series, const QString& title, double value);
    TTempSensorCharts TempSensorChartModels() const;
    void AfterPrecalcTimerTimer();

    void FilltemSensorData(int y1, int y2);
    void SetTemperatureAxis();
    void UpdateSensorColumns();
    void ClearChart(TChart* chart);
    void RefreshCharts();
    void SynchronizeCharts(TChart* reference);
    void TSC3Scroll(TChart* chart);
    void TSC3Click(TChart* chart, QPointF position);
    void TSC3AfterDraw(TChart* chart, QPainter& p, const TChartView& view);
    void TempSensGridCellClick(int row);
    void zoomCharts(double zf);
    void zoomHorizontalCharts(int zf);
    void zoomVerticalCharts(int zf);
    void chartsZoomResetClick();
    void SpeedButton30Click(TFECaptionPanel* panel);
    void PanSen1BtnClick(TFECaptionPanel* panel);
    void PopupSeriesSelector(QWidget* button);
    void PopupSeriesSelectorItemClick(int series);
    void CopySaveClick(TChartAction act);
    void ExportTable();
    void SpeedButton32Click();
    void SpeedButton5Click();
    void SetUpGridPrinter(TGridPrinter& printer) const;
    QStringList FooterRow() const;
    int SensorColumn(int sensor) const;
};

// ---------------------------------------------------------------- layout

namespace {

// A toolbar button's picture: a short glyph drawn in the button's text colour,
// so the chart toolbar fits a narrow window; the caption stays as its hint.
QIcon GlyphIcon(const QWidget* owner, const QString& glyph)
{
    constexpr int kSide = 20;
    QPixmap picture(kSide, kSide);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = owner->font();
    font.setBold(true);
    font.setPixelSize(glyph.size() > 1 ? 11 : 16);
    painter.setFont(font);
    painter.setPen(owner->palette().color(QPalette::ButtonText));
    painter.drawText(QRect(0, 0, kSide, kSide), Qt::AlignCenter, glyph);
    return QIcon(picture);
}

void ShowAsIcon(QToolButton* button, const QIcon& icon)
{
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

}  // namespace


// The hint falls back to the caption, and a null layout leaves the button where the caller places
// it. The click handler holds its own copy of onClick, so the caller's function need not outlive
// the call.
QToolButton* TDataHistoryForm::TPrivate::Button(QWidget* parent, QLayout* layout, const QString& name,
                                                const QString& text, const QString& hint,
                                                const std::function<void()>& onClick)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint.isEmpty() ? text : hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    if (layout)
        layout->addWidget(b);
    QObject::connect(b, &QToolButton::clicked, q, [onClick] { onClick(); });
    return b;
}

// A chart panel with the "tag" property: 0 for the interval and time panels, the sensor number
// 1..4 for the sensor panels. It has a resize button at its top-left corner and a context menu for
// its chart.
TFECaptionPanel* TDataHistoryForm::TPrivate::Panel(QVBoxLayout* box, const QString& name,
                                                   const QString& caption, int height, int tag)
{
    auto* panel = new TFECaptionPanel(box->parentWidget());
    panel->setObjectName(name);
    panel->setProperty("tag", tag);
    panel->SetCaption(caption);
    panel->setFixedHeight(height);
    panel->SetDefaultHeight(height);
    auto* inner = new QVBoxLayout(panel);
    inner->setSpacing(0);
    box->addWidget(panel);

    auto* resize = new QToolButton(panel);
    resize->setObjectName(name + QStringLiteral("Resize"));
    resize->setToolTip(QStringLiteral("Оразмеряване"));
    resize->setIcon(StandardIcon(panel, QStyle::SP_TitleBarNormalButton));
    resize->setAutoRaise(true);
    resize->setGeometry(3, 3, kResizeButtonSize, kResizeButtonSize);
    QObject::connect(resize, &QToolButton::clicked, q, [this, panel] { SpeedButton30Click(panel); });

    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(panel, &QWidget::customContextMenuRequested, q, [this, panel](const QPoint& at) {
        // The menu's actions find the panel through popupPanel, so it must be set before the menu
        // opens.
        popupPanel = panel;
        ChartPopupMenu->popup(panel->mapToGlobal(at));
    });
    return panel;
}

// The chart takes its panel's caption as title and its overlay draws the cursor and value labels.
// A scroll queues a sync with the other charts. Charts enter `charts` in the order they are built.
TChart* TDataHistoryForm::TPrivate::ChartOn(TFECaptionPanel* panel, const QString& name)
{
    auto* chart = new TChart(panel);
    chart->setObjectName(name);
    chart->Model().title = panel->Caption();
    // The right button drags the view; the panel's menu opens on its caption.
    chart->setContextMenuPolicy(Qt::PreventContextMenu);
    panel->layout()->addWidget(chart);
    chart->Model().leftAxis.labelsSample = kValueLabelsSample;
    chart->SetOverlay([this, chart](QPainter& p, const TChartView& view) { TSC3AfterDraw(chart, p, view); });
    QObject::connect(chart, &TChart::scrolled, q, [this, chart] { TSC3Scroll(chart); });
    QObject::connect(chart, &TChart::clicked, q, [this, chart](QPointF at) { TSC3Click(chart, at); });
    charts.push_back(chart);
    return chart;
}

void TDataHistoryForm::TPrivate::DefineTrackTable()
{
    memTrackTable->DefineFields({
        TFieldDef(QStringLiteral("index"), TFieldType::Integer),
        TFieldDef(QStringLiteral("status"), TFieldType::Integer, 0, QStringLiteral("Статус")),
        TFieldDef(QStringLiteral("track_name"), TFieldType::String, 255, QStringLiteral("Обект")),
        TFieldDef(QStringLiteral("added_in"), TFieldType::DateTime, 0, QStringLiteral("Час на|влизане")),
        TFieldDef(QStringLiteral("added_out"), TFieldType::DateTime, 0, QStringLiteral("Час на|напускане")),
        TFieldDef(QStringLiteral("route_id"), TFieldType::Integer),
        TFieldDef(QStringLiteral("point_id"), TFieldType::Integer),
        TFieldDef(QStringLiteral("driver_name"), TFieldType::String, 255, QStringLiteral("Водач")),
        TFieldDef(QStringLiteral("time_in_sec"), TFieldType::Float, 0, QStringLiteral("Време")),
        TFieldDef(QStringLiteral("time_in_sec_calc"), TFieldType::String, 50, QStringLiteral("Време|в обекта")),
        TFieldDef(QStringLiteral("time_out_sec"), TFieldType::Integer),
        TFieldDef(QStringLiteral("time_out_sec_calc"), TFieldType::String, 50, QStringLiteral("Време|до обекта")),
        TFieldDef(QStringLiteral("path_km_in"), TFieldType::Float, 0,
                  QStringLiteral("Изминато разстояние|в обекта")),
        TFieldDef(QStringLiteral("path_km_out"), TFieldType::Float, 0,
                  QStringLiteral("Изминато разстояние|до обекта")),
    });
}

// Builds the whole window top to bottom: titles, the chart page, the sensor page, the pages built
// on first show, the waiting panel and the timers. The six charts enter `charts` in this order:
// interval, the four sensors, then time.
void TDataHistoryForm::TPrivate::Build()
{
    q->setObjectName(QStringLiteral("DataHistoryForm"));
    q->setWindowTitle(QStringLiteral("Пътен лист"));
    q->resize(kDesignWidth, kDesignHeight);
    auto* root = new QVBoxLayout(q);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Titles.
    Panel2 = new QWidget(q);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(kTitlePanelHeight);
    auto* titles = new QVBoxLayout(Panel2);
    titles->setContentsMargins(8, 2, 8, 2);
    titles->setSpacing(0);
    BigTitle = new QLabel(Panel2);
    BigTitle->setObjectName(QStringLiteral("BigTitle"));
    QFont bold = BigTitle->font();
    bold.setBold(true);
    // The big title is bold and 1.2 times the base point size.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    BigTitle->setFont(bold);
    Title = new QLabel(Panel2);
    Title->setObjectName(QStringLiteral("Title"));
    // Long titles are cut at the window's edge and never widen it: the report
    // shares the main window with the object list.
    for (QLabel* label : {BigTitle, Title})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(BigTitle);
    titles->addWidget(Title, 1);
    root->addWidget(Panel2);

    // Pages, switched by the window's own buttons.
    PageControl = new QStackedWidget(q);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    root->addWidget(PageControl, 1);

    ChartTabSheet = new QWidget(PageControl);
    ChartTabSheet->setObjectName(QStringLiteral("ChartTabSheet"));
    ChartTabSheet->setWindowTitle(QStringLiteral("Графики"));
    auto* chartsPage = new QVBoxLayout(ChartTabSheet);
    chartsPage->setContentsMargins(0, 0, 0, 0);
    chartsPage->setSpacing(0);
    ToolBarPanel = new QWidget(ChartTabSheet);
    ToolBarPanel->setObjectName(QStringLiteral("ToolBarPanel"));
    auto* tools = new QHBoxLayout(ToolBarPanel);
    tools->setContentsMargins(2, 2, 2, 2);
    // Helpers that turn a just-built button into an icon-only one, with a drawn glyph or a
    // standard style icon.
    const auto glyph = [&](QToolButton* b, const QString& g) { ShowAsIcon(b, GlyphIcon(q, g)); };
    const auto standard = [&](QToolButton* b, QStyle::StandardPixmap p) {
        ShowAsIcon(b, StandardIcon(q, p));
    };
    glyph(Button(ToolBarPanel, tools, QStringLiteral("chartsZoomReset"), QStringLiteral("Начално състояние"), {},
                 [this] { chartsZoomResetClick(); }),
          QStringLiteral("1:1"));
    glyph(Button(ToolBarPanel, tools, QStringLiteral("chartsZoomOutBtn"), QStringLiteral("Намали мащаба"), {},
                 [this] { zoomCharts(kZoomOut); }),
          QStringLiteral("\u2212"));
    glyph(Button(ToolBarPanel, tools, QStringLiteral("chartsZoomInBtn"), QStringLiteral("Увеличи мащаба"), {},
                 [this] { zoomCharts(kZoomIn); }),
          QStringLiteral("+"));
    glyph(Button(ToolBarPanel, tools, QStringLiteral("chartsZoomOutHorizontalBtn"),
                 QStringLiteral("Намали хоризонтален мащаб"), {},
                 [this] { zoomHorizontalCharts(ChartsScrollBox->width() / -kHorizontalZoomDivisor); }),
          QStringLiteral("\u2192\u2190"));
    glyph(Button(ToolBarPanel, tools, QStringLiteral("chartsZoomInHorizontalBtn"),
                 QStringLiteral("Увеличи хоризонтален мащаб"), {},
                 [this] { zoomHorizontalCharts(ChartsScrollBox->width() / kHorizontalZoomDivisor); }),
          QStringLiteral("\u2190\u2192"));
    standard(Button(ToolBarPanel, tools, QStringLiteral("SpeedButton3"), QStringLiteral("Табличен вид"), {},
                    [this] {
                        PageControl->setCurrentWidget(TempSensorTab);
                        TempSensGrid->setFocus();
                    }),
             QStyle::SP_FileDialogDetailedView);
    standard(Button(ToolBarPanel, tools, QStringLiteral("SpeedButton5"), QStringLiteral("Отпечатай графиката"), {},
                    [this] { SpeedButton5Click(); }),
             QStyle::SP_FileDialogContentsView);
    tools->addStretch(1);
    // The buttons may be cut off in a narrow window; the charts never are.
    ToolBarPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    chartsPage->addWidget(ToolBarPanel);
    Panel8 = new QWidget(ChartTabSheet);
    Panel8->setObjectName(QStringLiteral("Panel8"));
    Panel8->setFixedHeight(kZoomStripHeight);
    chartsPage->addWidget(Panel8);

    ChartsScrollBox = new QScrollArea(ChartTabSheet);
    ChartsScrollBox->setObjectName(QStringLiteral("ChartsScrollBox"));
    ChartsScrollBox->setWidgetResizable(true);
    ChartsScrollBox->setFrameShape(QFrame::NoFrame);
    ChartsScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As tall as the page, drawn again when the report is shown.
    BandedScrollBarStyle::Apply(ChartsScrollBox->verticalScrollBar());
    auto* boxContent = new QWidget;
    auto* box = new QVBoxLayout(boxContent);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(1);
    chartsPage->addWidget(ChartsScrollBox, 1);

    ChartPopupMenu = new QMenu(q);
    ChartPopupMenu->setObjectName(QStringLiteral("ChartPopupMenu"));
    ChartPopupMenu->addAction(QStringLiteral("&Save"), q, [this] { CopySaveClick(chaSave); })
        ->setObjectName(QStringLiteral("Save1"));
    ChartPopupMenu->addAction(QStringLiteral("&Copy"), q, [this] { CopySaveClick(chaCopy); })
        ->setObjectName(QStringLiteral("Copy1"));
    ChartPopupMenu->addAction(QStringLiteral("Copy &Bitmap"), q, [this] { CopySaveClick(chaCopyBmp); })
        ->setObjectName(QStringLiteral("CopyasBitmap1"));
    SerieVisInvisMenu = new QMenu(q);
    SerieVisInvisMenu->setObjectName(QStringLiteral("SerieVisInvisMenu"));

    TemperSensorsPanel = Panel(box, QStringLiteral("TemperSensorsPanel"), QStringLiteral("Интервал"),
                               kIntervalPanelHeight, 0);
    TempSensorsChart = ChartOn(TemperSensorsPanel, QStringLiteral("TempSensorsChart"));
    {
        TChartModel& m = TempSensorsChart->Model();
        // The average and the four sensor series start inactive; the series menu switches them on
        // and stores the choice.
        const int avg = m.AddSeries(QStringLiteral("tsch_avg"), QStringLiteral("Avg"), TChartSeriesKind::Stair,
                                    Qt::red);
        m.series[static_cast<size_t>(avg)].active = false;
        for (int i = 0; i < kTermoSensorsMax; ++i) {
            const int s = m.AddSeries(QStringLiteral("tsch%1").arg(i + 1), QString::number(i + 1),
                                      TChartSeriesKind::Stair, kSensorColors[static_cast<size_t>(i)]);
            m.series[static_cast<size_t>(s)].active = false;
        }
        // The interval marks, drawn with points and labels. FilltemSensorData fills them through
        // SetIntervalMarks, and the overlay gives them no value label.
        const int tp1 =
            m.AddSeries(QStringLiteral("tp1"), QStringLiteral("Интервал"), TChartSeriesKind::Line, kLime);
        m.series[static_cast<size_t>(tp1)].showPoints = true;
        m.series[static_cast<size_t>(tp1)].showLabels = true;
        // Without its time labels, but with their room: its time grid stands
        // above the sensor charts'.
        m.bottomAxis.visible = false;
        m.bottomAxis.keepsRoom = true;
        // The left axis is not scaled automatically; SetTemperatureAxis sets its bounds after each
        // fill.
        m.leftAxis.automatic = false;
        m.legendVisible = false;
    }
    SpeedButton31 = new QToolButton(TemperSensorsPanel);
    SpeedButton31->setObjectName(QStringLiteral("SpeedButton31"));
    // Placed just right of the resize button: 3 + 16 + 2 gives x = 21.
    SpeedButton31->setGeometry(3 + kResizeButtonSize + 2, 3, kResizeButtonSize, kResizeButtonSize);
    SpeedButton31->hide();
    QObject::connect(SpeedButton31, &QToolButton::clicked, q, [this] { PopupSeriesSelector(SpeedButton31); });

    // Sensor panels carry tags 1..4 and the placeholder captions "-1-" to "-4-". CalcForRegeon
    // shows the panels of the user's sensors and gives them the sensors' captions. The panel's
    // caption button toggles it and the table's column with it.
    for (int i = 0; i < kTermoSensorsMax; ++i) {
        const auto n = static_cast<size_t>(i);
        PanSen[n] = Panel(box, QStringLiteral("PanSen%1").arg(i + 1), QStringLiteral("-%1-").arg(i + 1),
                          kSensorPanelHeight, i + 1);
        PanSen[n]->OnBtnClick = [this](TFECustomCaptionPanel* sender) {
            PanSen1BtnClick(static_cast<TFECaptionPanel*>(sender));
        };
        TSC[n] = ChartOn(PanSen[n], QStringLiteral("TSC%1").arg(i + 1));
        TSC[n]->Model().AddSeries(QStringLiteral("Series%1").arg(i + 1), QStringLiteral("-%1-").arg(i + 1),
                                  TChartSeriesKind::Stair, kSensorColors[n]);
        TSC[n]->Model().legendVisible = false;
    }
    chartTimePanel = Panel(box, QStringLiteral("chartTimePanel"), kBigTitle, kTimePanelHeight, 0);
    TimeChart = ChartOn(chartTimePanel, QStringLiteral("TimeChart"));
    {
        TChartModel& m = TimeChart->Model();
        // Series 0 of the time chart gets the bar of the pass's interval in RunCalculation.
        m.AddSeries(QStringLiteral("Series2"), QStringLiteral("Интервал"), TChartSeriesKind::Gantt, kLime);
        m.AddSeries(QStringLiteral("Series3"), QStringLiteral("Двигател"), TChartSeriesKind::Gantt, Qt::red);
        m.AddSeries(QStringLiteral("Series4"), QStringLiteral("Arm/Disarm"), TChartSeriesKind::Gantt, Qt::blue);
        m.AddSeries(QStringLiteral("Digital2Chart"), QStringLiteral("Цифров вход 2"), TChartSeriesKind::Gantt,
                    Qt::magenta);
    }
    // The time panel starts hidden.
    chartTimePanel->hide();
    box->addStretch(1);
    ChartsScrollBox->setWidget(boxContent);
    PageControl->addWidget(ChartTabSheet);

    // The sensor page.
    TempSensorTab = new QWidget(PageControl);
    TempSensorTab->setObjectName(QStringLiteral("TempSensorTab"));
    TempSensorTab->setWindowTitle(QStringLiteral("Температурни сензори"));
    auto* sensorPage = new QVBoxLayout(TempSensorTab);
    sensorPage->setContentsMargins(0, 0, 0, 0);
    sensorPage->setSpacing(0);
    auto* Panel1 = new QWidget(TempSensorTab);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(2, 2, 2, 2);
    QToolButton* exportButton = Button(Panel1, bar, QStringLiteral("SpeedButton33"), QString(),
                                       QStringLiteral("Запази таблицата като (Excel, HTML или Text)"),
                                       [this] { ExportTable(); });
    exportButton->setIcon(StandardIcon(q, QStyle::SP_DialogSaveButton));
    exportButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Button(Panel1, bar, QStringLiteral("SpeedButton4"), QStringLiteral("Графики"), {},
           [this] { PageControl->setCurrentWidget(ChartTabSheet); });
    QToolButton* printButton =
        Button(Panel1, bar, QStringLiteral("SpeedButton32"), QString(), {}, [this] { SpeedButton32Click(); });
    printButton->setIcon(StandardIcon(q, QStyle::SP_FileDialogContentsView));
    printButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    compressedCheck = new QCheckBox(QStringLiteral("Компресиран вид"), Panel1);
    compressedCheck->setObjectName(QStringLiteral("compressedCheck"));
    // The compressed view is on at first. Each toggle fills the table again over the last pass's
    // interval.
    compressedCheck->setChecked(true);
    QObject::connect(compressedCheck, &QCheckBox::toggled, q, [this] { FilltemSensorData(lastY1, lastY2); });
    bar->addWidget(compressedCheck);
    bar->addStretch(1);
    Panel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    sensorPage->addWidget(Panel1);

    kbmTempSensors = new MemTable(QStringLiteral("kbmTempSensors"), q);
    DefineTempSensorFields(*kbmTempSensors, userInfo);
    // Model columns in order: time, sensors 1 to 4, average, position. SensorColumn(i) = 1 + i
    // relies on this order, so the average is column 5 and the position column 6.
    tempSensorsModel = new MemTableModel(
        kbmTempSensors,
        {QStringLiteral("added"), QStringLiteral("sensor1"), QStringLiteral("sensor2"), QStringLiteral("sensor3"),
         QStringLiteral("sensor4"), QStringLiteral("Avg"), QStringLiteral("latlon")},
        q);
    TempSensGrid = new QTableView(TempSensorTab);
    TempSensGrid->setObjectName(QStringLiteral("TempSensGrid"));
    TempSensGrid->setModel(tempSensorsModel);
    TempSensGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TempSensGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    TempSensGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are one text line plus 4 pixels tall.
    TempSensGrid->verticalHeader()->setDefaultSectionSize(TempSensGrid->fontMetrics().height() + 4);
    TempSensGrid->horizontalHeader()->setDefaultSectionSize(130);
    // The time column is fitted to its texts after every fill; they all have
    // one format, so the first rows tell its width. Measured over every row
    // of a hidden page (every text laid out), the fit took most of the fill.
    TempSensGrid->horizontalHeader()->setResizeContentsPrecision(kTimeColumnFitRows);
    // The average and position columns stay hidden; sensor columns follow their panels through
    // UpdateSensorColumns.
    TempSensGrid->setColumnHidden(SensorColumn(0) + kTermoSensorsMax, true);      // Avg
    TempSensGrid->setColumnHidden(SensorColumn(0) + kTermoSensorsMax + 1, true);  // latlon
    QObject::connect(TempSensGrid, &QTableView::clicked, q,
                     [this](const QModelIndex& index) { TempSensGridCellClick(index.row()); });
    sensorPage->addWidget(TempSensGrid, 1);
    // The footer aligns to the grid's viewport through their common parent, so both are placed on
    // the sensor page.
    footer = new TGridFooter(TempSensGrid, TempSensorTab);
    footer->setObjectName(QStringLiteral("TempSensGridFooter"));
    sensorPage->addWidget(footer);
    PageControl->addWidget(TempSensorTab);

    // Pages this edition never shows.
    memTrackTable = new MemTable(QStringLiteral("memTrackTable"), q);
    DefineTrackTable();
    pbTable = new MemTable(QStringLiteral("pbTable"), q);
    // Adds a page built only when first shown; tracksPage and TableSheet get grids over the track
    // and pb tables, which exist from the start.
    const auto hiddenPage = [this](const QString& name, const QString& caption,
                                   std::function<void(QWidget*)> build) {
        auto* page = new TPageBuiltWhenShown(PageControl, std::move(build));
        page->setObjectName(name);
        page->setWindowTitle(caption);
        PageControl->addWidget(page);
    };
    hiddenPage(QStringLiteral("tracksPage"), QStringLiteral("Маршрути"), [this](QWidget* page) {
        auto* tracksGrid = new QTableView(page);
        tracksGrid->setObjectName(QStringLiteral("tracksGrid"));
        tracksGrid->setModel(new MemTableModel(memTrackTable, {}, q));
        page->layout()->addWidget(tracksGrid);
    });
    hiddenPage(QStringLiteral("TableSheet"), QStringLiteral("Табличен вид"), [this](QWidget* page) {
        auto* pbGrid = new QTableView(page);
        pbGrid->setObjectName(QStringLiteral("pbGrid"));
        pbGrid->setModel(new MemTableModel(pbTable, {}, q));
        page->layout()->addWidget(pbGrid);
    });
    hiddenPage(QStringLiteral("detailsTab"), QStringLiteral("Детайли"), [this](QWidget* page) {
        notes1 = new QPlainTextEdit(page);
        page->layout()->addWidget(notes1);
    });
    hiddenPage(QStringLiteral("cityTabSheet"), QStringLiteral("По населени места"), {});
    hiddenPage(QStringLiteral("NotesTab"), QStringLiteral("Бележки"), [this](QWidget* page) {
        notes2 = new QPlainTextEdit(page);
        page->layout()->addWidget(notes2);
    });

    // The waiting panel, over the whole client area while shown.
    PanelHideOther = new QLabel(kWaitingText, q);
    PanelHideOther->setObjectName(QStringLiteral("PanelHideOther"));
    PanelHideOther->setAlignment(Qt::AlignCenter);
    PanelHideOther->setAutoFillBackground(true);
    QFont waitFont = PanelHideOther->font();
    waitFont.setPointSizeF(waitFont.pointSizeF() * 1.5);
    PanelHideOther->setFont(waitFont);
    PanelHideOther->setGeometry(q->rect());
    PanelHideOther->raise();

    ChartSyncTimer = new QTimer(q);
    ChartSyncTimer->setObjectName(QStringLiteral("ChartSyncTimer"));
    ChartSyncTimer->setSingleShot(true);
    ChartSyncTimer->setInterval(kChartSyncMs);
    QObject::connect(ChartSyncTimer, &QTimer::timeout, q, [this] { SynchronizeCharts(move_selectedChart); });
    // Started only at the end of the first pass; its timeout runs the second pass or closes the
    // window when no trip was found.
    AfterPrecalcTimer = new QTimer(q);
    AfterPrecalcTimer->setObjectName(QStringLiteral("AfterPrecalcTimer"));
    AfterPrecalcTimer->setSingleShot(true);
    AfterPrecalcTimer->setInterval(kAfterPrecalcMs);
    // The pause between the passes is kept to its 50 ms: a coarse timer may
    // end it anywhere from 47.5 to 52.5 ms.
    AfterPrecalcTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(AfterPrecalcTimer, &QTimer::timeout, q, [this] { AfterPrecalcTimerTimer(); });

    mover = new TMover(q);
}

// Model column of a sensor, 0-based: sensor 0 is column 1, right after the time column.
int TDataHistoryForm::TPrivate::SensorColumn(int sensor) const
{
    return 1 + sensor;  // after "added"
}

// ---------------------------------------------------------------- passes

void TDataHistoryForm::TPrivate::Interpret(THistoryLines lines, bool strictDate)
{
    // Interprets the lines with the current profile and keeps the timer rule log that the
    // interpretation produced.
    interpretedLines = InterpretEventLines(dataType, userInfo, bulk, lines.Lines(), strictDate);
    // Nothing reads the lines again: the reply's text goes before the pass
    // fills the window's tables and charts.
    lines = THistoryLines();
    // The rest of the interpretation runs on a helper with its own copy of what was read;
    // FinishInterpreting waits for it.
    interpretationTail = std::make_unique<THelperTask>(
        [this, read = interpretedLines] { FinishInterpretedEvents(bulk, userInfo, read); });
    // Fewer than three events count as an empty log. The warning is shown, but the tracks are
    // still loaded and the first pass still runs.
    if (bulk.bss.size() < 3) {
        // The message lets events through: the history is whole before it.
        FinishInterpreting();
        MessageDlg(ApplicationTexts().label_TheLogIsEmpty(), mtWarning, {mbOK});
    }
    AfterInterpretEvents();
}

void TDataHistoryForm::TPrivate::FinishInterpreting()
{
    // Returns at once when nothing is pending, as on a second call.
    if (!interpretationTail)
        return;
    // Reset even when the steps failed: what they left is all there is.
    const std::unique_ptr<THelperTask> tail = std::move(interpretationTail);
    // Moved out first, so interpretationTail is empty even if Wait throws, and CalcForRegeon can
    // report the failure to its caller.
    tail->Wait();
}

void TDataHistoryForm::TPrivate::AfterInterpretEvents()
{
    // The timer rule's log is written once the first pass is done (in the
    // pause before the second), and however this ends.
    const auto writeLog = qScopeGuard([this] { WriteTimerRuleLog(interpretedLines); });
    // Loads the user's tracks and starts the calculator, then asks the server for the user's track
    // data. The reply is checked only for the error reply. Finally the first pass runs over the
    // whole history, from event 1 to the last.
    const QString id = QString::number(userInfo.id);
    const TServerRequest request = [this](const QString& url) { return Request(url); };
    TrackChecker = LoadUserTracks(id, true, 0, 0, request);
    if (!TrackChecker)
        TrackChecker = std::make_unique<TMyTrackChecker>();
    road = std::make_unique<TTripReportRoad>();
    // The calculator's callbacks are bound to the window before the trip search begins.
    ReportPassToWindow();
    road->Begin(*TrackChecker, admin.adminOBJ1, admin.adminOBJ2);

    const QString reply = Request(QStringLiteral("?action=ab_get_users_track_data&id=") + id +
                                  QStringLiteral("&addwhere=") + UrlEncode(QStringLiteral("message_statistic=1")));
    if (reply == kErrorReply)
        AppendExceptionLog(QStringLiteral("ab_get_users_track_data failed for object ") + id);

    CalcForRegeon(1, static_cast<int>(bulk.bss.size()));
}

void TDataHistoryForm::TPrivate::CalcForRegeon(int Y1, int Y2)
{
    // The busy scope defers any close until this pass and everything it starts here have ended.
    TBusyScope busy(*this);
    // Only the first call is the first pass; each later call is a second pass over an interval.
    const bool secondPass = !first_Time_Precalc;
    PageControl->setCurrentWidget(ChartTabSheet);
    PanelHideOther->setText(kSearchingText);
    TrackBar_Position = 0;
    // Intervals are 1-based: a start of 0 is read as the first event.
    if (Y1 == 0)
        Y1 = 1;
    IntervalSelector_PselStart = Y1;
    memTrackTable->DisableControls();
    memTrackTable->EmptyTable();
    lastY1 = Y1;
    lastY2 = Y2;
    // At most four panels are shown, however many sensors the profile counts.
    const int sensors = std::min<int>(userInfo.termoSensorsCount, kTermoSensorsMax);
    for (int i = 0; i < sensors; ++i) {
        const auto n = static_cast<size_t>(i);
        PanSen[n]->setVisible(true);
        PanSen[n]->SetCaption(userInfo.termoSensor[n].caption);
    }

    progress = GlobalProgress();
    const TProgressCloser closer(progress);
    // The bar runs from Y1 - 1 to Y2 - 1, the 0-based positions of the interval's ends.
    progressEvery = ProgressEvery(Y1, Y2);
    std::exception_ptr unfinished;
    try {
        // The progress shows, and events go through, while the helper may
        // still be finishing the history: until the pass nothing in the
        // window reads it (the charts and tables are empty, a close waits).
        if (progress != nullptr)
            progress->ShowMessageMy(ApplicationTexts().label_PDHU_RecalculatingPleaseWait(), Y1 - 1, Y2 - 1, true);
        try {
            FinishInterpreting();
        } catch (...) {
            // Not a failure of the pass: without a whole history the window
            // cannot go on, and its caller hears of it.
            unfinished = std::current_exception();
        }
        if (!unfinished)
            RunCalculation(Y1, Y2, secondPass);
    } catch (const std::exception& e) {
        // The window shows what the pass filled.
        AppendExceptionLog(QString::fromUtf8(e.what()));
    } catch (...) {
        AppendExceptionLog(QStringLiteral("trip report: the calculation failed"));
    }
    // The rethrow leaves through the progress closer and the busy scope, which end on the way out.
    // None of the steps below run.
    if (unfinished)
        std::rethrow_exception(unfinished);
    // Only a second pass fills the sensor table and hides the waiting panel; the first pass leaves
    // them as they are.
    if (secondPass)
        FilltemSensorData(Y1, Y2);
    memTrackTable->EnableControls();
    progress = nullptr;
    if (secondPass)
        PanelHideOther->hide();
    // After every pass the other charts take the interval chart's horizontal view.
    move_selectedChart = TempSensorsChart;
    ChartSyncTimer->start();
    if (!secondPass)
        AfterPrecalcTimer->start();
    // The second pass raises no route events.
    if (road)
        road->EndFirstPass();
    first_Time_Precalc = false;
    // Scrolls the chart box so the first sensor panel is in view.
    ChartsScrollBox->ensureWidgetVisible(PanSen[0], 0, 0);
    if (!secondPass)
        StartSecondPassAhead();
}

void TDataHistoryForm::TPrivate::RunCalculation(int Y1, int Y2, bool secondPass)
{
    // The notes exist only once their pages were shown.
    for (QPlainTextEdit* notes : {notes1, notes2})
        if (notes != nullptr)
            notes->clear();
    pbTable->DisableControls();
    pbTable->EmptyTable();
    if (secondPass) {
        ClearChart(TempSensorsChart);
        for (TChart* c : TSC)
            ClearChart(c);
        // History indices here are 0-based, so Y1 = 1 reads the first event. The interval bar is
        // added only when both ends are in the history.
        const auto timeOf = [this](int i) -> std::optional<double> {
            if (i < 0 || static_cast<size_t>(i) >= bulk.bss.size())
                return std::nullopt;
            return bulk.bss[static_cast<size_t>(i)].CarEvents.addedDT;
        };
        const std::optional<double> from = timeOf(Y1 - 1), to = timeOf(Y2 - 1);
        if (from && to)
            TimeChart->Series(0).AddBar(*from, *to, 0, QStringLiteral("Интервал"));
    }
    // The second pass was worked out during the pause, as it is here.
    if (road && (!secondPass || !TakeSecondPassAhead(Y1, Y2)))
        road->RunPass(bulk, userInfo, Y1, Y2);
    if (secondPass) {
        BigTitle->setText(kBigTitle);
        // When no titles come for the interval, the previous title stays.
        if (const std::optional<TTripTitles> t = TripTitlesForPass(userInfo, bulk, Y1, Y2, admin)) {
            titleText = t->title;
            // titleText keeps the CR separators, because the grid printer splits on them; the
            // label gets line breaks instead.
            Title->setText(QString(titleText).replace(u'\r', u'\n'));
        }
        memTrackTable->First();
    }
    pbTable->EnableControls();
}

void TDataHistoryForm::TPrivate::ReportPassToWindow()
{
    // Binds the calculator's three callbacks to the window's handlers. It runs at the start and
    // again once an ahead pass is taken, which removes the ahead pass's collectors.
    TPrecalculate& calc = road->Calculator();
    calc.OnChartAdd = [this](TWhichChart which, int index, const QString& data) {
        calc_OnChartAdd(which, index, data);
    };
    // The thermometer readings come as numbers, not as texts to read back.
    calc.OnTermoSensorValue = [this](int index, int series, const QString& title, double value) {
        calc_OnTermoSensorValue(index, series, title, value);
    };
    calc.OnNewEvent = [this](int index) { calc_OnNewEvent(index); };
}

void TDataHistoryForm::TPrivate::StartSecondPassAhead()
{
    // The pause's timer begins the second pass over the trip the first one
    // found; nothing changes the history, the trip or the calculation
    // before then, so it is worked out now.
    if (!road || !road->Found())
        return;
    // Whatever the helpers still do is waited for and dropped before they get this pass.
    DropWorkOnHelpers();
    aheadY1 = road->SecondPassY1();
    aheadY2 = road->SecondPassY2();
    const int every = ProgressEvery(aheadY1, aheadY2);
    TPrecalculate& calc = road->Calculator();
    // Keeps each index that a bar step over the ahead interval would show. When they are replayed,
    // calc_OnNewEvent filters them again by its own step.
    calc.OnNewEvent = [this, every](int index) {
        if (index % every == 0)
            aheadProgress.push_back(index);
    };
    calc.OnChartAdd = [this](TWhichChart which, int index, const QString& data) {
        // Of the chart texts, only the thermometer ones are kept; the others are not used by a
        // second pass here.
        if (which == ct_TermoSensor)
            aheadReadings.AddText(bulk, index, data);
    };
    calc.OnTermoSensorValue = [this](int index, int series, const QString& title, double value) {
        aheadReadings.AddValue(bulk, index, series, title, value);
    };
    // The view is recorded with the rows, and FilltemSensorData uses them only while the check box
    // still matches it.
    aheadCompressed = compressedCheck->isChecked();
    road->StartSecondPassAhead(bulk, userInfo, [this] {
        aheadRows = GatherTempSensorRows(bulk, userInfo, admin, aheadY1, aheadY2, aheadCompressed);
    });
}

// Waits for what the helpers still do with the profile and the history (they
// read them) and drops what they worked out: before either is fed again, and
// before the helpers are given new work.
void TDataHistoryForm::TPrivate::DropWorkOnHelpers()
{
    interpretationTail.reset();
    if (road)
        road->DropSecondPassAhead();
    aheadProgress.clear();
    aheadReadings = TTempSensorReadings();
    aheadRows.reset();
}

// Returns true when the ahead pass stands in for running the calculator. It returns false when no
// pass was started or the one taken did not run. The window's callbacks are restored either way.
bool TDataHistoryForm::TPrivate::TakeSecondPassAhead(int Y1, int Y2)
{
    if (!road->SecondPassAhead())
        return false;
    const TTripReportRoad::TAheadPass ahead = road->TakeSecondPassAhead(Y1, Y2);
    ReportPassToWindow();
    if (!ahead.ran)
        return false;
    // The window gets what the pass got to: its progress, then its readings.
    for (const int index : aheadProgress)
        calc_OnNewEvent(index);
    aheadReadings.AddTo(TempSensorChartModels());
    aheadReadings = TTempSensorReadings();
    // A failure of the ahead pass surfaces only after its progress and readings are in the charts,
    // and CalcForRegeon's handlers log it.
    if (ahead.failure)
        std::rethrow_exception(ahead.failure);
    return true;
}

// The targets for the thermometer readings: the interval chart's model and each sensor chart's
// model, in sensor order.
TTempSensorCharts TDataHistoryForm::TPrivate::TempSensorChartModels() const
{
    TTempSensorCharts target;
    target.temperature = &TempSensorsChart->Model();
    for (size_t i = 0; i < TSC.size(); ++i)
        target.sensors[i] = &TSC[i]->Model();
    return target;
}

void TDataHistoryForm::TPrivate::calc_OnNewEvent(int index)
{
    // Moves the bar at each progressEvery-th event, and only during a pass.
    if (progress != nullptr && index % progressEvery == 0) {
        progress->UpdateProgress(index);
        // A repainted bar can leave the vector registers in the state that
        // slows the rest of the pass.
        ClearUpperVectorState();
    }
}

void TDataHistoryForm::TPrivate::calc_OnChartAdd(TWhichChart whichChart, int index, const QString& data)
{
    // The first pass adds nothing to the charts; of the later texts, only thermometer ones go to
    // them.
    if (first_Time_Precalc || whichChart != ct_TermoSensor)
        return;
    AddTermoSensorChartText(TempSensorChartModels(), bulk, index, data);
}

void TDataHistoryForm::TPrivate::calc_OnTermoSensorValue(int index, int series, const QString& title,
                                                         double value)
{
    if (first_Time_Precalc)
        return;
    AddTermoSensorChartValue(TempSensorChartModels(), bulk, index, series, title, value);
}

void TDataHistoryForm::TPrivate::AfterPrecalcTimerTimer()
{
    // Stopped first, so a timeout queued behind this one cannot start the pass again.
    AfterPrecalcTimer->stop();
    if (!road || !road->Found()) {
        {
            // The message runs an event loop, so a close asked for meanwhile waits until the
            // message is gone.
            TBusyScope busy(*this);
            MessageDlg(NoTripMessage(admin), mtInformation, {mbOK});
        }
        emit q->closedWithoutTrip();
        // Deleted only from the event loop, after closedWithoutTrip's receivers have run.
        q->deleteLater();
        return;
    }
    {
        // This outer scope keeps the window busy through the zooms and the scroll as well, not
        // only through CalcForRegeon.
        TBusyScope busy(*this);
        CalcForRegeon(road->Search().beginInterval, road->Search().endInterval);
        // Undoes any zoom, then zooms to 90 percent.
        zoomCharts(0);
        zoomCharts(kZoomAfterPass);
        QScrollBar* bar = ChartsScrollBox->verticalScrollBar();
        const int at = bar->value();
        // Moves the chart box's bar one step down and back, so it ends where it was.
        bar->setValue(at + 1);
        bar->setValue(at);
    }
    emit q->reportShown();
}

TDataHistoryForm::TPrivate::TBusyScope::TBusyScope(TPrivate& d) : d_(d)
{
    ++d_.busyDepth;
}

TDataHistoryForm::TPrivate::TBusyScope::~TBusyScope()
{
    // The close is posted with a zero timer, so it runs from the event loop once the current calls
    // are over, not inside this destructor.
    if (--d_.busyDepth == 0 && d_.closePending) {
        d_.closePending = false;
        TDataHistoryForm* form = d_.q;
        QTimer::singleShot(0, form, [form] { form->close(); });
    }
}

// ---------------------------------------------------------------- sensor table

void TDataHistoryForm::TPrivate::FilltemSensorData(int y1, int y2)
{
    const bool compressed = compressedCheck->isChecked();
    // The rows gathered after the second pass during the pause, when they
    // are this fill's (and the helper is done with them).
    std::optional<TTempSensorRows> rows;
    // The rows gathered ahead are taken only when the road holds no ahead pass any more, that is,
    // once it has been taken. std::exchange empties them, so they serve one fill at most.
    if (!road || !road->SecondPassAhead())
        rows = std::exchange(aheadRows, std::nullopt);
    // Reused only for the very interval and view they were gathered for. After a toggle of the
    // compressed view, for example, the rows are gathered again here.
    if (!rows || y1 != aheadY1 || y2 != aheadY2 || compressed != aheadCompressed)
        rows = GatherTempSensorRows(bulk, userInfo, admin, y1, y2, compressed);
    const TTempSensorFill fill = FillTempSensorTable(*kbmTempSensors, userInfo, *rows);
    // The extremes feed the sensor charts' overlay text, and the footers feed the grid's footer
    // row.
    minMax = fill.extremes;
    footers = fill.footers;
    const int tp1 = TempSensorsChart->Model().SeriesIndex(QStringLiteral("tp1"));
    if (tp1 >= 0)
        SetIntervalMarks(TempSensorsChart->Series(tp1), fill.marks);
    SetTemperatureAxis();
    footer->SetTexts(FooterRow());
    UpdateSensorColumns();
    // Fitted over the first 50 rows only, as the header's resize precision was set in Build.
    TempSensGrid->resizeColumnToContents(0);
    // Selects the first row only when the table has rows.
    if (kbmTempSensors->RecordCount() > 0)
        TempSensGrid->selectRow(0);
    kbmTempSensors->EnableControls();
    RefreshCharts();
}

// One entry per model column. Sensor columns get their sensor's footer and the others an empty
// text: column 0 maps to sensor -1 and column 5 to sensor 4, both empty.
QStringList TDataHistoryForm::TPrivate::FooterRow() const
{
    QStringList row;
    for (int c = 0; c < tempSensorsModel->columnCount(); ++c) {
        const int sensor = c - SensorColumn(0);
        row << (sensor >= 0 && sensor < kTermoSensorsMax ? footers[static_cast<size_t>(sensor)] : QString());
    }
    return row;
}

// The left axis keeps height 0 (the interval marks) in view beside the readings.
void TDataHistoryForm::TPrivate::SetTemperatureAxis()
{
    // Example: readings from 3.5 to 8 give an axis from 0 to 10. Readings from -20 to -5 give -22
    // to 0. With no finite readings the axis runs from -2 to 2. The interval marks series is left
    // out of the range.
    TChartModel& m = TempSensorsChart->Model();
    bool any = false;
    double lo = 0, hi = 0;
    for (const TChartSeries& s : m.series) {
        if (s.name == QStringLiteral("tp1"))
            continue;
        for (const double y : s.ys) {
            if (!std::isfinite(y))
                continue;
            lo = any ? std::min(lo, y) : y;
            hi = any ? std::max(hi, y) : y;
            any = true;
        }
    }
    m.leftAxis.automatic = false;
    m.leftAxis.fixed.min = std::min(0.0, (any ? lo : 0) - kTemperatureAxisMargin);
    m.leftAxis.fixed.max = std::max(0.0, (any ? hi : 0) + kTemperatureAxisMargin);
}

void TDataHistoryForm::TPrivate::UpdateSensorColumns()
{
    // A sensor's column is shown only while its chart panel is expanded; the calls come after each
    // fill and each panel toggle.
    for (int i = 0; i < kTermoSensorsMax; ++i)
        TempSensGrid->setColumnHidden(SensorColumn(i),
                                      PanSen[static_cast<size_t>(i)]->PanelState() != psExpanded);
}

// ---------------------------------------------------------------- charts

void TDataHistoryForm::TPrivate::ClearChart(TChart* chart)
{
    // Empties the chart's series and tells the chart its model changed.
    chart->Model().ClearSeries();
    chart->Changed();
}

void TDataHistoryForm::TPrivate::RefreshCharts()
{
    for (TChart* c : charts)
        c->update();
}

void TDataHistoryForm::TPrivate::SynchronizeCharts(TChart* reference)
{
    if (reference == nullptr)
        return;
    // The reference's horizontal view is copied to each of the other five charts.
    const TChartRange x = reference->Model().ViewX();
    for (TChart* c : charts)
        if (c != reference)
            c->SetBottomAxisBounds(x.min, x.max);  // a chart that refuses keeps its view
}

void TDataHistoryForm::TPrivate::TSC3Scroll(TChart* chart)
{
    // Restarting the single-shot timer lets a run of scrolls sync only once, from the last chart
    // scrolled.
    move_selectedChart = chart;
    ChartSyncTimer->start();
}

void TDataHistoryForm::TPrivate::TSC3Click(TChart* chart, QPointF position)
{
    // Finds the first point of the interval chart's first series, the average, at or after the
    // clicked time. Point k becomes history index k plus the pass's Y1. When no point is found,
    // nothing changes.
    const double t = chart->PixelToTime(position.x());
    const int point = TempSensorsChart->Model().FirstPointAtOrAfter(0, t);
    if (point < 0)
        return;
    TrackBar_Position = point + IntervalSelector_PselStart;
    RefreshCharts();
    const int indexField = kbmTempSensors->FindField(QStringLiteral("index"))
                               ? kbmTempSensors->FieldByName(QStringLiteral("index")).Index()
                               : -1;
    if (indexField < 0)
        return;
    // Selects the first table row whose event index is at or past the cursor; when none is, the
    // selection stays.
    for (int r = 0; r < kbmTempSensors->RecordCount(); ++r) {
        if (kbmTempSensors->Value(r, indexField).AsInteger() >= TrackBar_Position) {
            kbmTempSensors->SetRecIndex(r);
            TempSensGrid->selectRow(r);
            break;
        }
    }
}

void TDataHistoryForm::TPrivate::TempSensGridCellClick(int row)
{
    const TField* field = kbmTempSensors->FindField(QStringLiteral("index"));
    if (field == nullptr || row < 0 || row >= kbmTempSensors->RecordCount())
        return;
    kbmTempSensors->SetRecIndex(row);
    // The row's event index becomes the cursor on all charts.
    TrackBar_Position = kbmTempSensors->Value(row, field->Index()).AsInteger();
    RefreshCharts();
}

void TDataHistoryForm::TPrivate::TSC3AfterDraw(TChart* chart, QPainter& p, const TChartView& view)
{
    // Draws the cursor as a red line between two yellow ones. The interval chart also gets the
    // time of the cursor's event. Every active series except Gantt series and the interval marks
    // gets a value tick and a label. Sensor charts also get their extremes text.
    if (TrackBar_Position < 0 || static_cast<size_t>(TrackBar_Position) >= bulk.bss.size())
        return;
    const double t = bulk.bss[static_cast<size_t>(TrackBar_Position)].CarEvents.addedDT;
    int x = 0;
    if (!ToPixel(view.map.TimeToPixel(t), x))
        return;
    const int h = static_cast<int>(view.layout.bounds.height());
    p.save();
    p.setPen(QPen(Qt::yellow, 1));
    p.drawLine(x - 1, 0, x - 1, h - 1);
    p.drawLine(x + 1, 0, x + 1, h - 1);
    p.setPen(QPen(Qt::red, 1));
    p.drawLine(x, 0, x, h - 1);
    if (chart == TempSensorsChart) {
        p.setPen(Qt::black);
        TextAt(p, x + kTimeTextDx, h - kTimeTextFromBottom, FormatDateTime(QStringLiteral("hh:nn"), t));
    }
    // The cursor's point in the series. Example: cursor 120 after a pass from 100 gives point 20;
    // a series shorter than that gets no label.
    const int k = TrackBar_Position - IntervalSelector_PselStart;
    // The width of an "A" serves as the label's line unit, for both the box height and the step
    // down to the next label.
    const int a = p.fontMetrics().horizontalAdvance(u'A');
    int y = kLabelFirstY;
    for (const TChartSeries& s : view.model.series) {
        if (!s.active || s.kind == TChartSeriesKind::Gantt || s.name == QStringLiteral("tp1"))
            continue;
        if (k < 0 || static_cast<size_t>(k) >= s.ys.size())
            continue;
        const double value = s.ys[static_cast<size_t>(k)];
        int py = 0;
        if (!ToPixel(view.map.ValueToPixel(value), py))
            continue;
        const QString text = FloatToStrF(value, 1);
        p.setPen(s.color);
        p.drawLine(kTickLeft, py, kTickRight, py);
        p.setPen(Darken(s.color, kDarkenFrameTicks));
        p.drawLine(kFrameTickLeft, py - 1, kFrameTickRight, py - 1);
        p.drawLine(kFrameTickLeft, py + 1, kFrameTickRight, py + 1);
        const int tw = p.fontMetrics().horizontalAdvance(text);
        // The label's box runs from x 30 to 36 plus the text width, and its text starts at x 33.
        const QRect label(QPoint(kLabelLeft, y - 2), QPoint(kLabelRightPad + tw, y + a + 4));
        p.setPen(Qt::black);
        p.setBrush(s.color);
        p.drawRect(label);
        p.setPen(TextColorOn(s.color));
        TextAt(p, kLabelTextLeft, y - a / 2 + 3, text);
        y += a + kLabelGap;
    }
    for (size_t i = 0; i < TSC.size(); ++i) {
        if (chart != TSC[i])
            continue;
        p.setPen(Qt::gray);
        TextAt(p, kLabelTextLeft, h - kExtremesTextFromBottom, TempSensorExtremesText(minMax[i]));
    }
    p.restore();
}

void TDataHistoryForm::TPrivate::zoomCharts(double zf)
{
    // Zoom factor 0 undoes the zoom; any other value is a percentage given to each chart.
    for (TChart* c : charts) {
        if (zf == 0)
            c->UndoZoom();
        else
            c->ZoomPercent(zf);
    }
    RefreshCharts();
}

// Narrows (positive) or widens (negative) each chart's horizontal view by the given pixels and
// leaves the vertical view alone.
void TDataHistoryForm::TPrivate::zoomHorizontalCharts(int zf)
{
    for (TChart* c : charts)
        c->ZoomNarrowed(zf, 0);
}

void TDataHistoryForm::TPrivate::zoomVerticalCharts(int zf)
{
    Panel8->setFixedHeight(kZoomStripHeight);
    for (TChart* c : charts)
        c->ZoomNarrowed(0, zf);
}

void TDataHistoryForm::TPrivate::chartsZoomResetClick()
{
    // The box is hidden while both zoom steps run and shown again afterwards; the sync then
    // matches the charts' views.
    ChartsScrollBox->hide();
    zoomCharts(0);
    zoomCharts(kZoomReset);
    ChartsScrollBox->show();
    ChartSyncTimer->start();
}

// ---------------------------------------------------------------- panels and menus

void TDataHistoryForm::TPrivate::SpeedButton30Click(TFECaptionPanel* panel)
{
    // The mover is disabled while its list is replaced by this one panel, then enabled and placed
    // on it.
    mover->SetEnabled(false);
    mover->Clear();
    mover->Add(panel);
    mover->SetEnabled(true);
    mover->PositionNodes(panel);
}

void TDataHistoryForm::TPrivate::PanSen1BtnClick(TFECaptionPanel* panel)
{
    // Collapsing or expanding a sensor panel hides or shows the sensor's column in the table.
    panel->Toggle();
    UpdateSensorColumns();
}

void TDataHistoryForm::TPrivate::PopupSeriesSelector(QWidget* button)
{
    // The menu is rebuilt at each opening, with one check item per series of the interval chart,
    // in series order. It opens just under the button.
    SelectedChart = TempSensorsChart;
    SerieVisInvisMenu->clear();
    const TChartModel& m = SelectedChart->Model();
    for (size_t i = 0; i < m.series.size(); ++i) {
        QAction* item = SerieVisInvisMenu->addAction(m.series[i].title);
        item->setObjectName(m.series[i].name);
        item->setCheckable(true);
        item->setChecked(m.series[i].active);
        const int series = static_cast<int>(i);
        QObject::connect(item, &QAction::triggered, q, [this, series] { PopupSeriesSelectorItemClick(series); });
    }
    SerieVisInvisMenu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TDataHistoryForm::TPrivate::PopupSeriesSelectorItemClick(int series)
{
    if (SelectedChart == nullptr || series < 0 ||
        static_cast<size_t>(series) >= SelectedChart->Model().series.size())
        return;
    // The choice is stored under the login name, the object's uid, the chart's object name and the
    // series name. When storing fails the message tells why, and the series keeps its new state.
    const bool active = !SelectedChart->Series(series).active;
    SelectedChart->SetSeriesActive(series, active);
    QString error;
    if (!StoreSeriesChoice(RequestContext.LoginRecord.username, userInfo.uid, SelectedChart->objectName(),
                           SelectedChart->Series(series).name, active, &error))
        MessageDlg(error, mtError, {mbOK});
}

void TDataHistoryForm::TPrivate::CopySaveClick(TChartAction act)
{
    TFECaptionPanel* panel = popupPanel;
    if (panel == nullptr)
        return;
    TChart* chart = panel->findChild<TChart*>();
    if (chart == nullptr)
        return;
    // The chart shows its title, the panel caption and the car's caption, only while it is saved
    // or copied; afterwards the title is hidden again.
    chart->SetTitle(panel->Caption() + QStringLiteral(" - ") + q->CarCaption);
    chart->SetTitleVisible(true);
    switch (act) {
    case chaSave: {
        QFileDialog dialog(q);
        dialog.setObjectName(QStringLiteral("SaveChartDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(kChartFilter);
        // The suffix typed follows the file type chosen in the dialog.
        SuffixFollowsFileType(dialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            QString error;
            if (!SaveChartToFile(*chart, dialog.selectedFiles().first(), &error))
                MessageDlg(error, mtError, {mbOK});
        }
        break;
    }
    case chaCopy:
        CopyChartToClipboard(*chart, true);
        break;
    case chaCopyBmp:
        CopyChartToClipboard(*chart, false);
        break;
    }
    chart->SetTitleVisible(false);
}

// ---------------------------------------------------------------- export and print

void TDataHistoryForm::TPrivate::ExportTable()
{
    QFileDialog dialog(q);
    dialog.setObjectName(QStringLiteral("ExportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog asks before it overwrites a file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setNameFilter(kExportFilter);
    const QStringList filters = dialog.nameFilters();
    dialog.selectNameFilter(filters.value(kExportFilterPreselected - 1));
    SuffixFollowsFileType(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    static constexpr std::array<TGridExportFormat, 4> kByFilter = {
        TGridExportFormat::Xls, TGridExportFormat::Text, TGridExportFormat::Html, TGridExportFormat::Rtf};
    // The chosen filter's position selects the format. Example: the text filter, position 1,
    // writes text. A filter not found in the list writes HTML.
    const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
    const TGridExportFormat format =
        chosen >= 0 && chosen < static_cast<qsizetype>(kByFilter.size()) ? kByFilter[static_cast<size_t>(chosen)]
                                                                        : TGridExportFormat::Html;
    QString error;
    if (!ExportGrid(ReadGridForExport(*TempSensGrid), format, dialog.selectedFiles().first(), &error))
        MessageDlg(error, mtError, {mbOK});
}

void TDataHistoryForm::TPrivate::SetUpGridPrinter(TGridPrinter& printer) const
{
    printer.SetGrid(TempSensGrid);
    // Title lines: the big title, then each non-empty CR-separated line of the report title.
    printer.titleLines = QStringList{BigTitle->text()} + titleText.split(u'\r', Qt::SkipEmptyParts);
    printer.footerRow = FooterRow();
    printer.options = gpoFitToPageWidth | gpoColored;
    printer.printFontName = QStringLiteral("Verdana");
    printer.documentTitle = q->windowTitle();
    printer.reportError = [](const QString& error) { MessageDlg(error, mtError, {mbOK}); };
}

void TDataHistoryForm::TPrivate::SpeedButton32Click()
{
    // Each preview gets a printer of its own, set up from the grid, the titles and the footer as
    // they are now.
    TGridPrinter printer;
    SetUpGridPrinter(printer);
    printer.Preview(q);
}

void TDataHistoryForm::TPrivate::SpeedButton5Click()
{
    // The toolbar stays out of the printed picture of the chart page.
    ToolBarPanel->hide();
    // The charts take the toolbar's place before the window is pictured.
    ChartTabSheet->layout()->activate();
    if (PrintForm != nullptr)
        PrintForm->PrintForm(q);
    ToolBarPanel->show();
}

// ---------------------------------------------------------------- the window

TDataHistoryForm::TDataHistoryForm(QWidget* parent) : QWidget(parent), d_(std::make_unique<TPrivate>(this))
{
    // A close that goes through deletes the window.
    setAttribute(Qt::WA_DeleteOnClose);
    // The window covers the work area's picture: filled, it is known to hide
    // it, and the picture is not painted again under every repaint.
    setAutoFillBackground(true);
    // The admin options are taken before Build, and later passes read this copy.
    d_->admin = MainState.AdminOptions;
    d_->Build();
}

TDataHistoryForm::~TDataHistoryForm()
{
    // The views and timers go first: they read the tables and the calculation.
    const QObjectList owned = children();
    for (QObject* child : owned)
        delete child;
}

void TDataHistoryForm::SetUserInfo(const TUserInfo& userInfo)
{
    // The helpers read the profile, so their work is dropped before it changes. The sensor table's
    // fields are then defined again for the new profile.
    d_->DropWorkOnHelpers();
    d_->userInfo = userInfo;
    DefineTempSensorFields(*d_->kbmTempSensors, d_->userInfo);
}

// The list overloads wrap the lines and go through the THistoryLines overloads.
void TDataHistoryForm::SetEvents_FromLog(const QStringList& lines, bool dateFiltering)
{
    SetEvents_FromLog(THistoryLines(lines), dateFiltering);
}

void TDataHistoryForm::SetEvents_FromData(const QStringList& lines)
{
    SetEvents_FromData(THistoryLines(lines));
}

void TDataHistoryForm::SetEvents_FromLog(THistoryLines lines, bool dateFiltering)
{
    // The busy scope covers the interpretation and the first pass it runs, so a close waits until
    // both are over.
    TPrivate::TBusyScope busy(*d_);
    d_->DropWorkOnHelpers();
    d_->dataType = 1;
    d_->Interpret(std::move(lines), dateFiltering);
}

void TDataHistoryForm::SetEvents_FromData(THistoryLines lines)
{
    TPrivate::TBusyScope busy(*d_);
    d_->DropWorkOnHelpers();
    d_->dataType = 2;
    d_->Interpret(std::move(lines), false);
}

// True while any TBusyScope is alive.
bool TDataHistoryForm::Busy() const
{
    return d_->busyDepth > 0;
}

int TDataHistoryForm::beginInterval() const
{
    // -1 until a report has been calculated.
    return d_->road ? d_->road->Search().beginInterval : -1;
}

int TDataHistoryForm::endInterval() const
{
    return d_->road ? d_->road->Search().endInterval : -1;
}

int TDataHistoryForm::TrackBarPosition() const
{
    return d_->TrackBar_Position;
}

QString TDataHistoryForm::SensorTableTsv() const
{
    // A header of field names, empty for a column without a field, then one line per row. Only
    // shown columns appear, so the average, position and collapsed sensors are left out. Cells
    // hold the model's display text with tabs and line breaks flattened.
    const QTableView& grid = *d_->TempSensGrid;
    const MemTableModel& model = *d_->tempSensorsModel;
    QStringList columns;
    std::vector<int> shown;
    for (int c = 0; c < model.columnCount(); ++c) {
        if (grid.isColumnHidden(c))
            continue;
        shown.push_back(c);
        const TField* field = model.ColumnField(c);
        columns << (field ? field->FieldName() : QString());
    }
    QString out = columns.join(u'\t') + u'\n';
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (const int c : shown)
            cells << TsvField(model.data(model.index(r, c)).toString());
        out += cells.join(u'\t') + u'\n';
    }
    return out;
}

QString TDataHistoryForm::ChartSeriesTsv() const
{
    // One line per point of every series on all six charts, in chart order. The point count is the
    // shorter of the x and y lists.
    QString out = QStringLiteral("chart\tseries\ttitle\tx\ty\n");
    for (const TChart* chart : d_->charts) {
        for (const TChartSeries& s : chart->Model().series) {
            for (size_t i = 0; i < s.xs.size() && i < s.ys.size(); ++i)
                out += chart->objectName() + u'\t' + s.name + u'\t' + TsvField(s.title) + u'\t' +
                       FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), s.xs[i]) + u'\t' +
                       FloatToStr(s.ys[i]) + u'\n';
        }
    }
    return out;
}

bool TDataHistoryForm::ExportSensorTable(const QString& fileName, QString* error)
{
    return ExportGrid(ReadGridForExport(*d_->TempSensGrid), fileName, error);
}

bool TDataHistoryForm::PrintSensorTableToPdf(const QString& fileName, QString* error)
{
    // The PDF is printed into a temporary folder, then copied whole to `fileName` with private
    // permissions. The folder is removed when this method returns, whether or not the print
    // succeeded.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        if (error)
            *error = fileName + QStringLiteral(": no temporary folder for the print");
        return false;
    }
    const QString pdf = scratch.filePath(QStringLiteral("print.pdf"));
    TGridPrinter printer;
    d_->SetUpGridPrinter(printer);
    // Print failures come back through `error` instead of a message box; `error` may be null.
    printer.reportError = {};
    QPrinter device(QPrinter::HighResolution);
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(pdf);
    QString failure;
    if (!printer.Print(&device, &failure)) {
        if (error)
            *error = fileName + QStringLiteral(": ") + failure;
        return false;
    }
    QByteArray bytes;
    if (!ReadWholeFile(pdf, bytes, error))
        return false;
    return WriteFileAtomically(fileName, bytes, kPrivateFilePermissions, error);
}

void TDataHistoryForm::closeEvent(QCloseEvent* event)
{
    // A close is ignored while the window is busy and replayed later. Otherwise both timers stop,
    // so neither a second pass nor a sync starts after the close.
    if (Busy()) {
        // Replayed when the pass ends: the pass still works on this window.
        d_->closePending = true;
        event->ignore();
        return;
    }
    d_->AfterPrecalcTimer->stop();
    d_->ChartSyncTimer->stop();
    QWidget::closeEvent(event);
}

void TDataHistoryForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The waiting panel is kept over the whole form only while it is shown.
    if (!d_->PanelHideOther->isHidden()) {
        d_->PanelHideOther->setGeometry(rect());
        d_->PanelHideOther->raise();
    }
}
