#include "platform/ProcessDateTime.h"

#include "platform/DelphiFormat.h"

QString ProcessDateTimeText(TDateTime value)
{
    static const TDateNames names;
    return FormatDateTime(names.shortDateFormat + QLatin1Char(' ') + names.longTimeFormat, value, names);
}
