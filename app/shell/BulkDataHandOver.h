#pragma once
// The hand-over of a downloaded history to the trip report window, without
// the main window: what the request text asks for, how the history reply is
// cut into lines, and how a kind of history sets the window's data_type and
// chooses the feeding method. The main window's
// downloadAndPlayBulkData_Limited (app/shell/MainUnit.h) runs the steps and
// shows their messages.

#include "core/history/HistoryLines.h"
#include "core/records/UserInfo.h"
#include "platform/TDateTime.h"

#include <QString>
#include <optional>

class QWidget;
class TDataHistoryForm;

// The filter text the download sends and whether the window filters by date:
// "&wo_filter=1" without date filtering unless the request text contains
// "filtered" and no time filter was asked for; then no filter text, with
// date filtering.
struct THandOverFilter {
    QString filterText;
    bool dateFiltering = false;
};
THandOverFilter HandOverFilter(const QString& userProp, bool timeFilter);

// The request text "kind|period|id|..." cut at every "|". A text of two parts
// or fewer asks for nothing (nullopt). The id is read as a whole number (0
// when it is not one) and kept as written for the profile lookup.
struct THandOverRequest {
    QString kind;
    QString period;
    QString idText;
    int id = 0;
};
std::optional<THandOverRequest> SplitHandOverRequest(const QString& userProp);

// The history reply cut at every "||" (the lines view the reply's text,
// which they hold).
THistoryLines SplitHistoryReply(const QString& reply);
// A reply of this many lines or fewer holds no history to show.
inline constexpr int kEmptyHistoryLines = 2;

// The window's data_type for a kind: 0 for "BULK_DATA0" and
// "GPRS_AND_PATHBOOK", 1 for "BULK_DATA1", 3 for "BULK_DATA3" and "GPRS";
// nullopt (the window keeps its own) for any other.
std::optional<int> HandOverDataType(const QString& kind);

// How the window takes the lines of a kind.
enum class THandOverFeed {
    FromLog,   // "GPRS", "PATHBOOK", "BULK_DATA1", "BULK_DATA3", "GPRS_AND_PATHBOOK"
    FromData,  // "BULK_DATA0"
    None,      // any other kind: the window gets no lines
};
THandOverFeed HandOverFeedOf(const QString& kind);

// What the hand-over does with a trip report window: a seam, so the steps and
// their messages can be tried on a window that fails on purpose. Every method
// but Widget may throw std::exception.
class ITripReportWindow {
public:
    virtual ~ITripReportWindow() = default;
    virtual QWidget* Widget() = 0;
    virtual void SetUserInfo(const TUserInfo& profile) = 0;
    virtual void SetDataType(int dataType) = 0;
    virtual void SetInterval(TDateTime start, TDateTime end) = 0;
    // The window lets go of the lines (and the reply text they hold) once
    // it has read them.
    virtual void SetEvents_FromLog(THistoryLines lines, bool dateFiltering) = 0;
    virtual void SetEvents_FromData(THistoryLines lines) = 0;
};

// The trip report window itself, made with `parent`.
class TTripReportWindow : public ITripReportWindow {
public:
    explicit TTripReportWindow(QWidget* parent);
    QWidget* Widget() override;
    void SetUserInfo(const TUserInfo& profile) override;
    void SetDataType(int dataType) override;
    void SetInterval(TDateTime start, TDateTime end) override;
    void SetEvents_FromLog(THistoryLines lines, bool dateFiltering) override;
    void SetEvents_FromData(THistoryLines lines) override;

private:
    TDataHistoryForm* form_;
};
