// COvComServerExp: the database-management actions.
#include "OvComServer/OvComServerExp.h"

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/Number.h"
#include "OrvoPlatform/core/Path.h"
#include "OvAppDBAMod/IAccessJetEngine.h"
#include "OvAppGuiMod/pages/IGuiClientObject.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvComClient/services/ISQLBuilder.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComServer/ISQLServer.h"
#include "OvComServer/OvAppSQLServer.h"
#include "OvComServer/OvComServer.h"

namespace {

// One row of the action table: the slot in m_table, the name a caller invokes the action by, and
// the method that runs it.
struct ActionEntry {
    int index;
    const wchar_t* name;
    CString (COvComServerExp::*action)(const wchar_t*);
};

// Each index is written unchecked into m_table by the constructor, so it must be unique and below
// kTableSize. The table has to stay constant-initialised: the service object is a global of
// another source file, and its constructor may run before the dynamic initialisers of this one.
const ActionEntry kActions[] = {
    {0, L"CallConnectAppDatabase", &COvComServerExp::CallConnectAppDatabase},
    {1, L"CallCreateAppDatabase", &COvComServerExp::CallCreateAppDatabase},
    {2, L"CallCreateAppDBTable", &COvComServerExp::CallCreateAppDBTable},
    {3, L"CallDropAppDBTable", &COvComServerExp::CallDropAppDBTable},
    {4, L"CallRenameAppDBTable", &COvComServerExp::CallRenameAppDBTable},
    {5, L"CallCreateTableField", &COvComServerExp::CallCreateTableField},
    {6, L"CallDeleteTableField", &COvComServerExp::CallDeleteTableField},
    {7, L"CallAlterTableField", &COvComServerExp::CallAlterTableField},
    {8, L"CallCompactAccessDBFile", &COvComServerExp::CallCompactAccessDBFile},
    {9, L"CallBackupAccessDBFile", &COvComServerExp::CallBackupAccessDBFile},
    {10, L"CallCreateKeyedIndexes", &COvComServerExp::CallCreateKeyedIndexes},
};

// The user parameters that hold the application database's settings.
const wchar_t* const kSettingNames[] = {
    L"DatabaseType", L"UseConnectionStr", L"DBConnectionStr", L"DBFilePath", L"DBHost",
    L"DatabaseName", L"DatabasePort",     L"DBUserName",      L"DBUserPswd", L"DBCharset"};

// Null without an application or when the application gives no host, so callers test it before
// showing a dialog. An action that cannot ask the user then stops as if the user had cancelled.
IGuiHost* Host() {
    IOXWinApp* app = GetAppInterface();
    return app ? app->GetGuiHost() : nullptr;
}

CString AppTitle() {
    ILanguagePackage* package = GetLanguagePackage();
    return package ? package->GetAppTitle() : CString();
}

// The text goes in as the argument of "%s", not as the format itself, so a percent sign in a
// database error or a path is shown as it is. Without a language package nothing is shown.
void ErrorBox(HWND owner, const CString& text) {
    if (ILanguagePackage* package = GetLanguagePackage())
        package->ShowErrorBox(owner, L"%s", text);
}

// The short answer of an action: "1" for done, "0" for cancelled or not fully done. Failures with
// a message are returned as a COXXMLReturnError document instead, and some paths return empty
// text.
CString ResultDoc(const wchar_t* result) {
    COXXMLResult doc;
    doc.AddRootParam(L"PAM_RESULT", result);
    return doc.GetDoc();
}

CString IntText(int value) {
    CString text;
    text.Format(L"%d", value);
    return text;
}

// The settings last kept by WriteUserParams, under the same names. Without an application they are
// those of a default DBCONNINFO.
DBCONNINFO SettingsFromUserParams() {
    DBCONNINFO info;
    IOXWinApp* app = GetAppInterface();
    if (!app)
        return info;
    // The default is empty text, so a parameter that was never set goes through TextToInt as empty
    // text for the three numeric fields.
    auto text = [app](const wchar_t* name) { return app->GetAppUserParam(name, L""); };
    info.DatabaseType = TextToInt(text(L"DatabaseType"));
    info.UseConnectionStr = TextToInt(text(L"UseConnectionStr"));
    info.DBConnectionStr = text(L"DBConnectionStr");
    info.DBFilePath = text(L"DBFilePath");
    info.DBHost = text(L"DBHost");
    info.DatabaseName = text(L"DatabaseName");
    info.DatabasePort = TextToInt(text(L"DatabasePort"));
    info.DBUserName = text(L"DBUserName");
    info.DBUserPswd = text(L"DBUserPswd");
    info.DBCharset = text(L"DBCharset");
    return info;
}

// Stores all ten settings, so fields that the chosen kind of database does not use replace the
// earlier values too and no mixture of old and new settings remains.
void WriteUserParams(const DBCONNINFO& info) {
    IOXWinApp* app = GetAppInterface();
    if (!app)
        return;
    // The values pair with kSettingNames by position: the port is seventh in both. The loop below
    // runs over the names, so a name added there without a value here would read past the end of
    // this array.
    const CString values[] = {IntText(info.DatabaseType),
                              IntText(info.UseConnectionStr),
                              info.DBConnectionStr,
                              info.DBFilePath,
                              info.DBHost,
                              info.DatabaseName,
                              IntText(info.DatabasePort),
                              info.DBUserName,
                              info.DBUserPswd,
                              info.DBCharset};
    for (size_t i = 0; i < std::size(kSettingNames); ++i)
        app->SetAppUserParam(kSettingNames[i], values[i]);
    // Kept at once, and shown so on the parameter page.
    app->WriteAppConfigParam();
}

// The settings of "PAM_OPENDBCONNDLG"'s source; 0 when the user cancelled.
int ReadSettings(ISysActInstContext& context, DBCONNINFO& info) {
    // Three sources: 0 edits the current settings in a dialog, 1 lets the user pick an existing
    // database file, and any other value takes everything from the act's parameters without
    // asking.
    int mode = context.GetIntParam(L"PAM_OPENDBCONNDLG", 1);
    if (mode == 0) {
        info = SettingsFromUserParams();
        IGuiClientObject* gui = GetGuiClient();
        // The dialog edits info in place, so the values just read from the user parameters are
        // what it starts from. A missing gui client counts as a cancel.
        return gui && gui->EditDBConnectInfo(&info, 1, context.GetParam(L"PAM_INITRESSQLWHERE", 1)) ? 1 : 0;
    }
    if (mode == 1) {
        IGuiHost* host = Host();
        CString file =
            host ? host->ChooseFileToOpen(nullptr, L"", context.GetParam(L"PAM_DBFILEFILTER", 1)) : CString();
        if (file.IsEmpty())
            return 0;
        // Starts from blank settings so that no host, user or connection text of an earlier
        // database stays beside the chosen file; only the kind and the path are set.
        info = DBCONNINFO();
        info.DatabaseType = context.GetIntParam(L"PAM_DATABASETYPE", 1);
        info.DBFilePath = file;
        return 1;
    }
    // In this mode the database kind comes from "PAM_DATABASETYPEX", while the file mode above and
    // the creation of a file read "PAM_DATABASETYPE". Nothing is checked here; wrong settings show
    // up when ConnectOrKeep tries them.
    info = DBCONNINFO();
    info.DatabaseType = context.GetIntParam(L"PAM_DATABASETYPEX", 1);
    info.UseConnectionStr = context.GetIntParam(L"PAM_DBCONNMETHOD", 1);
    info.DBConnectionStr = context.GetParam(L"PAM_DBCONNSTR", 1);
    info.DBFilePath = context.GetParam(L"PAM_DBFILEPATH", 1);
    info.DBHost = context.GetParam(L"PAM_DBSERVER", 1);
    info.DatabasePort = context.GetIntParam(L"PAM_DBSERVERPORT", 1);
    info.DatabaseName = context.GetParam(L"PAM_DATABASENAME", 1);
    info.DBUserName = context.GetParam(L"PAM_DBUSERNAME", 1);
    info.DBUserPswd = context.GetParam(L"PAM_DBUSERPSWD", 1);
    info.DBCharset = context.GetParam(L"PAM_DBCHARSET", 1);
    return 1;
}

// The logged-on user leaves the database connected before it is let go (a switch), so it does not
// show the user on line there for good; once only, whatever disconnects first.
void LeaveDatabase() {
    if (IPowerClient* power = GetPowerClient())
        power->LeaveAppDatabase();
}

// Keeps the settings and connects them; when that fails the settings in use before are kept again
// and connected again, so neither this run nor the next start is left on settings that do not
// connect. True when the new settings connected. While the database in use is still connected
// (connected), a server that does not connect changes nothing: the user is not taken out of it.
bool ConnectOrKeep(ISQLServer& service, const DBCONNINFO& info, const DBCONNINFO& before, CString& error,
                   bool connected = true) {
    // The trial of the settings belongs to the module's own service class, not to ISQLServer. With
    // another implementation the cast gives null, and the settings are first tried by the real
    // connect below.
    auto* own = dynamic_cast<COvAppSQLServer*>(&service);
    if (connected && own && !own->TryServerSettings(info, &error))
        return false;
    // The order matters: the user leaves while the old database can still be written to, then the
    // new settings are stored, and only then does the service connect.
    LeaveDatabase();
    WriteUserParams(info);
    if (service.ConnectAppDatabase(&error))
        return true;
    WriteUserParams(before);
    // No error text is taken here, so the caller still gets the reason why the new settings failed
    // and not the outcome of going back.
    if (!service.ConnectAppDatabase(nullptr)) {
        g_AppLogger.LogError(L"The database in use before could not be connected again:DBTYPE=%d,DBCONN=%s",
                             before.DatabaseType, COXStringHelper::DBConnToString(before));
        return false;
    }
    // Back where it was: the user is taken there again.
    if (IPowerClient* power = GetPowerClient()) {
        // A text of its own, for the same reason: error keeps the failure of the new settings. A
        // user who cannot be taken back is only logged, as the result is false either way.
        CString again;
        if (!power->FollowAppDatabase(&again))
            g_AppLogger.LogError(L"The user was not taken again into the database in use before:%s", again);
    }
    return false;
}

// A gathering run writes into whatever database is connected, so no switch, compaction or backup
// (each lets the database go for a while; a compaction writes its copy back over the file) while
// one goes on: the spider module keeps the run-time parameter "SPIDER_RUNSTATUS" at 3 then.
bool IsGathering() {
    // Without an application there is no run-time parameter to read, which counts as no run going
    // on.
    IOXWinApp* app = GetAppInterface();
    return app && TextToInt(app->GetAppRunTimeParam(L"SPIDER_RUNSTATUS")) == 3;
}

CString GatheringText() {
    return LoadModuleString(L"ID_COMSERVER_SWITCHWHILEGATHER",
                            L"正在采集，请先停止采集再切换、压缩或备份数据库");
}

// The refusal of a switch while a run gathers: an error document, its box shown unless silenced;
// empty text when the switch may go on.
CString RefuseWhileGathering(ISysActInstContext& context) {
    // Callers test the returned text: a non-empty document is handed back at once, before any
    // settings are read or dialogs opened. The document carries the message even when
    // "PAM_SILENCE" keeps the box away.
    if (!IsGathering())
        return CString();
    const CString message = GatheringText();
    if (!context.GetIntParam(L"PAM_SILENCE", 1))
        ErrorBox(context.GetCurWnd(), message);
    return COXXMLReturnError(0, message).GetDoc();
}

// The rights and then the open windows follow the database just connected: empty text, or an
// error document (its box shown unless silenced) when the logged-on user is not taken into it.
CString FollowDatabase(ISysActInstContext& context) {
    IPowerClient* power = GetPowerClient();
    CString error;
    // Without a permission client there is no user to move, which counts as taken. The call comes
    // before the windows are told, so that they refresh under the rights of the new database.
    const bool taken = !power || power->FollowAppDatabase(&error);
    // The windows are told even when the user was not taken over, because the connected database
    // has changed in both cases.
    if (IGuiClientObject* gui = GetGuiClient())
        gui->ActInvoke(L"CallAppDatabaseChanged", L"");
    if (taken)
        return CString();
    // A refusal without a reason gets a general text. It is read from the client's section
    // "APPCOMCLIENT", so LoadModuleString, which looks only in this module's section, is not used.
    if (error.IsEmpty())
        error = GetLanguageText(L"ID_POWERCLIENT_USERNOTINDB", L"当前用户不在新连接的数据库中，请重新登录",
                                L"APPCOMCLIENT");
    if (!context.GetIntParam(L"PAM_SILENCE", 1))
        ErrorBox(context.GetCurWnd(), error);
    return COXXMLReturnError(0, error).GetDoc();
}

// Lets go of the application database: empty settings, every pooled connection released.
void Disconnect(ISQLServer& service) {
    // The settings are emptied before the pool is released. Callers that want the database back
    // must therefore read the settings with GetAppDBConnInfo before calling this, as
    // DoCompactAccessDBFile does with kept.
    DBCONNINFO empty;
    service.SetAppDBConnInfo(0, &empty);
    if (auto* own = dynamic_cast<COvAppSQLServer*>(&service))
        own->ReleaseAllConnections();
}

// The counterpart of Disconnect: puts the kept settings into the service and connects them. They
// are taken by value because the service is given a non-const pointer, which leaves the caller's
// copy as it was. The user parameters are not touched, since the settings themselves did not
// change.
void Reconnect(ISQLServer& service, DBCONNINFO kept) {
    service.SetAppDBConnInfo(0, &kept);
    CString error;
    service.ConnectAppDatabase(&error);
}

// Engines are given back through Release and not deleted; as the deleter of EnginePtr this covers
// early returns and exceptions alike. unique_ptr does not call it for a null engine.
struct EngineRelease {
    void operator()(IAccessJetEngine* engine) const { engine->Release(); }
};
using EnginePtr = std::unique_ptr<IAccessJetEngine, EngineRelease>;

// Null when there is no application, the object cannot be made or it is of another type. An object
// that fails the cast is deleted here because nobody else owns it yet; a fitting one belongs to
// the returned pointer.
EnginePtr NewAccessEngine() {
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(1041) : nullptr;
    auto* engine = dynamic_cast<IAccessJetEngine*>(object);
    if (!engine)
        delete object;
    return EnginePtr(engine);
}

// The first name of the list that is missing or not a plain SQL name shows its box; 0 then.
int CheckNames(ISysActInstContext& context,
               std::initializer_list<std::pair<CString, std::pair<const wchar_t*, const wchar_t*>>> names) {
    // The list is checked in order and stops at the first bad name, so the user sees one box at a
    // time. Empty and malformed names share the text given with the name. With an empty old name
    // and a bad new name, for example, only the old name's text appears.
    for (const auto& [name, text] : names) {
        if (name.IsEmpty() || !COXStringHelper::IsSQLName(name)) {
            ErrorBox(context.GetCurWnd(), LoadModuleString(text.first, text.second));
            return 0;
        }
    }
    return 1;
}

// Runs a table or column change on the service; its text in a box when it fails.
void RunChange(ISysActInstContext& context, const std::function<int(ISQLServer&, CString&)>& change) {
    // The change returns non-zero for success and fills error otherwise. Without a service nothing
    // runs and nothing is shown. CheckNames comes first in each caller, so only plain SQL names
    // reach the change.
    ISQLServer* service = GetSQLServer();
    if (!service)
        return;
    CString error;
    if (!change(*service, error))
        ErrorBox(context.GetCurWnd(), error);
}

// Letter case is ignored, so two paths that differ only in case count as one file and are refused
// as source and destination.
bool SamePath(const CString& a, const CString& b) {
    return a.CompareNoCase(b) == 0;
}

// Copies from over to through a copy beside it and a rename; false with the reason.
bool ReplaceThroughCopy(const CString& from, const CString& to, CString& reason) {
    std::error_code code;
    std::filesystem::path target = ToFsPath(to);
    std::filesystem::path temporary = target;
    // The copy lies in the target's own folder, so the rename stays within one file system and
    // puts the finished file in place in one step. The target keeps its old content until the copy
    // is complete.
    temporary += ".orvo-new";
    // Clears what an interrupted run may have left: copy_file without an overwrite option fails
    // when its destination exists.
    std::filesystem::remove(temporary, code);
    if (!std::filesystem::copy_file(ToFsPath(from), temporary, code)) {
        reason = CString::FromUtf8(code.message());
        return false;
    }
    std::filesystem::rename(temporary, target, code);
    if (code) {
        reason = CString::FromUtf8(code.message());
        // This call overwrites code, which is why the reason is taken from it first.
        std::filesystem::remove(temporary, code);
        return false;
    }
    return true;
}

// The file database here is SQLite, where the program on Windows had Access (kind 0).
constexpr int kSQLiteKind = 4;

// The SQLite error of the handle, or the code's text without one.
CString SQLiteError(sqlite3* db, int rc) {
    // sqlite3_errmsg belongs to the handle and describes its latest failed call, so it must be
    // read before the handle is closed. Without a handle only the general text of the code is
    // left.
    return CString::FromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

// A compacted copy of the SQLite database at to (VACUUM INTO reads through its journal); false with
// the reason.
bool CopySQLiteCompacted(const CString& from, const CString& to, CString& reason) {
    sqlite3* db = nullptr;
    // Opened without the create flag, so a missing source is an error and does not become a new
    // empty database that would then be copied with success. The handle may be set even when
    // opening fails and is closed below in both cases.
    int rc = sqlite3_open_v2(from.ToUtf8().GetString(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* vacuum = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &vacuum, nullptr);
    if (rc == SQLITE_OK) {
        const CStringA target = to.ToUtf8();
        // The path is bound as a value, so a quote in it cannot break the statement.
        // SQLITE_TRANSIENT makes SQLite keep its own copy, since the statement lives longer than
        // the local text.
        sqlite3_bind_text(vacuum, 1, target.GetString(), -1, SQLITE_TRANSIENT);
        // A finished VACUUM reports SQLITE_DONE, which is turned into SQLITE_OK for the single
        // test below. Any other result becomes SQLITE_ERROR, and the exact reason still comes from
        // the handle.
        rc = sqlite3_step(vacuum) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
    }
    if (rc != SQLITE_OK)
        reason = SQLiteError(db, rc);
    // The statement goes before the handle, because sqlite3_close refuses a connection with
    // unfinalised statements. Both calls accept null, so the failed paths need no tests of their
    // own.
    sqlite3_finalize(vacuum);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

// Writes the pages of the database at from into the one at to through SQLite, so that its journal
// stays its own; false with the reason.
bool RestoreSQLiteFrom(const CString& from, const CString& to, CString& reason) {
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    int rc = sqlite3_open_v2(from.ToUtf8().GetString(), &source, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_open_v2(to.ToUtf8().GetString(), &target, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        // Another connection to the target may hold a lock for a moment; SQLite then keeps trying
        // for up to 5000 milliseconds before the copy fails as busy.
        sqlite3_busy_timeout(target, 5000);
        sqlite3_backup* copy = sqlite3_backup_init(target, "main", source, "main");
        if (!copy) {
            // When the backup cannot start, SQLite leaves the error on the destination handle, not
            // on the source.
            rc = sqlite3_errcode(target);
        } else {
            // A page count of -1 copies everything in one step, so success is SQLITE_DONE here and
            // not SQLITE_OK.
            rc = sqlite3_backup_step(copy, -1);
            const int finished = sqlite3_backup_finish(copy);
            // The backup must be finished whatever the step gave. A complete step takes the result
            // of finishing, and a failed one, such as SQLITE_BUSY, keeps its own code.
            rc = rc == SQLITE_DONE ? finished : rc;
        }
    }
    if (rc != SQLITE_OK)
        reason = SQLiteError(target ? target : source, rc);
    sqlite3_close(target);
    sqlite3_close(source);
    return rc == SQLITE_OK;
}

}  // namespace

COvComServerExp::COvComServerExp() {
    // Builds the two-stage lookup used by ActInvoke: the name leads to the index as text, the
    // index to the method. "CallDropAppDBTable" gives "3", and slot 3 holds the method.
    for (const ActionEntry& entry : kActions) {
        m_names.SetAt(entry.name, IntText(entry.index));
        m_table[entry.index] = entry.action;
    }
}

COvComServerExp::~COvComServerExp() = default;

void COvComServerExp::GetActionNames(CStringArray& names) {
    for (const auto& entry : kActions)
        names.Add(entry.name);
}

// Runs an action by name and returns its document. An unknown or null name, a slot without a
// method and an exception all give empty text, so a caller cannot tell these apart from an action
// that answers with nothing.
CString COvComServerExp::ActInvoke(const wchar_t* function, const wchar_t* paramsXml) {
    CString index;
    if (!function || !m_names.Lookup(function, index) || index.IsEmpty())
        return CString();
    int slot = TextToInt(index);
    // The bounds are tested before the slot is read, so an index outside the table ends here and
    // never calls through a stray pointer.
    if (slot < 0 || slot >= kTableSize || !m_table[slot])
        return CString();
    try {
        return (this->*m_table[slot])(paramsXml);
    } catch (...) {
        return CString();
    }
}

// Switches to another database and answers "1" when it is connected and the user was taken into
// it, "0" when the user cancelled, empty text without a service, or an error document. A user who
// is not found in the new database gets the error document although the connection itself stays.
CString COvComServerExp::CallConnectAppDatabase(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        if (CString refused = RefuseWhileGathering(context); !refused.IsEmpty())
            return refused;
        DBCONNINFO info;
        if (!ReadSettings(context, info))
            return ResultDoc(L"0");
        ISQLServer* service = GetSQLServer();
        if (!service)
            return CString();
        // Must be read before ConnectOrKeep, which overwrites the user parameters; these are the
        // settings it goes back to.
        const DBCONNINFO before = SettingsFromUserParams();
        CString error;
        if (ConnectOrKeep(*service, info, before, error)) {
            CString refused = FollowDatabase(context);
            return refused.IsEmpty() ? ResultDoc(L"1") : refused;
        }
        g_AppLogger.LogError(L"连接数据库失败:DBTYPE=%d,DBCONN=%s", info.DatabaseType,
                             COXStringHelper::DBConnToString(info));
        CString message =
            FormatText(LoadModuleString(L"ID_COMSERVER_CONNDBFAILED", L"连接数据库失败:\r\n%s"), error);
        // Silence only suppresses the box; the log entry above and the returned document carry the
        // failure in either case.
        if (!context.GetIntParam(L"PAM_SILENCE", 1))
            ErrorBox(context.GetCurWnd(), message);
        return COXXMLReturnError(0, message).GetDoc();
    });
}

// Makes a new database file, or takes settings as the connect action does, and connects the
// result. Unlike that action it answers success with empty text, which is what FollowDatabase
// returns for a user taken over.
CString COvComServerExp::CallCreateAppDatabase(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        if (CString refused = RefuseWhileGathering(context); !refused.IsEmpty())
            return refused;
        ISQLServer* service = GetSQLServer();
        if (!service)
            return CString();
        // Taken before anything is let go, so that a failed connect can return to these settings.
        const DBCONNINFO before = SettingsFromUserParams();
        DBCONNINFO info;
        // Tells ConnectOrKeep whether the old database is still in use. Once this action has
        // disconnected it, a trial that leaves everything alone on failure would leave no database
        // connected, so the trial is skipped and the way back is taken.
        bool connected = true;
        if (context.GetIntParam(L"PAM_OPENDBCONNDLG", 1) == 1) {
            IGuiHost* host = Host();
            CString path;
            if (!host ||
                !host->ChooseFileToSave(L"", context.GetParam(L"PAM_DBFILEFILTER", 1),
                                        context.GetParam(L"PAM_DBFILEDEFEXT", 1), path) ||
                path.IsEmpty())
                return CString();
            // The question is asked only when the file exists and the act wants it. Without a
            // language package it cannot be asked, and that counts as a no: the existing file
            // stays.
            if (PathExists(path) && context.GetIntParam(L"PAM_DELETEEXSITTIP", 1)) {
                ILanguagePackage* package = GetLanguagePackage();
                if (!package || package->ShowQuestionBox(nullptr, L"%s",
                                                         context.GetParam(L"PAM_DELETETIPMESG", 1)) != IDYES)
                    return CString();
            }
            info.DatabaseType = context.GetIntParam(L"PAM_DATABASETYPE", 1);
            info.DBFilePath = path;
            if (info.DatabaseType == 0) {
                // The new file is made beside the chosen one first: nothing is disconnected or
                // deleted unless it exists.
                EnginePtr engine = NewAccessEngine();
                if (!engine)
                    return CString();
                CString fresh = path + L".orvo-new";
                CString error;
                if (!engine->CreateDatabase(fresh, &error)) {
                    ErrorBox(nullptr, error);
                    return CString();
                }
                // The user has to leave while the database is still connected. The pool is
                // released before the rename because the chosen path may be the very file in use.
                LeaveDatabase();
                Disconnect(*service);
                connected = false;
                std::error_code code;
                std::filesystem::rename(ToFsPath(fresh), ToFsPath(path), code);
                if (code) {
                    ErrorBox(nullptr, CString::FromUtf8(code.message()));
                    return CString();
                }
            } else {
                // For the other kinds the old file is removed only after the connections are gone,
                // since it may be the database in use.
                LeaveDatabase();
                Disconnect(*service);
                connected = false;
                std::error_code code;
                // A path with no file yet is the usual case for a new database, and remove reports
                // no error for it, so the code is not looked at.
                std::filesystem::remove(ToFsPath(path), code);
            }
        } else if (!ReadSettings(context, info)) {
            return ResultDoc(L"0");
        }
        CString error;
        if (ConnectOrKeep(*service, info, before, error, connected))
            return FollowDatabase(context);
        if (!context.GetIntParam(L"PAM_SILENCE", 1))
            ErrorBox(context.GetCurWnd(), error);
        return COXXMLReturnError(0, error).GetDoc();
    });
}

