/*
 * Builds the shape property dialogs and the colour drop-down they use. TColorBox fills itself with
 * the standard colours and keeps at most one extra custom row, so SetSelected followed by Selected
 * hands back the same colour value. TObjectPropertiesDialog lays out the title, the colour and an
 * optional size spin box, whose label text is picked by a pointer to a TMapTexts member. The four
 * subclasses choose only that member, object names and window flags. CreateObjectPropertiesDialog
 * picks the subclass by kind and fills it, and EditMapObjectProperties runs it and copies the
 * controls back only on OK.
 */
#include "monitoring/mapview/MapObjectDialogs.h"

#include "app/forms/uDefForm.h"
#include "monitoring/map/MapColors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

namespace {

// Swatch size in pixels; the box's icon size is set to the same, so swatches are shown unscaled.
constexpr int kSwatchWidth = 24;
constexpr int kSwatchHeight = 14;
// The role holding an entry's stored colour value.
constexpr int kColorRole = Qt::UserRole;

template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1StringView(name));
    return widget;
}

QIcon Swatch(TColor color)
{
    QPixmap pixmap(kSwatchWidth, kSwatchHeight);
    pixmap.fill(TColorToQColor(ColorToRGB(color)));
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    // The outline ends at width minus one and height minus one, so the one-pixel black border lies
    // inside the 24 x 14 pixmap.
    p.drawRect(0, 0, kSwatchWidth - 1, kSwatchHeight - 1);
    return QIcon(pixmap);
}

