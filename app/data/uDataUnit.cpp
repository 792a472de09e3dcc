/*
 * Loads the account's tables (objects, groups, report properties, help items and online
 * administrators) from the server or from offline copies into memory tables, builds the objects
 * cache from the objects table, saves help items and imports files into tables. The table loaders
 * go through LoadOrExit, which repeats FillDataFromWeb; that reads the offline copy or asks the
 * server through the URL getRequest builds, cleans the reply, loads it and stores the copy.
 * Request, ExitProcess and OfflineCopies are members the constructor sets to defaults, and every
 * server call and process exit here goes through them. doCreateUserCache reads the rows of
 * dbUsers, so the cache reflects the objects as last loaded.
 */
#include "app/data/uDataUnit.h"

#include "app/data/uOfflineData.h"
#include "app/data/uReplyTables.h"
#include "app/data/uXLSPreviewForm.h"
#include "app/net/ZelkNetLib.h"
#include "app/settings/MakerDomain.h"
#include "app/state/AppState.h"
#include "app/state/ExceptionLog.h"
#include "app/state/IProgress.h"
#include "core/base/String_Routines.h"
#include "core/ui/Dialogs.h"
#include "core/texts/uLabels.h"
#include "platform/Numbers.h"
#include "platform/ProcessWide.h"

#include <QFileInfo>
#include <cstdlib>
#include <exception>

// The process's data module: the constructor points it at the new instance and the destructor
// clears it.
TDM* DM = ProcessWide(DM, nullptr);

