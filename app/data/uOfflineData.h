#pragma once
// Offline copies: the last objects and categories replies of each server and
// user, kept enciphered in a folder per server, so an offline start could show
// the last known data. This edition writes them and never reads them back.
//
// The folder of the current server is OfflineFolder + ScrambleToCode of
// MyProxy.remote_server (scheme included) + "/"; it also holds "admins.ini".
// A copy is the reply converted to Windows-1251 (units the code page cannot
// hold become "?") with one CR LF added, enciphered as a whole with
// FileCipherKey. It is enciphered in memory and written once, through a
// temporary file and a rename, so no plain text ever reaches the disk.

#include <QString>

// The folder of the current server, with `morefld` (a relative sub-folder;
// "\" counts as "/") appended and a trailing "/"; created with its parents
// when missing. Empty when the server address gives no folder name or the
// offline folder is not known yet.
QString getOfflineFolder(const QString& morefld);

// Writes the copy `fn` (a name, optionally behind a relative sub-folder) of
// the current server. A failure goes to the exception handler and gives
// false; an older copy then stays as it was.
bool SaveOfflineData(const QString& fn, const QString& data);

// Reads the copy `fn` of the current server, deciphered in memory: its lines,
// each followed by one CR. `data` is empty when there is no copy; a copy that
// cannot be read goes to the exception handler and gives false.
bool LoadOfflineData(const QString& fn, QString& data);
