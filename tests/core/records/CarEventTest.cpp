/*
 * Checks that the log-reason enumeration keeps fixed bit numbers, then tests the TSetLogreason set
 * operations and DecodeLogReasons. DecodeLogReasons takes a reason byte R and a type byte S and
 * fills the event's generated_by set, msg_type and mk2flags text, and it updates a flags integer.
 * Each table row runs on a fresh TCarEvent, so nothing carries from one case to the next. The
 * extension rows pass a decoder lambda in place of a real one. The last test checks that a failing
 * decoder or a missing one leaves both the event and the flags as they were.
 */
#include "core/records/CarEvent.h"

#include "platform/Numbers.h"
#include "tests/support/lib/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reasons are stored as bit numbers and index the reason names: a shifted
// enumeration would misread every stored set.
TEST(TLogReason, ValuesAreTheStoredBitNumbers)
{
    // The anchors sample each group at its first and last member, not every value. For example,
    // evr_alrm_Tamper must be 19, so a set holding only it has bit 1 << 19.
    const std::pair<TLogReason, int> anchors[] = {
        {evr_Unknown, 0},           {evr_Timer, 1},
        {evr_Position, 2},          {evr_pos_Distance, 10},
        {evr_Alarm, 11},            {evr_alrm_Tamper, 19},
        {evr_Status, 20},           {evr_stat_BIT1, 28},
        {evr_stat_MyEngineStart, 30}, {evr_Arm, 31},
        {evr_arm_Fuel, 39},         {evr_arm_DoorMY, 40},
        {evr_MK2, 41},              {evr_mk2_BIT3, 47},
        {evr_mk2_Debitomer, 48},    {evr_mk2_NewDriver, 49},
        {evr_mk2_CANBUS_FUEL, 51},  {evr_mk2_TERMOSENSORS, 53},
        {evr_mk2_ODB2_VIRTKM, 55},  {evr_NewDay, 56},
        {evr_Compressed, 59},       {evr_CompressedBEG, 60},
        {evr_Debitomer_RefStop, 62}, {evr_LastOfSet, 63},
    };
    for (const auto& [reason, value] : anchors) {
        SCOPED_TRACE(value);
        EXPECT_EQ(static_cast<int>(reason), value);
        // A one-member set's Bits() must be the single bit for its value. evr_LastOfSet at 63
        // reaches the top bit of the 64-bit word, which is why the shift is done on std::uint64_t
        // and not on int.
        EXPECT_EQ(TSetLogreason{reason}.Bits(), std::uint64_t{1} << value);
    }
}

// Includes both ends of the range, bit 0 and bit 63. After evr_LastOfSet is excluded, only
// evr_Unknown's bit is left, so Bits() is 1.
TEST(TSetLogreason, IncludeExcludeAndCompare)
{
    TSetLogreason s;
    EXPECT_TRUE(s.IsEmpty());
    s.Include(evr_LastOfSet);
    s.Include(evr_Unknown);
    EXPECT_TRUE(s.Has(evr_LastOfSet));
    EXPECT_TRUE(s.Has(evr_Unknown));
    EXPECT_FALSE(s.Has(evr_Timer));
    // A set built from a brace list compares equal to one filled by Include calls, whatever the
    // order of the members.
    EXPECT_EQ(s, (TSetLogreason{evr_Unknown, evr_LastOfSet}));
    s.Exclude(evr_LastOfSet);
    EXPECT_EQ(s.Bits(), 1u);
    s.Clear();
    EXPECT_TRUE(s.IsEmpty());
}

// One row per case. r and s are the bytes handed to DecodeLogReasons, flagsIn is the flags value
// before the call, reasons is the set expected in generated_by, and msgType and mk2flags are the
// expected two-digit hex texts.
struct ReasonCase {
    const char* name;
    int r;
    int s;
    int flagsIn;
    std::vector<TLogReason> reasons;
    const char* msgType;
    const char* mk2flags;
};

