/*
 * Holds helpers the stores share: draining a row stream into a table, filtering categories to
 * those an administrator may see, decoding a tracked object from ordered texts, and mapping
 * tracker-profile fields to columns and members. TCategoryVisibility is filled with
 * AddVisibleObject and AddCategory, and Finish computes the shown set. Only after Finish does
 * VisibleRow answer correctly. TVisibleCategoryRows applies that test to each stored row as the
 * caller pulls it.
 */
#include "server/store/ServerStore.h"

#include "core/base/ReplyTable.h"
#include "core/base/String_Routines.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

namespace {

// The stored columns of a category, in the order the stores read them.
enum TCategoryColumn { cc_Id, cc_Parent, cc_Title, cc_Tip, cc_SendTo, cc_UsersOrder, cc_Count };

// Pulls stored rows until one passes the visibility test, so hidden categories are skipped without
// building a full list; stored_ is reused for each row.
class TVisibleCategoryRows : public IStoreRows {
public:
    TVisibleCategoryRows(std::unique_ptr<IStoreRows> all, TCategoryVisibility visibility)
        : all_(std::move(all)), visibility_(std::move(visibility))
    {
    }
    const QStringList& Columns() const override { return TCategoryVisibility::Columns(); }
    bool Next(QStringList& values) override
    {
        while (all_->Next(stored_))
            if (visibility_.VisibleRow(stored_, values))
                return true;
        return false;
    }

private:
    std::unique_ptr<IStoreRows> all_;
    TCategoryVisibility visibility_;
    QStringList stored_;
};

}  // namespace

// Drains the stream, appending each row as Next fills it.
TStoreTable ReadAllRows(IStoreRows& rows)
{
    TStoreTable table;
    table.columns = rows.Columns();
    QStringList row;
    while (rows.Next(row))
        table.rows.append(row);
    return table;
}

// Marks the object visible and keeps its category as a starting point for Finish's walk.
void TCategoryVisibility::AddVisibleObject(std::int64_t objectId, std::int64_t categoryId)
{
    visibleObjects_.insert(objectId);
    objectCategories_.insert(categoryId);
}

// A later call for the same id replaces the earlier parent.
void TCategoryVisibility::AddCategory(std::int64_t id, std::int64_t parentId)
{
    parentOf_.insert(id, parentId);
}

// Shows each object's category and all its ancestors. Example: with parents 9→3 and 3→0 and an
// object in 9, it shows 9 and 3, then stops at 0, which has no entry. A category absent from
// parentOf_ is never shown.
void TCategoryVisibility::Finish()
{
    // The walk up is bounded, should the stored tree hold a loop.
    shown_.clear();
    for (std::int64_t category : std::as_const(objectCategories_)) {
        // The walk stops at an unknown category, at one already shown (so shared ancestors are
        // walked once), or after size+1 steps.
        for (qsizetype steps = 0; steps <= parentOf_.size() && parentOf_.contains(category) &&
                                  !shown_.contains(category);
             ++steps) {
            shown_.insert(category);
            category = parentOf_.value(category);
        }
    }
}

bool TCategoryVisibility::VisibleRow(const QStringList& stored, QStringList& row) const
{
    std::int64_t id = 0;
    // Short rows, unreadable ids and categories not shown are all rejected.
    if (stored.size() < cc_Count || !TryStrToInt64(stored[cc_Id], id) || !shown_.contains(id))
        return false;
    QStringList order;
    // Keeps only the ids of visible objects, trimmed and rewritten as reply integers, e.g. "
    // 5,x,8" with only 8 visible gives "8".
    for (const QString& item : stored[cc_UsersOrder].split(u',', Qt::SkipEmptyParts)) {
        std::int64_t objectId = 0;
        if (TryStrToInt64(TrimBlanks(item), objectId) && visibleObjects_.contains(objectId))
            order.append(ReplyIntegerText(objectId));
    }
    row = QStringList{stored[cc_Id],  stored[cc_Parent], stored[cc_Title],
                      stored[cc_Tip], stored[cc_SendTo], order.join(u',')};
    return true;
}

