#pragma once
// The data module: the in-memory tables of the account's data as the server
// sent it (objects, categories, online administrators, help items, report
// properties), the requests that fill them, the objects cache rebuilt from the
// objects table, and the category tree. Created by the program entry right
// after the main window; every request blocks the GUI thread while the
// progress window shows what it waits for.

#include "app/data/CategoryTree.h"
#include "app/data/TableReply.h"
#include "app/data/UsersDataObject.h"
#include "platform/MemTable.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class IProgress;
struct TLoadFileOptions;

// One active service of an object, drawn by the object list.
struct TService {
    int id = 0;
    int icon = 0;
    QString title;
    QString crit;
};
constexpr int kMaxServices = 20;
// The services of an object, then the end marker {id -1, icon -1}.
using TServiceItems = std::array<TService, kMaxServices + 1>;

// Reads "id|title|icon|crit::id|title|icon|crit..." (at most 20 items; an
// unreadable number is 0) and puts the end marker after the last one read.
TServiceItems ParseNumberedItems(const QString& text);


// Where the objects and categories replies are kept for an offline start:
// the offline copies of the current server and user unless a test puts
// recorders here. `load` gives false for a copy that cannot be read; a
// missing copy is an empty text.
struct TOfflineCopies {
    std::function<bool(const QString& fn, const QString& data)> save;
    std::function<bool(const QString& fn, QString& data)> load;
};

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    // One table load: the request (or, offline, the offline copy) and the
    // table filled from the reply. False, with the table as it was and no
    // offline copy written, when the server failed or did not send a table
    // (CleanTableReply). A table whose rows held characters no table holds
    // loads cleaned, is stored so as its offline copy, and the exception log
    // names the rows.
    bool FillDataFromWeb(MemTable& ds, const QString& url, const QString& lblOnGet,
                         const QString& lblOnAdd, const QString& fldsST, bool saveOffline,
                         const QString& offlineFN);
    // The request text for "help", "users" or "category"; empty for any other word.
    QString getRequest(const QString& req) const;

    // Loads that offer Abort and Retry on failure; Abort ends the process with
    // exit code 0 once the dialog has returned. True when the table is loaded.
    bool GetAvailableUsers();
    bool GetAvailableCategory();
    bool GetReportValues();
    // Silent: a failure keeps the previous rows. Skipped offline and for the
    // maker's own servers.
    void GetOnlineAdmins();
    // Rebuilds the objects cache from dbUsers.
    void doCreateUserCache();
    // Help items: Abort gives up (false) and the program goes on.
    bool LoadHelp();
    // Sends the current help item until the server answers "Done."; false
    // when the user stops.
    bool SaveHelpItem();
    // The category tree of dbCategory under the main group.
    TCategoryTree FillTree() const;

    // A text file or workbook into the table, through the preview window: true
    // when the window closed with OK or its only sheet was taken over at once.
    // A file that cannot be read is reported with its name and the table keeps
    // its rows.
    bool fileToMemTable_NEW(MemTable& kbmSrcData, const QString& loadfile, const TLoadFileOptions& opt);
    // The direct import: the table takes the file's columns and rows when the
    // file is read and has its required columns; otherwise it is left as it
    // was and the result is false.
    bool fileToMemTable_OLD(MemTable& kbmSrcData, const QString& loadfile, const QString& reqFlds,
                            const QString& reqFldsErr);
    // The first field of the table whose name holds one of the "|"-names.
    QString findFieldInTable(const MemTable& kbmSrcData, const QString& names, bool isPart = false) const;

    // Display text of memOnlineAdmins.online: "*" when set.
    static QString memOnlineAdminsonlineGetText(const TFieldValue& value);

    MemTable* dbUsers;
    MemTable* dbCategory;
    MemTable* dbReportsProp;
    // The administrators online now (GetOnlineAdmins).
    MemTable& OnlineAdmins() const { return *memOnlineAdmins; }
    // The help items (LoadHelp); the current one is what SaveHelpItem sends.
    MemTable& HelpItems() const { return *HelpTable; }

    // The objects cache of the last rebuild; null before the first one.
    std::unique_ptr<TUsersDataObject> UsersCache;
    // Some object of the last rebuild has active services: the warnings
    // would be needed.
    bool WarningsNeeded() const { return warningsNeeded_; }

    // Where the requests go: the request layer, unless a test puts a fake here.
    std::function<QString(const QString& url)> Request;
    // Ends the process after a load was aborted: exits at once unless the
    // program entry puts its own ending here (it closes the main window
    // first). Tests put a recorder here; when it returns, the load returns
    // false.
    std::function<void(int exitCode)> ExitProcess;
    TOfflineCopies OfflineCopies;
    // The progress window; null means the global one (the shell's progress
    // window when none is registered).
    IProgress* Progress = nullptr;

private:
    MemTable* memOnlineAdmins;
    MemTable* HelpTable;
    bool warningsNeeded_ = false;

    IProgress* ProgressWindow() const;
    bool LoadOrExit(MemTable& ds, const QString& url, const QString& lblOnGet, const QString& lblOnAdd,
                    const QString& offlineFN);
    void MarkObjectsOffline();
};

// The data module of the run.
extern TDM* DM;
