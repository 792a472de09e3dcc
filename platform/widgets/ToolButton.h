#pragma once
// The flat tool buttons of our toolbars: named (tests and the window's code
// find them by name), with a hint and one of the style's standard icons.

#include <QIcon>
#include <QString>
#include <QStyle>

class QBoxLayout;
class QToolButton;
class QWidget;

// The standard icon of `widget`'s style, read from the style's pictures
// once per style and kept with it: a window built again takes the icons
// its first build read. Our style sheets set no icons, so a style gives
// every widget the same ones.
QIcon StandardIcon(const QWidget* widget, QStyle::StandardPixmap which);

// A flat button appended to `tools`, a layout set on its toolbar widget.
QToolButton* AddToolButton(QBoxLayout* tools, const char* name, const QString& hint,
                           QStyle::StandardPixmap icon);
