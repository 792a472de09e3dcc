#pragma once
// The trip report's calculation road without its window: the calculator
// with all five options on; the first pass over the whole history with the
// route checker attached and the trip search listening to its route events,
// after which the checker is detached; then the second pass over the trip
// found, run at once or worked out ahead on a helper thread during the pause
// between the passes. The report window drives it and shows what the passes
// hand over through the calculator's events; the tests run the same road.

#include "core/trip/Precalculate.h"
#include "core/trip/TripSearch.h"

#include <QString>
#include <bitset>
#include <exception>
#include <functional>
#include <memory>

class THelperTask;
class TMyTrackChecker;
struct TBulkEventsStructure;
struct TPBGTrackEvent;
struct TUserInfo;

class TTripReportRoad {
public:
    TTripReportRoad();
    // Waits for a second pass still worked out ahead (it reads the history).
    ~TTripReportRoad();
    TTripReportRoad(const TTripReportRoad&) = delete;
    TTripReportRoad& operator=(const TTripReportRoad&) = delete;

    // The calculator of both passes. Its events are the caller's to set;
    // the road sets its options, chart kinds and route checker.
    TPrecalculate& Calculator() { return calc_; }
    const TPrecalculate& Calculator() const { return calc_; }
    // The trip search the first pass feeds.
    const TTripSearch& Search() const { return search_; }
    bool Found() const { return search_.Found(); }

    // The chart kinds each pass composes texts for. The window reads only
    // the thermometer texts of the second pass, so that is all it asks for.
    std::bitset<kWhichChartCount> firstPassCharts;
    std::bitset<kWhichChartCount> secondPassCharts;
    // Hears every route event of the first pass after the search has.
    std::function<void(const TPBGTrackEvent&)> OnRouteEvent;

    // Attaches the route checker (not owned) to the first pass, with the
    // administrator's departure and arrival places the search looks for.
    void Begin(TMyTrackChecker& checker, const QString& adminOBJ1, const QString& adminOBJ2);
    // One pass over events Y1 .. Y2: the first one after Begin, every later
    // one a second pass. The checker is detached when the first pass ends,
    // whatever its outcome.
    void RunPass(TBulkEventsStructure& bulk, TUserInfo& ui, int Y1, int Y2);
    // Detaches the route checker: no later pass raises route events.
    void EndFirstPass();

    // Begin, then the first pass over the whole history.
    void FirstPass(TBulkEventsStructure& bulk, TUserInfo& ui, TMyTrackChecker& checker,
                   const QString& adminOBJ1, const QString& adminOBJ2);
    // The second pass over the trip found; false, with no pass run, when
    // the first found none.
    bool SecondPass(TBulkEventsStructure& bulk, TUserInfo& ui);
    // The events the second pass runs over: the trip found, its first event
    // 0 taken as 1.
    int SecondPassY1() const { return search_.beginInterval == 0 ? 1 : search_.beginInterval; }
    int SecondPassY2() const { return search_.endInterval; }

    // Begins the second pass over the trip found on a helper thread; `after`
    // runs there too once it is done. The calculator's events, set before,
    // are called on that thread. Nothing when no trip was found. The history
    // and the profile must not change until the pass is taken or dropped.
    void StartSecondPassAhead(TBulkEventsStructure& bulk, TUserInfo& ui, std::function<void()> after);
    // What a pass worked out ahead gave its taker.
    struct TAheadPass {
        bool ran = false;            // a pass over the interval asked for ran
        std::exception_ptr failure;  // what it ended in, when it failed
    };
    // Waits for the pass worked out ahead and ends it; `ran` is false when
    // none was begun or it ran over other events than Y1 .. Y2.
    TAheadPass TakeSecondPassAhead(int Y1, int Y2);
    // Waits for a pass worked out ahead and forgets it.
    void DropSecondPassAhead();
    bool SecondPassAhead() const { return ahead_ != nullptr; }

private:
    TPrecalculate calc_;
    TTripSearch search_;
    TMyTrackChecker* checker_ = nullptr;
    QString adminOBJ1_, adminOBJ2_;
    bool firstPassDone_ = false;
    int aheadY1_ = 0, aheadY2_ = 0;
    // Declared last: done before the rest goes.
    std::unique_ptr<THelperTask> ahead_;
};
