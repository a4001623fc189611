// The crawler's use of the site script host, the log-on and the start request.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoNetLib/URLItem.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/engine/script/OvScriptParser.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"

CString COvWebSiteSpider::RunSiteScript(const CString& script, const wchar_t* function, const CString& first,
                                        const CString& second, const CString& third) {
    try {
        // A new host per call, on the calling thread.
        SpiderKParser::COvScriptParser parser;
        return parser.RunScript(script, function, first, second, third);
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in RunSiteScript");
        return CString();
    }
}

int COvWebSiteSpider::LogonSpiderSite(IOXSpiderSite* site, CString& response) {
    return COvSpiderHelper::DoLogonWebSite(site, response);
}

int COvWebSiteSpider::MakeSiteStartItem(IOXSpiderSite* site, CURLItem& item) {
    return COvSpiderHelper::MakeSiteSpiderURLItem(site, item);
}
