#pragma once
// The two panels the map view places over itself: the drawing panel (which
// shape the next clicks draw, or a GPX file to import) and the measuring
// panel (distance or area, the area unit, a new measurement). The view
// creates, places, shows and hides them and answers their events.

#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QRadioButton;
class QTimer;
class QToolButton;
class TDefForm;
class TMapViewInterface;
enum class TDistanceMode;

// The drawing tool the map view uses for its next clicks.
enum class TAMapDrawMode {
    mdm_None,
    mdm_AddObject,      // a point with a circle around it
    mdm_DrawPoly,       // a polygon
    mdm_DrawLines,      // a corridor along a line
    mdm_DrawRectangle,  // a rectangle
};

// The unit of a measured area: square kilometres and metres, the hectare
// family, or no text at all (the panel never offers the last).
enum class TDistanceMeasure { meKM, meHe, meDk };

// The bits of the view's `draw_buttons`: which drawing tools it offers.
constexpr int kDrawButtonPoint = 1;      // SpeedButton1
constexpr int kDrawButtonPolygon = 2;    // SpeedButton2
constexpr int kDrawButtonRectangle = 4;  // SpeedButton4
constexpr int kDrawButtonLine = 8;       // SpeedButton3

// The layer the drawing panel's GPX import fills.
inline constexpr const char* kDrawLayerName = "$$$_draw";

// A borderless panel of four exclusive tool buttons (one per drawing tool)
// and a GPX import button. Language files know it as "TDrawPanel".
class TDrawPanel : public QFrame {
    Q_OBJECT
public:
    TDrawPanel(QWidget* parent, TMapViewInterface* view);

    // Enables the tool buttons by the bits of the view's `draw_buttons`,
    // presses the first enabled one in the order point, polygon, rectangle,
    // line and runs its click; `HaveToView` tells whether more than one tool
    // is offered. Sets the width to the line button's right edge + 6.
    void Init(int draw_buttons);
    // More than one drawing tool is offered: the panel is worth showing.
    bool HaveToView() const { return haveToView_; }

    // A tool button was clicked: the view's `map_draw_mode` becomes this.
    std::function<void(TAMapDrawMode)> OnDrawModeChange;
    // A GPX file was chosen: the view imports it into the layer "$$$_draw",
    // leaves drawing (map_mode 0, default cursor, drawing button up); the
    // panel then hides itself.
    std::function<void(const QString& fileName)> OnImportGPX;
    // Asks for the GPX file to import; an empty answer imports nothing. The
    // open-file dialog unless replaced (tests).
    std::function<QString(QWidget* parent)> ChooseGpxFile;

    // The tool a button stands for.
    static TAMapDrawMode ButtonMode(int bit);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ToolClicked(int bit);
    void FileClicked();

    TMapViewInterface* mapView;
    bool haveToView_ = false;

    // The controls, named as language files know them.
    QToolButton* SpeedButton1;  // point with a circle
    QToolButton* SpeedButton2;  // polygon
    QToolButton* SpeedButton4;  // rectangle
    QToolButton* SpeedButton3;  // line
    QToolButton* btnFile;       // GPX import
    QButtonGroup* drawGroup;    // the four tools, exclusive
    QTimer* HideTimer;          // hides the panel once when it fires
    TDefForm* DefForm;
};

// The measuring panel: distance or area, the area's unit, the result texts the
// view writes, and "new" to keep the measurement and start another. Language
// files know it as "TDistancePanel".
class TDistancePanel : public QFrame {
    Q_OBJECT
public:
    TDistancePanel(QWidget* parent, TMapViewInterface* view);

    // Distance along a line or the area of a polygon, as the radio buttons say.
    TDistanceMode DistanceMode() const { return distanceMode_; }
    // The unit the area is shown in, as the unit list says.
    TDistanceMeasure Measure() const { return measure_; }
    // Shows the view's results: the total length and the area (the area in
    // area mode only).
    void ShowResults(const QString& distanceText, const QString& areaText);

    // The mode or the unit changed (the view sets its DistanceMode).
    std::function<void(TDistancePanel*)> OnDistanceModeChange;
    // "new" was pressed (the view starts a new measuring object).
    std::function<void(TDistancePanel*)> OnNewDistanceObject;

    // Takes the captions and the unit list from the view's texts (what the
    // startup timer runs).
    void ApplyViewTexts();

private:
    void ModeClick();

    TMapViewInterface* mapView;
    TDistanceMode distanceMode_;
    TDistanceMeasure measure_ = TDistanceMeasure::meKM;

    // The controls, named as language files know them.
    QRadioButton* distMode;
    QRadioButton* areaMode;
    QLabel* distLabel;  // the view writes the total length here
    QLabel* areaLabel;  // and the area here; shown in area mode only
    QFrame* merniEdiniciPanel;  // the unit, shown in area mode only
    QLabel* LabelMerniEdinici;
    QComboBox* merniEdinici;
    QToolButton* newDistance;
    // Fires once after creation: the captions and units from the view's texts.
    QTimer* StartupTimer;
    TDefForm* DefForm;
};

// The unit list of the measuring panel from its text: "{#13}" and "{#10}"
// are the line break's two characters; empty lines are dropped.
QStringList MeasureUnitItems(const QString& text);
