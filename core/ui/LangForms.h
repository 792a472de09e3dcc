#pragma once
// Translating a window from a language file: the walker visits the window's
// components with their key paths, the reader applies one component's texts.
//
// How key paths are formed (every window follows this):
// - A component's name is its objectName(). Objects without a name, and
//   Qt's own parts (names starting with "qt_"), are not visited, but what
//   lies inside them is. Inside Qt's built-up controls (buttons, combos,
//   edits, tab bars, item views, labels ...) nothing is visited; widgets of
//   our own keep their inner parts unnamed or "qt_"-named.
// - A window owns every named object inside it, however deeply its widgets
//   nest, so a button on a panel on the window has the key "Button1.Caption".
//   The window itself has the empty path: its keys are "Caption" and "Hint".
// - A widget marked with MarkOwnershipBoundary() (an embedded frame or
//   sub-form) owns what lies inside it: it is visited as "Frame1" and its
//   parts as "Frame1.Button1".
// - Child windows (dialogs parented to the window) are skipped with all they
//   hold; they are translated as windows of their own. Popup menus are not
//   windows here: they and their actions belong to the window.
// - The section is the window's class name as the stored language files
//   address it ("TLoginForm"), given by the caller, never taken from C++
//   type names.
//
// What the reader applies, by kind: buttons "Caption" and "Hint"; list
// widgets and combo boxes "Items" and "Hint"; date-time edits "Hint"; tab
// bars "Tabs" and "Hint"; actions and menus "Caption" and "Hint"; any other
// widget "Caption" (window title, tab text of a tab page, or its writable
// `text` or `title` property) and "Hint". Widgets of our own that carry a list
// of items take part through a writable QStringList property `items`.

#include "platform/IniFile.h"

#include <QString>
#include <functional>

class QObject;
class QWidget;
class TApplicationTexts;

using TLangComponentCallback =
    std::function<void(IniFile& ini, const QString& section, const QString& path, QObject* component)>;

// Visits `component` and what it owns, calling `callback` for each. An empty
// section means the component's name; with `eraseSection` the section is
// removed from the file first.
void LangWalkComponents(IniFile& ini, QString section, const QString& prefix, bool eraseSection,
                        const TLangComponentCallback& callback, QObject* component);

// Applies the component's texts from the section, when the section exists. An
// absent key reads as empty and empties the text; item lists keep their count.
void LangReadComponent(IniFile& ini, const QString& section, const QString& path, QObject* component);

// Makes `widget` own the named objects inside it (see above).
void MarkOwnershipBoundary(QWidget* widget);

// The loading of the application texts that a language switch would run
// (SetLanguage does not in this edition): the section "Messages" of the
// language's file replaces the texts it names. A missing file is reported with
// a guarded error message; then, as for "bg" without `force` (silently), the
// language becomes "bg" and the texts return to their defaults.
void LoadLanguageTexts(const QString& programFolder, QString& lang, bool force, TApplicationTexts& texts);
