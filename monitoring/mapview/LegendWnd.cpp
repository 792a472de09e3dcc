#include "monitoring/mapview/LegendWnd.h"

#include "monitoring/map/uFileRoutines.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QSizeGrip>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A legend at a web address: the page cannot be shown here.
bool IsWebAddress(const QString& loc)
{
    return loc.contains(QStringLiteral("://")) && !loc.startsWith(QStringLiteral("file://"), Qt::CaseInsensitive);
}

// How many leading bytes of a page are searched for its declared character set.
constexpr int kCharsetSearchBytes = 1024;

// The browser of the legend window. Legend pages lie beside hand-written map
// set files: a page that declares no character set is read as those files are
// (byte-order mark, else UTF-8 when valid, else Windows-1251).
class TLegendBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type != QTextDocument::HtmlResource || !name.isLocalFile())
            return QTextBrowser::loadResource(type, name);
        QFile file(name.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            return QVariant();
        const QByteArray bytes = file.readAll();
        if (bytes.left(kCharsetSearchBytes).contains("charset"))
            return bytes;  // the page's own declaration decides
        return TFileRoutines::DecodeText(bytes);
    }
};

// What the window shows for a legend file it cannot read.
QString UnreadableLegendPage(const QString& path)
{
    return QStringLiteral("<p>Легендата не може да се прочете:<br>%1</p>").arg(path.toHtmlEscaped());
}

}  // namespace

TLegendWnd::TLegendWnd(QWidget* parent, const TMapTexts& labels) : QFrame(parent), map_labels(labels)
{
    setObjectName(QStringLiteral("LegendWnd"));
    // Drawn opaque over the map in the application's colours, whatever the
    // view's own: a see-through legend cannot be read.
    QPalette own = QGuiApplication::palette();
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = QPalette::ColorGroup(group);
            const auto r = QPalette::ColorRole(role);
            if (r == QPalette::NoRole)
                continue;
            own.setBrush(g, r, own.brush(g, r));  // set, so not inherited from the view
        }
    setPalette(own);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    auto* captionRow = new QHBoxLayout;
    CaptionLabel = new QLabel(this);
    CaptionLabel->setObjectName(QStringLiteral("qt_caption"));
    QFont bold = CaptionLabel->font();
    bold.setBold(true);
    CaptionLabel->setFont(bold);
    CloseButton = new QToolButton(this);
    CloseButton->setObjectName(QStringLiteral("qt_close"));
    CloseButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    CloseButton->setAutoRaise(true);
    captionRow->addWidget(CaptionLabel, 1);
    captionRow->addWidget(CloseButton);
    layout->addLayout(captionRow);

    WebBrowser = new TLegendBrowser(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    // Links leave for the desktop's browser; local pages follow in place.
    WebBrowser->setOpenExternalLinks(true);
    layout->addWidget(WebBrowser, 1);
    auto* grip = new QSizeGrip(this);
    layout->addWidget(grip, 0, Qt::AlignRight | Qt::AlignBottom);

    connect(CloseButton, &QToolButton::clicked, this, &QWidget::close);

    SetCaption(map_labels.label_Legend_Caption);
    const QMargins m = contentsMargins() + layout->contentsMargins();
    resize(kClientWidth + m.left() + m.right(), kClientHeight + m.top() + m.bottom());
}

void TLegendWnd::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
    CaptionLabel->setText(caption);
}

QString TLegendWnd::Caption() const
{
    return windowTitle();
}

void TLegendWnd::SetMapTitle(const QString& title)
{
    SetCaption(QStringLiteral("Легенда - ") + title);
}

void TLegendWnd::LoadLegend(const QString& loc)
{
    if (loc == lastLOC)
        return;
    lastLOC = loc;
    if (IsWebAddress(loc)) {
        const QUrl url(loc);
        WebBrowser->setHtml(QStringLiteral("<p><a href=\"%1\">%2</a></p>")
                                .arg(QString::fromUtf8(url.toEncoded()).toHtmlEscaped(), loc.toHtmlEscaped()));
        return;
    }
    if (loc.isEmpty()) {
        WebBrowser->setSource(QUrl());
        WebBrowser->clear();
        return;
    }
    const QUrl url = loc.startsWith(QStringLiteral("file://"), Qt::CaseInsensitive) ? QUrl(loc)
                                                                                     : QUrl::fromLocalFile(loc);
    const QFileInfo info(url.toLocalFile());
    if (!info.isFile() || !info.isReadable()) {
        WebBrowser->setSource(QUrl());
        WebBrowser->setHtml(UnreadableLegendPage(url.toLocalFile()));
        return;
    }
    WebBrowser->setSource(url);
}
