#pragma once
// The visits of an object to the point objects of its routes, found in its
// device records by the route checker the client uses: a visit begins at the
// first position inside a point object and ends at the last one inside it.
// Only records with a valid fix and a position count.

#include "core/records/CarEvent.h"
#include "core/records/UserInfo.h"
#include "server/store/ServerStore.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>

class TMyTrackChecker;

struct TTrackVisit {
    QString pointName;  // "route title|object title"
    TDateTime in = 0;   // the first position inside
    TDateTime out = 0;  // the last position inside; 0 while the object is still inside
    QString driver;     // the driver the record at the entry names, else the profile's
    std::int64_t routeId = 0;

    bool operator==(const TTrackVisit&) const = default;
};

class TTrackVisitFinder {
public:
    // `profile` reads the records; the routes give the point objects.
    TTrackVisitFinder(const QList<TRoute>& routes, TUserInfo profile);
    ~TTrackVisitFinder();
    TTrackVisitFinder(const TTrackVisitFinder&) = delete;
    TTrackVisitFinder& operator=(const TTrackVisitFinder&) = delete;

    // The next record, in time order (its parts joined by TAB).
    void Add(QStringView record);
    // The visits so far in the order they began.
    const QList<TTrackVisit>& Visits() const { return visits_; }

private:
    std::unique_ptr<TMyTrackChecker> checker_;
    TUserInfo profile_;
    TCarEvent previous_;
    TCarEvent event_;
    bool havePoint_ = false;
    double lastLat_ = 0, lastLon_ = 0;
    TDateTime lastTime_ = 0;
    int index_ = 0;
    QList<TTrackVisit> visits_;
    QHash<QString, qsizetype> open_;  // by route and point id: the visit not yet ended
};

// One line of "ab_get_track_history": "route|object" TAB in TAB out TAB
// driver TAB route id, times as "yyyy-mm-dd hh:nn:ss" (an open visit has an
// empty out).
QString TrackVisitLine(const TTrackVisit& visit);
