/*
 * Builds the VT310 command window and runs its two server exchanges. The constructor lays out the
 * edits, unit labels and buttons from one row table. setUserID loads the profile through
 * LoadProfile and shows it with ShowProfile. Each button click goes to CommandButtonClick, which
 * turns the button into a tag, builds the command from the current edits and resends until the
 * server confirms. Both exchanges go through SendUntilAccepted with busy_ set, so a click during a
 * request is refused.
 */
#include "monitoring/commands/uVT310CommandForm.h"

#include "app/net/ZelkNetLib.h"
#include "app/state/IProgress.h"
#include "core/texts/uLabels.h"
#include "monitoring/host/ServerRetry.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

// A write is confirmed by a reply holding exactly this (the custom fields'
// save asks for "Done." instead).
const QString kCommandDone = QStringLiteral("Done");

// The arrow step of the count edits; the angle edit steps by 1.
constexpr int kCountStep = 10;
constexpr int kTimeoutStep = 5;
// The window keeps its width: the buttons are as wide as the longest
// caption and this much more, and the edits take what the unit labels and
// the buttons leave (a count's edit would ask for room for ten digits).
constexpr int kWindowMargin = 2;
constexpr int kCellSpacing = 2;
constexpr int kButtonCaptionPad = 6;

// A minimum width of 1 with an Expanding policy lets the grid, not the edit's size hint, set the
// width.
QSpinBox* NewEdit(QWidget* parent, const char* name, int max, int step)
{
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setRange(0, max);
    edit->setSingleStep(step);
    edit->setMinimumWidth(1);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return edit;
}

QLabel* NewHeading(QWidget* parent, const char* name, const QString& text)
{
    auto* heading = new QLabel(text, parent);
    heading->setObjectName(QLatin1String(name));
    heading->setAlignment(Qt::AlignCenter);
    heading->setFrameShape(QFrame::Panel);
    heading->setFrameShadow(QFrame::Raised);
    return heading;
}

// A request of this window: posted with the login, the progress window
// showing `message` while it runs.
QString Send(const QString& url, const QString& message)
{
    // The closer lives until this function returns, so the progress window covers exactly the
    // HttpRequest call.
    const TProgressCloser closer(GlobalProgress(), message);
    return HttpRequest(url, QString(), QString(), true, false, false);
}

}  // namespace

TVT310CommandForm::TVT310CommandForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("VT310CommandForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Команди"));
    // Starts at the fixed client size; the layout then shares the width as described above.
    resize(kClientWidth, kClientHeight);

    edInterval = NewEdit(this, "edInterval", kTrackerCountMax, kCountStep);
    edAngle = NewEdit(this, "edAngle", kTrackerAngleMax, 1);
    edSleep = NewEdit(this, "edSleep", kTrackerCountMax, kCountStep);
    edPingPong = NewEdit(this, "edPingPong", kTrackerCountMax, kCountStep);
    edTimeout = NewEdit(this, "edTimeout", kTrackerTimeoutMax, kTimeoutStep);
    Panel6 = NewHeading(this, "Panel6", QStringLiteral("Стойности"));
    Panel7 = NewHeading(this, "Panel7", QStringLiteral("Изпрати команда"));

    // Row k is button tag k+1, and TrackerCommandFor uses the same numbers: interval 1, angle 2,
    // sleep 3, ping-pong 4, timeout 5, GPS reset 6. Reordering these rows changes which command a
    // button sends.
    const struct {
        QPushButton** button;
        const char* name;
        QString caption;
        QSpinBox* edit;
        const char* unitName;
        QString unit;
    } rows[kButtonCount] = {
        {&BitBtn1, "BitBtn1", QStringLiteral("Интервал за доклади"), edInterval, "Label1",
         QStringLiteral("секунди")},
        {&BitBtn2, "BitBtn2", QStringLiteral("Доклад промяна на ъгъл"), edAngle, "Label2",
         QStringLiteral("градуса")},
        {&BitBtn3, "BitBtn3", QStringLiteral("Заспиване"), edSleep, "Label3",
         QStringLiteral("минути")},
        {&BitBtn4, "BitBtn4", QStringLiteral("Ping-Pong"), edPingPong, "Label4",
         QStringLiteral("минути")},
        {&BitBtn5, "BitBtn5", QStringLiteral("Server Timeout"), edTimeout, "Label5",
         QStringLiteral("минути")},
        {&BitBtn6, "BitBtn6", QStringLiteral("GPS Reset"), nullptr, nullptr, QString()},
    };

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    layout->setSpacing(kCellSpacing);
    // Column 0 holds the edits and is the only stretched column, so any extra width goes to them.
    layout->setColumnStretch(0, 1);
    layout->addWidget(Panel6, 0, 0, 1, 2);
    layout->addWidget(Panel7, 0, 2);
    int buttonWidth = 0;
    // All six buttons get the same fixed width: the widest caption in this font plus
    // kButtonCaptionPad.
    for (const auto& row : rows)
        buttonWidth =
            std::max(buttonWidth, fontMetrics().horizontalAdvance(row.caption) + kButtonCaptionPad);
    for (int k = 0; k < kButtonCount; ++k) {
        const auto& row = rows[k];
        auto* button = new QPushButton(row.caption, this);
        button->setObjectName(QLatin1String(row.name));
        button->setFixedWidth(buttonWidth);
        *row.button = button;
        // Grid row 0 holds the two headings, so button k sits on row k+1.
        const int line = k + 1;
        // The GPS reset row has no edit, so columns 0 and 1 of its line stay empty.
        if (row.edit != nullptr) {
            layout->addWidget(row.edit, line, 0);
            auto* unit = new QLabel(row.unit, this);
            unit->setObjectName(QLatin1String(row.unitName));
            unit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            layout->addWidget(unit, line, 1);
        }
        layout->addWidget(button, line, 2);
        // The button pointer is passed as the sender, so CommandButtonClick does not depend on
        // QObject::sender().
        connect(button, &QPushButton::clicked, this,
                [this, button] { CommandButtonClick(button); });
    }
}

