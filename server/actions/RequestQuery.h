#pragma once
// The query of one request as our server reads it. The client writes the
// user name and password into the query without encoding them, so the
// password is taken as everything between the first "&password=" and the last
// "&user_agent=" (it may hold "&" and "="), the user name as the value before
// it; every other parameter is cut at "&" and "=".

#include "core/cipher/RequestCodec.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

struct TRequestQuery {
    bool scrambled = false;
    // Every parameter but the user name and password; a repeated key keeps
    // its first value.
    QMap<QString, QString> params;
    bool hasCredentials = false;  // the query names a user or a password
    QString username;             // the likeliest readings
    QString password;

    // Where the user name and password lie among the runs of a scrambled
    // query (first > last when empty), to try their other readings.
    TUnscrambledQuery code;
    qsizetype usernameFirst = 0, usernameLast = -1;
    qsizetype passwordFirst = 0, passwordLast = -1;
};

// Reads the text after "?" or the request body. "m:<code>" is unscrambled;
// any other text is a plain query whose values are percent-decoded. False,
// with `error` set, for a code that cannot be read.
bool ReadRequestQuery(const QString& text, TRequestQuery& out, QString* error = nullptr);

// Readings of the user name and password, the likeliest pair (as the query
// reads) first, then the typed readings, at most `limit` pairs. A scrambled query writes each character as hex digits with no
// mark between them: two digits up to U+00FF, three for a Cyrillic letter. So
// a value is ambiguous when its digits read as more than one text a user types
// (printable Latin-1 and the Cyrillic letters U+0400-U+045F, no control
// characters): "DDDD" and "ФФD" are sent alike, while "demo" and most Latin
// words read only one way, and so do most Cyrillic ones. Only ambiguous values
// have more than one reading; a plain (not scrambled) query, percent-encoded
// UTF-8, never has. A value no typed text fits keeps its likeliest reading.
QList<QPair<QString, QString>> CredentialReadings(const TRequestQuery& query, int limit);

// Text a user of the system types: printable Latin-1 and the Cyrillic letters
// U+0400-U+045F.
bool IsTypedText(const QString& text);

// A value the client percent-encoded over Windows-1251 bytes inside a
// scrambled query (the query's code does not percent-decode it): each "%XX"
// is one byte of Windows-1251, other characters up to 0x7F are their own
// bytes and characters above it stay as they are; a "%" not followed by two
// hex digits stays "%".
QString DecodePercentCp1251(const QString& value);
