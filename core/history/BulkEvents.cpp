/*
 * Stores history entries compactly. Each THistoryEvent keeps a record's numbers, a few texts, four
 * hex readings in THistoryReadings, and the slowly changing texts in a THistoryCarriedPart.
 * Readings of at most four Latin-1 characters are held inline with a size byte, where 0xFF marks a
 * null text. A reading that is longer or has a wider character moves all four readings to a heap
 * block. Carried texts live in a copy-on-write block that is shared with a neighbouring entry
 * whenever the texts are equal, and construction, SetFlowCounters and SetTown all check the
 * neighbour first.
 */
#include "core/history/BulkEvents.h"

#include <algorithm>
#include <utility>

namespace {

// Copies or moves the texts a history keeps in the entry itself between an
// event record and a history's event, in either direction.
template <typename To, typename From>
void TakeKeptTexts(To& to, From&& from)
{
    // Each line forwards a different member. With an rvalue, each member is therefore moved once
    // and the rest of the object is left untouched.
    to.tip = std::forward<From>(from).tip;
    to.added = std::forward<From>(from).added;
    to.gps.valid = std::forward<From>(from).gps.valid;
    to.gps.lat = std::forward<From>(from).gps.lat;
    to.gps.lon = std::forward<From>(from).gps.lon;
    to.gps.direction = std::forward<From>(from).gps.direction;
}

template <typename From>
THistoryCarriedTexts CarriedTextsOf(From&& event)
{
    return {std::forward<From>(event).driverREMOTE,  std::forward<From>(event).driverDBID,
            std::forward<From>(event).driverNAME,    std::forward<From>(event).d_sensor1_org,
            std::forward<From>(event).d_sensor2_org, std::forward<From>(event).cb_tank_str,
            std::forward<From>(event).inCitySTR};
}

// Checks for null, not empty: a set but empty text still needs a block so it reads back as empty
// rather than null.
bool AllNull(const THistoryCarriedTexts& t)
{
    return t.driverREMOTE.isNull() && t.driverDBID.isNull() && t.driverNAME.isNull() &&
           t.d_sensor1_org.isNull() && t.d_sensor2_org.isNull() && t.cb_tank_str.isNull() &&
           t.inCitySTR.isNull();
}

// Equal and both null or neither: a block is shared only where the texts
// read back exactly as they were set.
bool SameText(const QString& a, const QString& b)
{
    // A null text and an empty one differ here: "" against QString() gives false. The size test is
    // a cheap early exit.
    if (a.isNull() != b.isNull() || a.size() != b.size())
        return false;
    // Texts carried from entry to entry mostly share their characters.
    return a.constData() == b.constData() || a == b;
}

template <typename Texts>
bool SameDriverAndTank(const THistoryCarriedTexts& a, const Texts& b)
{
    return SameText(a.driverREMOTE, b.driverREMOTE) && SameText(a.driverDBID, b.driverDBID) &&
           SameText(a.driverNAME, b.driverNAME) && SameText(a.cb_tank_str, b.cb_tank_str);
}

template <typename Texts>
bool SameCounters(const THistoryCarriedTexts& a, const Texts& b)
{
    return SameText(a.d_sensor1_org, b.d_sensor1_org) && SameText(a.d_sensor2_org, b.d_sensor2_org);
}

template <typename Texts>
bool SameTexts(const THistoryCarriedTexts& a, const Texts& b)
{
    return SameDriverAndTank(a, b) && SameCounters(a, b) && SameText(a.inCitySTR, b.inCitySTR);
}

void TakeReadings(THistoryReadings& readings, const TCarEvent& event)
{
    readings.Set(THistoryReadings::AxStatus, event.ax_status);
    readings.Set(THistoryReadings::Battery, event.vbat);
    readings.Set(THistoryReadings::Accumulator, event.vacc);
    readings.Set(THistoryReadings::Analog2, event.temp);
}

const THistoryCarriedPart* CarriedOf(const THistoryEvent* event)
{
    return event ? &event->carried : nullptr;
}

}  // namespace

