/*
 * Implements the steps that hand a downloaded history to a trip report window, and the window
 * adapter that forwards each setter to a TDataHistoryForm. HandOverFilter and SplitHandOverRequest
 * read the request text, and SplitHistoryReply cuts the reply into lines. HandOverDataType and
 * HandOverFeedOf map the request's kind onto the form's data_type and onto its feeding method.
 * None of the free functions keeps state, so the window's hand-over can call them in any order it
 * needs.
 */
#include "app/shell/BulkDataHandOver.h"

#include "app/data/HistoryDownload.h"
#include "app/report/PlayDataHistoryUnit.h"
#include "app/shell/MainUsersList.h"
#include "platform/Numbers.h"

#include <utility>

namespace {

// Request texts that name this ask for the history as the server filtered it.
const QLatin1StringView kFilteredRequest{"filtered"};
// Kinds named only here; the GPRS, PATHBOOK and GPRS_AND_PATHBOOK kinds are shared constants of
// the history download.
const QLatin1StringView kBulkData0{"BULK_DATA0"};
const QLatin1StringView kBulkData1{"BULK_DATA1"};
const QLatin1StringView kBulkData3{"BULK_DATA3"};

}  // namespace

THandOverFilter HandOverFilter(const QString& userProp, bool timeFilter)
{
    // The filter is dropped only when both conditions hold, and the search is case-sensitive:
    // "GPRS|x|7|filtered" with timeFilter false gives no filter text and date filtering, while the
    // same text with timeFilter true keeps kHistoryWithoutFilter and no date filtering.
    if (!userProp.contains(kFilteredRequest) || timeFilter)
        return {QString(kHistoryWithoutFilter), false};
    return {QString(), true};
}

std::optional<THandOverRequest> SplitHandOverRequest(const QString& userProp)
{
    const QStringList parts = userProp.split(u'|');
    // Two parts or fewer would leave parts[2] out of range, so only a text of three or more parts
    // is read; any parts after the third are ignored.
    if (parts.size() <= kEmptyHistoryLines)
        return std::nullopt;
    THandOverRequest request;
    request.kind = parts[0];
    request.period = parts[1];
    request.idText = parts[2];
    // A non-numeric id becomes 0 here, while idText keeps it as written for the profile lookup.
    request.id = StrToIntDef(parts[2], 0);
    return request;
}

THistoryLines SplitHistoryReply(const QString& reply)
{
    return THistoryLines::SplitReply(reply);
}

std::optional<int> HandOverDataType(const QString& kind)
{
    if (kind == kBulkData0 || kind == kHistoryGprsAndPathbook)
        return 0;
    if (kind == kBulkData1)
        return 1;
    if (kind == kBulkData3 || kind == kHistoryGprs)
        return 3;
    return std::nullopt;
}

THandOverFeed HandOverFeedOf(const QString& kind)
{
    // PATHBOOK is fed from the log but has no data_type in HandOverDataType, so the window keeps
    // its own for that kind.
    if (kind == kHistoryGprs || kind == kHistoryPathbook || kind == kBulkData1 || kind == kBulkData3 ||
        kind == kHistoryGprsAndPathbook)
        return THandOverFeed::FromLog;
    if (kind == kBulkData0)
        return THandOverFeed::FromData;
    return THandOverFeed::None;
}

TTripReportWindow::TTripReportWindow(QWidget* parent) : form_(new TDataHistoryForm(parent)) {}

QWidget* TTripReportWindow::Widget()
{
    return form_;
}

void TTripReportWindow::SetUserInfo(const TUserInfo& profile)
{
    form_->SetUserInfo(profile);
    // Saved and copied charts are titled with the object's caption.
    form_->CarCaption = UserInfoCaption(profile);
}

void TTripReportWindow::SetDataType(int dataType)
{
    form_->data_type = dataType;
}

void TTripReportWindow::SetInterval(TDateTime start, TDateTime end)
{
    form_->intervalStart = start;
    form_->intervalEnd = end;
}

void TTripReportWindow::SetEvents_FromLog(THistoryLines lines, bool dateFiltering)
{
    form_->SetEvents_FromLog(std::move(lines), dateFiltering);
}

void TTripReportWindow::SetEvents_FromData(THistoryLines lines)
{
    form_->SetEvents_FromData(std::move(lines));
}
