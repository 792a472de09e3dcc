#pragma once
// Every field of a TCarEvent as text, to compare two parsers event for event
// and to store expected events. Texts keep printable ASCII and write "\" as
// "\\" and any other unit as "\uXXXX"; reals are their shortest round-trip
// text ("-0" for negative zero, NaN with its bits). Two events give the same
// fields exactly when they are equal field for field, reals bit for bit.

#include "core/records/CarEvent.h"

#include <QString>
#include <string>
#include <vector>

struct TEventField {
    const char* name;
    QString value;
};
using TEventFields = std::vector<TEventField>;

// Every field in declaration order ("gps.lat", "termometer[2]").
TEventFields CarEventFields(const TCarEvent& event);

// The fields of `event` that differ from those of `base`, as "name=value"
// pairs separated by TABs; without a base, those that differ from a fresh
// event's, which is what a parser set.
QString CarEventLine(const TCarEvent& event, const TCarEvent& base);
QString CarEventLine(const TCarEvent& event);
QString CarEventLine(const TEventFields& event, const TEventFields& base);

// Sets the fields a line names; false when a name is unknown or a pair has no "=".
bool ApplyCarEventLine(const QString& line, TEventFields& fields);

// "name: expected != actual" for the first field that differs; empty when none does.
std::string FirstDifference(const TEventFields& expected, const TEventFields& actual);
// The same for every field that differs, one a line, at most `limit` of them
// followed by "..." when there are more.
std::string Differences(const TEventFields& expected, const TEventFields& actual, int limit);

// 64-bit FNV-1a of the UTF-8 bytes of a text, as 16 hex digits.
QString TextHash(const QString& text);