QString THistoryReadings::Get(TWhich which) const
{
    // Once a block exists, all four texts come from it.
    if (block_)
        return block_->texts[which];
    // For example, Battery (index 1) with size 3 reads chars_[4..6]; a size of 0 reads back as
    // empty, not null.
    const std::uint8_t size = sizes_[which];
    if (size == kNullSize)
        return QString();
    if (size == 0)
        return QStringLiteral("");
    return QString::fromLatin1(chars_.data() + which * kInlineChars, size);
}

void THistoryReadings::Set(TWhich which, const QString& text)
{
    const qsizetype size = text.size();
    // Inline storage is tried only while there is no block, so after one move all later texts go
    // to the block even when short.
    if (!block_ && size <= kInlineChars) {
        // One pass: copied while the characters are checked, kept only when all are Latin-1.
        std::array<char, kInlineChars> chars{};
        char16_t high = 0;
        const QChar* from = text.constData();
        for (qsizetype k = 0; k < size; ++k) {
            const char16_t u = from[k].unicode();
            // ORs every unit together, so the result is below 0x100 only if each unit is: "0A"
            // gives 0x71 and stays inline, while 0x431 forces the block.
            high |= u;
            chars[static_cast<size_t>(k)] = static_cast<char>(u);
        }
        if (high < 0x100) {
            // Copies all four slot characters, zeros included, so nothing from a longer earlier
            // text remains past the new size.
            std::copy(chars.begin(), chars.end(), chars_.begin() + which * kInlineChars);
            sizes_[which] = text.isNull() ? kNullSize : static_cast<std::uint8_t>(size);
            return;
        }
    }
    if (!block_)
        MoveToBlock();
    block_->texts[which] = text;
}

void THistoryReadings::MoveToBlock()
{
    auto* block = new Block;
    for (int w = 0; w < kCount; ++w)
        block->texts[static_cast<size_t>(w)] = Get(static_cast<TWhich>(w));
    block_.reset(block);
    chars_.fill(0);
    sizes_.fill(kNullSize);
}

bool THistoryReadings::operator==(const THistoryReadings& other) const
{
    // Both inline: the raw slots are compared directly. Unlike SameText, null and empty count as
    // equal here.
    if (!block_ && !other.block_) {
        for (int w = 0; w < kCount; ++w) {
            // A null text and an empty one are equal, as texts compare.
            const auto length = [](std::uint8_t size) { return size == kNullSize ? 0 : size; };
            const int n = length(sizes_[static_cast<size_t>(w)]);
            if (n != length(other.sizes_[static_cast<size_t>(w)]) ||
                !std::equal(chars_.begin() + w * kInlineChars, chars_.begin() + w * kInlineChars + n,
                            other.chars_.begin() + w * kInlineChars))
                return false;
        }
        return true;
    }
    // At least one side uses a block, so Get is used to read either layout.
    for (int w = 0; w < kCount; ++w)
        if (Get(static_cast<TWhich>(w)) != other.Get(static_cast<TWhich>(w)))
            return false;
    return true;
}

THistoryCarriedTexts& THistoryCarriedPart::Edit()
{
    if (!d_)
        d_.reset(new Block);
    // The non-const dereference detaches a shared block, so neighbours keep their own texts.
    return *d_;
}

const THistoryCarriedTexts& THistoryCarriedPart::Empty()
{
    // The all-null texts that Get returns when an entry has no block.
    static const THistoryCarriedTexts none;
    return none;
}

void THistoryCarriedPart::Take(THistoryCarriedTexts&& texts)
{
    // Entries with no carried texts hold no block and allocate nothing.
    if (AllNull(texts)) {
        d_.reset();
        return;
    }
    d_.reset(new Block);
    static_cast<THistoryCarriedTexts&>(*d_) = std::move(texts);
}

bool THistoryCarriedPart::ShareIfSameAs(const THistoryCarriedPart* neighbour, const TCarEvent& event)
{
    // Shares only a neighbour that has a block and whose seven texts match the event's. Otherwise
    // the caller makes its own block or none.
    if (!neighbour || !neighbour->d_ || !SameTexts(*neighbour->d_.constData(), event))
        return false;
    d_ = neighbour->d_;
    return true;
}