// The custom entry's name: the colour as "#RRGGBB" (a system colour by its
// stored value).
QString CustomColorName(TColor color)
{
    // A value with any bit of its top byte set is shown as "$" and all eight hex digits, e.g.
    // 0x80000005 gives "$80000005". Otherwise the low byte is taken as red, e.g. 0x00112233 gives
    // r 0x33, g 0x22, b 0x11 and "#332211".
    if ((color & 0xFF000000u) != 0)
        return QStringLiteral("$%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
    const TColor r = color & 0xFF;
    const TColor g = (color >> 8) & 0xFF;
    const TColor b = (color >> 16) & 0xFF;
    return QStringLiteral("#%1").arg((r << 16) | (g << 8) | b, 6, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

const std::vector<TNamedColor>& StandardColors()
{
    // Built once on first call and kept for the program's life; TColorBox relies on these being
    // its first rows, in this order.
    static const std::vector<TNamedColor> colors = {
        {0x000000, "Black"},  {0x000080, "Maroon"}, {0x008000, "Green"},   {0x008080, "Olive"},
        {0x800000, "Navy"},   {0x800080, "Purple"}, {0x808000, "Teal"},    {0x808080, "Gray"},
        {0xC0C0C0, "Silver"}, {0x0000FF, "Red"},    {0x00FF00, "Lime"},    {0x00FFFF, "Yellow"},
        {0xFF0000, "Blue"},   {0xFF00FF, "Fuchsia"}, {0xFFFF00, "Aqua"},   {0xFFFFFF, "White"},
    };
    return colors;
}

// --- TColorBox ---------------------------------------------------------------

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent)
{
    setIconSize(QSize(kSwatchWidth, kSwatchHeight));
    for (const TNamedColor& c : StandardColors())
        AddEntry(c.color, QString::fromLatin1(c.name));
    // Starts on the first standard entry, so a box never given a colour reports that entry's
    // value.
    setCurrentIndex(0);
}

void TColorBox::AddEntry(TColor color, const QString& name)
{
    addItem(Swatch(color), name, QVariant::fromValue<uint>(color));
}

void TColorBox::SetSelected(TColor color)
{
    // Only the standard rows are searched, so the custom row never matches. A colour whose stored
    // value equals a standard one always selects the standard row.
    const int standardCount = int(StandardColors().size());
    for (int i = 0; i < standardCount; ++i)
        if (itemData(i, kColorRole).toUInt() == color) {
            setCurrentIndex(i);
            return;
        }
    // The first unlisted colour appends the custom row, e.g. row 16 after the sixteen standard
    // rows. Later unlisted colours rewrite that same row, and selecting a standard colour
    // afterwards leaves it in place.
    if (customIndex_ < 0) {
        AddEntry(color, CustomColorName(color));
        customIndex_ = count() - 1;
    } else {
        setItemIcon(customIndex_, Swatch(color));
        setItemText(customIndex_, CustomColorName(color));
        setItemData(customIndex_, QVariant::fromValue<uint>(color), kColorRole);
    }
    setCurrentIndex(customIndex_);
}

TColor TColorBox::Selected() const
{
    const int index = currentIndex();
    // An empty selection (index -1) answers 0 without reading item data.
    if (index < 0)
        return 0;
    return TColor(itemData(index, kColorRole).toUInt());
}

// --- TObjectPropertiesDialog -------------------------------------------------

TObjectPropertiesDialog::TObjectPropertiesDialog(QWidget* parent, const TMapTexts& labels,
                                                 const QString& className, QString TMapTexts::*sizeLabel)
    : QDialog(parent), map_labels(labels), Label2(nullptr), SizeEdit(nullptr), DefForm(nullptr),
      sizeLabel_(sizeLabel)
{
    // The object name is the class name less its first character, e.g. "TMapObjectProperties"
    // becomes "MapObjectProperties".
    setObjectName(className.mid(1));
    setWindowTitle(QStringLiteral("Характеристики на обекта"));

    auto* layout = new QVBoxLayout(this);
    TitleLabel = Named(new QLabel(QStringLiteral("Наименование на обекта"), this), "TitleLabel");
    Title = Named(new QLineEdit(this), "Title");
    TitleLabel->setBuddy(Title);
    layout->addWidget(TitleLabel);
    layout->addWidget(Title);

    auto* grid = new QGridLayout;
    Label1 = Named(new QLabel(QStringLiteral("Цвят на обекта"), this), "Label1");
    ColorBox = Named(new TColorBox(this), "ColorBox");
    Label1->setBuddy(ColorBox);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(ColorBox, 1, 0);
    // A null member pointer means no size row: Label2 and SizeEdit stay null, and showEvent,
    // SetValues and Values check for that.
    if (sizeLabel_) {
        Label2 = Named(new QLabel(map_labels.*sizeLabel_, this), "Label2");
        // Stored objects carry any whole number of metres.
        SizeEdit = new QSpinBox(this);
        SizeEdit->setRange(INT_MIN, INT_MAX);
        Label2->setBuddy(SizeEdit);
        grid->addWidget(Label2, 0, 1);
        grid->addWidget(SizeEdit, 1, 1);
    }
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtn2 = Named(new QPushButton(QStringLiteral("OK"), this), "BitBtn2");
    BitBtn2->setDefault(true);
    BitBtn1 = Named(new QPushButton(QStringLiteral("Cancel"), this), "BitBtn1");
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);

    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TObjectPropertiesDialog::showEvent(QShowEvent* event)
{
    // Each show replaces the constructor's fixed texts with those of map_labels, the copy taken at
    // construction.
    setWindowTitle(map_labels.label_MapObjAdd_Caption);
    TitleLabel->setText(map_labels.label_MapObjAdd_Title);
    Label1->setText(map_labels.label_MapObjAdd_Color);
    if (Label2)
        Label2->setText(map_labels.*sizeLabel_);
    QDialog::showEvent(event);
    Title->setFocus();
}

void TObjectPropertiesDialog::SetValues(const TObjectProperties& values)
{
    Title->setText(values.caption);
    ColorBox->SetSelected(values.color);
    if (SizeEdit)
        SizeEdit->setValue(values.size);
}

TObjectProperties TObjectPropertiesDialog::Values() const
{
    TObjectProperties values;
    values.caption = Title->text();
    values.color = ColorBox->Selected();
    values.size = SizeEdit ? SizeEdit->value() : 0;
    return values;
}

// --- the four dialogs --------------------------------------------------------

TMapObjectProperties::TMapObjectProperties(QWidget* parent, const TMapTexts& labels)
    : TObjectPropertiesDialog(parent, labels, QStringLiteral("TMapObjectProperties"), &TMapTexts::label_MapObjAdd_Radius)
{
    // SizeEdit exists here because a size label member was passed to the base constructor.
    SizeEdit->setObjectName(QStringLiteral("Radius"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    DefForm = new TDefForm(this, QStringLiteral("TMapObjectProperties"));
    DefForm->FormCreate();
}

TRegionObjectProperties::TRegionObjectProperties(QWidget* parent, const TMapTexts& labels)
    : TObjectPropertiesDialog(parent, labels, QStringLiteral("TRegionObjectProperties"), nullptr)
{
    DefForm = new TDefForm(this, QStringLiteral("TRegionObjectProperties"));
    DefForm->FormCreate();
}

TLineObjectProperties::TLineObjectProperties(QWidget* parent, const TMapTexts& labels)
    : TObjectPropertiesDialog(parent, labels, QStringLiteral("TLineObjectProperties"), &TMapTexts::label_MapObjAdd_Width)
{
    // No TDefForm is created for the line dialog, so its DefForm stays null.
    SizeEdit->setObjectName(QStringLiteral("Size"));
}

TRectObjectProperties::TRectObjectProperties(QWidget* parent, const TMapTexts& labels)
    : TObjectPropertiesDialog(parent, labels, QStringLiteral("TRectObjectProperties"), nullptr)
{
    DefForm = new TDefForm(this, QStringLiteral("TRectObjectProperties"));
    DefForm->FormCreate();
}

std::unique_ptr<TObjectPropertiesDialog> CreateObjectPropertiesDialog(QWidget* parent, const TMapTexts& labels,
                                                                      TObjectDialogKind kind,
                                                                      const TObjectProperties& values)
{
    std::unique_ptr<TObjectPropertiesDialog> dialog;
    // A kind not listed leaves the pointer empty; the caller then gets null and no values are set.
    switch (kind) {
    case TObjectDialogKind::Point:
        dialog = std::make_unique<TMapObjectProperties>(parent, labels);
        break;
    case TObjectDialogKind::Region:
        dialog = std::make_unique<TRegionObjectProperties>(parent, labels);
        break;
    case TObjectDialogKind::Line:
        dialog = std::make_unique<TLineObjectProperties>(parent, labels);
        break;
    case TObjectDialogKind::Rect:
        dialog = std::make_unique<TRectObjectProperties>(parent, labels);
        break;
    }
    if (dialog)
        dialog->SetValues(values);
    return dialog;
}

bool EditMapObjectProperties(QWidget* parent, const TMapTexts& labels, TObjectDialogKind kind,
                             TObjectProperties& values, const TDialogRunner& run)
{
    std::unique_ptr<TObjectPropertiesDialog> dialog = CreateObjectPropertiesDialog(parent, labels, kind, values);
    if (!dialog)
        return false;
    // A given runner takes the place of exec. Any result other than QDialog::Accepted counts as
    // Cancel.
    const int result = run ? run(*dialog) : dialog->exec();
    if (result != QDialog::Accepted)
        return false;
    // Written only on acceptance, so after Cancel or a failed creation the caller's values are
    // untouched.
    values = dialog->Values();
    return true;
}
