/*
 * Drives the map object properties dialogs and the colour box through their real widgets, using
 * gtest and QTest. Drive builds the runner that EditMapObjectProperties calls: it opens the dialog
 * without blocking, lets a case type into it, and then presses one of two buttons. The same runner
 * serves direct calls and DialogView, the fake view that answers a map object's EditEvent with the
 * real dialog. The dialogs' texts come from ViewTexts, chosen to differ from the dialogs' own, so
 * a match shows they were taken from the view. The colour box steps run in order on one box,
 * because each step depends on the custom entry the step before left.
 */
#include "monitoring/mapview/MapObjectDialogs.h"

#include "monitoring/map/uUserMapObjects.h"
#include "tests/support/lib/FakeMapView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {

// Colours keep red in the low byte, as the standard names below show: 0x0000FF is Red, and
// 0x00FF00 is Lime, the entry just below red in the standard list.
constexpr TColor kLime = 0x00FF00;
constexpr TColor kRedColor = 0x0000FF;
constexpr TColor kOddColor = 0x123456;  // in no standard list

// Texts that differ from the dialogs' own, to show they come from the view.
TMapTexts ViewTexts()
{
    TMapTexts labels;
    // Each of these is checked against a dialog label in the first case; the radius and width
    // texts are the size labels of the point and line dialogs.
    labels.label_MapObjAdd_Caption = QStringLiteral("Properties");
    labels.label_MapObjAdd_Title = QStringLiteral("Name");
    labels.label_MapObjAdd_Color = QStringLiteral("Colour");
    labels.label_MapObjAdd_Radius = QStringLiteral("Radius (m)");
    labels.label_MapObjAdd_Width = QStringLiteral("Width (m)");
    return labels;
}

