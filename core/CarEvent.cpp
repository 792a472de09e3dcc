#include "core/CarEvent.h"

#include "platform/Numbers.h"

namespace {

// Bits of the reason byte R, one per group.
constexpr int kTimerBit = 0x01;
constexpr int kPositionBit = 0x02;
constexpr int kAlarmBit = 0x04;
constexpr int kStatusBit = 0x08;
constexpr int kArmBit = 0x10;
constexpr int kExtensionBit = 0x20;

// Bits of the type byte S with a meaning of their own.
constexpr int kAlarmCarAlarmBit = 0x10;
constexpr int kAlarmIdentBit = 0x20;
constexpr int kAlarmPanicBit = 0x40;
constexpr int kStatusIgnitionBit = 0x04;
constexpr int kArmArmBit = 0x04;

// Bits of the extension flag byte A the groups set.
constexpr int kFlagCarAlarm = 0x01;
constexpr int kFlagIdent = 0x02;
constexpr int kFlagPanic = 0x04;
constexpr int kFlagIgnition = 0x08;
constexpr int kFlagArm = 0x10;

const QString kMsgTypeCommon = QStringLiteral("01");
const QString kMsgTypeAlarm = QStringLiteral("02");
const QString kMsgTypeArm = QStringLiteral("03");

// Bit b of S adds the group's element group + 8 - b (bit 7 is the first one
// after the group's own value); no bit at all adds the group itself.
void AddGroupBits(TLogReason group, int typeByte, int skipMask, TSetLogreason& reasons)
{
    bool any = false;
    for (int b = 0; b < 8; ++b) {
        if (typeByte & (1 << b)) {
            any = true;
            if (!(skipMask & (1 << b)))
                reasons.Include(static_cast<TLogReason>(group + 8 - b));
        }
    }
    if (!any)
        reasons.Include(group);
}

}  // namespace

bool DecodeLogReasons(int reasonByte, int typeByte, const TExtensionDecoder& decodeExtension,
                      int& flags, TCarEvent& event)
{
    TSetLogreason reasons;
    int a = flags;
    QString msgType = event.msg_type;
    const int s = typeByte & 0xFF;

    if (reasonByte & kExtensionBit) {
        TSetLogreason found;
        if (!decodeExtension || !decodeExtension(found, a))
            return false;
        if (found.IsEmpty())
            found.Include(evr_MK2);
        reasons.Include(found);
        msgType = kMsgTypeCommon;
    }
    if (reasonByte & kPositionBit) {
        AddGroupBits(evr_Position, s, 0, reasons);
        msgType = kMsgTypeCommon;
    }
    if (reasonByte & kAlarmBit) {
        // The three extension alarms exclude each other; the lowest bit wins.
        const int exclusive = kAlarmCarAlarmBit | kAlarmIdentBit | kAlarmPanicBit;
        AddGroupBits(evr_Alarm, s, exclusive, reasons);
        if (s & kAlarmCarAlarmBit) {
            reasons.Include(evr_alrm_Mk2CarAlarm);
            a |= kFlagCarAlarm;
        } else if (s & kAlarmIdentBit) {
            reasons.Include(evr_alrm_Mk2Ident);
            a |= kFlagIdent;
        } else if (s & kAlarmPanicBit) {
            reasons.Include(evr_alrm_Mk2Panic);
            a |= kFlagPanic;
        }
        msgType = kMsgTypeAlarm;
    }
    if (reasonByte & kStatusBit) {
        AddGroupBits(evr_Status, s, 0, reasons);
        if (s & kStatusIgnitionBit)
            a |= kFlagIgnition;
        msgType = kMsgTypeCommon;
    }
    if (reasonByte & kArmBit) {
        AddGroupBits(evr_Arm, s, 0, reasons);
        if (s & kArmArmBit)
            a |= kFlagArm;
        msgType = kMsgTypeArm;
    }
    if (reasonByte & kTimerBit) {
        reasons.Include(evr_Timer);
        msgType = kMsgTypeCommon;
    }
    if (reasons.IsEmpty())
        reasons.Include(evr_Unknown);

    flags = a & 0xFF;
    event.generated_by = reasons;
    event.msg_type = msgType;
    event.mk2flags = IntToHex(static_cast<std::uint64_t>(flags), 2);
    return true;
}