namespace {

using F = TFieldType;

// Text fields without a declared size hold 20 characters.
constexpr int kTextSize = 20;

// The columns of dbUsers; getRequest builds the field list of the objects request from this table.
// The cache looks its fields up by these names, so a name dropped here makes that cache field read
// empty.
const QList<TFieldDef> kUsersFields = {
    {QStringLiteral("id"), F::Integer},
    {QStringLiteral("uid"), F::String, 10},
    {QStringLiteral("gsm"), F::String, kTextSize},
    {QStringLiteral("category"), F::Integer},
    {QStringLiteral("model"), F::String, 70},
    {QStringLiteral("reg_number"), F::String, kTextSize},
    {QStringLiteral("has_gps"), F::String, 10},
    {QStringLiteral("has_voice"), F::String, 10},
    {QStringLiteral("has_data"), F::String, 10},
    {QStringLiteral("has_sms"), F::String, 10},
    {QStringLiteral("has_display"), F::String, 10},
    {QStringLiteral("has_memory"), F::String, 10},
    {QStringLiteral("has_gprs"), F::String, 10},
    {QStringLiteral("c_dt"), F::DateTime},
    {QStringLiteral("c_status"), F::Integer},
    {QStringLiteral("c_img"), F::Integer},
    {QStringLiteral("c_driver"), F::String, 40},
    {QStringLiteral("c_lat"), F::Float},
    {QStringLiteral("c_lon"), F::Float},
    {QStringLiteral("c_direction"), F::Float},
    {QStringLiteral("c_speed"), F::Float},
    {QStringLiteral("c_onoff_dt"), F::DateTime},
    {QStringLiteral("spec_new"), F::Memo},
    {QStringLiteral("c_last_gprs"), F::Memo},
    {QStringLiteral("active_services"), F::Memo},
    {QStringLiteral("local_visible_in_list"), F::Boolean},
    {QStringLiteral("cb_fuel"), F::Float},
    {QStringLiteral("cb_total_fuel"), F::Float},
    {QStringLiteral("cb_temperature_1"), F::Float},
    {QStringLiteral("cb_temperature_2"), F::Float},
    {QStringLiteral("cb_kmmeter"), F::Float},
    {QStringLiteral("cb_total_engtime"), F::Float},
    {QStringLiteral("ce_drv_remote"), F::String, 10},
    {QStringLiteral("ce_drv_name"), F::String, 100},
    {QStringLiteral("ce_drv_phone"), F::String, 50},
    {QStringLiteral("ce_termosensor_1"), F::Float},
    {QStringLiteral("ce_termosensor_2"), F::Float},
    {QStringLiteral("ce_termosensor_3"), F::Float},
    {QStringLiteral("ce_termosensor_4"), F::Float},
    {QStringLiteral("main_type"), F::Integer},
    {QStringLiteral("ce_daily_work_sec"), F::Integer},
    {QStringLiteral("ce_laststart_work_sec"), F::Integer},
    {QStringLiteral("cb_nav"), F::Integer},
};

// The columns of dbCategory, requested ordered by parent and then title.
const QList<TFieldDef> kCategoryFields = {
    {QStringLiteral("id"), F::Integer},
    {QStringLiteral("parent"), F::Integer},
    {QStringLiteral("title"), F::String, 100},
    {QStringLiteral("tip"), F::Integer},
    {QStringLiteral("send_to"), F::String, kTextSize},
    {QStringLiteral("users_order"), F::Memo},
    {QStringLiteral("local_Invisible_fields"), F::Memo},
};

// Loaded without a field list: the reply's columns fill these in order.
const QList<TFieldDef> kOnlineAdminsFields = {
    {QStringLiteral("id"), F::Integer},
    {QStringLiteral("username"), F::String, kTextSize, QStringLiteral("Потр.име")},
    {QStringLiteral("full_name"), F::String, 60, QStringLiteral("Име")},
    {QStringLiteral("new"), F::Integer},
    {QStringLiteral("online"), F::Boolean, 0, QStringLiteral("On")},
    {QStringLiteral("app_name"), F::String, 50},
    {QStringLiteral("app_ver"), F::String, 50},
    {QStringLiteral("local_application"), F::String, 50, QStringLiteral("Версия")},
    {QStringLiteral("local_lastaction"), F::String, 300, QStringLiteral("Действие")},
    {QStringLiteral("selected"), F::Boolean, 0, QStringLiteral("s")},
};

const QList<TFieldDef> kHelpFields = {
    {QStringLiteral("id"), F::Integer},
    {QStringLiteral("page"), F::String, 100},
    {QStringLiteral("anchor"), F::String, kTextSize},
};

const QList<TFieldDef> kReportsPropFields = {
    {QStringLiteral("id"), F::Integer},
    {QStringLiteral("report_name"), F::String, 50},
    {QStringLiteral("report_properties"), F::Memo},
};

const QString kOnlineAdminsRequest = QStringLiteral("?action=am_get_online_admins");
// SaveHelpItem takes any reply that contains this text anywhere as saved.
const QString kSaveHelpDone = QStringLiteral("Done.");

// The application names of the online administrators' programs, compared
// exactly, and the codes the list shows for them.
struct TApplicationCode {
    QLatin1StringView app_name;
    QLatin1StringView code;
};
constexpr TApplicationCode kApplicationCodes[] = {
    {QLatin1StringView("brindleford"), QLatin1StringView("ZR")},
    {QLatin1StringView("halvetorn"), QLatin1StringView("QK")},
};
constexpr QLatin1StringView kUnknownApplicationCode{"??"};

QString ApplicationCode(const QString& appName)
{
    for (const TApplicationCode& known : kApplicationCodes)
        if (appName == known.app_name)
            return QString(known.code);
    return QString(kUnknownApplicationCode);
}

QString DefaultRequest(const QString& url)
{
    return HttpRequest(url, QString(), QString(), true, false, false);
}

// The default ExitProcess; std::exit does not unwind the stack, so the callers' local objects are
// not destroyed.
void DefaultExitProcess(int exitCode)
{
    std::exit(exitCode);
}

// A reply made ready for a load into `table`; the rows it had to clean are
// logged under the table's name.
bool CleanReplyForLoad(const MemTable& table, QString& reply, int fieldCount)
{
    QStringList cleaned;
    // False means the reply cannot be loaded into the table; the reply is then left unloaded. Each
    // row the cleaner had to repair is logged, e.g. "Table dbUsers, <row>".
    if (!CleanTableReply(reply, fieldCount, cleaned))
        return false;
    for (const QString& row : std::as_const(cleaned))
        AppendExceptionLog(QStringLiteral("Table ") + table.TableName() + QStringLiteral(", ") + row);
    return true;
}

}  // namespace