const QStringList& TCategoryVisibility::Columns()
{
    static const QStringList columns{QStringLiteral("id"),      QStringLiteral("parent"),
                                     QStringLiteral("title"),   QStringLiteral("tip"),
                                     QStringLiteral("send_to"), QStringLiteral("users_order")};
    return columns;
}

std::unique_ptr<IStoreRows> VisibleCategoryRows(std::unique_ptr<IStoreRows> all,
                                                TCategoryVisibility visibility)
{
    return std::make_unique<TVisibleCategoryRows>(std::move(all), std::move(visibility));
}

// Reads columns strictly in sequence through `at`, so the order below must match the statement's
// columns. A missing column reads as empty text, and integers and reals then fall to 0.
TTrackedObject ObjectFromRow(const QStringList& v)
{
    int at = 0;
    const auto text = [&]() { return v.value(at++); };
    const auto integer = [&]() { return StrToInt64Def(v.value(at++), 0); };
    const auto real = [&]() { return StrToFloatDef(v.value(at++), 0); };
    // A date-time column without a value stays 0.
    const auto moment = [&]() {
        const QString t = v.value(at++);
        return t.isEmpty() ? TDateTime(0) : IsoTextToDateTime(t);
    };
    TTrackedObject o;
    o.id = integer();
    o.uid = text();
    o.gsm = text();
    o.categoryId = integer();
    o.model = text();
    o.regNumber = text();
    o.hasGps = text();
    o.hasVoice = text();
    o.hasData = text();
    o.hasSms = text();
    o.hasDisplay = text();
    o.hasMemory = text();
    o.hasGprs = text();
    o.mainType = static_cast<int>(integer());
    o.cbNav = static_cast<int>(integer());
    o.cImg = static_cast<int>(integer());
    o.profileLine = text();
    o.activeServices = text();
    o.cDt = moment();
    o.cStatus = static_cast<int>(integer());
    o.cDriver = text();
    o.cLat = real();
    o.cLon = real();
    o.cDirection = real();
    o.cSpeed = real();
    o.cOnOffDt = moment();
    o.lastRecord = text();
    o.cbFuel = real();
    o.cbTotalFuel = real();
    o.cbTemperature1 = real();
    o.cbTemperature2 = real();
    o.cbKmmeter = real();
    o.cbTotalEngtime = real();
    o.ceDrvRemote = text();
    o.ceDrvName = text();
    o.ceDrvPhone = text();
    // Takes as many columns as the array has elements.
    for (double& t : o.ceTermosensor)
        t = real();
    o.ceDailyWorkSec = integer();
    o.ceLaststartWorkSec = integer();
    return o;
}

// GprsTimeout, and any value outside the listed ones, falls through to gprs_timeout.
const char* TrackerProfileColumn(TTrackerProfileField field)
{
    switch (field) {
    case TTrackerProfileField::StackSize:
        return "stack_size";
    case TTrackerProfileField::GprsTime:
        return "gprs_time";
    case TTrackerProfileField::GprsStat:
        return "gprs_stat";
    case TTrackerProfileField::GprsConfirm:
        return "gprs_confirm";
    case TTrackerProfileField::GprsTimeout:
        break;
    }
    return "gprs_timeout";
}

// Returns the member by reference so the caller can write it, as SetTrackerProfileValue does;
// unlisted values map to gprs_timeout.
int& TrackerProfileValue(TTrackerProfile& profile, TTrackerProfileField field)
{
    switch (field) {
    case TTrackerProfileField::StackSize:
        return profile.stack_size;
    case TTrackerProfileField::GprsTime:
        return profile.gprs_time;
    case TTrackerProfileField::GprsStat:
        return profile.gprs_stat;
    case TTrackerProfileField::GprsConfirm:
        return profile.gprs_confirm;
    case TTrackerProfileField::GprsTimeout:
        break;
    }
    return profile.gprs_timeout;
}

