#pragma once
// The small text, date and colour-text helpers every part of the program uses,
// and the client identification sent with every server request. All routines
// are pure; positions in texts count from 1 and upper-casing goes one UTF-16
// unit at a time, so a text never changes its length when it is compared.

#include "core/base/Colors.h"
#include "platform/TDateTime.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <cstdint>

// Sent with every server request.
inline constexpr QLatin1StringView ClientVersion{"6.98"};
inline constexpr QLatin1StringView ClientBuild{"150527-KD4"};
// Font of drawn caption texts, and the change added to the current font size.
inline constexpr QLatin1StringView CaptionFontName{"Verdana"};
inline constexpr int CaptionFontSizeDelta = 0;

// Flags of ReplaceWithFlags.
constexpr int rfReplaceAll = 0x1;
constexpr int rfIgnoreCase = 0x2;

// A colour word (BTNFACE, RED, BLUE, MAROON, YELLOW, WHITE, any letter case) or
// a colour text "RRGGBB" with an optional leading "#"; characters after the
// sixth are ignored. Anything unreadable gives clBtnFace.
TColor ColorTextToColor(const QString& text);

// a + sep + b when both are non-empty, otherwise a + b.
QString JoinWithSeparator(const QString& a, const QString& b, const QString& sep);

// "yyyy-mm-dd hh:nn:ss", the date-time text of requests and replies.
QString DateTimeToIsoText(TDateTime value);
// Reads "yyyy-mm-dd hh:nn:ss" piece by piece; missing pieces take year 2000,
// month 1, day 1, 0 for the time. A year, month or day of 0, or fields that
// make no valid date and time, give 2000-01-01 00:00:00.
TDateTime IsoTextToDateTime(const QString& text);

// Cuts the text at every occurrence of the separator, letter case ignored, and
// at every line break (CR, LF, CR LF), as lines of text: an empty piece between
// two separators is an item, the empty piece after a final separator is not,
// and an empty text gives no items. The list form clears the list first.
QStringList SplitToStringList(const QString& text, const QString& separator);
void SplitToStringList(const QString& text, const QString& separator, QStringList& list);

// Cuts the text at every exact occurrence of the separator and keeps every
// piece, empty ones included; an empty text gives one empty item. An empty
// separator gives the whole text as one item. The list form appends to the
// list without clearing it.
QStringList SplitByDelimiter(const QString& text, const QString& separator);
void SplitByDelimiter(const QString& text, const QString& separator, QStringList& list);

// Replaces oldText by newText, the first occurrence only unless rfReplaceAll
// is set, letter case ignored when rfIgnoreCase is set. The inserted text is
// never searched again. An empty oldText leaves the text as it is.
QString ReplaceWithFlags(const QString& text, const QString& oldText, const QString& newText,
                         int flags);
QString ReplaceIgnoreCase(const QString& text, const QString& oldText, const QString& newText,
                          bool replaceAll);

// Takes the text before the first occurrence of sep (an empty sep means "|")
// and removes it and the separator from `text`; without a separator the whole
// text is taken and `text` becomes empty. An empty token gives `def`.
QString ExtractToken(QString& text, const QString& sep = QString(), const QString& def = QString());

// Writes the Cyrillic letters А-я in Latin letters (Щ -> SHT, Ъ -> U, ...);
// Ы, Э and everything outside А-я stay as they are.
QString CyrillicToLatin(const QString& text);

// The text less its last three characters ("hh:nn:ss" -> "hh:nn"), then "h"
// when addSuffix is set. A text of three characters or fewer gives "".
QString StripSecondsAddHourSuffix(const QString& text, bool addSuffix);

// A number of seconds as days, hours, minutes and seconds, each cut toward
// zero. Without days the hours may exceed 23.
struct TDurationParts {
    std::int64_t days = 0;
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
};
TDurationParts SplitSeconds(std::int64_t seconds, bool withDays);

// "[d, ]hh:nn[:ss]": the days only when there are some; every other field
// has at least two digits.
QString SecondsToDurationText(std::int64_t seconds, bool withDays, bool withoutSeconds);

// The key under which registration numbers are compared: upper case, no
// blanks, "-" or "/", and the Cyrillic capitals that look like Latin ones
// written as Latin (СА 12-34 ВХ -> CA1234BX).
QString NormalizePlate(const QString& text);

// Non-overlapping occurrences of sub in text, 0 for an empty sub.
int CountOccurrences(const QString& sub, const QString& text);

// n characters "0"/"1", most significant first: the k-th from the right is
// bit k of value; bits beyond 63 are "0". Bit 63 is read like any other.
QString Int64ToBinDigits(int n, std::int64_t value);
