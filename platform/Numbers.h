#pragma once
// Numbers in and out of text with "." as the decimal separator whatever the
// process locale, and rounding half to even. Nothing here converts a
// non-finite double to an integer: that is undefined in C++.

#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <cstdint>

// Rounds half to even ("banker's rounding"); NaN and infinities come back as they are.
double RoundHalfEven(double value);
// Rounds half to even to an integer. NaN gives 0; values beyond the range are clamped.
std::int64_t Round(double value);
int RoundToInt(double value);
// Cuts toward zero. NaN gives 0; values beyond the range are clamped.
std::int64_t Trunc(double value);

// Decimal integers: optional leading blanks, an optional sign, digits; nothing
// after them. Overflow, an empty text or anything else is unreadable.
bool TryStrToInt(const QString& text, int& out);
bool TryStrToInt64(const QString& text, std::int64_t& out);
int StrToIntDef(const QString& text, int def);
std::int64_t StrToInt64Def(const QString& text, std::int64_t def);

// Decimal reals with "." and an optional exponent, blanks around allowed.
// Texts that would give a non-finite value ("nan", "inf", 1e999) are unreadable.
bool TryStrToFloat(const QString& text, double& out);
double StrToFloatDef(const QString& text, double def);

// Hexadecimal readers: digits only (no blanks, sign or prefix). Up to 8 digits
// read as 32 bits and wrap ("FFFFFFFF" is -1); 9 or more give the default.
// The 64-bit reader likewise with 16 digits.
int HexToIntDef(const QString& text, int def);
std::int64_t HexToInt64Def(const QString& text, std::int64_t def);

// The readers above over a part of a text, reading exactly what they read
// from a QString of that part, without copying it.
bool TryStrToInt(QStringView text, int& out);
bool TryStrToInt64(QStringView text, std::int64_t& out);
int StrToIntDef(QStringView text, int def);
std::int64_t StrToInt64Def(QStringView text, std::int64_t def);
bool TryStrToFloat(QStringView text, double& out);
double StrToFloatDef(QStringView text, double def);
int HexToIntDef(QStringView text, int def);
std::int64_t HexToInt64Def(QStringView text, std::int64_t def);

QString IntToStr(std::int64_t value);
// Upper-case hex, at least `digits` digits.
QString IntToHex(std::uint64_t value, int digits);

// Fixed notation with `decimals` decimals ("%.Nf"). A decimal tie rounds away
// from zero as the value reads in its shortest decimal form: 12.25 gives
// "12.3", 2.675 gives "2.68".
QString FloatToStrF(double value, int decimals);
// The shortest text of at most 15 significant digits, always in fixed
// notation: 1.5 gives "1.5", 1e-7 gives "0.0000001", 100 gives "100".
// Non-finite values give "NAN", "INF" and "-INF".
QString FloatToStr(double value);

// The characters of a number's text (ASCII), on the stack while short: a
// text can be written and read back without a QString.
using TNumberChars = QVarLengthArray<char, 32>;
// The characters FloatToStrF and FloatToStr give.
void FloatToStrF(double value, int decimals, TNumberChars& out);
void FloatToStr(double value, TNumberChars& out);
// What StrToFloatDef reads from a QString of these characters.
double StrToFloatDef(const TNumberChars& text, double def);
// StrToFloatDef(FloatToStr(value), 0) to the last bit, mostly without the text.
double FloatToStrReadBack(double value);
