/*
 * Builds the frameless, always-on-top splash window. SplashPicture paints the picture in code,
 * MakeLabel places the version, maker, year, link and hidden status labels over it, and the
 * constructor sizes the window to the picture plus its border and centres it. Clicks on the
 * picture and the link label reach the window through its event filter, not through subclassed
 * widgets. Every close, whether from the OK button, a double click or from outside, goes through
 * closeEvent, which steps the opacity down before accepting; WA_DeleteOnClose then frees the
 * window.
 */
#include "app/forms/uAboutForm.h"

#include "app/forms/uDefForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QThread>
#include <QUrl>

namespace {

constexpr int kPictureWidth = 600;
constexpr int kPictureHeight = 400;
constexpr int kPanelBorder = 2;
// The fade lowers the alpha by kFadeStep while it is above kFadeFloor and pauses kFadeDelayMs
// between steps, so a fade from 255 takes 24 steps, at least 240 ms.
constexpr int kFadeStep = 10;
constexpr int kFadeFloor = 20;
constexpr int kFadeDelayMs = 10;

// Creates a label at a fixed place on `parent`, which owns it. Only the point size and weight of
// the inherited font change, and the text colour is set through the WindowText palette role.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h,
                  int pointSize, const QColor& color, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y, w, h);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

// An alpha at or below 20 gives an empty list, so closeEvent accepts at once with the opacity
// unchanged. The last value can drop under the floor: 25 gives just 15.
QList<int> FadeOutSteps(int alpha)
{
    QList<int> steps;
    while (alpha > kFadeFloor) {
        alpha -= kFadeStep;
        steps << alpha;
    }
    return steps;
}

