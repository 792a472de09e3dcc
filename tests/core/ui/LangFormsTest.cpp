/*
 * Tests the language-form routines: LangWalkComponents walks a window's named widgets, menus and
 * actions and passes each one, with a section and a dotted path, to a callback, and
 * LangReadComponent, used as that callback, applies an INI section's keys to them. The Fixture
 * builds one dialog holding each kind of part the walker must handle. The LangForms fixture writes
 * an INI file into a temporary folder and runs the reader over the dialog. The last test drives
 * LoadLanguageTexts through a lang folder, checking which language it settles on and the single
 * message it raises.
 */
#include "core/ui/LangForms.h"

#include "core/texts/uLabels.h"
#include "tests/support/lib/DialogRules.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A widget of our own with a list of items, as a radio group would be.
class ItemsWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
public:
    using QWidget::QWidget;
    QStringList items() const { return items_; }
    void setItems(const QStringList& items) { items_ = items; }

private:
    // Replaced whole by setItems; the reader test gives three entries for two items and expects
    // just two back, so the item count is kept.
    QStringList items_;
};

// A small window in the shape of the program's dialogs: a button on a panel,
// a combo, an embedded frame, a tab page, a menu and a child dialog.
struct Fixture {
    QDialog form;
    QPushButton* button1;
    QPushButton* button2;
    QComboBox* combo;
    ItemsWidget* radios;
    QLabel* framed;
    QLabel* deep;
    QLineEdit* edit;
    QTabWidget* pages;
    QMenu* menu;
    QAction* open;
    QDialog* child;
    QPushButton* childButton;

    template <typename T>
    static T* Make(QWidget* parent, const char* name)
    {
        auto* w = new T(parent);
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }

    Fixture()
    {
        form.setObjectName(QStringLiteral("TestForm"));
        form.setWindowTitle(QStringLiteral("old title"));
        auto* layout = new QVBoxLayout(&form);
        auto* panel = Make<QFrame>(&form, "Panel1");
        button1 = Make<QPushButton>(panel, "Button1");
        button1->setText(QStringLiteral("old 1"));
        button2 = Make<QPushButton>(&form, "Button2");
        button2->setText(QStringLiteral("old 2"));
        combo = Make<QComboBox>(&form, "Combo1");
        combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        radios = Make<ItemsWidget>(&form, "Radios1");
        radios->setItems({QStringLiteral("x"), QStringLiteral("y")});
        auto* frame = Make<QFrame>(&form, "Frame1");
        // As a boundary the frame prefixes its children's paths, giving Frame1.Label1 in the
        // walker test, while Label2 under the unnamed widget stays bare.
        MarkOwnershipBoundary(frame);
        framed = Make<QLabel>(frame, "Label1");
        // Left without a name: the walker neither reports it nor adds it to its children's paths.
        auto* unnamed = new QWidget(&form);
        deep = Make<QLabel>(unnamed, "Label2");
        edit = Make<QLineEdit>(&form, "Edit1");
        edit->setText(QStringLiteral("typed"));
        pages = Make<QTabWidget>(&form, "Pages");
        // Created without a parent; addTab reparents it, and the walker then reports Page1, whose
        // Caption key sets the tab's text.
        pages->addTab(Make<QWidget>(nullptr, "Page1"), QStringLiteral("old tab"));
        menu = Make<QMenu>(&form, "mnuFile");
        open = menu->addAction(QStringLiteral("old open"));
        open->setObjectName(QStringLiteral("actOpen"));
        // A child window: the walker skips it and its Button3, so the reader test's Button3 key
        // leaves "child" in place.
        child = Make<QDialog>(&form, "ChildDialog");
        childButton = Make<QPushButton>(child, "Button3");
        childButton->setText(QStringLiteral("child"));
        for (QWidget* w : {static_cast<QWidget*>(panel), static_cast<QWidget*>(button2),
                           static_cast<QWidget*>(combo), static_cast<QWidget*>(frame),
                           static_cast<QWidget*>(edit), static_cast<QWidget*>(pages)})
            layout->addWidget(w);
    }
};

