#pragma once
// The logged-in administrator as the login reply describes it: identity,
// rights, report rights and the departure and arrival places of the trip
// report. Filled by the login-reply parser; read by the shell and captions.

#include <QString>

struct TAdminOptions {
    QString source;  // the rights text: "|key=value|key=value|"
    bool can_request_history = false;
    bool can_remove_user = false;
    bool can_edit_user = false;
    bool can_edit_log_profile = false;
    bool can_add_user = false;
    bool can_upload_file = false;
    bool can_add_admins = false;
    bool can_edit_event = false;
    bool can_remove_event = false;
    bool can_precalc_pathbook = false;
    bool can_edit_phones_sms = false;
    bool can_add_category = false;
    bool only_gprs_view = false;
    bool can_edit_user_view = false;
    bool can_send_sms = false;
    bool hidden_functions = false;
    bool can_view_facturi = false;
    bool can_gprs_manipulate = false;
    bool can_upload_grp_fuel = false;
    bool only_visited_objects = false;
    bool can_edit_fuel = false;
    // Report rights, each read from the rights text by its own name.
    bool admSPRSatistic = false;
    bool admSPRTodayHistory = false;
    bool admSPRPeriodHistory = false;
    bool admSPRArchive = false;
    bool admSPRPathbook = false;
    bool admSPRPathbookPrehod = false;
    bool admSPRPathbookObjAddr = false;
    bool admSPRPathbookDayNoMv = false;
    bool admSPRPBAddressStay = false;
    bool admSPRPBAddressStayMinutes = false;
    bool admSPRPBAddressStayNoMv = false;
    bool admSPRPBByObjects = false;
    bool admSPRPBDAI = false;
    bool admSPRPBWorkHours = false;
    bool admSPRPBDrivers = false;
    bool admSPRWDDrivers = false;
    bool admSPServBookView = false;
    bool admSPServBookEdit = false;
    bool admSPPositionsLast = false;
    bool admSPPositionsAsk = false;
    bool admSPPosAbonatPosetil = false;
    bool admSPPosVisNonVisObj = false;
    bool admSPPosRazpisanie = false;
    bool admSPPosRouteOptimize = false;
    bool admSPPosDayShed = false;
    bool admSPPosDistanceTo = false;
    bool admGRPReport = false;
    bool admGRPMestopol = false;
    bool admGRPUsersList = false;
    bool admGRPUsersTracks = false;
    bool admGRPPathList = false;
    bool admGRPRBDrivers = false;
    bool admGRPRBDriversHours = false;
    bool admSPSrivingTimeInRoute = false;
    bool admNAVMESSAGES = false;
    QString aid;        // administrator id; "1" holds every right
    QString adminOBJ1;  // departure place of the trip report
    QString adminOBJ2;  // arrival place of the trip report
    QString adminNAME;
    int adminTYPE = 0;  // 1: the administrator list title and help controls
    bool limited = false;
    QString limitedTEXT;

    bool operator==(const TAdminOptions&) const = default;
};
