/*
 * Gives each translatable component of a window a dotted key path inside one section of a language
 * file, and applies a component's texts from that section. LangWalkComponents handles three kinds
 * of component: menus, actions and widgets. Widgets go down through WalkOwned, which flattens
 * nesting, skips child windows and Qt's compound controls, and starts the walk again at
 * ownership-boundary widgets so that their parts take the boundary's name as prefix.
 * LangReadComponent serves as a walk callback: it decodes the keys under one path and routes them
 * by control kind. LoadLanguageTexts separately replaces the application messages from a language
 * file.
 */
#include "core/ui/LangForms.h"

#include "core/base/String_Routines.h"
#include "core/texts/LangFiles.h"
#include "core/texts/uLabels.h"
#include "core/ui/Dialogs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

namespace {

// A dynamic property set by MarkOwnershipBoundary and read by IsOwnershipBoundary; an object that
// lacks it reads as false.
constexpr char kOwnershipBoundaryProperty[] = "halvetornOwnsParts";
// Separates the entries of an "Items" or "Tabs" value; ItemTexts cuts at it only after the whole
// value has been decoded once.
const QString kItemSeparator = QStringLiteral("{ISEP}");

bool IsOwnershipBoundary(const QObject* object)
{
    return object->property(kOwnershipBoundaryProperty).toBool();
}

bool IsVisitedName(const QString& name)
{
    // Empty and qt_ names are passed over, but WalkOwned still goes into such objects unless they
    // are compound controls.
    return !name.isEmpty() && !name.startsWith(QStringLiteral("qt_"));
}

// Qt builds these controls out of parts of its own (a tab bar's scroll
// buttons, a combo's line edit); nothing of the window lies inside them.
bool IsBuiltOfQtParts(const QObject* object)
{
    return qobject_cast<const QAbstractButton*>(object) || qobject_cast<const QComboBox*>(object) ||
           qobject_cast<const QAbstractSpinBox*>(object) || qobject_cast<const QLineEdit*>(object) ||
           qobject_cast<const QTabBar*>(object) || qobject_cast<const QAbstractSlider*>(object) ||
           qobject_cast<const QAbstractItemView*>(object) || qobject_cast<const QTextEdit*>(object) ||
           qobject_cast<const QPlainTextEdit*>(object) || qobject_cast<const QProgressBar*>(object) ||
           qobject_cast<const QLabel*>(object);
}

bool IsChildWindow(const QObject* object)
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    // A popup QMenu counts as a top-level widget in Qt, so it is excluded here to keep menus part
    // of the window being walked.
    return widget && widget->isWindow() && !qobject_cast<const QMenu*>(widget);
}

// Visits what `owner` owns: every named object inside it, down to child
// windows and to the parts of ownership boundaries.
void WalkOwned(IniFile& ini, const QString& section, const QString& prefix,
               const TLangComponentCallback& callback, QObject* owner)
{
    // The recursion below keeps the owner's prefix rather than the child's path, so nesting adds
    // no key segments: a button on a named panel on the window is "Button1", not "Panel1.Button1".
    for (QObject* child : owner->children()) {
        if (IsChildWindow(child))
            continue;
        const QString name = child->objectName();
        if (IsVisitedName(name)) {
            const QString path = JoinComponentPath(prefix, name);
            // A boundary starts the walk again with its own path as prefix; that call reports the
            // boundary itself and then its parts, so continue stops its children from being
            // visited a second time under the outer prefix.
            if (IsOwnershipBoundary(child)) {
                LangWalkComponents(ini, section, path, false, callback, child);
                continue;
            }
            callback(ini, section, path, child);
        }
        // Unnamed and qt_-named children also reach this point, so named widgets inside unnamed
        // containers are still found.
        if (!IsBuiltOfQtParts(child))
            WalkOwned(ini, section, prefix, callback, child);
    }
}

void WalkMenuItems(IniFile& ini, const QString& section, const QString& prefix,
                   const TLangComponentCallback& callback, const QList<QAction*>& items)
{
    // An action without a visited name is skipped together with any submenu it carries; an action
    // with a submenu is reported under its path, and the submenu's actions get "Path.Child" paths.
    for (QAction* item : items) {
        if (!IsVisitedName(item->objectName()))
            continue;
        const QString path = JoinComponentPath(prefix, item->objectName());
        if (item->menu())
            LangWalkComponents(ini, section, path, false, callback, item);
        else
            callback(ini, section, path, item);
    }
}

// Cuts the decoded value into entries; entry n, decoded once more, replaces
// item n. The count never changes: missing entries give empty items.
QStringList ItemTexts(QString value, qsizetype count)
{
    // For example, with count 3 and the value "A{ISEP}B" the items are A, B and an empty text;
    // with count 1 only A is kept and the rest of the value is dropped.
    QStringList items;
    for (qsizetype i = 0; i < count; ++i)
        items << LangDecodeText(ExtractToken(value, kItemSeparator));
    return items;
}

bool SetWritableProperty(QObject* object, const char* name, const QVariant& value)
{
    // The meta-object is checked first because setProperty with an undeclared name would add a
    // dynamic property instead; a read-only or absent property leaves the widget untouched.
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(name);
    if (index < 0 || !meta->property(index).isWritable())
        return false;
    return object->setProperty(name, value);
}

