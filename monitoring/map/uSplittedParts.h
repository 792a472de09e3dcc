#pragma once
// The image grid of a map set's description: entries separated by "," within
// a row and rows separated by "|" ("a.jpg.j,b.jpg.j|c.jpg.j,d.jpg.j").

#include <QString>
#include <QStringList>

class TSplittedParts {
public:
    explicit TSplittedParts(const QString& files);

    // Number of "|"-separated rows (groups) of the text; an empty text is one
    // row.
    int groupCount = 0;
    // Number of entries in the first row: the grid's columns.
    int firstGroupEntries = 0;
    // Every entry, row after row.
    QStringList parts;

    // The 1-based position of column cX in row cY. Rows are as long as the
    // first row: the stride is the entries per row, not the number of rows.
    int calcItem(int cX, int cY) const;
    // The image of column cX in row cY (1-based): the entry less its last two
    // characters (the ".j" of its calibration file); empty outside the grid.
    QString getItem(int cX, int cY) const;

private:
    qint64 Position(int cX, int cY) const;
};
