/*
 * Implements TFieldValue, a tagged value whose type_ decides which of text_, int_ and float_ is
 * live (Boolean in int_, DateTime in float_), together with conversions between field types. The
 * copy paths construct and destroy the QString explicitly through ConstructFrom and DestroyText.
 * The As readers convert leniently, giving 0, false or empty text on null or unreadable input,
 * while ConvertTo is strict and returns false instead. Date-times are read from and written to
 * text only in the fixed "yyyy-mm-dd" or "yyyy-mm-dd hh:nn:ss" form.
 */
#include "platform/FieldValue.h"

#include "platform/Numbers.h"
#include "platform/Text.h"

#include <cmath>
#include <limits>

namespace {

constexpr std::int64_t kIntMin = std::numeric_limits<int>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();
// Reals beyond these do not fit a 64-bit integer (2^63 itself does not).
constexpr double kInt64Bound = 9223372036854775808.0;

bool IsTextType(TFieldType type)
{
    return type == TFieldType::String || type == TFieldType::Memo;
}

bool IsIntegerType(TFieldType type)
{
    return type == TFieldType::Integer || type == TFieldType::LargeInt || type == TFieldType::Boolean;
}

// Pads with zeros on the left up to width but never cuts, so year 12345 keeps five digits.
void AppendDigits(QString& out, int value, int width)
{
    QString digits = QString::number(value);
    if (digits.size() < width)
        out.append(QString(width - digits.size(), QLatin1Char('0')));
    out.append(digits);
}

QString DateTimeText(TDateTime value)
{
    // Writes the form that ReadDateTimeText reads; milliseconds are not written, so they do not
    // survive a round trip.
    const TDateTimeParts p = DecodeDateTime(value);
    QString out;
    out.reserve(19);
    AppendDigits(out, p.year, 4);
    out.append(QLatin1Char('-'));
    AppendDigits(out, p.month, 2);
    out.append(QLatin1Char('-'));
    AppendDigits(out, p.day, 2);
    out.append(QLatin1Char(' '));
    AppendDigits(out, p.hour, 2);
    out.append(QLatin1Char(':'));
    AppendDigits(out, p.minute, 2);
    out.append(QLatin1Char(':'));
    AppendDigits(out, p.second, 2);
    return out;
}

bool ReadDigits(const QString& text, int pos, int count, int& out)
{
    // The caller must have checked that pos + count lies within text; any non-digit fails and
    // leaves out unchanged.
    int value = 0;
    for (int i = pos; i < pos + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    out = value;
    return true;
}

// "yyyy-mm-dd" or "yyyy-mm-dd hh:nn:ss", nothing else.
bool ReadDateTimeText(const QString& text, TDateTime& out)
{
    // The length alone picks the form: 10 characters for a date, 19 for a date and time.
    const bool withTime = text.size() == 19;
    if (text.size() != 10 && !withTime)
        return false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ReadDigits(text, 0, 4, year) || text.at(4) != QLatin1Char('-') || !ReadDigits(text, 5, 2, month)
        || text.at(7) != QLatin1Char('-') || !ReadDigits(text, 8, 2, day))
        return false;
    if (withTime
        && (text.at(10) != QLatin1Char(' ') || !ReadDigits(text, 11, 2, hour) || text.at(13) != QLatin1Char(':')
            || !ReadDigits(text, 14, 2, minute) || text.at(16) != QLatin1Char(':')
            || !ReadDigits(text, 17, 2, second)))
        return false;
    // Separators and digits are checked above; whether the numbers form a real date is left to
    // TryEncodeDateTime.
    return TryEncodeDateTime(year, month, day, hour, minute, second, 0, out);
}

bool IsTrueWord(const QString& text)
{
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool IsFalseWord(const QString& text)
{
    return text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// --- TFieldValue -------------------------------------------------------------

// A record buffer holds one of these per field.
static_assert(sizeof(void*) != 8 || sizeof(TFieldValue) == 32, "a value is a text's room and two flags");

void TFieldValue::ConstructFrom(const TFieldValue& other)
{
    // Expects no live text in this value, since it is called from the copy constructor or after
    // DestroyText; for text types it placement-constructs the QString.
    type_ = other.type_;
    null_ = other.null_;
    if (HoldsText(type_))
        new (&text_) QString(other.text_);
    else if (IsIntegerType(type_))
        int_ = other.int_;
    else
        float_ = other.float_;
}

TFieldValue::TFieldValue(const TFieldValue& other)
{
    ConstructFrom(other);
}

TFieldValue& TFieldValue::operator=(const TFieldValue& other)
{
    if (this == &other)
        return *this;
    // Text to text reuses the live QString; any other pair destroys this value's text, if it has
    // one, and rebuilds from other.
    if (HoldsText(type_) && HoldsText(other.type_)) {
        type_ = other.type_;
        null_ = other.null_;
        text_ = other.text_;
    } else {
        DestroyText();
        ConstructFrom(other);
    }
    return *this;
}

TFieldValue TFieldValue::FromDateTime(TDateTime value)
{
    // Built by the double constructor and then retagged, so the same number reads as a date-time.
    TFieldValue v(value);
    v.type_ = TFieldType::DateTime;
    return v;
}

TFieldValue TFieldValue::Null(TFieldType type)
{
    return TFieldValue(type, true);
}

QString TFieldValue::AsString() const
{
    if (null_)
        return QString();
    switch (type_) {
    case TFieldType::String:
    case TFieldType::Memo:
        return text_;
    case TFieldType::Integer:
    case TFieldType::LargeInt:
        return IntToStr(int_);
    case TFieldType::Float:
        return FloatToStr(float_);
    case TFieldType::Boolean:
        return int_ != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::DateTime:
        return DateTimeText(float_);
    }
    return QString();
}

int TFieldValue::AsInteger() const
{
    const std::int64_t v = AsLargeInt();
    // Clamps to the int range: a LargeInt of 3000000000 gives 2147483647.
    return static_cast<int>(v < kIntMin ? kIntMin : (v > kIntMax ? kIntMax : v));
}

std::int64_t TFieldValue::AsLargeInt() const
{
    if (null_)
        return 0;
    switch (type_) {
    case TFieldType::String:
    case TFieldType::Memo:
        return StrToInt64Def(text_, 0);
    case TFieldType::Integer:
    case TFieldType::LargeInt:
    case TFieldType::Boolean:
        return int_;
    // A real is rounded and a date-time truncated: 45000.75 gives 45000.
    case TFieldType::Float:
        return Round(float_);
    case TFieldType::DateTime:
        return Trunc(float_);
    }
    return 0;
}

double TFieldValue::AsFloat() const
{
    if (null_)
        return 0.0;
    if (IsTextType(type_))
        return StrToFloatDef(text_, 0.0);
    if (IsIntegerType(type_))
        return static_cast<double>(int_);
    return float_;
}

bool TFieldValue::AsBoolean() const
{
    if (null_)
        return false;
    // Text is true when it is "true" in any letter case or reads as a non-zero integer; "yes"
    // gives false, and so does NaN below.
    if (IsTextType(type_))
        return IsTrueWord(text_) || StrToInt64Def(text_, 0) != 0;
    if (IsIntegerType(type_))
        return int_ != 0;
    return !std::isnan(float_) && float_ != 0.0;
}

TDateTime TFieldValue::AsDateTime() const
{
    if (null_)
        return 0.0;
    switch (type_) {
    case TFieldType::String:
    case TFieldType::Memo: {
        TDateTime v = 0.0;
        return ReadDateTimeText(text_, v) ? v : 0.0;
    }
    case TFieldType::Integer:
    case TFieldType::LargeInt:
        return static_cast<double>(int_);
    // A Boolean gives 0.0 here, not its 0 or 1.
    case TFieldType::Boolean:
        return 0.0;
    case TFieldType::Float:
    case TFieldType::DateTime:
        return float_;
    }
    return 0.0;
}

bool TFieldValue::ConvertTo(TFieldType type, TFieldValue& out) const
{
    // Null, and empty text bound for a non-text type, both become a null of the target type and
    // succeed; empty text bound for a text type stays empty text.
    if (null_ || (IsTextType(type_) && text_.isEmpty() && !IsTextType(type))) {
        out = Null(type);
        return true;
    }
    // out is written only at the end, so every failing path leaves it untouched.
    TFieldValue v = Zero(type);
    switch (type) {
    case TFieldType::String:
    case TFieldType::Memo:
        v.text_ = AsString();
        break;
    case TFieldType::Integer:
    case TFieldType::LargeInt: {
        std::int64_t i = 0;
        if (IsTextType(type_)) {
            if (!TryStrToInt64(text_, i))
                return false;
        } else if (IsIntegerType(type_)) {
            i = int_;
        } else if (type_ == TFieldType::Float) {
            // Rejects NaN, infinities and anything of magnitude 2^63 or more, e.g. 1e19; -2^63
            // itself still fits.
            const double r = RoundHalfEven(float_);
            if (!std::isfinite(r) || r < -kInt64Bound || r >= kInt64Bound)
                return false;
            i = static_cast<std::int64_t>(r);
        } else {
            return false;  // a date-time is no integer
        }
        // 3000000000 fits a LargeInt but fails for Integer.
        if (type == TFieldType::Integer && (i < kIntMin || i > kIntMax))
            return false;
        v.int_ = i;
        break;
    }
    case TFieldType::Float:
    case TFieldType::DateTime: {
        double d = 0.0;
        if (IsTextType(type_)) {
            const bool ok = type == TFieldType::Float ? TryStrToFloat(text_, d) : ReadDateTimeText(text_, d);
            if (!ok)
                return false;
        } else if (IsIntegerType(type_)) {
            // Boolean to DateTime fails, while Integer and LargeInt pass their number unchanged as
            // the date-time.
            if (type_ == TFieldType::Boolean && type == TFieldType::DateTime)
                return false;
            d = static_cast<double>(int_);
        } else {
            // Float to DateTime succeeds only when the number is finite; DateTime to Float copies
            // the number.
            d = float_;
            if (type == TFieldType::DateTime && !std::isfinite(d))
                return false;
        }
        v.float_ = d;
        break;
    }
    case TFieldType::Boolean: {
        bool b = false;
        if (IsTextType(type_)) {
            std::int64_t i = 0;
            // Text accepts "true" or "false" in any letter case, or else an integer, where
            // non-zero means true.
            if (IsTrueWord(text_))
                b = true;
            else if (IsFalseWord(text_))
                b = false;
            else if (TryStrToInt64(text_, i))
                b = i != 0;
            else
                return false;
        } else if (IsIntegerType(type_)) {
            b = int_ != 0;
        } else if (type_ == TFieldType::Float && !std::isnan(float_)) {
            b = float_ != 0.0;
        } else {
            return false;  // a date-time or NaN says nothing about true or false
        }
        v.int_ = b ? 1 : 0;
        break;
    }
    }
    out = std::move(v);
    return true;
}

bool TFieldValue::operator==(const TFieldValue& other) const
{
    // Values of different types are never equal, even Integer 1 and LargeInt 1; two nulls of the
    // same type are equal, and NaN never equals itself.
    if (type_ != other.type_ || null_ != other.null_)
        return false;
    if (null_)
        return true;
    if (IsTextType(type_))
        return text_ == other.text_;
    if (IsIntegerType(type_))
        return int_ == other.int_;
    return float_ == other.float_;
}
