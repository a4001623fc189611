// The module's exports.
#include "OvSpiderMod/OvSpiderMod.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OvSpiderMod/engine/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/SearchEngine.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/SpiderScriptClient.h"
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

namespace {

COXModuleTrace g_moduleTrace(L"OvSpiderMod");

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
        app->RegisterInterface(L"GUID_OVSPIDEROBJECT", dynamic_cast<CObject*>(GetWebSpiderObject()));
        app->RegisterInterface(L"GUID_OVSEARCHENGINE", dynamic_cast<CObject*>(GetSearchEngine()));
        app->RegisterInterface(L"GUID_OVSPIDERCLIENT", GetModuleSpider());
        PrepareSpiderCrawlerFolders();
        StartSpiderScriptClient();
    } catch (...) {
        return 0;
    }
    return 1;
}

extern "C" int ApplicationExiting() {
    StopSpiderCrawlerForExit();
    try {
        StopSpiderScriptClient();
    } catch (...) {
        g_AppLogger.LogError(L"OvSpiderMod: stopping the script HTTP client failed.");
    }
    return 1;
}
