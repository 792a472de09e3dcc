#pragma once
// What most of the program's own windows share: the language file applied at
// creation, a help timer, and, for a window that asks for it, bounds restored
// from the window-positions file and saved again whenever they change.
//
// Qt windows do not share one base class, so this is a helper a top-level
// window attaches: `new TDefForm(this, "TLoginForm")`. The window's
// objectName() is its window name (the main window's is "MainForm"); the class
// name the language files know the window by ("TLoginForm", whatever the C++
// type is called) is the section of its language file.
//
// Positions file: SettingsStem + ".wnd", one section per window and user,
// "orv-" + window name + "-" + user name, keys `top`, `left`, `width` and
// `height`: the frame's position and the client area's size, in pixels.

#include <QObject>
#include <QString>

class QTimer;
class QWidget;

// Default bounds: left, top, width and height.
struct TDefRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// A width by height window centred on a screen; the halves round toward zero.
TDefRect CenteredRect(int width, int height, int screenWidth, int screenHeight);

// Moves a window to the centre of the primary screen.
void CenterOnScreen(QWidget* window);

// The positions file of the run: SettingsStem + ".wnd".
QString WindowPositionsFileName();

class TDefForm : public QObject {
    Q_OBJECT
public:
    TDefForm(QWidget* window, QString className);

    // The creation step: the language file, then the help timer. Windows that
    // skip it (the options window, the trip report) simply do not call it.
    void FormCreate();
    // Applies the login language's file when the language is not "bg" (or
    // `force`) and the file exists.
    void ReadFormLanguage(const QString& nam, bool force);
    // Restores the bounds once per window and starts saving them; true when
    // stored bounds were found. `nam` names a browser window's own section.
    bool ReadFormProperties(const QString& nam);
    // Writes the bounds when they differ from those last read or written.
    void WriteFormProperties(const QString& nam);

    TDefRect defRect;  // all zero: the window's own size, centred
    bool Fsave_coordinates = false;
    bool paramsReaded = false;
    int O_Top = 0;
    int O_Left = 0;
    int O_Width = 0;
    int O_Height = 0;
    QString wndName;  // the section in use once the bounds were read
    QTimer* SaveSizeTimer;
    QTimer* HelpTimer;

private:
    QString SectionName(const QString& nam) const;
    void SaveSizeTimerTimer();
    void HelpTimerTimer();

    QWidget* window_;
    QString className_;
};