// Creates a table from its data dictionary after asking the user. The user learns the outcome from
// boxes and the log; the returned text is empty on every path.
CString COvComServerExp::CallCreateAppDBTable(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        CString table = context.GetParam(L"PAM_TABLENAME", 1);
        if (table.IsEmpty()) {
            g_AppLogger.LogError(L"CallCreateAppDBTable without PAM_TABLENAME");
            return CString();
        }
        // The name is placed between quotes in the dictionary queries below, so anything but a
        // plain SQL name must stop here.
        if (!COXStringHelper::IsSQLName(table)) {
            g_AppLogger.LogError(L"CallCreateAppDBTable refused table name:%s", table);
            return CString();
        }
        IGuiHost* host = Host();
        CString question =
            FormatText(LoadModuleString(L"ID_CREATEDBTABLE_MESSAGE", L"您确实想要创建数据表:%s吗"), table);
        if (!host || host->MessageBox(nullptr, question, AppTitle(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return CString();
        // Upper case is needed for the queries, which compare the name with UPPER(TABLENAME); a
        // lower-case name would match no row.
        table.MakeUpper();
        ISQLServer* service = GetSQLServer();
        ISQLClient* client = GetSQLClient();
        ISQLBuilder* builder = GetSQLBuilder();
        IOXWinApp* app = GetAppInterface();
        if (!service || !client || !builder || !app)
            return CString();
        // The dictionary of the application database first, then the configuration's.
        COXRecordSet dict;
        COXRecordSet fields;
        CString error;
        bool found = false;
        // The table row and the field rows must come from the same place. Both sets are emptied on
        // each round, so a table row found at position 1 without fields is not combined with
        // fields from position 0.
        for (int position : {1, 0}) {
            dict.RemoveAll();
            fields.RemoveAll();
            if (client->ReadQueryRecords(
                    FormatText(L"SELECT * FROM SYSTABLEDICT WHERE UPPER(TABLENAME)='%s'", table).c_str(),
                    &dict, position, &error) &&
                dict.GetCount() > 0 &&
                client->ReadQueryRecords(
                    FormatText(L"SELECT * FROM SYSFIELDDICT WHERE UPPER(TABLENAME)='%s' ORDER BY TABLEORDER",
                               table)
                        .c_str(),
                    &fields, position, &error) &&
                fields.GetCount() > 0) {
                found = true;
                break;
            }
        }
        if (!found) {
            g_AppLogger.LogError(L"表单%s未定义数据字典", table);
            return CString();
        }
        // Until the cast succeeds the object is plain memory of this action and is deleted;
        // afterwards it is given back through Release by the owning pointer.
        CObject* object = app->CreateRuntimeObj(1001);
        auto* resource = dynamic_cast<IResObject*>(object);
        if (!resource) {
            delete object;
            return CString();
        }
        struct ReleaseResource {
            void operator()(IResObject* res) const { res->Release(); }
        };
        std::unique_ptr<IResObject, ReleaseResource> owned(resource);
        // No template is read for the table, so its own name also serves as the resource's code
        // and name.
        COXObject props;
        props.SetAt(L"SYSRESCODE", table);
        props.SetAt(L"SYSRESNAME", table);
        props.SetAt(L"TABLENAME", table);
        resource->InitProps(&props);
        resource->InitTableDict(dict.GetAt(0));
        resource->LoadTableFields(&fields);
        CArray<EXESQLITEM*> batch;
        // Frees the statements on every way out, including a failed build that had already added
        // some. It is declared after the batch and so destroyed before it, while the reference is
        // still valid.
        struct FreeBatch {
            CArray<EXESQLITEM*>& items;
            ~FreeBatch() {
                for (EXESQLITEM* item : items)
                    delete item;
            }
        } freeBatch{batch};
        // The statements are written for the kind of database connected now, because field types
        // and syntax differ between kinds.
        if (!builder->BuildTableDDL(resource, service->GetConnDatabaseType(0), &batch, &error))
            return CString();
        if (service->ExecuteBatchSQL(&batch, -1, &error, 1)) {
            CString done =
                FormatText(LoadModuleString(L"ID_CREATEDBTABLE_SUCCESS", L"创建数据表:%s已成功"), table);
            host->MessageBox(nullptr, done, AppTitle(), MB_OK | MB_ICONINFORMATION);
        } else {
            host->MessageBox(nullptr, error, AppTitle(), MB_OK | MB_ICONERROR);
        }
        return CString();
    });
}

// The five actions from here on share one shape: read the parameters, let CheckNames refuse bad
// names with a box, then let RunChange call the service. They return empty text, so a failure is
// told only by the box.
CString COvComServerExp::CallDropAppDBTable(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        CString table = context.GetParam(L"PAM_TABLENAME", 1);
        if (CheckNames(context, {{table, {L"IDS_DROPTABLE_NOTABLENAME", L"未指定待删除的数据表名"}}}))
            RunChange(context, [&](ISQLServer& service, CString& error) {
                return service.DropDBTable(table, -1, &error);
            });
        return CString();
    });
}

