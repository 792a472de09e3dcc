/*
 * Turns the server's login reply into a TAdminOptions record and answers whether a key is set in
 * the rights text that the reply carries. ParseAdminOptions walks the TAB-separated fields through
 * one TFieldReader, so the order of its Text and Flag calls must follow the server's field order
 * exactly. It then sets the report rights from the last field through PipeKeyIsSet. Only after
 * that does it apply the super-user's grants, which therefore override whatever was read.
 */
#include "app/login/uSharedFunctions.h"

#include "core/base/String_Routines.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

#include <iterator>
#include <utility>

namespace {

using TRight = bool TAdminOptions::*;

// The type used when StrToIntDef cannot convert the type field: both "" and "abc" give 4.
constexpr int kDefaultAdminType = 4;
// Only this many characters of a rights value are looked at.
constexpr qsizetype kRightsValueWidth = 49;

const QString kFieldSeparator = QStringLiteral("\t");
const QString kChecked = QStringLiteral("CHECKED");

// The report rights in their declared order, each read from the rights text
// under its own name.
const struct {
    const char* key;
    TRight field;
} kReportRights[] = {
    {"admSPRSatistic", &TAdminOptions::admSPRSatistic},
    {"admSPRTodayHistory", &TAdminOptions::admSPRTodayHistory},
    {"admSPRPeriodHistory", &TAdminOptions::admSPRPeriodHistory},
    {"admSPRArchive", &TAdminOptions::admSPRArchive},
    {"admSPRPathbook", &TAdminOptions::admSPRPathbook},
    {"admSPRPathbookPrehod", &TAdminOptions::admSPRPathbookPrehod},
    {"admSPRPathbookObjAddr", &TAdminOptions::admSPRPathbookObjAddr},
    {"admSPRPathbookDayNoMv", &TAdminOptions::admSPRPathbookDayNoMv},
    {"admSPRPBAddressStay", &TAdminOptions::admSPRPBAddressStay},
    {"admSPRPBAddressStayMinutes", &TAdminOptions::admSPRPBAddressStayMinutes},
    {"admSPRPBAddressStayNoMv", &TAdminOptions::admSPRPBAddressStayNoMv},
    {"admSPRPBByObjects", &TAdminOptions::admSPRPBByObjects},
    {"admSPRPBDAI", &TAdminOptions::admSPRPBDAI},
    {"admSPRPBWorkHours", &TAdminOptions::admSPRPBWorkHours},
    {"admSPRPBDrivers", &TAdminOptions::admSPRPBDrivers},
    {"admSPRWDDrivers", &TAdminOptions::admSPRWDDrivers},
    {"admSPServBookView", &TAdminOptions::admSPServBookView},
    {"admSPServBookEdit", &TAdminOptions::admSPServBookEdit},
    {"admSPPositionsLast", &TAdminOptions::admSPPositionsLast},
    {"admSPPositionsAsk", &TAdminOptions::admSPPositionsAsk},
    {"admSPPosAbonatPosetil", &TAdminOptions::admSPPosAbonatPosetil},
    {"admSPPosVisNonVisObj", &TAdminOptions::admSPPosVisNonVisObj},
    {"admSPPosRazpisanie", &TAdminOptions::admSPPosRazpisanie},
    {"admSPPosRouteOptimize", &TAdminOptions::admSPPosRouteOptimize},
    {"admSPPosDayShed", &TAdminOptions::admSPPosDayShed},
    {"admSPPosDistanceTo", &TAdminOptions::admSPPosDistanceTo},
    {"admGRPReport", &TAdminOptions::admGRPReport},
    {"admGRPMestopol", &TAdminOptions::admGRPMestopol},
    {"admGRPUsersList", &TAdminOptions::admGRPUsersList},
    {"admGRPUsersTracks", &TAdminOptions::admGRPUsersTracks},
    {"admGRPPathList", &TAdminOptions::admGRPPathList},
    {"admGRPRBDrivers", &TAdminOptions::admGRPRBDrivers},
    {"admGRPRBDriversHours", &TAdminOptions::admGRPRBDriversHours},
    {"admSPSrivingTimeInRoute", &TAdminOptions::admSPSrivingTimeInRoute},
    {"admNAVMESSAGES", &TAdminOptions::admNAVMESSAGES},
};
// Pins the table's length, so adding or dropping a row without changing this count fails to
// compile.
static_assert(std::size(kReportRights) == 35);

// What the super-user is granted besides the report rights: every can_ right
// and the hidden functions.
constexpr TRight kGrantedRights[] = {
    &TAdminOptions::can_request_history, &TAdminOptions::can_remove_user,
    &TAdminOptions::can_edit_user,       &TAdminOptions::can_edit_log_profile,
    &TAdminOptions::can_add_user,        &TAdminOptions::can_upload_file,
    &TAdminOptions::can_add_admins,      &TAdminOptions::can_edit_event,
    &TAdminOptions::can_remove_event,    &TAdminOptions::can_precalc_pathbook,
    &TAdminOptions::can_edit_phones_sms, &TAdminOptions::can_add_category,
    &TAdminOptions::can_edit_user_view,  &TAdminOptions::can_send_sms,
    &TAdminOptions::hidden_functions,    &TAdminOptions::can_view_facturi,
    &TAdminOptions::can_gprs_manipulate, &TAdminOptions::can_upload_grp_fuel,
    &TAdminOptions::can_edit_fuel,
};

const QString kSuperUserId = QStringLiteral("1");

// Reads the reply's fields one after the other; past the end every field is
// empty.
class TFieldReader {
public:
    explicit TFieldReader(QString reply) : rest_(std::move(reply)) {}
    // Each call consumes one field from rest_, so a field that is skipped must still be read.
    QString Text() { return ExtractToken(rest_, kFieldSeparator); }
    // Only the exact text "CHECKED" sets a right; "checked", "1" or an empty field read as false.
    bool Flag() { return Text() == kChecked; }

private:
    QString rest_;
};

}  // namespace

