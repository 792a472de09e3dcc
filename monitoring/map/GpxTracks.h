#pragma once
// The tracks of a GPX file as the map view imports them: one line per track,
// the track's name, "|", then its points as latitude "," longitude with ";"
// between points:
//   Обиколка|42.6977,23.3219;42.6980,23.3225
// The view splits a line at its first "|", so a "|" in a name becomes "/".

#include <QByteArray>
#include <QStringList>

// Separators of a track line, shared with the view that reads the lines.
inline constexpr char16_t kGpxNameEnd = u'|';
inline constexpr char16_t kGpxPointEnd = u';';
inline constexpr char16_t kGpxLatLonSeparator = u',';
// What a "|" in a track name is replaced with.
inline constexpr char16_t kGpxNameBarReplacement = u'/';

// The most track points a GPX file may hold: a day recorded at one point a
// second is 86,400 points. A file with more is refused whole.
inline constexpr int kMaxGpxPoints = 100000;

// Reads the raw bytes of a GPX file (its XML declaration names the encoding).
// Elements are matched by their local name, so GPX 1.0 and the namespaced GPX
// 1.1 read alike: every "trk" under the root "gpx" gives a line made of its
// first "name" (trimmed) and the "trkpt" points of all its "trkseg"s in order.
// A point is kept when its "lat" and "lon" attributes both read as numbers
// ("." decimal) within -90..90 and -180..180; the line carries them as
// written, blanks trimmed. A track without a name (or with an empty one) or
// without a kept point gives no line. A file that is not well-formed XML, or
// whose root is not "gpx", gives no lines at all, and so does a file of more
// than kMaxGpxPoints "trkpt" elements, kept or not: reading stops at the one
// past it and `tooManyPoints`, when given, is set.
QStringList ParseGpxTracks(const QByteArray& data, bool* tooManyPoints = nullptr);