void SetCaption(QWidget* widget, const QString& caption)
{
    if (widget->isWindow()) {
        widget->setWindowTitle(caption);
        return;
    }
    // A tab page lives inside the QTabWidget's internal QStackedWidget, so its caption goes to its
    // tab text rather than to a property of the page.
    if (auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget())) {
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
            const int index = tabs->indexOf(widget);
            if (index >= 0) {
                tabs->setTabText(index, caption);
                return;
            }
        }
    }
    // title (as on a group box) is tried only when there is no writable text; a widget with
    // neither gets no caption.
    if (!SetWritableProperty(widget, "text", caption))
        SetWritableProperty(widget, "title", caption);
}

}  // namespace

void LangWalkComponents(IniFile& ini, QString section, const QString& prefix, bool eraseSection,
                        const TLangComponentCallback& callback, QObject* component)
{
    if (!component)
        return;
    // The resolved section is passed unchanged to every callback of the walk, including the nested
    // calls for boundaries and submenus.
    if (section.isEmpty())
        section = component->objectName();
    // Erasing comes before any callback; nested calls pass false, so one top-level walk erases the
    // section at most once.
    if (eraseSection)
        ini.EraseSection(section);

    // QMenu is tested before QWidget because a menu is also a widget; menus are walked through
    // their actions, not their child objects.
    if (auto* menu = qobject_cast<QMenu*>(component)) {
        callback(ini, section, prefix, menu);
        WalkMenuItems(ini, section, prefix, callback, menu->actions());
    } else if (auto* item = qobject_cast<QAction*>(component)) {
        callback(ini, section, prefix, item);
        if (item->menu())
            WalkMenuItems(ini, section, prefix, callback, item->menu()->actions());
    } else if (qobject_cast<QWidget*>(component)) {
        // The widget is reported under prefix before what it owns; a component that is neither
        // menu, action nor widget gets no callback.
        callback(ini, section, prefix, component);
        WalkOwned(ini, section, prefix, callback, component);
    }
}

void LangReadComponent(IniFile& ini, const QString& section, const QString& path, QObject* component)
{
    if (!component || !ini.SectionExists(section))
        return;
    // The empty path (the window itself) gives bare keys such as "Caption"; a path "Button1" gives
    // "Button1.Caption".
    const QString keyPrefix = path.isEmpty() ? QString() : path + QLatin1Char('.');
    const auto read = [&](const char* key) {
        return LangDecodeText(ini.ReadString(section, keyPrefix + QLatin1String(key), QString()));
    };

    // Actions return before the tool-tip step below, which is applied to widgets only.
    if (auto* action = qobject_cast<QAction*>(component)) {
        action->setText(read("Caption"));
        action->setStatusTip(read("Hint"));
        return;
    }
    auto* widget = qobject_cast<QWidget*>(component);
    if (!widget)
        return;

    // Order matters: the specific kinds are tested before the generic items property and the
    // caption fallback.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(read("Caption"));
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        const QStringList texts = ItemTexts(read("Items"), list->count());
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setText(texts[i]);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        const QStringList texts = ItemTexts(read("Items"), combo->count());
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemText(i, texts[i]);
    } else if (qobject_cast<QDateTimeEdit*>(widget)) {
        // Only the hint.
    } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
        const QStringList texts = ItemTexts(read("Tabs"), tabs->count());
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabText(i, texts[i]);
    } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
        menu->setTitle(read("Caption"));
        // The menu's Hint goes to its menu action's status tip, and the return skips the widget
        // tool tip.
        menu->menuAction()->setStatusTip(read("Hint"));
        return;
    } else if (widget->property("items").userType() == QMetaType::QStringList) {
        const qsizetype count = widget->property("items").toStringList().size();
        SetWritableProperty(widget, "items", ItemTexts(read("Items"), count));
    } else {
        SetCaption(widget, read("Caption"));
    }
    // Every widget branch except QMenu reaches this line, so the tool tip is always replaced, and
    // emptied when Hint is absent.
    widget->setToolTip(read("Hint"));
}

void MarkOwnershipBoundary(QWidget* widget)
{
    widget->setProperty(kOwnershipBoundaryProperty, true);
}

void LoadLanguageTexts(const QString& programFolder, QString& lang, bool force, TApplicationTexts& texts)
{
    const QString fileName = LanguageFileName(programFolder, lang);
    // "bg" without force is never loaded; with force, a "bg" file is loaded when it exists.
    const bool wanted = lang != QStringLiteral("bg") || force;
    if (wanted && QFile::exists(fileName)) {
        TLanguageFile file(fileName);
        LangTransferTexts(file.Ini(), QStringLiteral("Messages"), texts, false);
        // A loaded file returns here and leaves lang as requested.
        return;
    }
    // Bulgarian is the texts' own language: nothing to load, nothing to say.
    if (wanted)
        GuardedMessageDlg(
            QStringLiteral("The language file \"") + fileName +
                QStringLiteral("\" is not found.\rThe application language will be set to Bulgarian."),
            mtError, {mbOK});
    // Both fallbacks leave lang as "bg", so the caller can see which language is in effect.
    lang = QStringLiteral("bg");
    texts.InitVars();
}
