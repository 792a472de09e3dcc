#pragma once
// Readable Qt values in test failure messages. GoogleTest finds a PrintTo by
// argument-dependent lookup, so the printers live in Qt's namespace; include
// this header instead of writing a printer in a test file.

#include <QString>
#include <QVariant>
#include <ostream>

QT_BEGIN_NAMESPACE

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QVariant& value, std::ostream* os)
{
    const char* type = value.typeName();  // null for an invalid QVariant
    *os << (type ? type : "invalid") << ' ' << value.toString().toStdString();
}

QT_END_NAMESPACE