// Splits items on "::" and each item's fields on "|" as id|title|icon|crit; a missing or
// non-numeric number reads 0. Example: "3|Fuel|7|x::5|Temp" gives {3, Fuel, 7, x}, then {5, Temp,
// 0, empty}, then the end marker.
TServiceItems ParseNumberedItems(const QString& text)
{
    TServiceItems items{};
    QString rest = text;
    int i = 0;
    // Stops after kMaxServices items, so the marker goes at index kMaxServices at most; an empty
    // text leaves the marker at index 0.
    for (; !rest.isEmpty() && i < kMaxServices; ++i) {
        QString item = ExtractToken(rest, QStringLiteral("::"));
        TService& service = items[static_cast<size_t>(i)];
        service.id = StrToIntDef(ExtractToken(item, QStringLiteral("|")), 0);
        service.title = ExtractToken(item, QStringLiteral("|"));
        service.icon = StrToIntDef(ExtractToken(item, QStringLiteral("|")), 0);
        service.crit = ExtractToken(item, QStringLiteral("|"));
    }
    // The entry after the last parsed one is the end marker, with -1 numbers and empty texts.
    items[static_cast<size_t>(i)] = TService{-1, -1, QString(), QString()};
    return items;
}

// Every table is owned by this object through its QObject parent.
TDM::TDM(QObject* parent)
    : QObject(parent),
      dbUsers(new MemTable(QStringLiteral("dbUsers"), kUsersFields, this)),
      dbCategory(new MemTable(QStringLiteral("dbCategory"), kCategoryFields, this)),
      dbReportsProp(new MemTable(QStringLiteral("dbReportsProp"), kReportsPropFields, this)),
      Request(DefaultRequest),
      ExitProcess(DefaultExitProcess),
      OfflineCopies{SaveOfflineData, LoadOfflineData},
      memOnlineAdmins(new MemTable(QStringLiteral("memOnlineAdmins"), kOnlineAdminsFields, this)),
      HelpTable(new MemTable(QStringLiteral("HelpTable"), kHelpFields, this))
{
    setObjectName(QStringLiteral("DM"));
    // The online column shows "*" for true and nothing for false.
    memOnlineAdmins->FieldByName(QStringLiteral("online")).SetOnGetText(memOnlineAdminsonlineGetText);
    DM = this;
}

// Cleared only while it still points here, so a module created later keeps its own registration.
TDM::~TDM()
{
    if (DM == this)
        DM = nullptr;
}

// The module's own progress window when one is set, otherwise the global one.
IProgress* TDM::ProgressWindow() const
{
    return Progress ? Progress : GlobalProgress();
}

// Each request's field list comes from its table's definition; any other name gives an empty
// request.
QString TDM::getRequest(const QString& req) const
{
    if (req == QLatin1String("help"))
        return QStringLiteral("?action=ab_get_help_items&where=1&fields=") + MemTableFieldList(*HelpTable);
    if (req == QLatin1String("users"))
        return QStringLiteral("?action=ab_get_users&orderby=model&fields=") + MemTableFieldList(*dbUsers);
    if (req == QLatin1String("category"))
        return QStringLiteral("?action=ab_get_category&orderby=parent,title&fields=") +
               MemTableFieldList(*dbCategory);
    return QString();
}

bool TDM::FillDataFromWeb(MemTable& ds, const QString& url, const QString& lblOnGet,
                          const QString& lblOnAdd, const QString& fldsST, bool saveOffline,
                          const QString& offlineFN)
{
    // The closer is held until the method returns, whichever path it takes.
    IProgress* progress = ProgressWindow();
    const TProgressCloser closer(progress);
    if (progress && !lblOnGet.isEmpty())
        progress->ShowMessageMy(lblOnGet, 0, 0, false);

    QString reply;
    const bool offline = MainState.offline;
    // Offline, the reply comes only from the copy named by offlineFN; online, only from the
    // server.
    if (offline) {
        // A load without a copy of its own reads nothing, not the folder.
        if (!offlineFN.isEmpty() && !OfflineCopies.load(offlineFN, reply))
            return false;
    } else {
        reply = Request(url);
        if (reply == kErrorReply)
            return false;
        // Only a server reply is unescaped; the copy is saved from the reply after this and after
        // cleaning, so an offline copy is read back already decoded.
        reply.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    }
    // A page of a proxy or a refusal in place of the table must neither
    // replace the rows nor the offline copy.
    // With a field list the reply holds the listed fields, else all of them.
    const int fieldCount = fldsST.isEmpty() ? ds.FieldCount() : static_cast<int>(fldsST.count(u',')) + 1;
    if (!CleanReplyForLoad(ds, reply, fieldCount))
        return false;

    LoadTableFromText(ds, reply, lblOnAdd, fldsST, progress, true, true);
    // A copy that cannot be written is logged where it failed; the table is loaded.
    if (!offline && saveOffline && !offlineFN.isEmpty())
        OfflineCopies.save(offlineFN, reply);
    return true;
}

