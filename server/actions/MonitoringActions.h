#pragma once
// The server's actions of the monitoring windows. Every one names an object
// the administrator must see; one that writes also needs the administrator
// to be of the main type or to hold the right named below. A refusal is one
// line beginning "Refused:", without TAB and never holding "Done", so the
// client neither takes it for data nor for a confirmation. A write that is
// accepted answers "Done.".
//
// Reads:
// - "gprs_get_last_100" (uid=<device uid>, count=<1 or more>): the object's
//   latest positions from its records with a valid fix, at most
//   min(count, kMaxLastPositions), oldest first, each
//   "yymmdd,hhnnss,ddmm.mmm,dddmm.mmm" (record time, NMEA latitude and
//   longitude, "-" before a southern or western one), joined by "|".
// - "ab_get_event_table" (id=<object>): the event table of the object's last
//   record (server/EventTable.h).
// - "vt_gprs_profile" (user_id=<object>, fields=<names joined by ",">): the
//   tracker profile's values of the fields asked for (stack_size, gprs_time,
//   gprs_stat, gprs_confirm, gprs_timeout), in that order, joined by TAB.
// - "ab_get_track_history" (user_id=<object>, start, end: "yyyy-mm-dd
//   hh:nn:ss", percent-encoded, at most kMaxVisitDays apart): the visits of
//   the period, one line each (LF between lines): "route|object" TAB in TAB
//   out TAB driver TAB route id (server/TrackVisits.h).
// - "ab_get_schedule_objects" (user=<object>): the scheduled points of the
//   object's routes, one line each (LF between lines): route id TAB
//   "route|object" TAB seven fields "1" or "0", Monday first.
//
// Writes:
// - "vt_update_gprs_profile" (id, field, value, cmd; GprsManipulate): one of
//   the five profile fields takes a whole number, and the field's tracker
//   command (empty, or the one the field belongs to) is queued with it.
// - "vt_gprs_command" (id, cmd; GprsManipulate) and "send_sms_to_user"
//   (vt310=yes, id, sms; SendSms): a tracker command of the GPRS or SMS set
//   is queued.
// - "abf_save_users_fields" (user_id, doctype=<whole number>, then name=value
//   pairs percent-encoded over Windows-1251; EditUser): the fields are kept
//   per object and document type.
// - "ab_move_user_in_category" (id, category=<0 or a category of the
//   account: one listed to the administrator>; EditUserView): the object
//   moves there, with both categories' orders and its profile line, in one
//   transaction. Another account's category is refused as a missing one.
// A limited administrator (login reply field 17) is refused the three
// tracker writes, as its menus hide them. The tracker actions (profile and
// commands) serve only objects of main type 100, the VT310 trackers. Queued commands wait in the outbox: nothing
// delivers them in this edition, so "Done." means accepted.

#include "platform/TDateTime.h"
#include "server/actions/HttpReply.h"
#include "server/actions/RequestQuery.h"
#include "server/store/ServerStore.h"

#include <QString>

// The most positions one "gprs_get_last_100" answers.
inline constexpr int kMaxLastPositions = 50;
// The most records looked through for them, the latest first.
inline constexpr int kLastPositionRecordsRead = 1000;
// The longest period of the visits report.
inline constexpr int kMaxVisitDays = 31;
// The main type of the VT310 trackers.
inline constexpr int kMainTypeVt310 = 100;

bool IsMonitoringAction(const QString& action);

THttpReply RunMonitoringAction(IServerStore& store, const QString& action, const TAdminAccount& account,
                               const TRequestQuery& query, TDateTime now);

// One position of "gprs_get_last_100".
QString LastPositionText(TDateTime time, double latitude, double longitude);

// The profile line (tokens joined by the two characters "\t") with the token
// at `position` replaced, empty tokens added up to it when it has fewer.
QString ProfileLineWithToken(const QString& line, int position, const QString& value);