CString COvComServerExp::CallRenameAppDBTable(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        CString oldName = context.GetParam(L"PAM_OLDTABLENAME", 1);
        CString newName = context.GetParam(L"PAM_NEWTABLENAME", 1);
        if (CheckNames(context,
                       {{oldName, {L"IDS_RENAMETABLE_NOOLDTABLENAME", L"未指定待更名的数据表原来名称"}},
                        {newName, {L"IDS_RENAMETABLE_NONEWTABLENAME", L"未指定待更名的数据表新的名称"}}}))
            RunChange(context, [&](ISQLServer& service, CString& error) {
                return service.RenameTableName(oldName, newName, -1, &error);
            });
        return CString();
    });
}

CString COvComServerExp::CallCreateTableField(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        CString table = context.GetParam(L"PAM_TABLENAME", 1);
        CString field = context.GetParam(L"PAM_FIELDNAME", 1);
        int type = context.GetIntParam(L"PAM_FIELDTYPE", 1);
        int size = context.GetIntParam(L"PAM_FIELDSIZE", 1);
        if (CheckNames(context, {{table, {L"IDS_CREATEFIELD_NOTABLENAME", L"未指定待创建字段的数据表名称"}},
                                 {field, {L"IDS_CREATEFIELD_NOFIELDNAME", L"未指定待创建字段的字段名称"}}}))
            RunChange(context, [&](ISQLServer& service, CString& error) {
                return service.CreateTableField(table, field, type, size, -1, &error);
            });
        return CString();
    });
}

