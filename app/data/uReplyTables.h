#pragma once
// The client side of the server's table replies. A table is requested with a
// comma-separated field list; the reply holds one record per line with TAB
// between values in the order of that list, "#0x9" for a TAB and "\n" for a
// line break inside a value. These routines build the list and read a reply
// into a MemTable by field type.

#include "platform/MemTable.h"

#include <QString>

class IProgress;

// The names of the table's fields in order, joined by ","; a name that starts
// with "local_" is a client-only column and is requested as "" (two double
// quotes), so the server sends an empty value in its place.
QString MemTableFieldList(const MemTable& table);

// Removes every record (and a pending append or edit) from the table.
void ReopenEmptyTable(MemTable& table);

// Stores one reply value into a field of the current record: the escapes are
// undone, then integers, Booleans (true only for a value that reads as the
// integer 1), reals ("." only) and date-times ("yyyy-mm-dd hh:nn:ss", else
// 2000-01-01) are read with 0 for what does not read; texts are transliterated
// to Latin letters when the login language (LoginRecord.lang) is not exactly
// "bg" and are stored whole, and a value that a field refuses as text leaves the field empty.
void SetFieldFromText(TField& field, const QString& text, bool showErrors);

// Fills the table from a reply text, one record per non-empty line. With a
// field list, the n-th value goes to the field of the n-th name, and a name the
// table lacks is reported once per load and its value dropped; without one,
// values go to the fields in order. With `replace` the table is emptied and one
// record appended per line; without it every line is written into the current
// record. A non-empty progress message is shown with a bar over the lines on
// `progress`; when none is given the global progress window is used, advanced
// every tenth line and closed at the end. Views of the table are reset once, at
// the end. Always returns true.
//
// The reply is read in place, each text copied once into its cell; with
// `replace` the table first makes room for every line: the lines counted
// for a progress bar, else estimated from samples of the reply, with more
// room made should they run out. The fields are found
// once per load, and again only when the table's fields are defined anew
// while a message box or the progress window lets other code run.
bool LoadTableFromText(MemTable& table, const QString& text, const QString& progressMessage,
                       const QString& fieldList, IProgress* progress, bool replace, bool showErrors);
