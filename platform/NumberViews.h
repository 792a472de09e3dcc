#pragma once
// The decimal readers of platform/Numbers.h over a part of a text, so a
// parser can read the numbers of a line where they stand, without a text per
// number. Each reads exactly what its QString twin reads, by the same rules:
// integers with optional leading blanks and a sign, reals with "." and an
// optional exponent, blanks around allowed, never a non-finite value.

#include <QStringView>
#include <cstdint>

bool TryStrToInt(QStringView text, int& out);
bool TryStrToInt64(QStringView text, std::int64_t& out);
int StrToIntDef(QStringView text, int def);
std::int64_t StrToInt64Def(QStringView text, std::int64_t def);

bool TryStrToFloat(QStringView text, double& out);
double StrToFloatDef(QStringView text, double def);
