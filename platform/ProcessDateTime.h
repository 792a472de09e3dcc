#pragma once
// The process's "short date and long time" text, which the exception log and
// the cache-busting request values carry. The original took the user's
// regional format; ours is fixed, so logs and requests do not change with the
// desktop's locale.

#include "platform/TDateTime.h"

#include <QString>

// "dd.mm.yyyy hh:nn:ss", with ":" as the time separator.
QString ProcessDateTimeText(TDateTime value);