// The type byte serves every group present; the last group sets msg_type.
TEST(DecodeLogReasons, ReasonAndTypeBytes)
{
    // The case names fix the group bits of R: 0x01 timer, 0x02 position, 0x04 alarm, 0x08 status,
    // 0x10 arm. So the first row's 0x0A sets both the position and the status group, and S 0x04 is
    // read by each of them.
    const ReasonCase cases[] = {
        {"zone left and ignition from one type byte", 0x0A, 0x04, 0,
         {evr_pos_ZoneOut, evr_stat_Ignition}, "01", "08"},
        {"no group keeps the type text", 0x00, 0x07, 0, {evr_Unknown}, "07", "00"},
        {"bits 6 and 7 of R are no group", 0xC0, 0x07, 0x05, {evr_Unknown}, "07", "05"},
        {"the lowest extension alarm wins", 0x04, 0x70, 0, {evr_alrm_Mk2CarAlarm}, "02", "01"},
        {"identification over panic", 0x04, 0x60, 0, {evr_alrm_Mk2Ident}, "02", "02"},
        {"panic with tamper", 0x04, 0x41, 0, {evr_alrm_Mk2Panic, evr_alrm_Tamper}, "02", "04"},
        {"alarm bit 7 is input 2", 0x04, 0x80, 0, {evr_alrm_Dig2}, "02", "00"},
        {"alarm without bits", 0x04, 0x00, 0, {evr_Alarm}, "02", "00"},
        {"the timer group comes last", 0x11, 0x00, 0, {evr_Arm, evr_Timer}, "01", "00"},
        {"arm after alarm", 0x14, 0x02, 0, {evr_alrm_AccNC, evr_arm_Door}, "03", "00"},
        {"armed sets flag bit 4", 0x10, 0x04, 0x01, {evr_arm_Arm}, "03", "11"},
        {"position without bits", 0x02, 0x00, 0, {evr_Position}, "01", "00"},
        {"every position bit", 0x02, 0xFF, 0,
         {evr_pos_BIT8, evr_pos_BIT7, evr_pos_BIT6, evr_pos_V_LT_VL, evr_pos_V_GT_VH,
          evr_pos_ZoneOut, evr_pos_ZoneIn, evr_pos_Distance},
         "01", "00"},
        {"status bit 0", 0x08, 0x01, 0, {evr_stat_BIT1}, "01", "00"},
        {"status bit 7 and engine start", 0x08, 0x88, 0, {evr_stat_BIT8, evr_stat_EngineStart},
         "01", "00"},
        {"ignition keeps the incoming flags", 0x08, 0x04, 0x81, {evr_stat_Ignition}, "01", "89"},
        {"timer alone", 0x01, 0x3C, 0, {evr_Timer}, "01", "00"},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCarEvent event;
        // msg_type starts as S in two hex digits. This is the text kept when no group replaces it;
        // the row "no group keeps the type text" expects "07".
        event.msg_type = IntToHex(static_cast<std::uint64_t>(c.s), 2);
        int flags = c.flagsIn;
        // A null decoder is passed, and every row has no extension bit in R, so each call must
        // succeed.
        ASSERT_TRUE(DecodeLogReasons(c.r, c.s, nullptr, flags, event));
        TSetLogreason expected;
        for (TLogReason r : c.reasons)
            expected.Include(r);
        EXPECT_EQ(event.generated_by.Bits(), expected.Bits());
        EXPECT_EQ(event.msg_type, QString::fromLatin1(c.msgType));
        EXPECT_EQ(event.mk2flags, QString::fromLatin1(c.mk2flags));
        // The flags integer and the mk2flags text must agree. For example, "ignition keeps the
        // incoming flags" goes from 0x81 to "89", and "armed sets flag bit 4" goes from 0x01 to
        // "11".
        EXPECT_EQ(flags, event.mk2flags.toInt(nullptr, 16));
    }
}

TEST(DecodeLogReasons, ExtensionDecoderReasonsOrMk2)
{
    struct Case {
        const char* name;
        int r;
        int s;
        // The reasons the fake decoder adds to the set it is handed. They are added before any
        // other group's reasons are expected to join them.
        TSetLogreason decoderAdds;
        int decoderFlags;  // -1: leaves them
        TSetLogreason reasons;
        const char* msgType;
        const char* mk2flags;
    };
    const Case cases[] = {
        {"decoder adds nothing", 0x20, 0x0A, {}, -1, {evr_MK2}, "01", "00"},
        {"decoder's reasons", 0x20, 0x10, {evr_mk2_TERMOSENSORS}, -1, {evr_mk2_TERMOSENSORS}, "01",
         "00"},
        {"decoder sets the flag byte", 0x20, 0x01, {evr_mk2_NewDriver}, 0x42,
         {evr_mk2_NewDriver}, "01", "42"},
        // The extension type byte also serves the alarm group.
        {"extension with alarm", 0x24, 0x10, {evr_mk2_TERMOSENSORS}, -1,
         {evr_mk2_TERMOSENSORS, evr_alrm_Mk2CarAlarm}, "02", "01"},
        {"extension with timer", 0x21, 0x1E, {evr_mk2_CANBUS_FUEL}, -1,
         {evr_mk2_CANBUS_FUEL, evr_Timer}, "01", "00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCarEvent event;
        int decoderType = -1;
        // The lambda writes c.s into decoderType whenever it runs. If DecodeLogReasons never calls
        // it, the check after the call sees -1.
        const TExtensionDecoder decoder = [&](TSetLogreason& reasons, int& flags) {
            decoderType = c.s;
            reasons.Include(c.decoderAdds);
            if (c.decoderFlags >= 0)
                flags = c.decoderFlags;
            return true;
        };
        int flags = 0;
        ASSERT_TRUE(DecodeLogReasons(c.r, c.s, decoder, flags, event));
        EXPECT_EQ(decoderType, c.s);
        // When the decoder adds nothing, the set is evr_MK2 alone. Otherwise the decoder's reasons
        // stand in its place, joined by the reasons of any other group set in R.
        EXPECT_EQ(event.generated_by, c.reasons);
        EXPECT_EQ(event.msg_type, QString::fromLatin1(c.msgType));
        EXPECT_EQ(event.mk2flags, QString::fromLatin1(c.mk2flags));
    }
}

TEST(DecodeLogReasons, FailedOrMissingDecoderChangesNothing)
{
    TCarEvent event;
    event.msg_type = QStringLiteral("12");
    event.mk2flags = QStringLiteral("7F");
    event.generated_by = {evr_Timer};
    const TCarEvent before = event;
    const TExtensionDecoder failing = [](TSetLogreason& reasons, int& flags) {
        reasons.Include(evr_mk2_ODB2);
        flags = 0xFF;
        return false;
    };
    int flags = 0x7F;
    // R 0x2F has the extension bit, so the failing decoder is called. The reason it adds and the
    // 0xFF it writes must reach neither the event nor the caller's flags.
    EXPECT_FALSE(DecodeLogReasons(0x2F, 0x12, failing, flags, event));
    EXPECT_EQ(flags, 0x7F);
    EXPECT_EQ(event, before);
    // R 0x20 asks for an extension decoder, but none is given, so the call also fails and changes
    // nothing.
    EXPECT_FALSE(DecodeLogReasons(0x20, 0x12, nullptr, flags, event));
    EXPECT_EQ(event, before);
}

}  // namespace
