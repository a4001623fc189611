// COXAppBase: background tasks, the splash act and the logon act.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXFirstStartPassword.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoNetLib/HttpClient.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvComClient/services/ISQLClient.h"

namespace {

// One task: allocated by AssignNewXLongTask, deleted by its thread.
struct XLongTask {
    COXAppBase* app;
    UINT type;
    CString text1;
    CString text2;
};

// The act instance of the system parameter holding its id; null (and id set) when there is none.
ISysActInst* ActInstOfParam(COXAppBase& app, const wchar_t* param, int& id) {
    id = COXStringHelper::ParseINT(app.GetAppSysParam(param, L"").GetString());
    if (id <= 0)
        return nullptr;
    IComClientObject* metadata = GetClientObject();
    return metadata ? metadata->GetSysActInst(id) : nullptr;
}

// The one enabled user of the configuration database; 0 with none, two or more, or no table, and 0
// when the application database holds more than one enabled user.
int OnlyEnabledUser() {
    ISQLClient* client = GetSQLClient();
    if (!client || !client->IsHasTable(L"SYSUSER", 0, nullptr))
        return 0;
    CUIntArray ids;
    if (!client->ReadIntegerFields(L"SELECT USERID FROM SYSUSER WHERE ENABLEFLAG=1", L"USERID", 0, &ids,
                                   nullptr))
        return 0;
    if (ids.GetSize() != 1)
        return 0;
    // Users registered later live in the application database, where the logon act finds them:
    // with another one there, the logon asks who it is.
    CUIntArray registered;
    if (client->IsHasTable(L"SYSUSER", 1, nullptr) &&
        client->ReadIntegerFields(L"SELECT USERID FROM SYSUSER WHERE ENABLEFLAG=1", L"USERID", 1, &registered,
                                  nullptr) &&
        registered.GetSize() > 1)
        return 0;
    return static_cast<int>(ids[0]);
}

// Set once the user of this process cancelled the logon.
std::atomic<bool> gLogonCancelled{false};

// Whether this start follows a log-off (ORVO_LOGON_AGAIN, removed once read).
bool TakeLogonAgain() {
    const char* value = std::getenv("ORVO_LOGON_AGAIN");
    const bool again = value && *value && std::strcmp(value, "0") != 0;
    unsetenv("ORVO_LOGON_AGAIN");
    return again;
}

}  // namespace

bool COXAppBase::WasLogonCancelled() {
    return gLogonCancelled.load(std::memory_order_acquire);
}

int COXAppBase::AssignNewXLongTask(UINT type, const wchar_t* text1, const wchar_t* text2) {
    if (m_bExiting.load())
        return 0;
    JoinFinishedTasks();
    auto* task = new XLongTask{this, type, CString(text1 ? text1 : L""), CString(text2 ? text2 : L"")};
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        ScopedLock<CMutex> lock(m_taskLock);
        m_tasks.push_back({std::thread([task, done] {
                               HandleXLongTask(task);
                               done->store(true);
                           }),
                           done});
    } catch (const std::exception& e) {
        delete task;
        g_AppLogger.LogError(L"Cannot start a background task: %s", CString::FromUtf8(e.what()));
        return 0;
    }
    return 1;
}

UINT COXAppBase::HandleXLongTask(LPVOID record) {
    auto* task = static_cast<XLongTask*>(record);
    if (!task)
        return 0;
    try {
        task->app->DoHandleXLongTask(task->type, task->text1.GetString(), task->text2.GetString());
    } catch (const std::exception& e) {
        g_AppLogger.LogError(L"Background task %d failed: %s", static_cast<int>(task->type),
                             CString::FromUtf8(e.what()));
    } catch (...) {
        g_AppLogger.LogError(L"Background task %d failed with an exception", static_cast<int>(task->type));
    }
    delete task;
    return 0;
}

int COXAppBase::DoHandleXLongTask(UINT type, const wchar_t* text1, const wchar_t*) {
    if (type == 1)
        DoCheckAppVersionUpdated(text1);
    else if (type == 3)
        DoShowAppSplashWnd(text1);
    return 1;
}

void COXAppBase::BeginExit() {
    ScopedLock<CMutex> lock(m_taskLock);
    m_bExiting.store(true);
    for (CHttpClient* client : m_updateClients)
        client->StopHttpClient();
}

void COXAppBase::JoinFinishedTasks() {
    std::list<TaskThread> finished;
    {
        ScopedLock<CMutex> lock(m_taskLock);
        for (auto it = m_tasks.begin(); it != m_tasks.end();) {
            auto next = std::next(it);
            if (it->done->load())
                finished.splice(finished.end(), m_tasks, it);
            it = next;
        }
    }
    for (TaskThread& task : finished)
        task.thread.join();
}

