#pragma once
// The property dialogs of the shapes a user draws on the map: a title, a
// colour and, for a point or a line, its radius or width in metres. The map
// view answers the objects' dialog requests with EditMapObjectProperties.

#include "core/base/Colors.h"
#include "monitoring/map/uMapLabels.h"
#include "monitoring/map/uMapViewInterface.h"

#include <QComboBox>
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TDefForm;

// A named colour of the colour box.
struct TNamedColor {
    TColor color;
    const char* name;
};

// The sixteen standard colours the colour box lists, in its order.
const std::vector<TNamedColor>& StandardColors();

// A drop-down of the standard colours, each with a swatch and its name. A
// colour the list lacks is added as one custom entry, so the box always shows
// the colour it was given and hands it back unchanged.
class TColorBox : public QComboBox {
    Q_OBJECT
public:
    explicit TColorBox(QWidget* parent = nullptr);

    // Selects `color`, adding (or replacing) the custom entry when it is not
    // a standard colour.
    void SetSelected(TColor color);
    // The colour of the selected entry; black when none is selected.
    TColor Selected() const;
    // The row of the custom entry, or -1.
    int CustomIndex() const { return customIndex_; }

private:
    void AddEntry(TColor color, const QString& name);

    int customIndex_ = -1;
};

// What the four dialogs share: the caption and labels from the view's texts,
// the title edit, the colour box, Cancel and OK, and for a point or a line the
// spin box of its radius or width. Focus starts on the title.
class TObjectPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    // `sizeLabel`: the text of the radius or width label; null for no size box.
    TObjectPropertiesDialog(QWidget* parent, const TMapTexts& labels, const QString& className,
                            QString TMapTexts::*sizeLabel);

    // Fills the controls: caption, colour and, where shown, the size.
    void SetValues(const TObjectProperties& values);
    // What the controls hold now; `size` is 0 without a size box.
    TObjectProperties Values() const;

    TMapTexts map_labels;
    QLabel* TitleLabel;
    QLineEdit* Title;
    QLabel* Label1;  // the colour's label
    TColorBox* ColorBox;
    QLabel* Label2;   // the radius or width label; null without a size box
    QSpinBox* SizeEdit;  // Radius or Size; null without a size box
    QPushButton* BitBtn1;  // Cancel
    QPushButton* BitBtn2;  // OK
    TDefForm* DefForm;  // null for a dialog on the plain form

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString TMapTexts::*sizeLabel_;
};

// The point dialog: radius in metres; stays on top of the other windows.
class TMapObjectProperties : public TObjectPropertiesDialog {
    Q_OBJECT
public:
    TMapObjectProperties(QWidget* parent, const TMapTexts& labels);
    QSpinBox* Radius() const { return SizeEdit; }
};

// The polygon dialog.
class TRegionObjectProperties : public TObjectPropertiesDialog {
    Q_OBJECT
public:
    TRegionObjectProperties(QWidget* parent, const TMapTexts& labels);
};

// The corridor line dialog: width in metres.
class TLineObjectProperties : public TObjectPropertiesDialog {
    Q_OBJECT
public:
    TLineObjectProperties(QWidget* parent, const TMapTexts& labels);
    QSpinBox* Size() const { return SizeEdit; }
};

// The rectangle dialog.
class TRectObjectProperties : public TObjectPropertiesDialog {
    Q_OBJECT
public:
    TRectObjectProperties(QWidget* parent, const TMapTexts& labels);
};

// The dialog of a kind, filled with `values`.
std::unique_ptr<TObjectPropertiesDialog> CreateObjectPropertiesDialog(QWidget* parent, const TMapTexts& labels,
                                                                      TObjectDialogKind kind,
                                                                      const TObjectProperties& values);

// Shows a dialog and answers its result (QDialog::Accepted or Rejected).
using TDialogRunner = std::function<int(TObjectPropertiesDialog&)>;

// What the map view's EditObjectProperties does: the dialog of the kind,
// filled with `values`, shown modally (or through `run`); after OK `values`
// holds what the dialog holds and the answer is true; after Cancel `values`
// is unchanged and the answer false.
bool EditMapObjectProperties(QWidget* parent, const TMapTexts& labels, TObjectDialogKind kind,
                             TObjectProperties& values, const TDialogRunner& run = {});
