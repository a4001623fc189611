// The module's action object: the action table and the SQL, record and script actions.
#include "OvComClient/OvComClientExp.h"
#include "OvComClient/OvComClientExpSupport.h"

#include <exception>
#include <memory>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Format.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/OXClientObject.h"
#include "OvComClient/metadata/SysActInstContext.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"

using namespace comclient_exp;

// Turns named actions with an XML request into calls on the SQL client, the metadata object and
// the script host. The constructor builds the name table once; ActInvoke goes from name to index
// to member function, and the handler reads the request into a context of its own. Most handlers
// here answer empty text on success and an error document on failure, while a script run on the
// calling thread answers the script's own document. Threaded script runs share only the worker
// list, guarded by m_workerLock, and are joined by a later start or by WaitForWorkers.
COvComClientExp::COvComClientExp() {
    // The position of a row is its slot in m_handlers, so the table may grow to kHandlerSlots rows
    // and no further. The 18 rows here fill slots 0 to 17.
    static const struct {
        const wchar_t* name;
        Handler handler;
    } kActions[] = {
        {L"CallGetFileInfoFormFilePath", &COvComClientExp::CallGetFileInfoFormFilePath},
        {L"CallGetRecordAttFileType", &COvComClientExp::CallGetRecordAttFileType},
        {L"CallSaveAttFileToDatabase", &COvComClientExp::CallSaveAttFileToDatabase},
        {L"CallLoadAttFileFromDatabase", &COvComClientExp::CallLoadAttFileFromDatabase},
        {L"CallDeleteFileFromDatabase", &COvComClientExp::CallDeleteFileFromDatabase},
        {L"CallExecuteSQL", &COvComClientExp::CallExecuteSQL},
        {L"CallAddTableRecord", &COvComClientExp::CallAddTableRecord},
        {L"CallLogonAppServer", &COvComClientExp::CallLogonAppServer},
        {L"CallRegisterAppUser", &COvComClientExp::CallRegisterAppUser},
        {L"CallChangeUserPassword", &COvComClientExp::CallChangeUserPassword},
        {L"CallLogoutAppServer", &COvComClientExp::CallLogoutAppServer},
        {L"CallAuthorizePowerTo", &COvComClientExp::CallAuthorizePowerTo},
        {L"CallAuthorizeUserRoleTo", &COvComClientExp::CallAuthorizeUserRoleTo},
        {L"CallAuthorizeUserGroupTo", &COvComClientExp::CallAuthorizeUserGroupTo},
        {L"CallAssignRoleToUser", &COvComClientExp::CallAssignRoleToUser},
        {L"CallAttachResInsToPowerID", &COvComClientExp::CallAttachResInsToPowerID},
        {L"CallExecuteScript", &COvComClientExp::CallExecuteScript},
        {L"CallClearUserGUIConfig", &COvComClientExp::CallClearUserGUIConfig},
    };
    int index = 0;
    for (const auto& action : kActions) {
        // The index is kept as the value under the action's name and parsed back in ActInvoke:
        // CallGetFileInfoFormFilePath gets 0, CallExecuteSQL 5.
        m_names.SetParamValue(action.name, index);
        m_actionNames.Add(action.name);
        m_handlers[index++] = action.handler;
    }
}

// Destroying a std::thread that is still joinable ends the process, so the runs are joined before
// m_workers goes.
COvComClientExp::~COvComClientExp() {
    WaitForWorkers();
}

// Appends to the caller's list without clearing what it already holds.
void COvComClientExp::GetActionNames(CStringArray& names) {
    names.Append(m_actionNames);
}

CString COvComClientExp::ActInvoke(const wchar_t* function, const wchar_t* paramsXml) {
    CString indexText;
    if (!function || !m_names.Lookup(function, indexText) || indexText.IsEmpty())
        return CString();
    int index = COXStringHelper::ParseINT(indexText.GetString());
    // Slots without a row, 18 to 29, hold null, so the range test alone would not be enough before
    // the call through the pointer.
    if (index < 0 || index >= kHandlerSlots || !m_handlers[index])
        return CString();
    // A null request is passed on as empty text, so handlers reached this way get a valid pointer.
    return (this->*m_handlers[index])(paramsXml ? paramsXml : L"");
}

