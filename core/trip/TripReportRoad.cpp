/*
 * Runs one trip calculator twice over a history. The first pass covers the whole history with a
 * track checker attached; its route events feed search_, which finds the trip, and are passed on
 * to OnRouteEvent. The second pass runs the calculator over the range search_ found, either at
 * once through SecondPass or on a helper task started by StartSecondPassAhead and collected by
 * TakeSecondPassAhead. EndFirstPass detaches the checker and marks the first pass done, after
 * which route events are ignored.
 */
#include "core/trip/TripReportRoad.h"

#include "core/history/BulkEvents.h"
#include "core/base/HelperThreads.h"
#include "core/routes/TrackChecker.h"
#include "core/records/UserInfo.h"
#include "platform/VectorState.h"

#include <utility>

TTripReportRoad::TTripReportRoad()
{
    calc_.CalcOnlyValidGPS = calc_.DistanceFilter = calc_.ViewEngineOff = calc_.mainViewInvalidGPS =
        calc_.ViewInvalidSpeed = true;
    secondPassCharts.set(ct_TermoSensor);
}

TTripReportRoad::~TTripReportRoad() = default;

void TTripReportRoad::Begin(TMyTrackChecker& checker, const QString& adminOBJ1, const QString& adminOBJ2)
{
    DropSecondPassAhead();
    checker_ = &checker;
    adminOBJ1_ = adminOBJ1;
    adminOBJ2_ = adminOBJ2;
    firstPassDone_ = false;
    calc_.TrackChecker = checker_;
    checker.OnRouteEvent = [this](TPBGTrackEvent& re) {
        // Only the first pass looks for the trip.
        if (firstPassDone_)
            return;
        search_.track_OnTrackEvent(re);
        if (OnRouteEvent)
            OnRouteEvent(re);
    };
}

void TTripReportRoad::RunPass(TBulkEventsStructure& bulk, TUserInfo& ui, int Y1, int Y2)
{
    const bool first = !firstPassDone_;
    // The guard ends the first pass even when the calculation throws.
    struct TEndOfFirstPass {
        TTripReportRoad& road;
        bool first;
        ~TEndOfFirstPass()
        {
            if (first)
                road.EndFirstPass();
        }
    } end{*this, first};
    search_.SetPlaces(adminOBJ1_, adminOBJ2_);
    calc_.ChartKinds = first ? firstPassCharts : secondPassCharts;
    // A repainted window can leave the vector registers in the state that
    // slows the whole pass.
    ClearUpperVectorState();
    calc_.CalcForRegeon(bulk, ui, Y1, Y2);
}

void TTripReportRoad::EndFirstPass()
{
    if (checker_ != nullptr)
        checker_->OnRouteEvent = {};
    checker_ = nullptr;
    calc_.TrackChecker = nullptr;
    calc_.OnCityEvent = {};
    firstPassDone_ = true;
}

void TTripReportRoad::FirstPass(TBulkEventsStructure& bulk, TUserInfo& ui, TMyTrackChecker& checker,
                                const QString& adminOBJ1, const QString& adminOBJ2)
{
    Begin(checker, adminOBJ1, adminOBJ2);
    RunPass(bulk, ui, 1, static_cast<int>(bulk.bss.size()));
}

bool TTripReportRoad::SecondPass(TBulkEventsStructure& bulk, TUserInfo& ui)
{
    if (!Found())
        return false;
    RunPass(bulk, ui, SecondPassY1(), SecondPassY2());
    return true;
}

void TTripReportRoad::StartSecondPassAhead(TBulkEventsStructure& bulk, TUserInfo& ui, std::function<void()> after)
{
    DropSecondPassAhead();
    if (!Found())
        return;
    // The first pass is closed before the task starts, so no route event reaches search_ from the
    // helper.
    EndFirstPass();
    aheadY1_ = SecondPassY1();
    aheadY2_ = SecondPassY2();
    calc_.ChartKinds = secondPassCharts;
    // bulk and ui are captured by reference and must stay alive until the task is taken or
    // dropped.
    ahead_ = std::make_unique<THelperTask>([this, &bulk, &ui, after = std::move(after)] {
        ClearUpperVectorState();
        calc_.CalcForRegeon(bulk, ui, aheadY1_, aheadY2_);
        if (after)
            after();
    });
}

TTripReportRoad::TAheadPass TTripReportRoad::TakeSecondPassAhead(int Y1, int Y2)
{
    TAheadPass out;
    if (!ahead_)
        return out;
    const std::unique_ptr<THelperTask> ahead = std::move(ahead_);
    try {
        ahead->Wait();
    } catch (...) {
        out.failure = std::current_exception();
    }
    // A result counts only for the range it was computed for; on a mismatch any failure is
    // discarded as well.
    out.ran = Y1 == aheadY1_ && Y2 == aheadY2_;
    if (!out.ran)
        out.failure = nullptr;
    return out;
}

void TTripReportRoad::DropSecondPassAhead()
{
    ahead_.reset();
}