// Asks again after every failed load; any answer other than Retry calls ExitProcess(0). The false
// return is reached only if ExitProcess comes back. Loads always request every field and ask for
// the offline copy to be saved.
bool TDM::LoadOrExit(MemTable& ds, const QString& url, const QString& lblOnGet, const QString& lblOnAdd,
                     const QString& offlineFN)
{
    while (!FillDataFromWeb(ds, url, lblOnGet, lblOnAdd, QString(), true, offlineFN)) {
        const TModalResult answer = GuardedMessageDlg(ApplicationTexts().label_IncorrectInformationFromServer(),
                                                      mtError, {mbAbort, mbRetry});
        if (answer != mrRetry) {
            // The program cannot go on without its tables.
            ExitProcess(0);
            return false;
        }
    }
    return true;
}

// The offline copy of the objects is the user name followed by ".usrs".
bool TDM::GetAvailableUsers()
{
    const TApplicationTexts& texts = ApplicationTexts();
    if (!LoadOrExit(*dbUsers, getRequest(QStringLiteral("users")),
                    texts.label_uDataUnit_PleaseWaitWhileLoadingObjects(),
                    texts.label_uDataUnit_PleaseWaitWhileLoadingLocalObjects(),
                    MainState.crusername + QStringLiteral(".usrs")))
        return false;
    if (MainState.offline)
        MarkObjectsOffline();
    return true;
}

// Sets every row's status to -1 and its speed and direction to 0; the cursor ends past the last
// row.
void TDM::MarkObjectsOffline()
{
    TField& status = dbUsers->FieldByName(QStringLiteral("c_status"));
    TField& speed = dbUsers->FieldByName(QStringLiteral("c_speed"));
    TField& direction = dbUsers->FieldByName(QStringLiteral("c_direction"));
    dbUsers->DisableControls();
    for (dbUsers->First(); !dbUsers->Eof(); dbUsers->Next()) {
        dbUsers->Edit();
        status.SetAsInteger(-1);
        speed.SetAsFloat(0);
        direction.SetAsFloat(0);
        dbUsers->Post();
    }
    dbUsers->EnableControls();
}

bool TDM::GetAvailableCategory()
{
    const TApplicationTexts& texts = ApplicationTexts();
    return LoadOrExit(*dbCategory, getRequest(QStringLiteral("category")),
                      texts.label_uDataUnit_PleaseWaitWhileLoadingGroups(),
                      texts.label_uDataUnit_PleaseWaitWhileLoadingLocalGroups(),
                      MainState.crusername + QStringLiteral(".grps"));
}

// No offline copy name is given, so offline this load reads nothing and online nothing is saved.
bool TDM::GetReportValues()
{
    return LoadOrExit(*dbReportsProp,
                      QStringLiteral("?action=ab_get_report_properties&fields=") + MemTableFieldList(*dbReportsProp),
                      ApplicationTexts().label_uDataUnit_PleaseWaitWhileLoadingReportProperties(), QString(),
                      QString());
}

// Nothing is done offline or when the proxy's remote server is the maker's server.
void TDM::GetOnlineAdmins()
{
    if (MainState.offline ||
        IsMakerServer(RequestContext.MyProxy.remote_server, MakerDomainSetting()))
        return;
    QString reply = Request(kOnlineAdminsRequest);
    // A failed or unusable reply leaves the table's previous rows, which the loop below still
    // rewrites.
    if (reply != kErrorReply && CleanReplyForLoad(*memOnlineAdmins, reply, memOnlineAdmins->FieldCount()))
        LoadTableFromText(*memOnlineAdmins, reply, QString(), QString(), nullptr, true, true);

    TField& selected = memOnlineAdmins->FieldByName(QStringLiteral("selected"));
    TField& appName = memOnlineAdmins->FieldByName(QStringLiteral("app_name"));
    TField& appVer = memOnlineAdmins->FieldByName(QStringLiteral("app_ver"));
    TField& application = memOnlineAdmins->FieldByName(QStringLiteral("local_application"));
    memOnlineAdmins->DisableControls();
    for (memOnlineAdmins->First(); !memOnlineAdmins->Eof(); memOnlineAdmins->Next()) {
        memOnlineAdmins->Edit();
        selected.SetAsBoolean(false);
        application.SetAsString(ApplicationCode(appName.AsString()) + u' ' + appVer.AsString());
        memOnlineAdmins->Post();
    }
    memOnlineAdmins->EnableControls();
    // Leaves the cursor on the first row.
    memOnlineAdmins->First();
}

