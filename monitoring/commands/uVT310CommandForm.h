#pragma once
// The command window of a VT310 tracker: it reads the tracker's GPRS
// reporting profile from the server into five edits and sends a single
// profile change or command with each button. A small tool window on top of
// the others; closing it destroys it.

#include "monitoring/commands/TrackerProfile.h"

#include <QWidget>
#include <array>

class QLabel;
class QPushButton;
class QSpinBox;

class TVT310CommandForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 277;
    static constexpr int kClientHeight = 210;
    static constexpr int kButtonCount = 6;

    explicit TVT310CommandForm(QWidget* parent = nullptr);

    int userID() const { return FuserID; }
    // Stores the object's server id and loads its profile into the edits. False
    // when the profile could not be read and the user gave up: the window is
    // then hidden and destroyed from the event loop, and must not be shown.
    bool setUserID(int id);

    // The handler of every button: sends the command of the button's tag.
    // True when the server confirmed it; false for anything that is not one
    // of the buttons, a command that is not sent, or a server that did not
    // confirm. A click while a request is running does nothing.
    bool CommandButtonClick(QObject* sender);

    // The values of the edits, and the edits set to a profile.
    TTrackerEdits Edits() const;
    void ShowProfile(const TTrackerProfile& profile);

    std::array<QPushButton*, kButtonCount> Buttons() const;

private:
    bool LoadProfile();
    // The button's tag (1 to 6), 0 for anything else.
    int TagOf(const QObject* sender) const;

    int FuserID = 0;
    bool busy_ = false;

    // The controls, by the names language files know them by; tests reach
    // them by these names too.
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn4;
    QPushButton* BitBtn5;
    QPushButton* BitBtn6;
    QSpinBox* edInterval;
    QSpinBox* edAngle;
    QSpinBox* edSleep;
    QSpinBox* edPingPong;
    QSpinBox* edTimeout;
    QLabel* Panel6;
    QLabel* Panel7;
};
