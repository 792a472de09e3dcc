#pragma once
// The process's "short date and long time" text, which the exception log and
// the cache-busting request values carry. The format is fixed, not the
// desktop's regional one, so logs and the requests the server gets do not
// change with the desktop's locale.

#include "platform/TDateTime.h"

#include <QString>

// "dd.mm.yyyy hh:nn:ss", with ":" as the time separator.
QString ProcessDateTimeText(TDateTime value);