void THistoryCarriedPart::SetFlowCounters(const QString& sensor1, const QString& sensor2,
                                          const THistoryCarriedPart* neighbour)
{
    const THistoryCarriedTexts& now = Get();
    // Skipped when the neighbour's block is already this entry's block.
    if (neighbour && neighbour->d_ && neighbour->d_ != d_) {
        const THistoryCarriedTexts& other = *neighbour->d_.constData();
        // Shares the neighbour's block when the texts after the change would equal it. For
        // example, if the neighbour has counters "12" and "7" with the same driver, tank and town,
        // setting "12" and "7" shares its block instead of copying.
        if (SameText(other.d_sensor1_org, sensor1) && SameText(other.d_sensor2_org, sensor2) &&
            SameDriverAndTank(other, now) && SameText(other.inCitySTR, now.inCitySTR)) {
            d_ = neighbour->d_;
            return;
        }
    }
    // Unchanged counters keep the current block, even a shared one.
    if (SameText(now.d_sensor1_org, sensor1) && SameText(now.d_sensor2_org, sensor2))
        return;
    // Edit detaches first, so entries sharing the old block keep their counters.
    THistoryCarriedTexts& texts = Edit();
    texts.d_sensor1_org = sensor1;
    texts.d_sensor2_org = sensor2;
}

void THistoryCarriedPart::SetTown(const QString& town, const THistoryCarriedPart* neighbour)
{
    const THistoryCarriedTexts& now = Get();
    if (neighbour && neighbour->d_ && neighbour->d_ != d_) {
        const THistoryCarriedTexts& other = *neighbour->d_.constData();
        if (SameText(other.inCitySTR, town) && SameDriverAndTank(other, now) && SameCounters(other, now)) {
            d_ = neighbour->d_;
            return;
        }
    }
    // An unchanged town keeps the current block, even a shared one.
    if (SameText(now.inCitySTR, town))
        return;
    // Edit detaches first, so entries sharing the old block keep their town.
    Edit().inCitySTR = town;
}

THistoryEvent::THistoryEvent(const TCarEvent& event, const THistoryEvent* neighbour)
    : TCarEventNumbers(event)
{
    TakeKeptTexts(*this, event);
    if (!carried.ShareIfSameAs(CarriedOf(neighbour), event))
        carried.Take(CarriedTextsOf(event));
    TakeReadings(readings, event);
}

THistoryEvent::THistoryEvent(TCarEvent&& event, const THistoryEvent* neighbour) : TCarEventNumbers(event)
{
    // The readings are read and the neighbour is compared while `event` is still whole. Only
    // afterwards are the carried texts, and then the kept texts, moved out; these two sets of
    // members do not overlap.
    TakeReadings(readings, event);
    // Shared, the event's own texts are left to go with it.
    if (!carried.ShareIfSameAs(CarriedOf(neighbour), event))
        carried.Take(CarriedTextsOf(std::move(event)));
    TakeKeptTexts(*this, std::move(event));
}

TCarEvent THistoryEvent::ToCarEvent() const
{
    TCarEvent event;
    // Only the numbers base is assigned. Texts a history does not keep stay empty in the returned
    // record.
    static_cast<TCarEventNumbers&>(event) = *this;
    TakeKeptTexts(event, *this);
    const THistoryCarriedTexts& texts = carried.Get();
    event.driverREMOTE = texts.driverREMOTE;
    event.driverDBID = texts.driverDBID;
    event.driverNAME = texts.driverNAME;
    event.d_sensor1_org = texts.d_sensor1_org;
    event.d_sensor2_org = texts.d_sensor2_org;
    event.cb_tank_str = texts.cb_tank_str;
    event.inCitySTR = texts.inCitySTR;
    // Readings come back as they were set, so a null reading stays null.
    event.ax_status = ax_status();
    event.vbat = vbat();
    event.vacc = vacc();
    event.temp = temp();
    return event;
}
