#pragma once
// Whole text files as the map sets keep them: description and calibration
// files written by hand on any system, in UTF-8, UTF-16 or Windows-1251, with
// any line ends, and named in any letter case.

#include <QByteArray>
#include <QString>

class TFileRoutines {
public:
    // The text of bytes read from a file: by its byte-order mark (UTF-8,
    // UTF-16, UTF-32) when it has one, else as UTF-8 when the bytes are valid
    // UTF-8, else as Windows-1251.
    static QString DecodeText(const QByteArray& bytes);
    // The text's lines (ended by CR LF, CR or LF), each followed by one LF:
    // "x\r\ny" gives "x\ny\n".
    static QString NormaliseLines(const QString& text);
    // The file's text (DecodeText, NormaliseLines); empty when the file does
    // not exist or cannot be read.
    static QString ReadFromFile(const QString& filepath);
    // Writes data and one LF as UTF-8, atomically. False, with `error`
    // naming the file and the failing step, when it cannot.
    static bool SaveTextFile(const QString& filepath, const QString& data,
                             QString* error = nullptr);

    // The path of `relative` under `folder` ("\" and "/" both separate its
    // parts). A part missing in that letter case is taken from an entry of
    // its folder that equals it ignoring case (the first in name order); when
    // none does, the path is given as written.
    static QString ResolveIgnoringCase(const QString& folder, const QString& relative);
};
