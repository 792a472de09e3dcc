#pragma once
// The flat tool buttons of our toolbars: named (tests and the window's code
// find them by name), with a hint and one of the style's standard icons.

#include <QString>
#include <QStyle>

class QBoxLayout;
class QToolButton;

// A flat button appended to `tools`, a layout set on its toolbar widget.
QToolButton* AddToolButton(QBoxLayout* tools, const char* name, const QString& hint,
                           QStyle::StandardPixmap icon);