CString COvComServerExp::CallDeleteTableField(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        CString table = context.GetParam(L"PAM_TABLENAME", 1);
        CString field = context.GetParam(L"PAM_FIELDNAME", 1);
        if (CheckNames(context, {{table, {L"IDS_DROPFIELD_NOTABLENAME", L"未指定待删除字段的数据表名称"}},
                                 {field, {L"IDS_DROPFIELD_NOFIELDNAME", L"未指定待删除字段的字段名称"}}}))
            RunChange(context, [&](ISQLServer& service, CString& error) {
                return service.DropTableField(table, field, -1, &error);
            });
        return CString();
    });
}

CString COvComServerExp::CallAlterTableField(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        CString table = context.GetParam(L"PAM_TABLENAME", 1);
        CString oldField = context.GetParam(L"PAM_OLDFIELDNAME", 1);
        CString newField = context.GetParam(L"PAM_NEWFIELDNAME", 1);
        int type = context.GetIntParam(L"PAM_FIELDTYPE", 1);
        int size = context.GetIntParam(L"PAM_FIELDSIZE", 1);
        if (CheckNames(context,
                       {{table, {L"IDS_ALTERFIELD_NOTABLENAME", L"未指定待更改字段的数据表名称"}},
                        {oldField, {L"IDS_ALTERFIELD_NOOLDFIELDNAME", L"未指定待更改字段的字段原来名称"}},
                        {newField, {L"IDS_ALTERFIELD_NONEWFIELDNAME", L"未指定待更改字段的字段新的名称"}}}))
            RunChange(context, [&](ISQLServer& service, CString& error) {
                return service.AlterTableField(table, oldField, newField, type, size, -1, &error);
            });
        return CString();
    });
}

