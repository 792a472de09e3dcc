#include "platform/ProcessDateTime.h"

#include "platform/DelphiFormat.h"

QString ProcessDateTimeText(TDateTime value)
{
    // "ddddd": the short date, "tt": the long time, of the fixed formats.
    return FormatDateTime(QStringLiteral("ddddd tt"), value, TDateNames());
}
