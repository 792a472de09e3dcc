#include "core/records/CarEvent.h"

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

// The shared short texts: every printable ASCII character, and every pair of
// hex digits in either letter case (upper case first, so a byte's two digits
// index the pair directly). Each text ends with a 0, as a literal does.
constexpr char16_t kFirstPrintable = u' ';
constexpr char16_t kLastPrintable = u'~';
constexpr int kPrintableCount = kLastPrintable - kFirstPrintable + 1;
constexpr char16_t kHexDigits[] = u"0123456789ABCDEFabcdef";
constexpr int kHexDigitCount = 22;

struct ShortTexts {
    char16_t singles[kPrintableCount][2];
    char16_t pairs[kHexDigitCount * kHexDigitCount][3];

    constexpr ShortTexts() : singles{}, pairs{}
    {
        for (int c = 0; c < kPrintableCount; ++c)
            singles[c][0] = static_cast<char16_t>(kFirstPrintable + c);
        for (int h = 0; h < kHexDigitCount; ++h) {
            for (int l = 0; l < kHexDigitCount; ++l) {
                pairs[h * kHexDigitCount + l][0] = kHexDigits[h];
                pairs[h * kHexDigitCount + l][1] = kHexDigits[l];
            }
        }
    }
};

constexpr ShortTexts kShortTexts;

// The index of a hex digit in kHexDigits; -1 for any other unit.
constexpr int HexDigitIndex(char16_t u)
{
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 16;
    return -1;
}

// A text over the table: it owns nothing, so copying it counts no reference.
QString SharedText(const char16_t* units, qsizetype size)
{
    return QString::fromRawData(reinterpret_cast<const QChar*>(units), size);
}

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
    int a = flags;
    TSetLogreason found;
    if ((reasonByte & kExtensionBit) && (!decodeExtension || !decodeExtension(found, a)))
        return false;
    flags = a;
    ApplyLogReasons(reasonByte, typeByte, found, flags, event);
    return true;
}

void ApplyLogReasons(int reasonByte, int typeByte, TSetLogreason extensionReasons, int& flags,
                     TCarEvent& event)
{
    TSetLogreason reasons;
    int a = flags;
    const QString* msgType = nullptr;  // none: the type byte's text stays
    const int s = typeByte & 0xFF;

    if (reasonByte & kExtensionBit) {
        if (extensionReasons.IsEmpty())
            extensionReasons.Include(evr_MK2);
        reasons.Include(extensionReasons);
        msgType = &kMsgTypeCommon;
    }
    if (reasonByte & kPositionBit) {
        AddGroupBits(evr_Position, s, 0, reasons);
        msgType = &kMsgTypeCommon;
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
        msgType = &kMsgTypeAlarm;
    }
    if (reasonByte & kStatusBit) {
        AddGroupBits(evr_Status, s, 0, reasons);
        if (s & kStatusIgnitionBit)
            a |= kFlagIgnition;
        msgType = &kMsgTypeCommon;
    }
    if (reasonByte & kArmBit) {
        AddGroupBits(evr_Arm, s, 0, reasons);
        if (s & kArmArmBit)
            a |= kFlagArm;
        msgType = &kMsgTypeArm;
    }
    if (reasonByte & kTimerBit) {
        reasons.Include(evr_Timer);
        msgType = &kMsgTypeCommon;
    }
    if (reasons.IsEmpty())
        reasons.Include(evr_Unknown);

    flags = a & 0xFF;
    event.generated_by = reasons;
    if (msgType)
        event.msg_type = QString(*msgType);  // a copy moved in: no library call
    event.mk2flags = HexByteText(flags);
}

TCarEventRareTexts& TCarEventRarePart::Edit()
{
    if (!d_)
        d_.reset(new Block);
    return *d_;
}

const TCarEventRareTexts& TCarEventRarePart::Empty()
{
    static const TCarEventRareTexts none;
    return none;
}

QString EventText(QStringView text)
{
    const qsizetype n = text.size();
    if (n == 1) {
        const char16_t u = text[0].unicode();
        if (u >= kFirstPrintable && u <= kLastPrintable)
            return SharedText(kShortTexts.singles[u - kFirstPrintable], 1);
    } else if (n == 2) {
        const int high = HexDigitIndex(text[0].unicode());
        const int low = HexDigitIndex(text[1].unicode());
        if (high >= 0 && low >= 0)
            return SharedText(kShortTexts.pairs[high * kHexDigitCount + low], 2);
    } else if (n == 0) {
        return QString();
    }
    return text.toString();
}

QString HexByteText(int value)
{
    const int v = value & 0xFF;
    return SharedText(kShortTexts.pairs[(v >> 4) * kHexDigitCount + (v & 0x0F)], 2);
}
