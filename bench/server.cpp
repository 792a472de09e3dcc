// The server's "ab_get_users" for an account of 10,000 objects, answered in
// process: decoding, the cached password check, the store query, the
// online-administrator note and the 43-column reply. Then a history reply of
// three days at ten seconds (25,920 records) of one object, answered in
// process through the handler, beside its floor: the same rows' texts read
// straight from SQLite and joined.
#include "bench/ProcessCpu.h"
#include "bench/SmokeRun.h"
#include "core/cipher/RequestCodec.h"
#include "core/records/DeviceRecordBuilder.h"
#include "platform/Numbers.h"
#include "server/actions/RequestHandler.h"
#include "server/store/SqliteServerStore.h"


#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

// Objects of the account; a few hundred in the smoke run.
const int kObjects = BenchSize(10000, 500);
// Both stores save the administrator under this id and give it their objects, so a request's user
// is looked up against it.
constexpr std::int64_t kAdminId = 2;

// The fields list names 43 columns, the 26th being an empty quoted name, and the username and
// password are the same "bench" pair that FillStore saves.
const QString kObjectsQuery = QStringLiteral(
    "action=ab_get_users&orderby=model&fields=id,uid,gsm,category,model,reg_number,has_gps,"
    "has_voice,has_data,has_sms,has_display,has_memory,has_gprs,c_dt,c_status,c_img,c_driver,"
    "c_lat,c_lon,c_direction,c_speed,c_onoff_dt,spec_new,c_last_gprs,active_services,\"\","
    "cb_fuel,cb_total_fuel,cb_temperature_1,cb_temperature_2,cb_kmmeter,cb_total_engtime,"
    "ce_drv_remote,ce_drv_name,ce_drv_phone,ce_termosensor_1,ce_termosensor_2,ce_termosensor_3,"
    "ce_termosensor_4,main_type,ce_daily_work_sec,ce_laststart_work_sec,cb_nav"
    "&username=bench&password=bench&user_agent=HALVETORN1&lang=bg&app_ver=6.98/150527-KD4"
    "&app=halvetorn&text_only=yes&avoid_cache=12.12.2026%2016%3A20%3A00");

// Fills the store with one administrator and kObjects objects, all assigned to it; the objects'
// texts repeat on purpose so the model ordering meets ties.
void FillStore(IServerStore& store)
{
    TAdminAccount admin;
    admin.id = kAdminId;
    admin.username = QStringLiteral("bench");
    // Only the hash is stored, so the plain "bench" in the query has to pass the check against it.
    admin.password = HashPassword(QStringLiteral("bench"), 1000);
    store.SaveAdmin(admin);
    const TDateTime now = EncodeDateTime(2026, 12, 12, 16, 0, 0);
    QList<std::int64_t> ids;
    // One transaction around every object and the assignment, instead of one per object.
    store.InTransaction([&] {
        for (int i = 1; i <= kObjects; ++i) {
            TTrackedObject o;
            o.id = i;
            // For i = 1 the uid is "HV800001", the same uid that HistoryStore gives its single
            // object.
            o.uid = QStringLiteral("HV") + IntToStr(800000 + i);
            o.gsm = QStringLiteral("+359887") + IntToStr(100000 + i);
            // The model cycles every 997 objects (i = 998 gets the model of i = 1), so
            // orderby=model sorts many equal keys.
            o.model = QStringLiteral("Хладилен камион ") + IntToStr(i % 997);
            o.regNumber = QStringLiteral("CA ") + IntToStr(1000 + i % 9000) + QStringLiteral(" BX");
            o.cDriver = QStringLiteral("Иван Петров");
            // Each object is one second older than the one before, so no two objects share a time.
            o.cDt = IncSecond(now, -i);
            o.cLat = 42.1 + (i % 500) * 0.001;
            o.cLon = 23.3 + (i % 700) * 0.002;
            // The speed is i % 90, in 0..89, and the other parts are the same for every object.
            o.lastRecord = FullRecordBuilder()
                               .Time(o.cDt)
                               .Position(o.cLat, o.cLon)
                               .Speed(i % 90)
                               .Inputs(0x03)
                               .Accumulator(0xEB)
                               .Fuel(0x80)
                               .Text();
            o.profileLine = ProfileLineBuilder::ReeferTruck()
                                .Token(pt_id, IntToStr(i))
                                .Token(pt_uid, o.uid)
                                .Token(pt_model, o.model)
                                .Token(pt_reg_number, o.regNumber)
                                .EscapedText();
            o.ceTermosensor[0] = 3.5;
            o.ceTermosensor[1] = -18.5;
            store.SaveObject(o);
            ids.append(i);
        }
        // Assigned after the loop with all ids 1..kObjects, the count the reply's lines are
        // checked against.
        store.SetAdminObjects(kAdminId, ids);
    });
}