void COXAppBase::WaitForXLongTasks() {
    std::list<TaskThread> running;
    {
        ScopedLock<CMutex> lock(m_taskLock);
        running.swap(m_tasks);
    }
    const std::thread::id self = std::this_thread::get_id();
    for (TaskThread& task : running) {
        if (task.thread.get_id() == self) {
            // A task cannot wait for itself; it stays recorded for the next wait.
            ScopedLock<CMutex> lock(m_taskLock);
            m_tasks.push_back(std::move(task));
        } else {
            task.thread.join();
        }
    }
}

int COXAppBase::ShowAppSplashWnd() {
    if (!COXStringHelper::ParseBOOL(GetAppSysParam(L"SHOWSPLASHWND", L"0").GetString()))
        return 1;
    if (COXStringHelper::ParseINT(GetAppSysParam(L"APPSPLASHWND", L"").GetString()) > 0)
        AssignNewXLongTask(3, L"", L"");
    return 1;
}

int COXAppBase::DoShowAppSplashWnd(const wchar_t*) {
    int id = 0;
    ISysActInst* actInst = ActInstOfParam(*this, L"APPSPLASHWND", id);
    if (!actInst)
        return 1;
    COXObject args;
    CString context = BuildCurrentContext(&args, actInst, nullptr, nullptr);
    ActInvoke(id, context.GetString());
    return 1;
}

int COXAppBase::ShowAppLogonDialog() {
    const int method = GetAppUserParam(L"AppDBConnMthd", 0);
    CString stop;
    if (!COXFirstStartPassword::EnsurePasswords(GetSQLClient(), GetGuiHost(), method, &stop)) {
        g_AppLogger.LogError(L"%s", stop);
        GetGuiHost()->MessageBox(nullptr, stop.GetString(), m_strAppName.GetString(), MB_OK | MB_ICONERROR);
        return 0;
    }
    // The embedded default with one user logs that user on without asking, but not after a
    // log-off: the user asked to log on again, maybe as another user.
    const bool logonAgain = TakeLogonAgain();
    IPowerClient* power = GetPowerClient();
    if (method == 0 && power && !logonAgain) {
        if (int userId = OnlyEnabledUser(); userId > 0) {
            CString error;
            if (power->LogonLocalUser(userId, &error))
                return 1;
            g_AppLogger.LogError(L"Local logon of user %d failed: %s", userId, error);
            return 0;
        }
    }
    if (!COXStringHelper::ParseBOOL(GetAppSysParam(L"SHOWLOGONDIALOG", L"0").GetString()))
        return 1;
    int id = 0;
    ISysActInst* actInst = ActInstOfParam(*this, L"LOGONDIALOG", id);
    if (id <= 0)
        return 0;
    if (!actInst) {
        // A logon that is configured but cannot run must not become no logon.
        g_AppLogger.LogError(L"Cannot Find Act instance ID=%d", id);
        return 0;
    }
    // A host that answers the logon itself (headless, or the wx host's dialog) hands the act its
    // name and password; a refused logon asks again, a few times, while the host answers.
    constexpr int kLogonAttempts = 3;
    // The name typed stays for the next ask after a refusal.
    CString logonName;
    for (int attempt = 1;; ++attempt) {
        COXObject args;
        CString password;
        const int given = GetGuiHost()->AnswerLogon(logonName, password);
        if (given < 0) {
            g_AppLogger.LogInfo(L"The logon was cancelled");
            gLogonCancelled.store(true, std::memory_order_release);
            return 0;
        }
        bool answered = given != 0;
        if (!answered && attempt > 1)
            return 0;
        if (answered) {
            args.SetAt(L"PAM_LOGONNAME", logonName);
            args.SetAt(L"PAM_LOGONPSWD", password);
        }
        CString context = BuildCurrentContext(&args, actInst, nullptr, nullptr);
        CString answer = ActInvoke(id, context.GetString());
        if (answer.IsEmpty())
            return 0;
        COXXMLReturnError error(answer.GetString());
        if (error.IsSuccessed()) {
            COXObject result;
            result.FromXML(answer.GetString());
            return COXStringHelper::ParseINT(result.GetValue(L"PAM_RESULT").GetString());
        }
        if (!answered || attempt >= kLogonAttempts)
            return 0;
        GetGuiHost()->MessageBox(GetMainWindow(), error.GetErrorString(), m_strAppName.GetString(),
                                 MB_OK | MB_ICONERROR);
    }
}
