#pragma once
// The progress window: one small stay-on-top tool window with a message and an
// optional bar, through which every part of the program says what the blocked
// GUI thread is doing. While the splash window exists, messages go into its
// status line instead.

#include "app/state/IProgress.h"

#include <QElapsedTimer>
#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QProgressBar;
class QTimer;
class TAboutForm;
class TDefForm;

class TProgressForm : public QWidget, public IProgress {
    Q_OBJECT
public:
    // `splash` tells which splash window, if any, takes the messages (the main
    // window's AboutForm).
    using TSplashOf = std::function<TAboutForm*()>;
    // The window registers itself as the global progress window while it lives.
    explicit TProgressForm(TSplashOf splash = {});
    ~TProgressForm() override;

    // Shows msg, with a bar over min..max when max > min.
    void ShowMessageMy(const QString& msg, int min, int max, bool ontop) override;
    // The bar takes every value; it repaints, and pending events go through,
    // some 25 times a second at most (the first step after a message at once).
    void UpdateProgress(int value) override;
    // Both close (hide) the window; while the splash exists they clear its
    // status line.
    void Finish() override;
    void RealFinish();
    // Progress of an HTTP transfer: the expected count, then the count so far.
    void HTTP_OnWorkBegin(qint64 workCountMax);
    void HTTP_OnWork(qint64 workCount);

    QFrame* MessageTextPanel;
    QLabel* MessageText;
    QProgressBar* ProgressBar;
    QTimer* ActiveTimer;  // 10 ms while shown: takes the focus back
    bool Fontop = false;
    TDefForm* DefForm;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Raise above other windows, and take the focus.
    virtual void BringToFront();
    virtual void TakeFocus();
    void ActiveTimerTimer();

private:
    TSplashOf splash_;
    QElapsedTimer barShown_;  // since the bar last repainted; invalid after a message
};

// The one progress window of the run, made by the main window.
extern TProgressForm* ProgressForm;
