/*
 * Gives top-level windows shared start-up and bounds handling. TDefForm is attached to a window as
 * its QObject child and applies the login language's file to it. Once ReadFormProperties has run,
 * it restores the stored position and size, then polls every 500 ms through WriteFormProperties,
 * writing the bounds back only when they change. The free functions centre a window on the primary
 * screen and name the positions file of the run.
 */
#include "app/forms/uDefForm.h"

#include "app/net/ZelkNetLib.h"
#include "app/state/AppState.h"
#include "app/state/ExceptionLog.h"
#include "core/texts/LangFiles.h"
#include "core/ui/LangForms.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace {

constexpr int kSaveSizeIntervalMs = 500;
constexpr int kHelpDelayMs = 300;
// Read as `top` when no bounds are stored.
constexpr int kNoStoredTop = -999;

}  // namespace

// A 400 by 300 window on a 1920 by 1080 screen gets left 760 and top 390; a window larger than the
// screen gets negative offsets.
TDefRect CenteredRect(int width, int height, int screenWidth, int screenHeight)
{
    return {(screenWidth - width) / 2, (screenHeight - height) / 2, width, height};
}

void CenterOnScreen(QWidget* window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the window is left where it is.
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const TDefRect r = CenteredRect(window->width(), window->height(), area.width(), area.height());
    // Adding the screen's own origin keeps the centre right when the primary screen does not start
    // at 0,0.
    window->move(area.x() + r.left, area.y() + r.top);
}

QString WindowPositionsFileName()
{
    return Process.SettingsStem + QStringLiteral(".wnd");
}

// As children of the window, the helper and its timers go with it. Only ReadFormProperties starts
// the save timer, so a window that never reads its bounds never writes them.
TDefForm::TDefForm(QWidget* window, QString className)
    : QObject(window), window_(window), className_(std::move(className))
{
    SaveSizeTimer = new QTimer(this);
    SaveSizeTimer->setInterval(kSaveSizeIntervalMs);
    connect(SaveSizeTimer, &QTimer::timeout, this, &TDefForm::SaveSizeTimerTimer);
    HelpTimer = new QTimer(this);
    HelpTimer->setInterval(kHelpDelayMs);
    connect(HelpTimer, &QTimer::timeout, this, &TDefForm::HelpTimerTimer);
}

void TDefForm::FormCreate()
{
    // Turns saving on and clears the read flag. A window that skips this keeps saving off unless
    // it sets Fsave_coordinates itself.
    paramsReaded = false;
    Fsave_coordinates = true;
    ReadFormLanguage(QString(), false);
    HelpTimer->start();
}

void TDefForm::ReadFormLanguage(const QString& nam, bool force)
{
    const QString lang = RequestContext.LoginRecord.lang;
    if (nam.isEmpty() && lang.isEmpty())
        return;
    const QString fileName = LanguageFileName(ProgramFolder(), lang);
    // The "bg" file is skipped unless forced, so that language keeps the texts the window was
    // built with.
    if ((lang != QStringLiteral("bg") || force) && QFile::exists(fileName)) {
        TLanguageFile file(fileName);
        LangWalkComponents(file.Ini(), className_, QString(), false, LangReadComponent, window_);
    }
}

QString TDefForm::SectionName(const QString& nam) const
{
    const QString windowName = window_->objectName();
    // A window whose name contains "browserForm" and that is given a non-empty nam uses "orv-"
    // plus nam, with no user name; every other window gets one section per window name and login
    // user.
    if (windowName.contains(QStringLiteral("browserForm")) && !nam.isEmpty())
        return QStringLiteral("orv-") + nam;
    return QStringLiteral("orv-") + windowName + QLatin1Char('-') +
           RequestContext.LoginRecord.username;
}

bool TDefForm::ReadFormProperties(const QString& nam)
{
    // Returns false without touching the window when saving is off or the bounds were already read
    // once.
    if (!Fsave_coordinates || paramsReaded)
        return false;
    const QString section = SectionName(nam);
    // The first section used is kept, so later unnamed saves go to the same section.
    if (wndName.isEmpty())
        wndName = section;
    paramsReaded = true;

    if (defRect.width == 0 && defRect.height == 0) {
        QSize screen(0, 0);
        if (const QScreen* primary = QGuiApplication::primaryScreen())
            screen = primary->geometry().size();
        // All-zero defaults mean the window's current size, centred; with no screen the size is
        // taken as 0 by 0 and both offsets go negative.
        defRect = CenteredRect(window_->width(), window_->height(), screen.width(), screen.height());
    }

    const IniFile ini(WindowPositionsFileName());
    // "top" is read twice: first with the marker default, only to learn whether the key exists,
    // then with the real default for the value.
    const int marker = ini.ReadInteger(section, QStringLiteral("top"), kNoStoredTop);
    const int top = ini.ReadInteger(section, QStringLiteral("top"), defRect.top);
    const int left = ini.ReadInteger(section, QStringLiteral("left"), defRect.left);
    const int width = ini.ReadInteger(section, QStringLiteral("width"), defRect.width);
    const int height = ini.ReadInteger(section, QStringLiteral("height"), defRect.height);
    window_->move(left, top);
    window_->resize(width, height);

    // The bounds read back from the window, not the stored numbers, become the baseline, so the
    // first tick writes nothing unless the window moves or resizes.
    O_Top = window_->pos().y();
    O_Left = window_->pos().x();
    O_Width = window_->width();
    O_Height = window_->height();
    SaveSizeTimer->start();
    return marker != kNoStoredTop;
}

void TDefForm::WriteFormProperties(const QString& nam)
{
    const int top = window_->pos().y();
    const int left = window_->pos().x();
    const int width = window_->width();
    const int height = window_->height();
    if ((top == O_Top && left == O_Left && width == O_Width && height == O_Height) || !Fsave_coordinates)
        return;
    // A given name recomputes the section; without one, the section remembered when the bounds
    // were read is reused.
    const QString section = wndName.isEmpty() || !nam.isEmpty() ? SectionName(nam) : wndName;

    IniFile ini(WindowPositionsFileName());
    // The && chain stops at the first failed write, so later keys are not tried.
    const bool written = ini.WriteInteger(section, QStringLiteral("top"), top) &&
                         ini.WriteInteger(section, QStringLiteral("left"), left) &&
                         ini.WriteInteger(section, QStringLiteral("width"), width) &&
                         ini.WriteInteger(section, QStringLiteral("height"), height);
    // A failed write is reported once and not tried again every tick: the
    // bounds count as saved until they change again.
    O_Top = top;
    O_Left = left;
    O_Width = width;
    O_Height = height;
    if (!written)
        HandleUncaughtException(ini.LastError());
}

void TDefForm::SaveSizeTimerTimer()
{
    // Each 500 ms tick saves under the remembered section.
    WriteFormProperties(QString());
}

void TDefForm::HelpTimerTimer()
{
    // No window of this edition carries help controls.
    HelpTimer->stop();
}
