#pragma once
// The two formatters the system's texts are written for: `Format` with "%s"
// style placeholders and `FormatDateTime` with day/month/hour patterns. Both
// are locale-free; month and weekday names come from the caller.

#include "platform/TDateTime.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <variant>

// One argument of Format: a text, an integer or a real.
class FormatArg {
public:
    FormatArg(const QString& v) : value_(v) {}
    FormatArg(const char* v) : value_(QString::fromUtf8(v)) {}
    FormatArg(int v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(long v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(long long v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(double v) : value_(v) {}

    QString AsText() const;
    std::int64_t AsInteger() const;
    double AsReal() const;

private:
    std::variant<QString, std::int64_t, double> value_;
};

// Placeholders: %s, %d, %f, %.Nf, %x (upper-case hex), %% ("%"). A missing
// argument gives "" for its placeholder; an unknown placeholder is copied as it
// stands. Never throws.
QString Format(const QString& pattern, std::initializer_list<FormatArg> args);

// Names and separators FormatDateTime writes. Index 0 of each list is a
// placeholder so month m and weekday d (1 = Sunday) index directly; a list
// that is too short gives the number instead.
struct TDateNames {
    QStringList longMonths;
    QStringList shortMonths;  // empty: the long names
    QStringList longDays;
    QStringList shortDays;
    QString dateSeparator = QStringLiteral(".");
    QString timeSeparator = QStringLiteral(":");
    QString shortDateFormat = QStringLiteral("dd.mm.yyyy");
    QString longDateFormat = QStringLiteral("d mmmm yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
};

// Patterns: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes when right
// after an hour token), yy yyyy, h hh, n nn, s ss, z zzz, t tt, c, am/pm, a/p,
// ampm, "/" and ":" for the separators, '...' and "..." literal.
QString FormatDateTime(const QString& pattern, TDateTime value, const TDateNames& names);
