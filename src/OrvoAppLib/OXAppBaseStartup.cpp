// COXAppBase: start-up, module loading, logs, the language package and exit.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXConfigSeeder.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXIniFile.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Path.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"

namespace {

using ModuleInit = int (*)(IOXWinApp*, int);
using ModuleExit = int (*)();

// The file of a listed module name: "X.dll" in any case is "X.so", a name without an extension
// gets ".so"; empty when the name leaves the folder.
CString ModuleFilePath(const CString& folder, const CString& name) {
    CString file = name;
    // "Core.DLL" and "Core" both become "Core.so", while "Core.bin" keeps its name.
    CString extension = PathExtension(name);
    if (extension.IsEmpty())
        file += L".so";
    else if (extension.CompareNoCase(L".dll") == 0)
        file = PathRemoveExtension(name) + L".so";
    // Empty text is the refusal that LoadModuleLibrary and CallLoadedModule test for before they
    // call dlopen.
    if (PathIsAbsolute(file))
        return CString();
    return PathJoinInside(folder, file);
}

// The error is dropped on purpose: a file that is missing, or cannot be removed, must not stop the
// start.
void DeleteFileIfAny(const CString& path) {
    std::error_code ignored;
    std::filesystem::remove(ToFsPath(path), ignored);
}

// 1 when another process (or application object) holds the single-instance lock file now; a
// probe that keeps nothing.
bool LockHeldElsewhere(const CString& lockFile) {
    // Without O_CREAT a folder that has no lock file stays as it is, and the answer is no.
    int fd = open(lockFile.ToUtf8().GetString(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A shared lock is refused while an exclusive one is held through another open of the file,
    // even one in this same process. LOCK_NB makes the probe answer at once, and the close below
    // gives up a lock it did get.
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
    close(fd);
    return held;
}

// Set once a start of this process was refused as a second instance.
std::atomic<bool> gSecondStartRefused{false};

// Levels 1 to 3 pass unchanged; other values, such as 4 or -1, become 0.
int LogLevelOf(int value) {
    return value >= 1 && value <= 3 ? value : 0;
}

// A value of a private-profile file; empty text when it has none.
CString ProfileValue(const CString& file, const wchar_t* section, const wchar_t* key) {
    COXIniFile ini;
    ini.OpenInitFile(file);
    ini.SetSessionName(section);
    return ini.ReadString(key, CString());
}

// A text of the language the folder's settings file names ("[APP] LANGUAGE", as 视图 → 语言 keeps
// it), read from that language's file before the package and the databases are open; the Chinese
// file's when no language is named, the default when no file gives it.
CString StartupLanguageText(const CString& appPath, const CString& appName, const wchar_t* id,
                            const wchar_t* defaultText, const wchar_t* section) {
    const CString language =
        ProfileValue(CString(FormatText(L"%s/%s.ini", appPath, appName)), L"APP", L"LANGUAGE");
    // For the application name "Demo" the prefix is "DEMO_". File names are compared in upper
    // case, so "demo_en.ini" matches.
    CString prefix = appName + L"_";
    prefix.MakeUpper();
    std::vector<CString> files;
    std::error_code error;
    // With the error_code forms a missing applan folder throws nothing; the list stays empty and
    // the default text is returned.
    for (std::filesystem::directory_iterator it(ToFsPath(PathCombine(appPath, L"applan")), error), end;
         !error && it != end; it.increment(error)) {
        CString name = FromFsPath(it->path().filename());
        CString upper = name;
        upper.MakeUpper();
        if (upper.Find(prefix.GetString()) == 0 && upper.Right(4) == L".INI")
            files.push_back(FromFsPath(it->path()));
    }
    // Directory order is unspecified; sorting makes the first match below the same on each start.
    std::sort(files.begin(), files.end(),
              [](const CString& a, const CString& b) { return a.Compare(b.GetString()) < 0; });
    for (const CString& file : files) {
        CString name = ProfileValue(file, L"LANGUAGEDESC", L"LANGUAGENAME");
        // A named language must equal LANGUAGENAME exactly. Without one, the first file whose
        // language name contains 中文 is taken.
        if (language.IsEmpty() ? name.Find(L"中文") < 0 : name != language)
            continue;
        // The first matching file decides: if it lacks the text, the default is used and no later
        // file is tried.
        CString text = ProfileValue(file, section, id);
        return text.IsEmpty() ? CString(defaultText) : text;
    }
    return CString(defaultText);
}

void ShowStartupBox(IGuiHost* host, const CString& caption, const wchar_t* text) {
    host->MessageBox(nullptr, text, caption.GetString(), MB_OK);
}

}  // namespace

// ---- Start-up and exit ----

int COXAppBase::InitInstance() {
    // A second start on a folder another instance runs on is refused before it opens a database,
    // deletes or writes a log, or loads a module: nothing of the running instance is touched.
    if (!COXStringHelper::ParseBOOL(GetAppRunTimeParam(L"PAM_ENABLEMOREAPPINST").GetString()) &&
        IsHasSameAppInstance()) {
        // Lets WasSecondStartRefused tell this 0 from that of a failed start.
        gSecondStartRefused.store(true, std::memory_order_release);
        ShowStartupBox(GetGuiHost(), m_strAppName,
                       StartupLanguageText(m_strAppPath, m_strAppName, L"ID_APPMAINFRAME_SECONDSTART",
                                           L"本程序已在此文件夹中运行，不能再启动一个", L"APPMAINFRAME")
                           .GetString());
        return 0;
    }
    // Must come before the log is started, since it makes the applog folder. Failures up to that
    // point can only be shown in a box.
    if (!InitAppFilePath()) {
        ShowStartupBox(GetGuiHost(), m_strAppName, L"Initialize application file system Failed");
        return 0;
    }
    if (!StartAppAmLogFile()) {
        ShowStartupBox(GetGuiHost(), m_strAppName, L"Start application log system Failed");
        return 0;
    }
    // One start-up step: its debug line (if any), then its error line when it fails.
    auto step = [this](const wchar_t* doing, int (COXAppBase::*run)(), const wchar_t* failed) {
        if (doing)
            g_AppLogger.LogDebug(L"%s", doing);
        // The step functions return nonzero for success; a failure is logged here and the caller
        // then leaves InitInstance with 0.
        if ((this->*run)())
            return true;
        g_AppLogger.LogError(L"%s", failed);
        return false;
    };
    if (!step(L"Initialize application modules...", &COXAppBase::InitApplicationModule,
              L"Initialize application modules Failed"))
        return 0;
    CString seedError;
    // The error text comes from the seeding itself and is shown in a box as well as logged, unlike
    // that of the steps run through the helper.
    if (!SeedConfigDatabase(seedError)) {
        g_AppLogger.LogError(L"%s", seedError);
        ShowStartupBox(GetGuiHost(), m_strAppName, seedError.GetString());
        return 0;
    }
    if (!step(nullptr, &COXAppBase::ConnectAppConfigDB, L"Connect application config database failed."))
        return 0;
    if (!step(nullptr, &COXAppBase::ConnectAppUserDatDB, L"Connect application user database failed."))
        return 0;
    if (!step(nullptr, &COXAppBase::LoadSysConfigParam, L"Load application system params Failed"))
        return 0;
    if (!step(L"Loading application config params...", &COXAppBase::LoadAppConfigParam,
              L"Load application config params Failed"))
        return 0;
    // The settings file is written here only when it is missing, after the parameters are loaded.
    // StartupLanguageText reads the same file on a later start.
    if (!PathExists(CString(FormatText(L"%s/%s.ini", m_strAppPath, m_strAppName))))
        WriteAppConfigParam();
    // The extension module names are read from a database table, so this has to follow the
    // database steps. It also has to precede the OnAfterLoadAll step, which then reaches the
    // modules of both loading passes.
    if (!step(L"Load application extention modules...", &COXAppBase::InitApplicationExtModule,
              L"Load application extention modules Failed"))
        return 0;
    if (!step(L"Initialize application moudle OnAfterLoadAll Event...",
              &COXAppBase::InitAfterAppLoadAllModule,
              L"Initialize application moudle OnAfterLoadAll Event Failed"))
        return 0;
    if (!step(L"Load application Langauge package...", &COXAppBase::LoadLanguagePackage,
              L"Load application Language package Failed"))
        return 0;
    // Without a language package the title is the system parameter APPTITLE, and without that the
    // application name.
    ILanguagePackage* language = GetLanguagePackage();
    CString title =
        language ? language->GetAppTitle() : GetAppSysParam(L"APPTITLE", m_strAppName.GetString());
    g_AppLogger.LogInfo(L"==============%s Ver %s Build:%s==============", title, GetAppVersion(),
                        GetAppBuildDate());
    if (!step(L"Reset application log level...", &COXAppBase::ResetAppAmLogLevel,
              L"Reset application log level Failed"))
        return 0;
    if (!step(L"Initialze application user config database...", &COXAppBase::InitAppUserData,
              L"Initialze application user config database Failed"))
        return 0;
    if (!step(L"Initialze application GUI system...", &COXAppBase::InitBCGPWorkSpaceParam,
              L"Initialze application GUI system Failed"))
        return 0;
    g_AppLogger.LogDebug(L"Check application has updated...");
    // Waiting files are applied by the updater, which restarts the application.
    if (CheckAppIsUpdated() && DoAutoUpdateFile(FormatText(L"APPNAME=%s.exe\r\n", m_strAppName).c_str()))
        return 0;
    // Evaluated left to right: a logon that returns 0 ends the start before the splash window is
    // asked for.
    if (!ShowAppLogonDialog() || !ShowAppSplashWnd())
        return 0;
    return 1;
}

// The order matters. BeginExit makes AssignNewXLongTask refuse new work and stops the update
// clients, so the wait has a fixed set of tasks and is not held up by a running transfer. Modules
// are told to exit only after the wait, because a task may still be using them.
int COXAppBase::ExitInstance() {
    BeginExit();
    WaitForXLongTasks();
    WriteAppConfigParam();
    SaveLanguagePackage();
    ExitApplicationModule();
    return 0;
}

int COXAppBase::SeedConfigDatabase(CString& error) {
    // The shipped scripts lie in the application folder, beside the program when it is installed.
    CString folder = PathCombine(m_strAppPath, L"config/cfgdb");
    // No script folder counts as success: there is nothing to seed from, and the database is used
    // as it is.
    if (!PathIsFolder(folder))
        return 1;
    return COXConfigSeeder::EnsureConfigDatabase(m_strConfigDBPath.GetString(), folder.GetString(), &error);
}

int COXAppBase::InitAppFilePath() {
    for (const wchar_t* sub : {L"applog", L"appdat", L"update"}) {
        std::error_code error;
        std::filesystem::create_directories(ToFsPath(PathCombine(m_strAppPath, sub)), error);
        // The folder test decides, not the error code, so a folder that already exists passes and
        // a plain file of that name fails.
        if (!PathIsFolder(PathCombine(m_strAppPath, sub)))
            return 0;
    }
    m_strConfigDBPath = CString(FormatText(L"%s/%s.dll", m_strAppPath, m_strAppName));
    // The file beside the program wins. The path under config is taken without a check, so a
    // database missing from both places is not noticed here.
    if (!PathExists(m_strConfigDBPath))
        m_strConfigDBPath = CString(FormatText(L"%s/config/%s.dll", m_strAppPath, m_strAppName));
    SetAppRunTimeParam(L"CfgDatabaseType", L"4");
    SetAppRunTimeParam(L"CfgDBFilePath", m_strConfigDBPath.GetString());
    SetAppRunTimeParam(L"UserDatabaseType", L"4");
    SetAppRunTimeParam(L"UserDBFilePath",
                       FormatText(L"%s/appdat/%s.dat", m_strAppPath, m_strAppName).c_str());
    return 1;
}

int COXAppBase::StartAppAmLogFile() {
    // The logs start empty, except while a running instance holds this folder's lock: a second
    // start allowed beside it (PAM_ENABLEMOREAPPINST) leaves that instance's logs alone.
    if (m_lockFd >= 0 || !LockHeldElsewhere(CString(FormatText(L"%s/%s.lock", m_strAppPath, m_strAppName)))) {
        // m_lockFd is tested first because the probe opens the lock file anew and would take this
        // object's own exclusive lock for another instance's.
        DeleteFileIfAny(CString(FormatText(L"%s/applog/%s.log", m_strAppPath, m_strAppName)));
        DeleteFileIfAny(CString(FormatText(L"%s/applog/%s.sql", m_strAppPath, m_strAppName)));
    }
    CString folder = PathCombine(m_strAppPath, L"applog");
    g_AppLogger.SetLogFilePath(folder);
    g_AppLogger.SetLogFileName(m_strAppName);
    g_AppLogger.SetLogFileExt(L".log");
    // This level holds until ResetAppAmLogLevel applies the user's setting, which cannot be read
    // this early in the start.
    g_AppLogger.SetLogLevel(2);
    // 工具 → 应用日志 opens it by this name.
    SetAppRunTimeParam(L"APPLOGFILE", FormatText(L"%s/%s.log", folder, m_strAppName).c_str());
    g_SQLLogger.SetLogFilePath(folder);
    g_SQLLogger.SetLogFileName(m_strAppName);
    g_SQLLogger.SetLogFileExt(L".sql");
    g_SQLLogger.SetLogLevel(2);
    return 1;
}

int COXAppBase::ResetAppAmLogLevel() {
    // Without a setting the level is 3. A stored value outside 1 to 3 does not fall back to that
    // but becomes 0: APPLOGLEVEL 7 gives 0.
    g_AppLogger.SetLogLevel(LogLevelOf(GetAppUserParam(L"APPLOGLEVEL", 3)));
    g_SQLLogger.SetLogLevel(LogLevelOf(GetAppUserParam(L"SQLLOGLEVEL", 3)));
    g_AppLogger.LogDebug(L"*********************Application Initialition*****************************");
    return 1;
}

int COXAppBase::LoadLanguagePackage() {
    // A missing package is no failure; the start goes on, and the host is not notified.
    ILanguagePackage* language = GetLanguagePackage();
    if (!language)
        return 1;
    int enable = COXStringHelper::ParseBOOL(GetAppSysParam(L"ENABLELANGUAGE", L"0").GetString());
    language->InitLanguagePackage(enable, 0);
    CString current = GetAppUserParam(L"LANGUAGE", L"");
    // The user's language is applied only when ENABLELANGUAGE is on; otherwise the stored choice
    // is left unused.
    if (enable && !current.IsEmpty())
        language->SetCurLanguage(current.GetString());
    // Notified last, so that the host sees the package with its language already chosen. This
    // happens with languages switched off too.
    if (IGuiHost* host = GetGuiHost())
        host->LanguagePackageLoaded();
    return 1;
}

int COXAppBase::SaveLanguagePackage() {
    return 1;
}

// Only the module exit calls run here. Unlike ExitInstance, it does not wait for tasks or write
// the settings, and both texts are ignored.
void COXAppBase::ApplicationExcerptionExit(const wchar_t*, const wchar_t*) {
    ExitApplicationModule();
}

namespace {

std::atomic<bool> gRestartRequested{false};
std::atomic<bool> gLogonAgainRequested{false};

}  // namespace

// The logon flag is stored before the restart flag. With the release and acquire pair, a thread
// that sees the restart request also sees the logon request made with it. A later call with false
// does not withdraw an earlier true.
void COXAppBase::RequestRestart(bool logonAgain) {
    if (logonAgain)
        gLogonAgainRequested.store(true, std::memory_order_release);
    gRestartRequested.store(true, std::memory_order_release);
}

bool COXAppBase::IsRestartRequested() {
    return gRestartRequested.load(std::memory_order_acquire);
}

bool COXAppBase::IsLogonAgainRequested() {
    return gLogonAgainRequested.load(std::memory_order_acquire);
}

// Returns only on failure, with the errno of execv; on success the new program image has replaced
// this one. argv is handed on as it is and must end with a null pointer.
int COXAppBase::RestartProgram(char* const argv[]) {
    // The folder is named, so a program found through a link still opens the folder it ran on.
    setenv("ORVO_APP_DIR", GetAppFolder().ToUtf8().GetString(), 1);
    // The new process reads this variable once in TakeLogonAgain and then removes it, so it
    // affects a single start.
    if (IsLogonAgainRequested())
        setenv("ORVO_LOGON_AGAIN", "1", 1);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        // Descriptors are marked, not closed, so this process keeps its files if execv fails. On
        // success they close, which also frees the instance lock for the new image. Standard
        // input, output and error (0 to 2) stay open.
        if (fd > 2)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    // This link names the running executable whatever argv[0] or the working directory says.
    execv("/proc/self/exe", argv);
    return errno;
}

bool COXAppBase::WasSecondStartRefused() {
    return gSecondStartRefused.load(std::memory_order_acquire);
}

// Returns 1 only when the lock is held through another open of the file. Otherwise it normally
// takes the lock as a side effect and keeps it in m_lockFd. With the check switched off, no lock
// is taken.
int COXAppBase::IsHasSameAppInstance() {
    if (!m_bCheckSameInstance)
        return 0;
    // A second call must not open the file again: the new descriptor would conflict with the lock
    // already held and report this object as another instance.
    if (m_lockFd >= 0)
        return 0;
    // A first start on a new folder makes it, so the lock is taken there before anything else.
    std::error_code ignored;
    std::filesystem::create_directories(ToFsPath(m_strAppPath), ignored);
    CString path(FormatText(L"%s/%s.lock", m_strAppPath, m_strAppName));
    int fd = open(path.ToUtf8().GetString(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock file that cannot be opened counts as no other instance, so the start goes on without
    // a lock.
    if (fd < 0)
        return 0;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return 1;
    }
    // The descriptor stays open because closing it would release the lock. The kernel drops the
    // lock when the process ends, even after a crash, so a lock file left behind does not block
    // the next start.
    m_lockFd = fd;
    return 0;
}

// ---- Modules ----

void* COXAppBase::LoadModuleLibrary(const CString& name, CString* reason) {
    CString path = ModuleFilePath(m_strAppPath, name);
    // The reason stays empty here, since dlopen was not tried.
    if (path.IsEmpty())
        return nullptr;
    // RTLD_NOW resolves the symbols at once, so a library with an undefined function fails here
    // and not in the middle of later work.
    void* handle = dlopen(path.ToUtf8().GetString(), RTLD_NOW);
    if (!handle && reason) {
        // dlerror hands out its text once and a later dl call can replace it, so it is read
        // straight after the failure.
        const char* text = dlerror();
        *reason = CString::FromUtf8(text ? text : "");
    }
    return handle;
}

void* COXAppBase::LoadStartupModule(const CString& name) {
    CString reason;
    void* library = LoadModuleLibrary(name, &reason);
    if (!library) {
        g_AppLogger.LogError(L"Load application module dll file : %s failed.", name);
        g_AppLogger.LogDebug(L"%s", reason);
    }
    return library;
}

int COXAppBase::InitApplicationModule() {
    g_AppLogger.LogDebug(L"Initialize application modules,total count %d...",
                         static_cast<int>(m_moduleList.GetSize()));
    // Modules are loaded in list order, and the first failure ends the pass; those loaded before
    // it stay loaded.
    for (INT_PTR i = 0; i < m_moduleList.GetSize(); ++i) {
        CString name = m_moduleList.GetAt(i);
        if (name.IsEmpty())
            continue;
        try {
            // The handle is not closed after use. CallLoadedModule depends on that, as it finds
            // only libraries that are still loaded.
            void* library = LoadStartupModule(name);
            if (!library)
                return 0;
            g_AppLogger.LogDebug(L"Load application %s module ok...", name);
            g_AppLogger.LogDebug(L"Call application %s module init function...", name);
            // The export is optional: a module without it counts as initialized. The value
            // returned by init is ignored, so only an exception makes this step fail.
            if (auto init = reinterpret_cast<ModuleInit>(dlsym(library, "InitApplicationModule"))) {
                try {
                    init(this, 0);
                } catch (...) {
                    g_AppLogger.LogError(L"Initialize application module  dll file : %s failed", name);
                    return 0;
                }
            }
            g_AppLogger.LogDebug(L"Initialize application %s module success.", name);
        } catch (...) {
            g_AppLogger.LogError(L"Initialize application %s module unknown Error.", name);
            return 0;
        }
    }
    return 1;
}

int COXAppBase::InitApplicationExtModule() {
    ISQLClient* client = GetSQLClient();
    CStringArray names;
    CString error;
    // A missing client or a failed read stops the start, while an empty table is a normal result.
    if (!client || !client->ReadStringFields(L"SELECT DLLNAME FROM SYSAPPMODULE ORDER BY MODULEID",
                                             L"DLLNAME", 0, &names, &error)) {
        g_AppLogger.LogError(L"Read to load extention dll module failed,error:%s", error);
        return 0;
    }
    if (names.IsEmpty())
        return 1;
    // Holds upper-case names, so "Report.dll" in the table is skipped when "REPORT.DLL" is already
    // in the module list.
    std::set<CString> seen;
    for (INT_PTR i = 0; i < m_moduleList.GetSize(); ++i) {
        CString key = m_moduleList.GetAt(i);
        key.MakeUpper();
        seen.insert(key);
    }
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        CString name = names.GetAt(i);
        CString key = name;
        key.MakeUpper();
        // The insert also catches a name that occurs twice in the table, as the second insert
        // reports false.
        if (name.IsEmpty() || !seen.insert(key).second)
            continue;
        // Joining the list is what makes InitAfterAppLoadAllModule and ExitApplicationModule reach
        // this module later.
        m_moduleList.Add(name);
        void* library = LoadStartupModule(name);
        if (!library)
            return 0;
        if (auto init = reinterpret_cast<ModuleInit>(dlsym(library, "InitApplicationModule"))) {
            try {
                init(this, 0);
            } catch (...) {
                g_AppLogger.LogError(L"Initialize application module  dll file : %s failed\n", name);
                return 0;
            }
        }
    }
    return 1;
}

// Returns 0 only when the called function throws. A refused name, a library that is not loaded and
// a missing export all give 1, because there is nothing to call.
int COXAppBase::CallLoadedModule(const CString& name, const char* exportName, bool withApp) {
    CString path = ModuleFilePath(m_strAppPath, name);
    if (path.IsEmpty())
        return 1;
    // RTLD_NOLOAD gives a handle only for a library already in the process, so this call does not
    // load one. It does add a reference.
    void* library = dlopen(path.ToUtf8().GetString(), RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return 1;
    int ok = 1;
    void* function = dlsym(library, exportName);
    try {
        // withApp chooses the signature the export is called with: the application object and 0,
        // or no arguments. It must fit the export's real type, as dlsym cannot check it.
        if (function && withApp)
            reinterpret_cast<ModuleInit>(function)(this, 0);
        else if (function)
            reinterpret_cast<ModuleExit>(function)();
    } catch (...) {
        ok = 0;
    }
    // Drops only the reference taken above; the library stays loaded.
    dlclose(library);
    return ok;
}

// A module that throws is logged and the others still get their call. The result is 1 in either
// case, so this step does not stop the start.
int COXAppBase::InitAfterAppLoadAllModule() {
    for (INT_PTR i = 0; i < m_moduleList.GetSize(); ++i) {
        CString name = m_moduleList.GetAt(i);
        if (!name.IsEmpty() && !CallLoadedModule(name, "OnAfterAppLoadAllModule", true))
            g_AppLogger.LogError(
                L"Call application module file :%s to do after load all modules function failed", name);
    }
    return 1;
}

// Modules are called in loading order, and one that throws does not keep the rest from being
// called. After a start that broke off early, listed modules that were not loaded are passed over.
// The libraries themselves are not unloaded here.
int COXAppBase::ExitApplicationModule() {
    for (INT_PTR i = 0; i < m_moduleList.GetSize(); ++i) {
        CString name = m_moduleList.GetAt(i);
        if (!name.IsEmpty() && !CallLoadedModule(name, "ApplicationExiting", false))
            g_AppLogger.LogError(L"Call application module file :%s to do exit function failed", name);
    }
    return 1;
}
