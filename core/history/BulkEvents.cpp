#include "core/history/BulkEvents.h"

#include <utility>

namespace {

// Copies or moves the texts a history keeps between an event record and a
// history's event, in either direction.
template <typename To, typename From>
void TakeKeptTexts(To& to, From&& from)
{
    to.tip = std::forward<From>(from).tip;
    to.added = std::forward<From>(from).added;
    to.driverREMOTE = std::forward<From>(from).driverREMOTE;
    to.driverDBID = std::forward<From>(from).driverDBID;
    to.driverNAME = std::forward<From>(from).driverNAME;
    to.inCitySTR = std::forward<From>(from).inCitySTR;
    to.d_sensor1_org = std::forward<From>(from).d_sensor1_org;
    to.d_sensor2_org = std::forward<From>(from).d_sensor2_org;
    to.gps.valid = std::forward<From>(from).gps.valid;
    to.gps.lat = std::forward<From>(from).gps.lat;
    to.gps.lon = std::forward<From>(from).gps.lon;
    to.gps.direction = std::forward<From>(from).gps.direction;
    to.ax_status = std::forward<From>(from).ax_status;
    to.vbat = std::forward<From>(from).vbat;
    to.vacc = std::forward<From>(from).vacc;
    to.temp = std::forward<From>(from).temp;
    to.cb_tank_str = std::forward<From>(from).cb_tank_str;
}

}  // namespace

THistoryEvent::THistoryEvent(const TCarEvent& event) : TCarEventNumbers(event)
{
    TakeKeptTexts(*this, event);
}

THistoryEvent::THistoryEvent(TCarEvent&& event) : TCarEventNumbers(event)
{
    TakeKeptTexts(*this, std::move(event));
}

TCarEvent THistoryEvent::ToCarEvent() const
{
    TCarEvent event;
    static_cast<TCarEventNumbers&>(event) = *this;
    TakeKeptTexts(event, *this);
    return event;
}