// Shows the dialog without blocking, lets `fill` work it, then presses a button.
TDialogRunner Drive(std::function<void(TObjectPropertiesDialog&)> fill, bool ok = true)
{
    // The lambda copies fill and ok, so the runner stays valid after Drive returns and can be
    // stored, as DialogView::run stores it.
    return [fill, ok](TObjectPropertiesDialog& dialog) {
        // open() shows the dialog but returns at once, unlike exec(), so fill works on the live
        // widgets before any button is pressed.
        dialog.open();
        // An empty fill, as Drive({}) passes, leaves every box at the values the dialog was built
        // with.
        if (fill)
            fill(dialog);
        // BitBtn2 answers OK and BitBtn1 answers Cancel; the check below shows that either button
        // closes the dialog, and result() then tells the caller which one was pressed.
        QTest::mouseClick(ok ? dialog.BitBtn2 : dialog.BitBtn1, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        return dialog.result();
    };
}

// Types a text of any letters, as a keyboard layout would send it.
void TypeText(QWidget* widget, const QString& text)
{
    // Each character is sent as text with Key_unknown, so letters such as the Cyrillic titles
    // reach the line edit without needing a key code of their own.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

void TypeTitle(TObjectPropertiesDialog& dialog, const QString& title)
{
    // Selecting all first makes the typed text replace the shown title instead of joining it.
    dialog.Title->selectAll();
    TypeText(dialog.Title, title);
}

TEST(ObjectPropertiesDialogs, EachKindHasItsDialogWithTheViewsTexts)
{
    // One row per dialog kind; sizeName and sizeLabel are read only when the kind has a size box.
    struct Case {
        const char* name;
        TObjectDialogKind kind;
        const char* className;
        const char* sizeName;  // "" without a size box
        const char* sizeLabel;
        bool onTop;
        bool baseForm;
    };
    const Case cases[] = {
        {"point", TObjectDialogKind::Point, "TMapObjectProperties", "Radius", "Radius (m)", true, true},
        {"polygon", TObjectDialogKind::Region, "TRegionObjectProperties", "", "", false, true},
        {"line", TObjectDialogKind::Line, "TLineObjectProperties", "Size", "Width (m)", false, false},
        {"rectangle", TObjectDialogKind::Rect, "TRectObjectProperties", "", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TObjectProperties values{QStringLiteral("Склад"), kRedColor, 250};
        std::unique_ptr<TObjectPropertiesDialog> dialog =
            CreateObjectPropertiesDialog(nullptr, ViewTexts(), c.kind, values);
        ASSERT_TRUE(dialog);
        EXPECT_STREQ(dialog->metaObject()->className(), c.className);
        // A size box exists exactly when the row names one: the point's Radius and the line's
        // Size, but not the polygon or the rectangle.
        EXPECT_EQ(dialog->SizeEdit != nullptr, *c.sizeName != '\0');
        // Of the four dialogs, only the point dialog stays on top, and only the line dialog is
        // built without DefForm.
        EXPECT_EQ(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.onTop);
        EXPECT_EQ(dialog->DefForm != nullptr, c.baseForm);
        dialog->open();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Properties"));
        EXPECT_EQ(dialog->TitleLabel->text(), QStringLiteral("Name"));
        EXPECT_EQ(dialog->Label1->text(), QStringLiteral("Colour"));
        // Focus starts on the title, so typing right after opening edits the name.
        EXPECT_EQ(dialog->focusWidget(), dialog->Title);
        EXPECT_EQ(dialog->Title->text(), QStringLiteral("Склад"));
        EXPECT_EQ(dialog->ColorBox->Selected(), kRedColor);
        if (dialog->SizeEdit) {
            EXPECT_EQ(dialog->SizeEdit->objectName(), QString::fromLatin1(c.sizeName));
            EXPECT_EQ(dialog->Label2->text(), QString::fromLatin1(c.sizeLabel));
            EXPECT_EQ(dialog->SizeEdit->value(), 250);
        }
        // Without a size box the size reads 0.
        EXPECT_EQ(dialog->Values(), (TObjectProperties{values.caption, values.color, dialog->SizeEdit ? 250 : 0}));
        // reject() closes each dialog before the next row, and the unique_ptr frees it at the end
        // of the iteration.
        dialog->reject();
    }
}

TEST(ObjectPropertiesDialogs, OkHandsBackWhatWasEnteredAndCancelNothing)
{
    struct Case {
        const char* name;
        TObjectDialogKind kind;
        bool ok;
        TObjectProperties expected;
    };
    // Every row starts from these values, and the fill below changes title, colour and size alike,
    // so the rows differ only in kind and button.
    const TObjectProperties shown{QStringLiteral("Склад"), kRedColor, 1000};
    const Case cases[] = {
        {"point, OK", TObjectDialogKind::Point, true, {QStringLiteral("Нива"), kLime, 1200}},
        {"line, OK", TObjectDialogKind::Line, true, {QStringLiteral("Нива"), kLime, 1200}},
        {"polygon, OK: no size", TObjectDialogKind::Region, true, {QStringLiteral("Нива"), kLime, 0}},
        {"rectangle, OK: no size", TObjectDialogKind::Rect, true, {QStringLiteral("Нива"), kLime, 0}},
        {"point, Cancel", TObjectDialogKind::Point, false, shown},
        {"polygon, Cancel", TObjectDialogKind::Region, false, shown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // values is both input and output: the dialog is filled from it, and it is written back
        // only on OK, so the cancel rows still hold shown.
        TObjectProperties values = shown;
        const bool answered = EditMapObjectProperties(
            nullptr, ViewTexts(), c.kind, values, Drive(
                                                      [](TObjectPropertiesDialog& d) {
                                                          TypeTitle(d, QStringLiteral("Нива"));
                                                          // Red, then the next colour: lime.
                                                          d.ColorBox->setFocus();
                                                          QTest::keyClick(d.ColorBox, Qt::Key_Down);
                                                          if (d.SizeEdit) {
                                                              d.SizeEdit->setFocus();
                                                              // Selecting the spin box's text first makes 1200
                                                              // replace 1000 rather than extend it.
                                                              d.SizeEdit->selectAll();
                                                              QTest::keyClicks(d.SizeEdit, QStringLiteral("1200"));
                                                          }
                                                      },
                                                      c.ok));
        // The return value reports the button: true for OK, false for Cancel.
        EXPECT_EQ(answered, c.ok);
        EXPECT_EQ(values, c.expected);
    }
}

TEST(ObjectPropertiesDialogs, TheSizeBoxTakesAnyWholeNumberOfMetres)
{
    // The extremes of int come back unchanged, so the size box has to accept the whole int range;
    // a narrower box would clamp INT_MIN or INT_MAX.
    for (const int size : {INT_MIN, -5, 0, 100000, INT_MAX}) {
        SCOPED_TRACE(size);
        for (const TObjectDialogKind kind : {TObjectDialogKind::Point, TObjectDialogKind::Line}) {
            TObjectProperties values{QStringLiteral("x"), kLime, size};
            // Default TMapTexts and an empty fill: the dialog only has to pass the size through
            // untouched when OK is pressed.
            ASSERT_TRUE(EditMapObjectProperties(nullptr, TMapTexts(), kind, values, Drive({})));
            EXPECT_EQ(values.size, size);
        }
    }
}

TEST(ObjectPropertiesDialogs, AColourOutsideTheStandardListComesBackUnchanged)
{
    TObjectProperties values{QStringLiteral("Езеро"), kOddColor, 0};
    // A polygon has no size box, so only the colour is at stake; the box has to hold the odd
    // colour as its custom entry and hand it back unchanged.
    ASSERT_TRUE(EditMapObjectProperties(nullptr, TMapTexts(), TObjectDialogKind::Region, values, Drive({})));
    EXPECT_EQ(values.color, kOddColor);
}

TEST(ColorBox, AColourTheListLacksBecomesOneCustomEntry)
{
    // The standard list holds 16 colours; the counts below are relative to it, and the custom
    // entry sits right after it, at index 16.
    const int standard = int(StandardColors().size());
    ASSERT_EQ(standard, 16);
    struct Step {
        const char* name;
        TColor select;
        int count;
        int customIndex;
        const char* text;
    };
    // Red is the low byte, so 0x123456 reads #563412 and 0x0000F0 reads #F00000. The custom entry
    // made in step two is replaced in step three and kept through step four. The system colour in
    // step five takes the same slot, written as its stored value after a dollar sign.
    const Step steps[] = {
        {"a standard colour adds nothing", kRedColor, standard, -1, "Red"},
        {"an odd colour is added, named by its red, green and blue", kOddColor, standard + 1, standard, "#563412"},
        {"a second odd colour replaces the first", 0x0000F0, standard + 1, standard, "#F00000"},
        {"a standard colour again keeps the custom entry aside", kLime, standard + 1, standard, "Lime"},
        {"a system colour is kept as stored", clBtnFace, standard + 1, standard, "$FF00000F"},
    };
    TColorBox box;
    EXPECT_EQ(box.count(), standard);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        box.SetSelected(s.select);
        EXPECT_EQ(box.Selected(), s.select);
        EXPECT_EQ(box.count(), s.count);
        // CustomIndex is -1 while no custom entry exists.
        EXPECT_EQ(box.CustomIndex(), s.customIndex);
        EXPECT_EQ(box.currentText(), QString::fromLatin1(s.text));
        // Every selection, standard or custom, shows a swatch icon.
        EXPECT_FALSE(box.itemIcon(box.currentIndex()).isNull());
    }
}

TEST(ColorBox, ListsTheStandardColoursByName)
{
    TColorBox box;
    const std::vector<TNamedColor>& colors = StandardColors();
    // Items follow StandardColors() one for one: each shows its entry's name and selects its
    // entry's colour.
    ASSERT_EQ(box.count(), int(colors.size()));
    for (int i = 0; i < box.count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(box.itemText(i), QString::fromLatin1(colors[std::size_t(i)].name));
        box.setCurrentIndex(i);
        EXPECT_EQ(box.Selected(), colors[std::size_t(i)].color);
    }
    // 0x000080 has 0x80 in its red byte and nothing else, which the list names Maroon.
    box.SetSelected(0x000080);
    EXPECT_EQ(box.currentText(), QStringLiteral("Maroon"));
}

// A view that answers the objects' dialog requests with the real dialogs.
class DialogView : public FakeMapView {
public:
    // Each case sets run before triggering EditEvent; the override hands it to the real dialog
    // together with the view's map_labels.
    TDialogRunner run;
    bool EditObjectProperties(TObjectDialogKind kind, TObjectProperties& values) override
    {
        return EditMapObjectProperties(nullptr, map_labels, kind, values, run);
    }
};

TEST(ObjectPropertiesDialogs, APolygonTakesTheCaptionAndColourChosenOnOk)
{
    DialogView view;
    TUserRegionMapObject region(&view, true);
    region.SetCaption(QStringLiteral("Склад"));
    // Both colours are set to red; the fill below confirms that the dialog opens with the region's
    // caption and red.
    region.SetColor(kRedColor, kRedColor);
    view.run = Drive([](TObjectPropertiesDialog& d) {
        EXPECT_EQ(d.Title->text(), QStringLiteral("Склад"));
        EXPECT_EQ(d.ColorBox->Selected(), kRedColor);
        TypeTitle(d, QStringLiteral("Нива"));
        d.ColorBox->setFocus();
        QTest::keyClick(d.ColorBox, Qt::Key_Down);
    });
    ASSERT_TRUE(region.EditEvent());
    EXPECT_EQ(region.Caption(), QStringLiteral("Нива"));
    EXPECT_EQ(region.bgColor(), kLime);
    // On OK the region derives its outline from the chosen fill: DarkenColor of lime by 32, not
    // the red it had before.
    EXPECT_EQ(region.fgColor(), DarkenColor(kLime, 32));

    // Cancel changes nothing.
    view.run = Drive([](TObjectPropertiesDialog& d) { TypeTitle(d, QStringLiteral("Друго")); }, false);
    // The typed title stays in the dialog: EditEvent returns false, and the region keeps the
    // values the OK above gave it.
    EXPECT_FALSE(region.EditEvent());
    EXPECT_EQ(region.Caption(), QStringLiteral("Нива"));
    EXPECT_EQ(region.bgColor(), kLime);
}

TEST(ObjectPropertiesDialogs, ALineTakesTheWidthEnteredOnOk)
{
    DialogView view;
    TUserLineObject line(&view, true);
    view.run = Drive([](TObjectPropertiesDialog& d) {
        // A new line offers width 100 before any edit.
        EXPECT_EQ(d.SizeEdit->value(), 100);
        d.SizeEdit->setFocus();
        d.SizeEdit->selectAll();
        QTest::keyClicks(d.SizeEdit, QStringLiteral("350"));
    });
    ASSERT_TRUE(line.EditEvent());
    // After OK, size() holds the entered width.
    EXPECT_EQ(line.size(), 350);
}

}  // namespace
