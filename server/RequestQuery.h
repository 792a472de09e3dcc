#pragma once
// The query of one request as our server reads it. The client writes the
// user name and password into the query without encoding them, so the
// password is taken as everything between the first "&password=" and the last
// "&user_agent=" (it may hold "&" and "="), the user name as the value before
// it; every other parameter is cut at "&" and "=".

#include "core/RequestCodec.h"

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

// Readings of the user name and password, the likeliest pair first, at most
// `limit` pairs. Only a scrambled query has more than one; other readings hold
// Cyrillic letters, the only units above 0xFF told apart (so a wrong Latin
// password rarely costs more than one check). Passwords are best kept ASCII.
QList<QPair<QString, QString>> CredentialReadings(const TRequestQuery& query, int limit);
