#pragma once
// The harness's object list window ("--window objects"): the object list
// window over the data module's objects and categories. Once its start-up
// has run, the main group is clicked as a user clicks it, and
// HALVETORN_TEST_SCREENSHOT pictures the window after that first listing.

#include "monitoring/harness/MonitorCommandLine.h"

#include <QString>
#include <QWidget>

#include <memory>

// The window's size when the harness opens it, in pixels.
constexpr int kUsersWindowWidth = 380;
constexpr int kUsersWindowHeight = 720;

class TUsersForm;

// Clicks the main group's node of the window's tree with the left button,
// as the mouse does it. False when the tree shows no main group.
bool ClickMainGroup(TUsersForm& form);

// The opener of "objects"; null, with `error` set, before the objects are loaded.
std::unique_ptr<QWidget> OpenUsersWindow(const TMonitorCommandLine& options, QString* error);