namespace {

// Packs the parameters for DoCompactAccessDBFile, which reads them back under the same four names;
// a name changed here must change there. The notify and reconnect choices are passed on from the
// act.
CString CompactParams(const CString& destination, int compact, ISysActInstContext& context) {
    COXObject bag;
    bag.SetAt(L"PAM_DSTDBFILEPATH", destination);
    bag.SetAt(L"PAM_COMPACTDBMODE", compact ? L"1" : L"0");
    bag.SetAt(L"PAM_NOTIFYWHENDONE", IntText(context.GetIntParam(L"PAM_NOTIFYWHENDONE", 1)));
    bag.SetAt(L"PAM_RECONNDBFILE", IntText(context.GetIntParam(L"PAM_RECONNDBFILE", 1)));
    return bag.ToXML();
}

}  // namespace

// Compacts the connected file database in place: DoCompactAccessDBFile writes the compacted copy
// into a work folder and, in mode 1, back over the source.
CString COvComServerExp::CallCompactAccessDBFile(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [this](ISysActInstContext& context) -> CString {
        if (IsGathering()) {
            ErrorBox(context.GetCurWnd(), GatheringText());
            return CString();
        }
        ISQLServer* service = GetSQLServer();
        // The -1 stands for no service and fails both comparisons below, which is what makes the
        // use of service after them valid.
        const int kind = service ? service->GetConnDatabaseType(0) : -1;
        if (kind != 0 && kind != kSQLiteKind)
            return CString();
        DBCONNINFO info;
        service->GetAppDBConnInfo(&info, 0);
        CString folder = PathCombine(COXAppUtility::GetAppFilePath(), L"apptmp");
        COXAppUtility::CreateDerectory(folder);
        // The work copy keeps the file's name: for a database /data/app.db the destination is
        // app.db in the "apptmp" folder. DoCompactAccessDBFile removes it once the source has been
        // rewritten.
        DoCompactAccessDBFile(CompactParams(PathCombine(folder, PathFileName(info.DBFilePath)), 1, context));
        return CString();
    });
}