// The actions of files, users, roles and permissions come with their services.
// ---- SQL ----

CString COvComClientExp::CallExecuteSQL(const wchar_t* xml) {
    ContextPtr context = ReadContext(xml);
    if (!context)
        return CString();
    CString sql = context->GetParam(L"PAM_SQL", 1);
    int position = context->GetIntParam(L"PAM_SQLEXEPOS", 1);
    if (sql.IsEmpty())
        return ErrorDocument(LanguageText(L"ID_COMCLIENT_SQLISEMPTY", L"执行语句不可以为空"));
    ISQLClient* client = GetSQLClient();
    if (!client)
        return ErrorDocument(L"no SQL client");
    // The instance's own statement with macros: its values are bound, never pasted.
    CStringArray values;
    BindOwnStatement(*context, L"PAM_SQL", sql, values);
    CString error;
    // The values must match the "?" marks in number and order: a statement with two macros comes
    // back with two marks and two values and takes the binding overload. With nothing to bind the
    // list is empty and the text runs as it stands.
    int done = values.GetSize() > 0 ? client->ExecuteSQL(sql, values, position, &error, nullptr)
                                    : client->ExecuteSQL(sql, position, &error, nullptr);
    return done ? CString() : ErrorDocument(error);
}

CString COvComClientExp::CallClearUserGUIConfig(const wchar_t* xml) {
    ContextPtr context = ReadContext(xml);
    if (!context)
        return CString();
    // ClearUserGUIConfig is called on the concrete class, so a null interface or another
    // implementation behind it ends in the error document.
    auto* metadata = dynamic_cast<COXClientObject*>(GetClientObject());
    if (!metadata)
        return ErrorDocument(L"no metadata object");
    CString error;
    return metadata->ClearUserGUIConfig(&error) ? CString() : ErrorDocument(error);
}

// ---- Table records ----

CString COvComClientExp::CallAddTableRecord(const wchar_t* xml) {
    ContextPtr context = ReadContext(xml);
    if (!context)
        return CString();
    try {
        int resId = context->GetIntParam(L"PAM_RESID", 1);
        int resPosition = context->GetIntParam(L"PAM_RESPOSITION", 1);
        int position = context->GetIntParam(L"PAM_SQLEXEPOS", 1);
        CString afterIds = context->GetParam(L"PAM_AFTERINSACTINSIDS", 1);
        CString fields = context->GetParam(L"PAM_PRESETRECORDSFIELDS", 1);
        CString noFields = LanguageText(L"ID_COMCLIENT_NORESREOCRD", L"未指定新增记录无字段内容");
        if (fields.IsEmpty())
            return ErrorDocument(noFields);
        if (resId <= 0)
            return ErrorDocument(LanguageText(L"ID_COMCLIENT_NORESIDTONEWREOCRD", L"未指定新增记录资源模板"));
        COXObject bag;
        ParseInner(fields, bag);
        // Field text that yields no entries is answered like missing text, before any record is
        // added.
        if (bag.IsEmpty())
            return ErrorDocument(noFields);
        // The two lists run in parallel: lists[n] holds the values of the field names[n], so both
        // must grow together.
        CStringArray names;
        std::vector<CStringArray> lists;
        INT_PTR count = 0;
        POSITION pos = bag.GetStartPosition();
        while (pos) {
            CString name, value;
            bag.GetNextAssoc(pos, name, value);
            // A field without a value is left out of the records altogether rather than set to
            // empty text.
            if (name.IsEmpty() || value.IsEmpty())
                continue;
            names.Add(name);
            lists.emplace_back();
            COXStringHelper::SplitEx(value, L",", lists.back());
            // The longest list decides how many records are added.
            count = std::max(count, lists.back().GetSize());
        }
        ISQLClient* client = GetSQLClient();
        IOXWinApp* app = GetAppInterface();
        if (!client)
            return ErrorDocument(L"no SQL client");
        for (INT_PTR i = 0; i < count; ++i) {
            COXObject record;
            for (INT_PTR n = 0; n < names.GetSize(); ++n) {
                const CStringArray& list = lists[static_cast<size_t>(n)];
                // With fields A "1,2,3", B "x" and C "7,8", three records are added: the single
                // value of B is repeated in each, while C has no third value and is empty in the
                // last one.
                CString value = list.GetSize() > i ? list[i] : list.GetSize() == 1 ? list[0] : CString();
                record.SetAt(names[n].GetString(), value.GetString());
            }
            int newId = 0;
            CString error;
            if (!client->AddNewResTableRecord(resId, &newId, &record, position, resPosition, &error, nullptr))
                return ErrorDocument(error);
            // The follow-up actions run once per record, before the next insert, and get the
            // template id, the new record's id and its fields as text. Without an application they
            // are skipped, but the record is still added.
            if (app && !afterIds.IsEmpty()) {
                COXObject args;
                args.SetParamValue(L"PAM_RESID", resId);
                args.SetParamValue(L"PAM_RESINSTID", newId);
                args.SetAt(L"PAM_RESINSTPROPS", COXStringHelper::toString(&record).GetString());
                app->HandleActInstIDs(afterIds.GetString(), &args, context.get(), kContextName);
            }
        }
        return CString();
    } catch (const std::exception& e) {
        return ErrorDocument(CString::FromUtf8(e.what()));
    } catch (...) {
        return ErrorDocument(L"unknown error in CallAddTableRecord");
    }
}

