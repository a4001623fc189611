// The module's exports.
#include "OvSpiderMod/OvSpiderMod.h"

#include <filesystem>
#include <system_error>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/core/Path.h"
#include "OvSpiderMod/OvSpiderModExp.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/download/OvWebDownloader.h"
#include "OvSpiderMod/engine/script/SpiderScriptClient.h"
#include "OvSpiderMod/engine/search/SearchEngine.h"
#include "OvSpiderMod/siterule/ExtractURLParam.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/SiteSearchParam.h"
#include "OvSpiderMod/siterule/WebSpiderFieldFilter.h"
#include "OvSpiderMod/siterule/WebSpiderLabelWord.h"
#include "OvSpiderMod/siterule/WebSpiderProxy.h"
#include "OvSpiderMod/siterule/WebSpiderSiteField.h"
#include "OvSpiderMod/siterule/WebSpiderSiteInfo.h"
#include "OvSpiderMod/siterule/WebSpiderSitePage.h"
#include "OvSpiderMod/siterule/WebSpiderURLFilter.h"
#include "OvSpiderMod/ui/OvSpiderWindows.h"
#include "OvSpiderMod/ui/rulecfg/OvWebDialogs.h"

namespace {

COXModuleTrace g_moduleTrace(L"OvSpiderMod");

// "<application folder>/<name>".
std::filesystem::path AppSubFolder(const wchar_t* name) {
    return ToFsPath(PathCombine(GetAppFolder(), name));
}

// The folders "apptmp" and "script" of the application folder, when missing.
void CreateModuleFolders() {
    for (const wchar_t* name : {L"apptmp", L"script"}) {
        std::error_code error;
        std::filesystem::create_directories(AppSubFolder(name), error);
        if (error)
            g_AppLogger.LogError(L"OvSpiderMod: cannot create the folder %s: %S", name,
                                 error.message().c_str());
    }
}

// Runs one step of the exit; a failure is logged and the next step runs.
template <class F>
void ExitStep(const wchar_t* what, F step) {
    try {
        step();
    } catch (...) {
        g_AppLogger.LogError(L"OvSpiderMod: %s failed at exit.", what);
    }
}

// The search engine stopped; waits for its search to end, at most kSearchExitWaitMs.
constexpr unsigned long kSearchExitWaitMs = 30000;
void StopSearchForExit() {
    ISearchEngine* engine = GetSearchEngine();
    if (!engine)
        return;
    engine->StopSearch();
    if (!engine->WaitForSearchEnd(kSearchExitWaitMs))
        g_AppLogger.LogError(L"OvSpiderMod: the search did not end within %d ms of its stop.",
                             static_cast<int>(kSearchExitWaitMs));
}

// Everything inside "apptmp" removed; the folder stays. Links are removed, not followed.
void ClearModuleTempFolder() {
    std::error_code error;
    std::filesystem::path folder = AppSubFolder(L"apptmp");
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code removeError;
        std::filesystem::remove_all(it->path(), removeError);
        if (removeError)
            g_AppLogger.LogError(L"OvSpiderMod: cannot remove %s: %S", FromFsPath(it->path()),
                                 removeError.message().c_str());
    }
}

}  // namespace

extern "C" int InitApplicationModule(IOXWinApp* app, int) {
    if (!app)
        return 0;
    using namespace SpiderObjects;
    using SearchEngine::CSearchField;
    using SearchEngine::CSearchSite;
    try {
        app->RegisterRuntimeObj(6003, RUNTIME_CLASS(CWebSpiderProxy));
        app->RegisterRuntimeObj(6004, RUNTIME_CLASS(CWebSpiderSitePage));
        app->RegisterRuntimeObj(6005, RUNTIME_CLASS(CExtractURLParam));
        app->RegisterRuntimeObj(6006, RUNTIME_CLASS(CWebSpiderURLFilter));
        app->RegisterRuntimeObj(6007, RUNTIME_CLASS(CWebSpiderFieldFilter));
        app->RegisterRuntimeObj(6008, RUNTIME_CLASS(CWebSpiderLabelWord));
        app->RegisterRuntimeObj(6013, RUNTIME_CLASS(CSiteSearchParam));
        app->RegisterRuntimeObj(6001, RUNTIME_CLASS(CWebSpiderSiteInfo));
        app->RegisterRuntimeObj(6002, RUNTIME_CLASS(CWebSpiderSiteField));
        app->RegisterRuntimeObj(6101, RUNTIME_CLASS(CSearchField));
        app->RegisterRuntimeObj(6102, RUNTIME_CLASS(CSearchSite));
        // The module's services by name, in this order.
        app->RegisterInterface(L"GUID_OVSPIDERMODULE", GetSpiderModExp());
        app->RegisterInterface(L"GUID_OVSPIDERCLIENT", GetModuleSpider());
        app->RegisterInterface(L"GUID_OVSPIDEROBJECT", dynamic_cast<CObject*>(GetWebSpiderObject()));
        app->RegisterInterface(L"GUID_FIELDMARKUPRULES", dynamic_cast<CObject*>(GetWebSpiderObject()));
        app->RegisterInterface(L"GUID_OVSEARCHENGINE", dynamic_cast<CObject*>(GetSearchEngine()));
        CreateModuleFolders();
        GetWebDownloader()->ResumeDownloader();
        StartSpiderScriptClient();
        // The panels and the site address panel, and the web dialogs, under the wx host only.
        SpiderUi::RegisterSpiderWindows(app);
        SpiderRuleCfg::RegisterWebDialogs(app);
    } catch (...) {
        return 0;
    }
    return 1;
}

extern "C" int ApplicationExiting() {
    // The action object's background jobs end first (none starts after this), then the workers,
    // each stopped and waited for: the crawler, the downloader, the search engine; then the
    // attachments on their way into the database; then the scripts' client.
    ExitStep(L"waiting for the background jobs", [] { GetSpiderModExp()->StopJobsForExit(); });
    ExitStep(L"stopping the crawler", [] {
        // The module's crawler, and the client put in its place when there is one.
        COvWebSiteSpider* spider = GetModuleSpider();
        ISpiderClient* client = GetSpiderClient();
        if (client && client != spider)
            client->StopWebSiteSpider(TRUE);
        spider->StopWebSiteSpider(TRUE);
        spider->WaitForSpiderThreads();
    });
    ExitStep(L"stopping the downloader", StopWebDownloaderForExit);
    ExitStep(L"stopping the search engine", StopSearchForExit);
    ExitStep(L"emptying apptmp", ClearModuleTempFolder);
    ExitStep(L"stopping the script HTTP client", StopSpiderScriptClient);
    ExitStep(L"removing the spider windows", [] {
        SpiderRuleCfg::UnregisterWebDialogs(GetAppInterface());
        SpiderUi::UnregisterSpiderWindows(GetAppInterface());
    });
    return 1;
}