// Writes a compacted copy to a file the user chooses. Mode 0 ends with that file and leaves the
// source unwritten. The kind of database is not tested here; one without a file path is stopped by
// the checks of DoCompactAccessDBFile.
CString COvComServerExp::CallBackupAccessDBFile(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [this](ISysActInstContext& context) -> CString {
        if (IsGathering()) {
            ErrorBox(context.GetCurWnd(), GatheringText());
            return CString();
        }
        IGuiHost* host = Host();
        CString path;
        if (!host ||
            !host->ChooseFileToSave(L"", context.GetParam(L"PAM_DBFILEFILTER", 1),
                                    context.GetParam(L"PAM_DBFILEDEFEXT", 1), path) ||
            path.IsEmpty())
            return CString();
        DoCompactAccessDBFile(CompactParams(path, 0, context));
        return CString();
    });
}

// Compacts or backs up the connected database file; 1 when the file work succeeded. For the
// destination /tmp/app.db the engine writes /tmp/app.db.orvo-compact, which is renamed to
// /tmp/app.db. A backup ends there; a compaction then writes /tmp/app.db over the source and
// deletes it.
int COvComServerExp::DoCompactAccessDBFile(const wchar_t* paramsXml) {
    try {
        COXObject params;
        params.FromXML(paramsXml ? paramsXml : L"");
        CString destination = params.GetValue(L"PAM_DSTDBFILEPATH");
        int compact = TextToInt(params.GetValue(L"PAM_COMPACTDBMODE"));
        int reconnect = TextToInt(params.GetValue(L"PAM_RECONNDBFILE"));
        int notify = TextToInt(params.GetValue(L"PAM_NOTIFYWHENDONE"));
        ISQLServer* service = GetSQLServer();
        if (!service)
            return 0;
        DBCONNINFO kept;
        // A copy of the settings must be in hand before Disconnect, which replaces those of the
        // service with empty ones; both the source path and the later Reconnect rest on it.
        service->GetAppDBConnInfo(&kept, 0);
        CString source = kept.DBFilePath;
        // Every check before anything is let go.
        std::error_code code;
        if (source.IsEmpty() || destination.IsEmpty() || SamePath(source, destination)) {
            g_AppLogger.LogError(
                L"DoCompactAccessDBFile stopped: the source and destination must differ and be set");
            return 0;
        }
        // With an error code file_size does not throw but returns the largest value of its type,
        // so the code is tested before the size is used.
        auto bytes = std::filesystem::file_size(ToFsPath(source), code);
        if (code || !COXAppUtility::IsHasEnoughSpace(destination, static_cast<ULONGLONG>(bytes))) {
            g_AppLogger.LogError(
                L"DoCompactAccessDBFile stopped: the source cannot be read or the disk lacks room");
            return 0;
        }
        const bool sqlite = kept.DatabaseType == kSQLiteKind;
        // SQLite files are handled by the functions above and need no engine. For the rest the
        // engine is made before the disconnect, so a missing one leaves the database in use.
        EnginePtr engine = sqlite ? nullptr : NewAccessEngine();
        if (!sqlite && !engine) {
            g_AppLogger.LogError(L"DoCompactAccessDBFile stopped: no Access engine");
            return 0;
        }
        Disconnect(*service);
        // The engine writes beside the destination; the result replaces it, and in compact mode
        // the source, only through a copy and a rename (SQLite: through SQLite).
        CString written = destination + L".orvo-compact";
        // Clears a leftover of an earlier run, because VACUUM INTO refuses a file that exists and
        // is not empty.
        std::filesystem::remove(ToFsPath(written), code);
        CString error;
        bool ok = sqlite ? CopySQLiteCompacted(source, written, error)
                         : engine->CompactDatabase(source, written, &error) != 0;
        if (ok) {
            // Both names are in one folder, so an earlier backup under the destination's name is
            // replaced in one step, and only by a complete file.
            std::filesystem::rename(ToFsPath(written), ToFsPath(destination), code);
            if (code) {
                error = CString::FromUtf8(code.message());
                ok = false;
            }
        }
        if (ok && compact && PathExists(source)) {
            ok = sqlite ? RestoreSQLiteFrom(destination, source, error)
                        : ReplaceThroughCopy(destination, source, error);
            // The compacted copy is deleted only after the source was rewritten. When that fails
            // it stays at the destination, as a whole database beside a source in doubt.
            if (ok)
                std::filesystem::remove(ToFsPath(destination), code);
        }
        if (!ok) {
            std::filesystem::remove(ToFsPath(written), code);
            ErrorBox(nullptr, error);
            // After a failure the database is connected again whatever "PAM_RECONNDBFILE" says;
            // that parameter decides only after success.
            Reconnect(*service, kept);
            return 0;
        }
        if (notify) {
            if (IOXWinApp* app = GetAppInterface())
                app->ShowPopupMesage(
                    compact ? LoadModuleString(L"ID_COMSERVER_COMPACTACCESSDONE", L"数据库压缩成功")
                            : LoadModuleString(L"ID_COMSERVER_BACKUPACCESSDONE", L"数据库备份成功"));
        }
        if (reconnect)
            Reconnect(*service, kept);
        return 1;
    } catch (...) {
        return 0;
    }
}

