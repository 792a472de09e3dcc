#pragma once
// The record parser as it stood before it read parts as views, kept as the
// reference the new parser is compared with: same contracts as
// core/DeviceRecordParser.h.

#include "core/CarEvent.h"
#include "core/RecordParts.h"
#include "core/UserInfo.h"

#include <QString>

namespace reference {

inline const QString kNotValidTip = QStringLiteral("-NOT VALID-");

bool ParseCarEventRecord(const QString& text, const TUserInfo& profile, const TCarEvent& previous,
                         bool strictDate, TCarEvent& result);
bool ParseShortCarEventRecord(const QString& text, const TUserInfo& profile, int minParts,
                              TCarEvent& result);
void ParseRecordByType(int kind, const TUserInfo& profile, const QString& text, TCarEvent& result,
                       bool strictDate, TCarEvent& previous);

}  // namespace reference