QString TDM::memOnlineAdminsonlineGetText(const TFieldValue& value)
{
    return value.AsBoolean() ? QStringLiteral("*") : QString();
}

void TDM::doCreateUserCache()
{
    // The old cache is destroyed before the new one is allocated, so the two are never held
    // together.
    UsersCache.reset();
    UsersCache = std::make_unique<TUsersDataObject>(dbUsers->RecordCount());
    bool warnings = false;
    TField& services = dbUsers->FieldByName(QStringLiteral("active_services"));
    // The cache's fields are looked up by name once for the whole rebuild, not once per row.
    const TUsersCacheFields fields(*dbUsers);
    // k is the row's position, so cache entry k belongs to row k. It also advances for a row that
    // throws, which keeps the later rows in step.
    int k = 0;
    dbUsers->DisableControls();
    for (dbUsers->First(); !dbUsers->Eof(); dbUsers->Next(), ++k) {
        try {
            UsersCache->doCreateSingleUserCache(k, fields);
            // Read where it lies: only whether there is one counts.
            if (!dbUsers->KeepText(k, services.Index()).IsEmpty())
                warnings = true;
        } catch (const std::exception& e) {
            // One object that cannot be cached must not cost the others theirs.
            AppendExceptionLog(QStringLiteral("Objects cache, row ") + IntToStr(k) + QStringLiteral(": ") +
                               QString::fromUtf8(e.what()));
        }
    }
    dbUsers->EnableControls();
    // True when at least one row has any active services text.
    warningsNeeded_ = warnings;
}

// Loads the help items with neither an offline copy nor a saved one. Unlike LoadOrExit, an answer
// other than Retry only returns false.
bool TDM::LoadHelp()
{
    const TApplicationTexts& texts = ApplicationTexts();
    while (!FillDataFromWeb(*HelpTable, getRequest(QStringLiteral("help")),
                            texts.label_message_LoadingInfo() + QStringLiteral(" [Help]"), QString(), QString(),
                            false, QString())) {
        if (GuardedMessageDlg(QStringLiteral("HelpSystem Problem - ") + texts.label_IncorrectInformationFromServer(),
                              mtError, {mbAbort, mbRetry}) != mrRetry)
            return false;
    }
    return true;
}

// Sends the current help row's page, anchor and id, URL-encoded. The same request is repeated
// while the user answers Retry, and each failure shows the reply in the message.
bool TDM::SaveHelpItem()
{
    const QString url = QStringLiteral("?action=ab_set_help_item&page=") +
                        UrlEncode(HelpTable->FieldByName(QStringLiteral("page")).AsString()) +
                        QStringLiteral("&anchor=") +
                        UrlEncode(HelpTable->FieldByName(QStringLiteral("anchor")).AsString()) +
                        QStringLiteral("&id=") + UrlEncode(HelpTable->FieldByName(QStringLiteral("id")).AsString());
    for (;;) {
        const QString reply = Request(url);
        if (reply.contains(kSaveHelpDone))
            return true;
        if (GuardedMessageDlg(Format(ApplicationTexts().label_uEditHistoryEvent_DataCannotBeSaved_NewTry(), {reply}),
                              mtError, {mbAbort, mbRetry}) != mrRetry)
            return false;
    }
}

TCategoryTree TDM::FillTree() const
{
    // Builds the group tree from dbCategory, with the main group's label as its root text.
    return ::FillTree(*dbCategory, ApplicationTexts().label_uDataUnit_MainGroup());
}

QString TDM::findFieldInTable(const MemTable& kbmSrcData, const QString& names, bool isPart) const
{
    return ::findFieldInTable(kbmSrcData, names, isPart);
}