// ---- Scripts ----

CString COvComClientExp::CallExecuteScript(const wchar_t* xml) {
    ContextPtr context = ReadContext(xml);
    if (!context)
        return CString();
    IOXWinApp* app = GetAppInterface();
    IComClientObject* metadata = GetClientObject();
    if (!app || !metadata)
        return CString();
    int method = context->GetIntParam(L"PAM_LOADMETHOD", 1);
    CString script;
    if (method == 0) {
        script = metadata->GetAppScript(context->GetIntParam(L"PAM_SCRIPTID", 1));
    } else if (method == 1) {
        CString path = context->GetParam(L"PAM_FILEPATH", 1);
        if (path.IsEmpty())
            return ErrorDocument(LanguageText(L"ID_OVCOMCLIENT_NOSCRIPTFILE", L"未找到指定的脚本文件"));
        if (!COXAppUtility::ReadFromFile(path, script))
            return ErrorDocument(LanguageText(L"ID_OVCOMCLIENT_NOSCRIPTFILE", L"未找到指定的脚本文件"));
    } else if (method == 2) {
        CString filter = context->GetParam(L"PAM_FILEFILTER", 1);
        CString path = app->GetGuiHost()->ChooseFileToOpen(context->GetCurWnd(), nullptr, filter.GetString());
        // An empty path, as when the user chooses no file, ends the action without an error.
        if (path.IsEmpty())
            return CString();
        // A file chosen that cannot be read is said, not passed over.
        if (!COXAppUtility::ReadFromFile(path, script))
            return ErrorDocument(LanguageText(L"ID_OVCOMCLIENT_NOSCRIPTFILE", L"未找到指定的脚本文件"));
    }
    // A PAM_LOADMETHOD outside 0 to 2 also arrives here, with the script still empty, and ends
    // without an error.
    if (script.IsEmpty())
        return CString();
    CString function = context->GetParam(L"PAM_FUNCTIONANME", 1);
    if (function.IsEmpty())
        function = L"main";
    COXObject params;
    ParseInner(context->GetParam(L"PAM_SCRIPTPARAMS", 1), params);
    CString paramsXml = COXStringHelper::toString(&params);
    if (context->GetIntParam(L"PAM_RUNINTHREAD", 1)) {
        COXObject job;
        job.SetAt(L"PAM_RUNSCRIPT", script.GetString());
        job.SetAt(L"PAM_FUNCNAME", function.GetString());
        job.SetAt(L"PAM_SCRIPTPARAM", paramsXml.GetString());
        CString jobXml = COXStringHelper::toString(&job);
        // The caller's text and this context may be gone before the worker starts, so the worker
        // gets its own copy and reads a new context from it.
        CString request(xml);
        // Held over both the sweep and the push, so that two starts at once cannot change the list
        // under each other.
        ScopedLock hold(m_workerLock);
        // Finished runs are joined as new ones start; the rest at exit.
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            // The flag is set as the worker leaves its function, so this join is short and the
            // lock is not held for the length of a script.
            if (it->done->load()) {
                it->thread.join();
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
        // The flag is owned by both the list entry and the thread, and keeps its address when the
        // vector moves its entries.
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_workers.push_back(Worker{std::thread(&COvComClientExp::RunScriptJob, jobXml, request, done), done});
        // Empty text here says only that the run was started; its outcome is dealt with in
        // RunScriptJob.
        return CString();
    }
    CString answer = metadata->RunScript(script.GetString(), function.GetString(), paramsXml.GetString());
    COXXMLReturnError judged(answer.GetString());
    // An unsilenced failure is shown and returns before the follow-up actions.
    if (!context->GetIntParam(L"PAM_SILENCE", 1) && !judged.IsSuccessed()) {
        ShowError(context->GetCurWnd(), judged.GetErrorString());
        return answer;
    }
    CString afterIds = context->GetParam(L"PAM_AFTERACTINSTIDS", 1);
    if (!afterIds.IsEmpty()) {
        // The answer is read into the bag that held the script's parameters, and that bag becomes
        // the arguments of the follow-up actions.
        COXStringHelper::ParseProperty(answer, &params, 0);
        app->HandleActInstIDs(afterIds.GetString(), &params, context.get(), kContextName);
    }
    return answer;
}

// Works from its text copies and the global services alone; being static, it has no pointer to the
// action object. No caller waits for the answer, so errors are shown or logged here.
void COvComClientExp::RunScriptJob(CString jobXml, CString request, std::shared_ptr<std::atomic<bool>> done) {
    // The destructor sets the flag on every way out, early returns and caught exceptions included.
    // Declared first, it is destroyed after the other locals, so the flag is not raised while the
    // context is still in use.
    struct MarkDone {
        std::atomic<bool>& flag;
        ~MarkDone() { flag.store(true); }
    } markDone{*done};
    try {
        ContextPtr context = ReadContext(request.GetString());
        IComClientObject* metadata = GetClientObject();
        IOXWinApp* app = GetAppInterface();
        if (!context || !metadata || !app)
            return;
        CString afterIds = context->GetParam(L"PAM_AFTERACTINSTIDS", 1);
        COXObject job;
        job.FromXML(jobXml.GetString());
        CString paramsXml = job.GetValue(L"PAM_SCRIPTPARAM");
        CString answer =
            metadata->RunScript(job.GetValue(L"PAM_RUNSCRIPT").GetString(),
                                job.GetValue(L"PAM_FUNCNAME").GetString(), paramsXml.GetString());
        COXXMLReturnError judged(answer.GetString());
        if (judged.IsSuccessed()) {
            if (!afterIds.IsEmpty()) {
                COXObject args;
                // The arguments are rebuilt from text, so no bag is shared with the thread that
                // started the run.
                args.FromXML(paramsXml.GetString());
                COXStringHelper::ParseProperty(answer, &args, 0);
                app->HandleActInstIDs(afterIds.GetString(), &args, context.get(), kContextName);
            }
        } else if (*judged.GetErrorString()) {
            // Reached only for a failure that carries error text; one without text passes without
            // a message.
            ShowError(nullptr, judged.GetErrorString());
        }
    } catch (...) {
        // An exception leaving a thread's function would end the whole process.
        g_AppLogger.LogError(L"The threaded script run failed with an exception");
    }
}

void COvComClientExp::WaitForWorkers() {
    std::vector<Worker> workers;
    {
        ScopedLock hold(m_workerLock);
        // The list is taken over under the lock but joined without it. A run that itself starts a
        // threaded script needs this lock, and joining while holding it would deadlock. Runs added
        // after the swap are not waited for.
        workers.swap(m_workers);
    }
    for (Worker& worker : workers) {
        if (worker.thread.joinable())
            worker.thread.join();
    }
}