std::array<QPushButton*, TVT310CommandForm::kButtonCount> TVT310CommandForm::Buttons() const
{
    // The order matters: TagOf turns index k into tag k+1.
    return {BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6};
}

int TVT310CommandForm::TagOf(const QObject* sender) const
{
    const auto buttons = Buttons();
    for (int k = 0; k < kButtonCount; ++k) {
        // A null sender matches no button and gives 0.
        if (sender != nullptr && buttons[static_cast<size_t>(k)] == sender)
            return k + 1;
    }
    return 0;
}

TTrackerEdits TVT310CommandForm::Edits() const
{
    TTrackerEdits edits;
    edits.interval = edInterval->value();
    edits.angle = edAngle->value();
    edits.sleep = edSleep->value();
    edits.pingPong = edPingPong->value();
    edits.timeout = edTimeout->value();
    return edits;
}

void TVT310CommandForm::ShowProfile(const TTrackerProfile& profile)
{
    const TTrackerEdits edits = TrackerEditsFromProfile(profile);
    // The edits' ranges equal the limits TrackerEditsFromProfile clamps to, so setValue keeps each
    // value as it is.
    edSleep->setValue(edits.sleep);
    edInterval->setValue(edits.interval);
    edAngle->setValue(edits.angle);
    edPingPong->setValue(edits.pingPong);
    edTimeout->setValue(edits.timeout);
}

bool TVT310CommandForm::setUserID(int id)
{
    // Stored first because LoadProfile builds its URL from FuserID.
    FuserID = id;
    if (LoadProfile())
        return true;
    // Given up: the creator is told and does not show the window.
    hide();
    // deleteLater, not delete: the caller still holds the pointer while this returns.
    deleteLater();
    return false;
}

bool TVT310CommandForm::LoadProfile()
{
    const QString url = TrackerProfileRequest(FuserID);
    // busy_ stays set across the whole retry loop, so CommandButtonClick refuses clicks that
    // arrive meanwhile.
    busy_ = true;
    const TServerRetryResult result = SendUntilAccepted({
        [&] { return Send(url, QStringLiteral("Взема актуалните данни...")); },
        [](const QString& reply) { return ParseTrackerProfileReply(reply).has_value(); },
        ApplicationTexts().label_IncorrectInformationFromServer(),
    });
    busy_ = false;
    if (!result.accepted)
        return false;
    // A reply is accepted only if it parses, so the optional holds a value here.
    ShowProfile(*ParseTrackerProfileReply(result.reply));
    return true;
}

bool TVT310CommandForm::CommandButtonClick(QObject* sender)
{
    const int tag = TagOf(sender);
    if (tag == 0 || busy_)
        return false;
    const TTrackerCommand command = TrackerCommandFor(tag, Edits());
    // GPS reset (tag 6) names no field and stops here without a request.
    if (!TrackerCommandIsSent(command))
        return false;
    const QString url = TrackerCommandRequest(FuserID, command);
    busy_ = true;
    // The confirmation test is a substring check, so "Done." and any reply containing "Done"
    // count.
    const TServerRetryResult result = SendUntilAccepted({
        [&] { return Send(url, QStringLiteral("Изпращане на командата...")); },
        [](const QString& reply) { return reply.contains(kCommandDone); },
        ApplicationTexts().label_CommandCannotBeSend_Server(),
    });
    // Cleared whether or not the server confirmed, so the next click is taken.
    busy_ = false;
    return result.accepted;
}
