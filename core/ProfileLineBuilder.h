#pragma once
// Writes a vehicle-profile line as the server sends it in the objects table:
// positional tokens joined by the two characters "\t" (backslash, t), which
// the client turns into TABs before it reads the tokens.

#include <QMap>
#include <QString>

// Tokens 0 to 144; later positions are not read by the client.
inline constexpr int kProfileTokenCount = 145;

// Tokens missing from the map are empty; the line ends after the highest
// token given. A token never holds the separator: TABs, line breaks and the
// two characters "\t" inside it become blanks. Positions outside 0-144 are
// left out.
QString BuildProfileLine(const QMap<int, QString>& tokens);
