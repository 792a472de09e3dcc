#pragma once
// What the object list's menus open or send for one object: the
// visited-objects report, and single commands to a VT310 tracker by SMS or
// over GPRS. They live beside the monitoring windows, since the report is one.

#include <QString>

#include <optional>

class QWidget;
class TVisNonVisTracks;

// The command texts of the two senders by code; nothing for a code outside
// the sender's table (SMS 10..15, GPRS 1..6).
std::optional<QString> VT310SmsCommandText(int code);
std::optional<QString> VT310GprsCommandText(int code);
// The requests that send a command text to an object; the id in decimal.
QString VT310SmsCommandRequest(int id, const QString& command);
QString VT310GprsCommandRequest(int id, const QString& command);

// Send one tracker command; true only when the server's reply holds "Done.".
// A code outside the sender's table gives false and sends nothing. Otherwise
// the user is asked after each unconfirmed reply (the reply shown) whether to
// send again, Yes or No; after ten sends the last reply is shown and the
// answer is No.
bool SendVT310SmsCommand(int code, int id);
bool SendVT310GprsCommand(int code, int id);

// A visited-objects report of object `id` for the week up to yesterday
// (today's date less 7 days .. less 1 day), its caption followed by a blank
// and `caption`, filled from the server but not shown. It sets the default
// history period first.
TVisNonVisTracks* CreateVisitedObjectsReport(int id, const QString& caption, QWidget* owner = nullptr);
// The same report, shown; the window lives until the user closes it or its
// owner goes. `gsm` is not used.
TVisNonVisTracks* OpenVisitedObjectsReport(int id, const QString& gsm, const QString& caption,
                                           QWidget* owner = nullptr);
