#pragma once
// The splash and about window: the product picture with the version line.
// During start-up it carries a status line that progress messages go to
// (see TProgressForm); closed by the user it fades out.

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

// The version the splash shows (the requests send a version of their own).
constexpr const char* kAboutVersion = "2.1";
constexpr const char* kAboutBuild = "020715";
// The maker's address that the link opens.
constexpr const char* kMakerWebAddress = "https://www.halvetorn.example/";

// The alpha values a fade-out from `alpha` passes through: 10 less every step
// while the value is above 20 (255 gives 24 steps, down to 15).
QList<int> FadeOutSteps(int alpha);

// Our own picture of the product, 600 by 400.
QPixmap SplashPicture();

class TAboutForm : public QWidget {
    Q_OBJECT
public:
    // `mainWindow` is enabled again when the picture is double-clicked; the
    // splash has no owner and frees itself when closed.
    explicit TAboutForm(QWidget* mainWindow = nullptr);

    int AlphaBlendValue() const { return alphaBlendValue_; }
    void SetAlphaBlendValue(int alpha);

    // Object names "Panel2", "Panel1", "Image1", "Label2", "Label3", "Label1".
    QFrame* BorderPanel;   // the border around the picture
    QFrame* PicturePanel;
    QLabel* Picture;       // the product picture; a double click closes
    QLabel* WebAddressLabel;  // a click opens it
    QLabel* MakerLabel;
    QLabel* YearLabel;
    QLabel* verLBL;
    QLabel* infoLBL;  // status line, hidden until used
    QPushButton* okBTN;

    void okBTNClick();
    void Label2Click();
    void Image1DblClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> mainWindow_;
    int alphaBlendValue_ = 255;
    bool fading_ = false;
};
