#pragma once
// The server's answer to a login: one line of 29 TAB-separated fields, the
// administrator's id, "Success", name, type, rights, the limited-account
// notice, the departure and arrival places of the trip report and the rights
// text. The client tests for a TAB followed by "Success"; any other answer is
// a refusal.

#include <QString>

// What the login reply tells about one administrator. Flags travel as
// "CHECKED" (set) or "" (not set).
struct TLoginReplyFields {
    QString aid;       // "1" is the super-user: the client grants it every right
    QString name;
    QString type;      // an integer; empty or no number means 4 at the client
    bool can_request_history = false;
    bool can_remove_user = false;
    bool can_edit_user = false;
    bool can_add_user = false;
    bool can_add_admins = false;
    bool can_upload_file = false;
    bool can_edit_event = false;
    bool can_remove_event = false;
    bool can_edit_log_profile = false;
    bool can_precalc_pathbook = false;
    bool can_edit_phones_sms = false;
    bool hidden_functions = false;
    bool limited = false;
    QString limitedText;
    bool only_gprs_view = false;
    bool can_edit_user_view = false;
    bool can_send_sms = false;
    QString departurePlace;  // "<route title>|<route object title>"
    QString arrivalPlace;
    bool can_view_facturi = false;
    bool can_gprs_manipulate = false;
    bool can_upload_grp_fuel = false;
    bool only_visited_objects = false;
    bool can_edit_fuel = false;
    QString rightsText;  // "|admGRPReport=1|admSPRPathbook=1|"; a key counts as set when its value is non-empty
};

inline constexpr int kLoginReplyFieldCount = 29;

// The success line. TABs and line breaks inside texts become blanks, since the
// client reads the fields by position up to the next TAB.
QString BuildLoginReply(const TLoginReplyFields& fields);

// The refusal of a login: never empty, never holding "\tSuccess".
QString LoginRefusalText();