// Builds an index for each wanted column of each wanted table, combined with the key column when
// one is given. "1" means that every index was made or that there was nothing to make, "0" that a
// service is missing, the key is no plain name or at least one index failed.
CString COvComServerExp::CallCreateKeyedIndexes(const wchar_t* paramsXml) {
    return RunActContextFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        const CString key = context.GetParam(L"PAM_KEYFIELDNAME", 1);
        // The application database unless the act says otherwise.
        const CString at = context.GetParam(L"PAM_SQLEXEPOS", 1);
        const int position = at.IsEmpty() ? 1 : COXStringHelper::ParseINT(at);
        CStringArray tables, fields;
        COXStringHelper::Split(context.GetParam(L"PAM_TABLENAMES", 1), L",", tables);
        COXStringHelper::Split(context.GetParam(L"PAM_FIELDNAMES", 1), L",", fields);
        ISQLClient* sql = GetSQLClient();
        // Without a key each index is of the column alone.
        if (!sql || (!key.IsEmpty() && !COXStringHelper::IsSQLName(key)))
            return ResultDoc(L"0");
        // The columns each table has, with the template's name the user knows it by.
        struct Wanted {
            CString table, field, title;
        };
        std::vector<Wanted> wanted;
        // Collects the work before starting it, so that the progress can show a total. Unknown
        // tables, tables without the key column and columns a table lacks are passed over without
        // an error: two tables and three columns, one of them missing in one table, give five
        // indexes.
        for (INT_PTR t = 0; t < tables.GetSize(); ++t) {
            CString table = tables[t];
            table.Trim();
            if (table.IsEmpty() || !COXStringHelper::IsSQLName(table) ||
                (!key.IsEmpty() && !sql->IsTableHasField(table, key, position, nullptr)))
                continue;
            CStringArray values;
            values.Add(table);
            CString title = sql->ReadStringField(L"SELECT SYSRESNAME FROM SYSRESTEMPL WHERE TABLENAME = ?",
                                                 values, L"SYSRESNAME", position, nullptr);
            // A table without a template, or with an unnamed one, is shown under its table name.
            if (title.IsEmpty())
                title = table;
            for (INT_PTR f = 0; f < fields.GetSize(); ++f) {
                CString field = fields[f];
                field.Trim();
                if (!field.IsEmpty() && COXStringHelper::IsSQLName(field) &&
                    sql->IsTableHasField(table, field, position, nullptr))
                    wanted.push_back({table, field, title});
            }
        }
        // Nothing to do counts as done, and no progress window is opened for it.
        if (wanted.empty())
            return ResultDoc(L"1");
        int made = 0;
        // One failed index is logged and the rest are still tried; made counts the successes. The
        // lambda refers to locals of this action, so it must have finished when RunWithProgress
        // returns.
        auto work = [&](const IGuiHost::ProgressSay& say) {
            for (size_t i = 0; i < wanted.size(); ++i) {
                const Wanted& one = wanted[i];
                say(CString(FormatText(
                    LoadModuleString(L"ID_COMSERVER_KEYEDINDEXSTEP",
                                     L"正在为“%s”建立 %s 的索引（%d/%d），记录多时需要几分钟"),
                    one.title, one.field, static_cast<int>(i) + 1, static_cast<int>(wanted.size()))));
                CString error;
                if (sql->CreateFieldIndex(one.table, one.field, key, position, &error))
                    ++made;
                else
                    g_AppLogger.LogError(L"The index of %s.%s with %s was not made: %s", one.table, one.field,
                                         key, error);
            }
        };
        const CString title = LoadModuleString(L"ID_COMSERVER_KEYEDINDEXTITLE", L"正在建立表单的索引");
        if (IGuiHost* host = Host())
            host->RunWithProgress(title, work);
        else
            work([](const CString&) {});
        // With five wanted and four made the answer is "0", although the four indexes stay in the
        // database.
        return ResultDoc(made == static_cast<int>(wanted.size()) ? L"1" : L"0");
    });
}