// The pixmap starts with undefined contents, so the opaque ground gradient must cover every pixel
// first; each later layer draws over the ones before it.
QPixmap SplashPicture()
{
    QPixmap picture(kPictureWidth, kPictureHeight);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);

    // Night-blue ground with a lighter centre.
    QLinearGradient ground(0, 0, 0, kPictureHeight);
    ground.setColorAt(0, QColor(12, 38, 66));
    ground.setColorAt(1, QColor(6, 20, 38));
    p.fillRect(picture.rect(), ground);
    // The glow is translucent and reaches zero alpha at radius 330, so it only lightens the ground
    // around (430, 170).
    QRadialGradient glow(QPointF(430, 170), 330);
    glow.setColorAt(0, QColor(40, 110, 150, 120));
    glow.setColorAt(1, QColor(40, 110, 150, 0));
    p.fillRect(picture.rect(), glow);

    // A map grid and a few contour lines.
    p.setPen(QPen(QColor(90, 150, 190, 45), 1));
    for (int x = 0; x <= kPictureWidth; x += 40)
        p.drawLine(x, 0, x, kPictureHeight);
    for (int y = 0; y <= kPictureHeight; y += 40)
        p.drawLine(0, y, kPictureWidth, y);
    p.setPen(QPen(QColor(120, 190, 210, 60), 1.5));
    // Each contour is the same curve raised by about 26 to 34 pixels per step, so the four stay
    // roughly parallel.
    for (int i = 0; i < 4; ++i) {
        QPainterPath contour;
        contour.moveTo(250, 300 - i * 28);
        contour.cubicTo(330, 230 - i * 30, 420, 330 - i * 26, 600, 250 - i * 34);
        p.drawPath(contour);
    }

    // A vehicle's route with its recorded positions.
    QPainterPath route;
    const QPointF points[] = {{300, 340}, {345, 300}, {380, 310}, {420, 255}, {470, 240},
                              {500, 190}, {545, 170}, {560, 120}};
    route.moveTo(points[0]);
    for (std::size_t i = 1; i < std::size(points); ++i)
        route.lineTo(points[i]);
    p.setPen(QPen(QColor(255, 170, 40), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(route);
    // The dots get an outline in the dark ground colour so they stand apart from the orange route
    // line.
    p.setPen(QPen(QColor(12, 38, 66), 2));
    p.setBrush(QColor(255, 220, 120));
    for (const QPointF& point : points)
        p.drawEllipse(point, 5, 5);

    // A position marker at the end of the route.
    const QPointF tip = points[std::size(points) - 1];
    QPainterPath marker;
    marker.moveTo(tip);
    marker.cubicTo(tip + QPointF(-26, -30), tip + QPointF(-16, -58), tip + QPointF(0, -58));
    marker.cubicTo(tip + QPointF(16, -58), tip + QPointF(26, -30), tip);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(220, 60, 50));
    p.drawPath(marker);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(tip + QPointF(0, -40), 6, 6);

    // The product name.
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(54);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(36, 60, 420, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Halvetorn"));
    QFont tagline(QStringLiteral("DejaVu Sans"));
    tagline.setPixelSize(19);
    p.setFont(tagline);
    p.setPen(QColor(170, 215, 235));
    p.drawText(QRect(40, 128, 420, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("GPS мониторинг на автопарк"));
    p.setPen(QPen(QColor(255, 170, 40), 3));
    p.drawLine(40, 166, 200, 166);
    return picture;
}

// The window has no Qt parent, so it stands alone. mainWindow_ is a QPointer, so a main window
// destroyed first simply reads as null later.
TAboutForm::TAboutForm(QWidget* mainWindow) : QWidget(nullptr), mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing it never ends the run, even while the main window is hidden.
    setAttribute(Qt::WA_QuitOnClose, false);

    BorderPanel = new QFrame(this);
    BorderPanel->setObjectName(QStringLiteral("Panel2"));
    BorderPanel->setFrameStyle(QFrame::Box | QFrame::Plain);
    BorderPanel->setLineWidth(kPanelBorder);
    PicturePanel = new QFrame(BorderPanel);
    PicturePanel->setObjectName(QStringLiteral("Panel1"));
    PicturePanel->setGeometry(kPanelBorder, kPanelBorder, kPictureWidth, kPictureHeight);

    Picture = new QLabel(PicturePanel);
    Picture->setObjectName(QStringLiteral("Image1"));
    const QPixmap picture = SplashPicture();
    Picture->setPixmap(picture);
    Picture->setGeometry(0, 0, picture.width(), picture.height());
    // A QLabel has no click signal; this filter is how eventFilter sees the double click on the
    // picture.
    Picture->installEventFilter(this);

    const QColor light(210, 230, 240);
    // With the header's constants the line reads "Version 2.1 (Build 020715)".
    verLBL = MakeLabel(Picture, "verLBL",
                       QStringLiteral("Version ") + QLatin1String(kAboutVersion) +
                           QStringLiteral(" (Build ") + QLatin1String(kAboutBuild) + QLatin1Char(')'),
                       40, 178, 300, 22, 10, light);
    MakerLabel = MakeLabel(Picture, "Label3", QStringLiteral("Halvetorn"), 40, 318, 240, 20, 10, light, true);
    YearLabel = MakeLabel(Picture, "Label1", QStringLiteral("2015"), 40, 338, 240, 20, 9, light);
    WebAddressLabel = MakeLabel(Picture, "Label2", QString::fromLatin1(kMakerWebAddress), 40, 358, 260, 20, 9,
                       QColor(255, 200, 110));
    WebAddressLabel->setCursor(Qt::PointingHandCursor);
    WebAddressLabel->installEventFilter(this);
    infoLBL = MakeLabel(Picture, "infoLBL", QString(), 40, 226, 360, 40, 10, Qt::white);
    infoLBL->setWordWrap(true);
    infoLBL->hide();

    // Placed 90 and 40 pixels in from the picture's bottom-right corner, as a child of the picture
    // so it draws over it; it starts hidden.
    okBTN = new QPushButton(QStringLiteral("Ok"), Picture);
    okBTN->setObjectName(QStringLiteral("okBTN"));
    okBTN->setGeometry(kPictureWidth - 90, kPictureHeight - 40, 75, 25);
    okBTN->hide();
    connect(okBTN, &QPushButton::clicked, this, &TAboutForm::okBTNClick);

    // The client area is the picture plus the panel's border on each side,
    // centred on the screen.
    const QSize client(picture.width() + 2 * kPanelBorder, picture.height() + 2 * kPanelBorder);
    BorderPanel->setGeometry(QRect(QPoint(0, 0), client));
    setFixedSize(client);
    CenterOnScreen(this);
    // Applies the starting alpha of 255 so the stored value and the real opacity agree before any
    // fade.
    SetAlphaBlendValue(alphaBlendValue_);
}

void TAboutForm::SetAlphaBlendValue(int alpha)
{
    alphaBlendValue_ = alpha;
    // Maps the 0 to 255 alpha onto Qt's 0.0 to 1.0 opacity: 255 is fully opaque, 128 about half.
    setWindowOpacity(alpha / 255.0);
}

void TAboutForm::okBTNClick()
{
    close();
}

void TAboutForm::Label2Click()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kMakerWebAddress)));
}

void TAboutForm::Image1DblClick()
{
    // A main window given at construction is enabled again before the close; if none was given, or
    // it is already gone, only the close runs.
    if (mainWindow_)
        mainWindow_->setEnabled(true);
    close();
}

void TAboutForm::closeEvent(QCloseEvent* event)
{
    // A close that arrives while the fade runs (its message processing lets
    // clicks through) is the same close.
    if (fading_) {
        event->ignore();
        return;
    }
    // The flag is never cleared, since the accepted close deletes the window.
    fading_ = true;
    // Each step sets the opacity, lets pending events and the repaint through, then sleeps. The
    // fade blocks its caller for the whole run.
    for (int alpha : FadeOutSteps(alphaBlendValue_)) {
        SetAlphaBlendValue(alpha);
        QCoreApplication::processEvents();
        QThread::msleep(kFadeDelayMs);
    }
    event->accept();
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Picture && event->type() == QEvent::MouseButtonDblClick) {
        Image1DblClick();
        return true;
    }
    // Only a left-button release opens the link; a press alone, or another button, does nothing.
    if (watched == WebAddressLabel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label2Click();
        return true;
    }
    // Returning true above consumes the event; any other event or object goes to the default
    // handling.
    return QWidget::eventFilter(watched, event);
}