// A load result of 1 opens the preview dialog, and only its acceptance counts as loaded. A result
// of 2 counts as loaded without the dialog; any other result fails.
bool TDM::fileToMemTable_NEW(MemTable& kbmSrcData, const QString& loadfile, const TLoadFileOptions& opt)
{
    TXLSPreviewForm form;
    form.Progress = Progress;
    form.reqFlds = opt.reqFlds;
    form.reqFldsErr = opt.reqFldsErr;
    form.coloredFields = opt.coloredFields;
    form.csvsource = opt.csvsource;
    switch (form.doLoadFile(&kbmSrcData, loadfile)) {
    case 1:
        return form.exec() == QDialog::Accepted;
    case 2:
        return true;
    default:
        return false;
    }
}

// Reads the file into a separate table named like the target, and the target is replaced only once
// everything has succeeded, so any failure leaves kbmSrcData as it was.
bool TDM::fileToMemTable_OLD(MemTable& kbmSrcData, const QString& loadfile, const QString& reqFlds,
                             const QString& reqFldsErr)
{
    const TImportKind kind = ImportKindOf(loadfile);
    if (kind == TImportKind::None)
        return false;
    IProgress* progress = ProgressWindow();
    TProgressCloser closer(progress);
    MemTable loaded(kbmSrcData.TableName());
    QString error;
    // Shows reqFldsErr only when it is not empty; the check fails either way.
    const auto requiredPresent = [&] {
        if (CheckRequiredFields(loaded, reqFlds).ok)
            return true;
        if (!reqFldsErr.isEmpty())
            GuardedMessageDlg(reqFldsErr, mtError, {mbOK});
        return false;
    };
    if (kind == TImportKind::Text) {
        QByteArray bytes;
        if (!ReadImportFile(loadfile, TSheetLimits(), bytes, error)) {
            GuardedMessageDlg(error, mtError, {mbOK});
            return false;
        }
        bool utf8 = false;
        const QString text = DecodeImportText(bytes, utf8);
        // The line count taken from the raw bytes sets the bar's range before decoding.
        const int lines = static_cast<int>(bytes.count('\n'));
        // Frees the raw bytes once the text is decoded.
        bytes.clear();
        if (progress)
            progress->ShowMessageMy(QStringLiteral("Зарежда информацията."), 0, lines, false);
        // The bar stands at the line of the record read; the header is line 1.
        const auto onRecord = [progress](int done) {
            if (progress)
                progress->UpdateProgress(done + 1);
        };
        if (!DirectTextToTable(text, QFileInfo(loadfile).fileName(), loaded, error, TSheetLimits(), onRecord)) {
            GuardedMessageDlg(error, mtError, {mbOK});
            return false;
        }
        if (!requiredPresent())
            return false;
    } else {
        TWorkbookData workbook;
        if (progress)
            progress->ShowMessageMy(QStringLiteral("Зареждане на структурата."), 0, 0, false);
        if (!ReadSheetFile(loadfile, workbook, error)) {
            GuardedMessageDlg(error, mtError, {mbOK});
            return false;
        }
        // The columns come from the first sheet's header alone; the rows are
        // read once they hold the required columns.
        TWorkbookData header;
        if (!workbook.sheets.isEmpty())
            header.sheets << TSheetData{workbook.sheets.first().name, workbook.sheets.first().rows.mid(0, 1)};
        DirectWorkbookToTable(header, loaded, error);
        if (!requiredPresent())
            return false;
        int rows = 0;
        for (const TSheetData& sheet : std::as_const(workbook.sheets))
            rows += static_cast<int>(std::max<qsizetype>(0, sheet.rows.size() - 1));
        if (progress)
            progress->ShowMessageMy(QStringLiteral("Зареждане на информацията."), 0, rows, false);
        if (!DirectWorkbookToTable(workbook, loaded, error, TSheetLimits(), [progress](int done) {
                if (progress)
                    progress->UpdateProgress(done);
            })) {
            GuardedMessageDlg(QStringLiteral("Cannot import %1: %2").arg(loadfile, error), mtError, {mbOK});
            return false;
        }
    }
    // The target receives the loaded table only after all reads and checks above have passed.
    ReplaceTableWith(kbmSrcData, loaded);
    return true;
}