class LangForms : public testing::Test {
protected:
    // The QFile closes when it goes out of scope, so the text is on disk before Translate opens
    // the path; a failed open is reported but the path is still returned.
    QString WriteLanguageFile(const QByteArray& text)
    {
        const QString path = dir_.filePath(QStringLiteral("en.ini"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // Reads the fixed section TTestForm with no path prefix and without erasing the section.
    void Translate(Fixture& fx, const QString& path)
    {
        IniFile ini(path);
        LangWalkComponents(ini, QStringLiteral("TTestForm"), QString(), false, LangReadComponent, &fx.form);
    }

    // A new folder for each test, so one test's en.ini never reaches another.
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(LangForms, WalkerGivesEveryNamedPartOfTheWindowItsOwnNameAsPath)
{
    Fixture fx;
    QStringList paths;
    // The file need not exist: this walk only collects the section and path given for each part.
    IniFile ini(dir_.filePath(QStringLiteral("none.ini")));
    LangWalkComponents(
        ini, QStringLiteral("TTestForm"), QString(), false,
        [&](IniFile&, const QString& section, const QString& path, QObject*) {
            EXPECT_EQ(section, QStringLiteral("TTestForm"));
            paths << path;
        },
        &fx.form);
    // Sorted because the test fixes the set of paths, not the order of the walk; the empty path is
    // the form itself.
    paths.sort();
    // No Button3 (a child window's), no Qt internals, no unnamed widget.
    EXPECT_EQ(paths, (QStringList{QString(), QStringLiteral("Button1"), QStringLiteral("Button2"),
                                  QStringLiteral("Combo1"), QStringLiteral("Edit1"), QStringLiteral("Frame1"),
                                  QStringLiteral("Frame1.Label1"), QStringLiteral("Label2"),
                                  QStringLiteral("Page1"), QStringLiteral("Pages"), QStringLiteral("Panel1"),
                                  QStringLiteral("Radios1"), QStringLiteral("actOpen"),
                                  QStringLiteral("mnuFile")}));
}

TEST_F(LangForms, ReaderAppliesTheSectionAndEmptiesWhatItDoesNotName)
{
    Fixture fx;
    // A leading slash is dropped and the spaces after it are kept, {#13}{#10} becomes CR LF,
    // {ISEP} separates items, and an action's Hint goes to its status tip.
    Translate(fx, WriteLanguageFile("[TTestForm]\n"
                                    "Caption=Login\n"
                                    "Hint=/  window hint\n"
                                    "Button1.Caption=/  Go{#13}{#10}now\n"
                                    "Button1.Hint=Press\n"
                                    "Combo1.Items=one{ISEP}/  two\n"
                                    "Radios1.Items=/first{ISEP}second{ISEP}third\n"
                                    "Frame1.Label1.Caption=framed\n"
                                    "Label2.Caption=deep\n"
                                    "Page1.Caption=Tab\n"
                                    "mnuFile.Caption=File\n"
                                    "actOpen.Caption=Open\n"
                                    "actOpen.Hint=Opens\n"
                                    "Button3.Caption=never\n"));
    EXPECT_EQ(fx.form.windowTitle(), QStringLiteral("Login"));
    EXPECT_EQ(fx.form.toolTip(), QStringLiteral("  window hint"));
    EXPECT_EQ(fx.button1->text(), QStringLiteral("  Go\r\nnow"));
    EXPECT_EQ(fx.button1->toolTip(), QStringLiteral("Press"));
    // Without a key a text is emptied, an edit's text too.
    EXPECT_EQ(fx.button2->text(), QString());
    EXPECT_EQ(fx.edit->text(), QString());
    // Two entries for three items: the third is emptied; extra entries are ignored.
    ASSERT_EQ(fx.combo->count(), 3);
    EXPECT_EQ(fx.combo->itemText(0), QStringLiteral("one"));
    EXPECT_EQ(fx.combo->itemText(1), QStringLiteral("  two"));
    EXPECT_EQ(fx.combo->itemText(2), QString());
    EXPECT_EQ(fx.radios->items(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(fx.framed->text(), QStringLiteral("framed"));
    EXPECT_EQ(fx.deep->text(), QStringLiteral("deep"));
    EXPECT_EQ(fx.pages->tabText(0), QStringLiteral("Tab"));
    EXPECT_EQ(fx.menu->title(), QStringLiteral("File"));
    EXPECT_EQ(fx.open->text(), QStringLiteral("Open"));
    EXPECT_EQ(fx.open->statusTip(), QStringLiteral("Opens"));
    EXPECT_EQ(fx.childButton->text(), QStringLiteral("child"));
}

TEST_F(LangForms, WindowWithoutItsSectionKeepsItsTexts)
{
    Fixture fx;
    // Only another window's section is present, so nothing is applied and nothing is emptied, not
    // even the edit's typed text.
    Translate(fx, WriteLanguageFile("[TOtherForm]\nCaption=Other\nButton1.Caption=x\n"));
    EXPECT_EQ(fx.form.windowTitle(), QStringLiteral("old title"));
    EXPECT_EQ(fx.button1->text(), QStringLiteral("old 1"));
    EXPECT_EQ(fx.combo->itemText(2), QStringLiteral("c"));
    EXPECT_EQ(fx.edit->text(), QStringLiteral("typed"));
}

TEST_F(LangForms, EraseSectionRemovesTheWindowsSectionBeforeTheWalk)
{
    Fixture fx;
    const QString path = WriteLanguageFile("[TTestForm]\nCaption=x\n[Messages]\nlabel_a=b\n");
    IniFile ini(path);
    // With an empty section the name comes from the form, which gives TestForm, so erasing removes
    // nothing.
    LangWalkComponents(ini, QString(), QString(), true, LangReadComponent, &fx.form);  // section: "TestForm"
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("TTestForm")));
    // Erasing happens before the walk, so the reader finds no section and the title stays old.
    LangWalkComponents(ini, QStringLiteral("TTestForm"), QString(), true, LangReadComponent, &fx.form);
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("TTestForm")));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("Messages")));
    EXPECT_EQ(fx.form.windowTitle(), QStringLiteral("old title"));
}

