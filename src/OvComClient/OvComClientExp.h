// COvComClientExp: the module's action object, registered under "GUID_OVCOMCLIENTMOD". ActInvoke
// finds an action by name without letter case and calls its handler with the request document (a
// caller-contexts document); an unknown name answers empty text. Every handler reads its request
// into a context (class id 1020) and its parameters input-first; a request that does not load
// answers empty text.
//
// Thread safety: the tables are read-only after construction. The threaded script runs are kept
// and WaitForWorkers (ApplicationExiting, the destructor) waits for them, so no worker outlives
// the objects it uses.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/IActNameList.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/Sync.h"

class ISysActInstContext;

class COvComClientExp : public CObject, public IActInvokeBase, public IActNameList {
public:
    COvComClientExp();
    ~COvComClientExp() override;
    COvComClientExp(const COvComClientExp&) = delete;
    COvComClientExp& operator=(const COvComClientExp&) = delete;

    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;
    // The names of the action table, as spelt there.
    void GetActionNames(CStringArray& names) override;

    // Files (OvComClientExpFiles.cpp). Facts about "PAM_FILEPATH" by "PAM_GETINFOTYPE" (0 folder,
    // 1 title, 2 name, 3 extension, 4 length, 5 absolute, 6 relative path) as "PAM_RETURNVALUE".
    CString CallGetFileInfoFormFilePath(const wchar_t* xml);
    // "PAM_RETURNVALUE" "1" when the whole extension of "PAM_ATTFILEPATH" is a picture's (gif,
    // jpg, jpeg, bmp, png, without case), else "0".
    CString CallGetRecordAttFileType(const wchar_t* xml);
    // Stores "PAM_ATTFILEPATH" in a record through the file-transfer client; with
    // "PAM_DELETEORGFILE" the user's file is removed after a successful save.
    CString CallSaveAttFileToDatabase(const wchar_t* xml);
    // Fetches the stored files of the records into a folder ("PAM_LOADPATHMETHOD": 0 apptmp,
    // 1 "PAM_LOADFOLDERPATH", 2 asked of the GUI host); "PAM_RETURNVALUE" the last file written.
    CString CallLoadAttFileFromDatabase(const wchar_t* xml);
    // Deletes the stored files of "PAM_BLOBINSIDS", every id passed on.
    CString CallDeleteFileFromDatabase(const wchar_t* xml);
    // "PAM_SQL" at "PAM_SQLEXEPOS". When the statement is the act instance's own PAM_SQL with
    // macros, the macros become bound values (never SQL text). Empty on success, else an error
    // document.
    CString CallExecuteSQL(const wchar_t* xml);
    // 清除窗口布局: the stored window layouts deleted, none stored again before the next start.
    CString CallClearUserGUIConfig(const wchar_t* xml);
    // Records of "PAM_PRESETRECORDSFIELDS" (comma lists per field) added to the table of
    // template "PAM_RESID"; "PAM_AFTERINSACTINSIDS" run after each insert. Empty on success, else
    // an error document (also for an exception); records added before stay.
    CString CallAddTableRecord(const wchar_t* xml);
    // A Lua script (stored, from a file, or chosen by the user) run on this thread or a worker.
    CString CallExecuteScript(const wchar_t* xml);
    CString CallLogonAppServer(const wchar_t* xml);
    CString CallLogoutAppServer(const wchar_t* xml);
    CString CallRegisterAppUser(const wchar_t* xml);
    CString CallChangeUserPassword(const wchar_t* xml);
    CString CallAuthorizePowerTo(const wchar_t* xml);
    CString CallAuthorizeUserRoleTo(const wchar_t* xml);
    CString CallAuthorizeUserGroupTo(const wchar_t* xml);
    CString CallAssignRoleToUser(const wchar_t* xml);
    CString CallAttachResInsToPowerID(const wchar_t* xml);

    // Waits for every threaded script run started so far.
    void WaitForWorkers();

private:
    using Handler = CString (COvComClientExp::*)(const wchar_t*);
    static constexpr int kHandlerSlots = 30;

    // The worker of a threaded script run; sets done at its end.
    static void RunScriptJob(CString job, CString request, std::shared_ptr<std::atomic<bool>> done);

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    COXObject m_names;
    CStringArray m_actionNames;
    Handler m_handlers[kHandlerSlots] = {};

    BasicLock<std::mutex> m_workerLock;
    std::vector<Worker> m_workers GUARDED_BY(m_workerLock);
};
