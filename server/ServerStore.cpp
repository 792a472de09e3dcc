#include "server/ServerStore.h"

#include "core/ReplyTable.h"
#include "core/String_Routines.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

namespace {

// The stored columns of a category, in the order the stores read them.
enum TCategoryColumn { cc_Id, cc_Parent, cc_Title, cc_Tip, cc_SendTo, cc_UsersOrder, cc_Count };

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

TStoreTable ReadAllRows(IStoreRows& rows)
{
    TStoreTable table;
    table.columns = rows.Columns();
    QStringList row;
    while (rows.Next(row))
        table.rows.append(row);
    return table;
}

void TCategoryVisibility::AddVisibleObject(std::int64_t objectId, std::int64_t categoryId)
{
    visibleObjects_.insert(objectId);
    objectCategories_.insert(categoryId);
}

void TCategoryVisibility::AddCategory(std::int64_t id, std::int64_t parentId)
{
    parentOf_.insert(id, parentId);
}

void TCategoryVisibility::Finish()
{
    // The walk up is bounded, should the stored tree hold a loop.
    shown_.clear();
    for (std::int64_t category : std::as_const(objectCategories_)) {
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
    if (stored.size() < cc_Count || !TryStrToInt64(stored[cc_Id], id) || !shown_.contains(id))
        return false;
    QStringList order;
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

const char* const kObjectStateColumns =
    "o.id, o.uid, o.gsm, o.category_id, o.model, o.reg_number, o.has_gps, o.has_voice, o.has_data, o.has_sms, "
    "o.has_display, o.has_memory, o.has_gprs, o.main_type, o.cb_nav, o.c_img, o.profile_line, o.active_services, "
    "s.c_dt, s.c_status, s.c_driver, s.c_lat, s.c_lon, s.c_direction, s.c_speed, s.c_onoff_dt, s.last_record, "
    "s.cb_fuel, s.cb_total_fuel, s.cb_temperature_1, s.cb_temperature_2, s.cb_kmmeter, s.cb_total_engtime, "
    "s.ce_drv_remote, s.ce_drv_name, s.ce_drv_phone, s.ce_termosensor_1, s.ce_termosensor_2, "
    "s.ce_termosensor_3, s.ce_termosensor_4, s.ce_daily_work_sec, s.ce_laststart_work_sec";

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
    for (double& t : o.ceTermosensor)
        t = real();
    o.ceDailyWorkSec = integer();
    o.ceLaststartWorkSec = integer();
    return o;
}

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

std::string AccountTablesSql(const char* blob)
{
    return std::string("CREATE TABLE IF NOT EXISTS account_report_properties("
                       "id BIGINT PRIMARY KEY, "
                       "admin_id BIGINT NOT NULL REFERENCES admins(id) ON DELETE CASCADE, "
                       "report_name TEXT NOT NULL, "
                       "report_properties ") +
           blob + ", UNIQUE (admin_id, report_name))";
}

std::string ReportPropertiesQuery(const char* viewer)
{
    const std::string v = viewer;
    return "WITH mine AS (SELECT object_id FROM admin_objects WHERE admin_id = " + v + "), "
           "owners AS (SELECT DISTINCT admin_id AS owner FROM account_report_properties), "
           "overseers AS (SELECT w.owner AS owner, "
           "(SELECT count(*) FROM admin_objects c WHERE c.admin_id = w.owner) AS seen FROM owners w "
           "WHERE w.owner = " + v + " OR (EXISTS (SELECT 1 FROM mine) AND NOT EXISTS (SELECT 1 FROM mine m "
           "WHERE NOT EXISTS (SELECT 1 FROM admin_objects y WHERE y.admin_id = w.owner "
           "AND y.object_id = m.object_id)))), "
           "kept AS (SELECT p.id AS id, p.report_name AS report_name, p.report_properties AS report_properties, "
           "row_number() OVER (PARTITION BY p.report_name ORDER BY p.admin_id <> " + v + ", s.seen, p.admin_id) "
           "AS place FROM account_report_properties p JOIN overseers s ON s.owner = p.admin_id) "
           "SELECT id, report_name, report_properties FROM kept WHERE place = 1 "
           "UNION ALL SELECT id, report_name, report_properties FROM report_properties "
           "WHERE report_name NOT IN (SELECT report_name FROM kept) "
           "ORDER BY id";
}