TEST_F(LangForms, LanguageTextsLoadFromTheFileOrFallBackToBulgarian)
{
    QDir(dir_.path()).mkpath(QStringLiteral("lang"));
    const auto put = [&](const char* name, const QByteArray& text) {
        QFile f(dir_.filePath(QStringLiteral("lang/") + QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    put("en.ini", "[Messages]\nlabel_TheLogIsEmpty=The log is empty.\n");
    put("bg.ini", "[Messages]\nlabel_TheLogIsEmpty=Празно.\n");
    // Answers any dialog whose text contains "is not found" with OK and records it for the check
    // at the end.
    ScopedDialogRules rules("is not found\tOK\n");
    const TApplicationTexts defaults;
    const QString folder = dir_.path() + QLatin1Char('/');
    struct Case {
        const char* lang;
        bool force;
        const char* after;
        QString text;
    };
    // en reads its file; bg reads bg.ini only when forced, otherwise it keeps the built-in texts;
    // the missing ge falls back to bg with the built-in texts.
    const Case cases[] = {
        {"en", false, "en", QStringLiteral("The log is empty.")},
        {"bg", true, "bg", QStringLiteral("Празно.")},
        {"bg", false, "bg", defaults.label_TheLogIsEmpty()},
        {"ge", false, "bg", defaults.label_TheLogIsEmpty()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        // Starting each case from "changed" shows the built-in outcome is a reset, not text left
        // over from before.
        TApplicationTexts texts;
        texts.SetText(QStringLiteral("label_TheLogIsEmpty"), QStringLiteral("changed"));
        QString lang = QString::fromLatin1(c.lang);
        // lang is updated in place, which is how the ge case reports its switch to bg.
        LoadLanguageTexts(folder, lang, c.force, texts);
        EXPECT_EQ(lang, QString::fromLatin1(c.after));
        EXPECT_EQ(texts.label_TheLogIsEmpty(), c.text);
    }
    // Only the missing file was worth a message.
    EXPECT_EQ(rules.Log(),
              QStringLiteral("Error\tThe language file \"") + folder +
                  QStringLiteral("lang/ge.ini\" is not found.\\nThe application language will be set to "
                                 "Bulgarian.\tOK\tOK\n"));
}

#include "LangFormsTest.moc"