void BM_GetUsers10000(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    // The filling store is a temporary, closed at the end of this statement, before the pool opens
    // its own connections to the same file.
    FillStore(*std::make_unique<TSqliteServerStore>(path));
    TStorePool stores([&]() -> std::unique_ptr<IServerStore> {
        return std::make_unique<TSqliteServerStore>(path);
    });
    // Kept across iterations, so only the first iteration's password check can miss the cache.
    TCredentialCache credentials;
    TRequestHandler handler(stores, credentials);
    THttpRequest request;
    request.method = QStringLiteral("POST");
    request.target = QStringLiteral("/script.php");
    request.body = (QStringLiteral("m:") + ScrambleRequestQuery(kObjectsQuery)).toUtf8();
    std::int64_t bytes = 0;
    for (auto _ : ProcessCpu(state)) {
        const THttpReply reply = handler.Handle(request);
        // The table is written while it is sent: count its lines as they come.
        std::int64_t lines = 0;
        // With no body writer, whole is false and the run stops as an error. The callback returns
        // true so that every chunk is written.
        const bool whole = reply.bodyWriter && reply.bodyWriter([&](const char* data, std::size_t size) {
            lines += std::count(data, data + size, '\n');
            bytes += static_cast<std::int64_t>(size);
            return true;
        });
        // A reply passes only with one '\n' per object, e.g. 10,000 lines for 10,000 objects, so a
        // header line or a missing row fails it.
        if (reply.status != 200 || !whole || lines != kObjects) {
            state.SkipWithError("unexpected reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjects);  // rows per second
    // bytes adds up over all iterations, which is the total that SetBytesProcessed expects.
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_GetUsers10000)->Unit(benchmark::kMillisecond);

// Days of the history reply; one in the smoke run.
const int kHistoryDays = BenchSize(3, 1);
// At 10 s a record this is 8,640 records a day.
constexpr int kRecordsPerDay = 86400 / kReeferTruckSecondsPerRecord;
constexpr std::int64_t kHistoryObject = 1;

// One object with the refrigerated truck's three days; the database's path.
QString HistoryStore(const QTemporaryDir& dir)
{
    // Creates the file under dir with one administrator and one object, then the records. The
    // store closes when the function returns.
    const QString path = dir.filePath(QStringLiteral("history.db"));
    TSqliteServerStore store(path);
    TAdminAccount admin;
    admin.id = kAdminId;
    admin.username = QStringLiteral("bench");
    admin.password = HashPassword(QStringLiteral("bench"), 1000);
    store.SaveAdmin(admin);
    TTrackedObject o;
    o.id = kHistoryObject;
    o.uid = QStringLiteral("HV800001");
    o.profileLine = ProfileLineBuilder::ReeferTruck().Token(pt_id, IntToStr(kHistoryObject)).EscapedText();
    const QStringList texts = ReeferTruckHistory(kHistoryDays);
    const TDateTime start = EncodeDateTime(2024, 5, 6, 0, 0, 0);
    QList<TStoredDeviceRecord> records;
    records.reserve(texts.size());
    // Record i is stamped i periods after start, e.g. i = 1 at 00:00:10 with 10 s records, so the
    // last one of each day falls inside the period's end second.
    for (qsizetype i = 0; i < texts.size(); ++i)
        records.append({IncSecond(start, i * kReeferTruckSecondsPerRecord), texts[i]});
    // The object, its assignment and every record are saved in one transaction.
    store.InTransaction([&] {
        store.SaveObject(o);
        store.SetAdminObjects(kAdminId, {kHistoryObject});
        store.AddDeviceRecords(kHistoryObject, records);
    });
    return path;
}

// The period's begin and end, separated by a TAB, go into the query as they stand.
const QString kHistoryPeriod = QStringLiteral("2024-05-06 00:00:00\t2024-05-08 23:59:59");

void BM_HistoryReply3Days(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = HistoryStore(dir);
    TStorePool stores([&]() -> std::unique_ptr<IServerStore> {
        return std::make_unique<TSqliteServerStore>(path);
    });
    TCredentialCache credentials;
    TRequestHandler handler(stores, credentials);
    THttpRequest request;
    request.method = QStringLiteral("POST");
    request.target = QStringLiteral("/script.php");
    // user_id=1 is kHistoryObject, the only object in this store.
    request.body = (QStringLiteral("m:") +
                    ScrambleRequestQuery(QStringLiteral("action=ab_get_gprs_and_pb_sources&user_id=1&dt=") +
                                         kHistoryPeriod +
                                         QStringLiteral("&username=bench&password=bench&user_agent=HALVETORN1"
                                                        "&lang=bg&app_ver=6.98/150527-KD4&app=halvetorn"
                                                        "&text_only=yes")))
                       .toUtf8();
    std::int64_t bytes = 0;
    for (auto _ : ProcessCpu(state)) {
        const THttpReply reply = handler.Handle(request);
        std::int64_t separators = 0;
        const bool whole = reply.bodyWriter && reply.bodyWriter([&](const char* data, std::size_t size) {
            // Adjacent "||" pairs are counted within each chunk.
            for (std::size_t i = 0; i + 1 < size; ++i)
                separators += data[i] == '|' && data[i + 1] == '|' ? 1 : 0;
            bytes += static_cast<std::int64_t>(size);
            return true;
        });
        // N records joined by "||" give N − 1 separators, e.g. 25,919 for 25,920 records. The
        // check is a minimum, so extra "||" also pass.
        if (reply.status != 200 || !whole || separators < kHistoryDays * kRecordsPerDay - 1) {
            state.SkipWithError("unexpected reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kHistoryDays * kRecordsPerDay);  // records per second
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_HistoryReply3Days)->Unit(benchmark::kMillisecond);

// The floor: the same rows' texts read from the same file and joined.
void BM_HistoryFloor3Days(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = HistoryStore(dir);
    // Opens the same file that HistoryStore filled, without the handler or the pool.
    TSqliteDb db(path, false);
    std::int64_t bytes = 0;
    for (auto _ : ProcessCpu(state)) {
        // Preparing the statement is inside the loop, so it is timed on each iteration, as the
        // handler's query would be.
        TSqliteStatement st(db, "SELECT raw FROM device_records WHERE object_id = ?1 AND ts >= ?2 AND ts <= ?3 "
                                "ORDER BY ts, seq");
        // These bounds are the two halves of kHistoryPeriod, so the floor reads the same rows as
        // the reply.
        st.Bind(1, kHistoryObject)
            .Bind(2, QStringLiteral("2024-05-06 00:00:00"))
            .Bind(3, QStringLiteral("2024-05-08 23:59:59"));
        QByteArray joined;
        while (st.Step()) {
            // No separator goes before the first row, so the floor joins N rows with N − 1
            // separators, like the reply.
            if (!joined.isEmpty())
                joined += "||";
            joined += st.Utf8(0);
        }
        bytes += joined.size();
        benchmark::DoNotOptimize(joined.constData());
    }
    state.SetItemsProcessed(state.iterations() * kHistoryDays * kRecordsPerDay);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_HistoryFloor3Days)->Unit(benchmark::kMillisecond);

}  // namespace

// The default main with the console report only, with no ratio printed.
BENCHMARK_MAIN();