TAdminOptions ParseAdminOptions(const QString& reply)
{
    TAdminOptions o;
    TFieldReader f(reply);
    o.aid = f.Text();
    // Read and thrown away so that the name and every later field keep their places.
    f.Text();  // the status word
    o.adminNAME = f.Text();
    o.adminTYPE = StrToIntDef(f.Text(), kDefaultAdminType);
    o.can_request_history = f.Flag();
    o.can_remove_user = f.Flag();
    o.can_edit_user = f.Flag();
    o.can_add_user = f.Flag();
    o.can_add_admins = f.Flag();
    o.can_upload_file = f.Flag();
    o.can_edit_event = f.Flag();
    o.can_remove_event = f.Flag();
    o.can_edit_log_profile = f.Flag();
    o.can_precalc_pathbook = f.Flag();
    o.can_edit_phones_sms = f.Flag();
    o.hidden_functions = f.Flag();
    o.limited = f.Flag();
    o.limitedTEXT = f.Text();
    o.only_gprs_view = f.Flag();
    o.can_edit_user_view = f.Flag();
    o.can_send_sms = f.Flag();
    o.adminOBJ1 = f.Text();
    o.adminOBJ2 = f.Text();
    o.can_view_facturi = f.Flag();
    o.can_gprs_manipulate = f.Flag();
    o.can_upload_grp_fuel = f.Flag();
    o.only_visited_objects = f.Flag();
    o.can_edit_fuel = f.Flag();
    o.source = f.Text();
    // The reply has no field for this right, so it follows can_add_user; this line must come after
    // that field is read.
    o.can_add_category = o.can_add_user;

    // Needs o.source, so it runs after the last field is read and before the super-user block,
    // which overwrites these values.
    for (const auto& right : kReportRights)
        o.*right.field = PipeKeyIsSet(o.source, QLatin1StringView(right.key), false);

    // Compared as text, so an id such as "01" or " 1" is not treated as the super-user.
    if (o.aid == kSuperUserId) {
        for (const TRight right : kGrantedRights)
            o.*right = true;
        for (const auto& right : kReportRights)
            o.*right.field = true;
        // These two are limits rather than rights, so the super-user has them cleared instead of
        // set.
        o.only_gprs_view = false;
        o.only_visited_objects = false;
    }
    return o;
}

bool PipeKeyIsSet(const QString& text, const QString& key, bool def)
{
    // For the key "admGRPReport" the marker is "|admGRPReport=", so a key at the very start of the
    // text with no leading "|" is never found.
    const QString marker = QLatin1Char('|') + key + QLatin1Char('=');
    // Upper-casing keeps every unit in its place, so the position found in
    // the upper-cased text holds in the text itself.
    qsizetype at = text.indexOf(marker);
    // The upper-cased search runs only when the exact search misses, so an exact match wins even
    // if an upper-cased match would come earlier.
    if (at < 0)
        at = UpperCaseUnits(text).indexOf(UpperCaseUnits(marker));
    if (at < 0)
        return def;
    // Takes at most 49 characters after "="; mid stops at the end of the text. For the text
    // "|a=1|b=|": key "b" gives the value "|", and key "a" gives "1|b=|".
    const QString value = text.mid(at + marker.size(), kRightsValueWidth);
    // Only the first character is checked: "|a=1|b=|" gives true for "a" and false for "b", and a
    // marker at the very end of the text gives an empty value, so false.
    return !value.isEmpty() && value.front() != QLatin1Char('|');
}
