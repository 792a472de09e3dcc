#pragma once
// The "m:" form of a request query, shared by the client, which scrambles its
// queries, and our server, which reads them back. Every UTF-16 unit other than
// "&" and "=" is written as upper-case hex with at least two digits, and then
// some digits and letters are swapped for others ("1" -> "X", "A" -> "S", "="
// -> "|", "&" -> "*", ...), so the query does not read as text on the way.

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

// Put before the scrambled query in the request body (or after "?" in a GET).
inline constexpr QLatin1StringView kScrambledQueryMarker{"m:"};

// "abc" -> "RXRKRI", "a=b&c=d" -> "RX|RK*RI|R4", "б" (0x431) -> "4IX".
QString ScrambleRequestQuery(const QString& query);

// A scrambled query read back. Units above 0xFF are written with three or four
// digits and no separator, so a run of digits between two separators may read
// in more than one way ("43441" is "Cс" or "дA"); the likeliest is kept here,
// ReadHexRun gives the others. Separators are never hex-written, so they are certain.
struct TUnscrambledQuery {
    QStringList runs;      // the hex digits of each run, as sent
    QStringList readings;  // the likeliest reading of each run
    QString separators;    // separators[i] ("&" or "=") stands between runs i and i+1

    // The query as the likeliest readings give it.
    QString Text() const;
};

// Most readings kept for one run.
inline constexpr int kMaxRunReadings = 64;

// Reads the code (the text after "m:") back. False, with `error` set, when it
// holds a character the scrambler never writes or a run no reading fits.
bool UnscrambleRequestQuery(const QString& code, TUnscrambledQuery& out, QString* error = nullptr);

// Which units above 0xFF a reading may hold.
enum class TRunUnits {
    Any,
    Cyrillic,  // only 0x400-0x4FF, the letters a user of this system types
};

// The readings of one run of hex digits, at most `limit`: the reading as pairs
// first whenever the run has an even number of digits (the scrambler's own
// case for every unit up to 0xFF), then readings whose units above 0xFF are
// all Cyrillic, then (for TRunUnits::Any) the others. Past the pairs, readings
// that hold control characters, "&", "=" or broken surrogate pairs are left
// out unless no other reading fits. Empty when no reading fits.
QStringList ReadHexRun(const QString& digits, int limit = kMaxRunReadings,
                       TRunUnits units = TRunUnits::Any);
