// What the action object asks of the module's crawler, downloader and script host.
#include "OvSpiderMod/OvSpiderModExp.h"

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/download/OvWebDownloader.h"
#include "OvSpiderMod/engine/script/OvScriptParser.h"

// Links the action object to the concrete crawler, downloader and script host, and runs a script
// given as text or by id. The crawler helpers narrow the interface with dynamic_cast, so a null
// pointer or another implementation yields 0; without a downloader the download helpers do nothing
// or answer 0.
int COvSpiderModExp::GetQueuedSiteCount(ISpiderClient* crawler) {
    auto* spider = dynamic_cast<COvWebSiteSpider*>(crawler);
    return spider ? spider->GetQueuedSiteCount() : 0;
}

int COvSpiderModExp::AppendSiteRunValues(ISpiderClient* crawler, COXObject& values) {
    auto* spider = dynamic_cast<COvWebSiteSpider*>(crawler);
    return spider ? spider->AppendSiteRunValues(values) : 0;
}

void COvSpiderModExp::QueueAttachment(ISpiderAttachment* attachment) {
    if (COvWebDownloader* downloader = GetWebDownloader())
        downloader->AddDownloadAttachment(attachment);
}

int COvSpiderModExp::DownloadWebFile(const CString& url, const CString& savePath) {
    COvWebDownloader* downloader = GetWebDownloader();
    return downloader ? downloader->DownloadFile(url, savePath) : 0;
}

CString COvSpiderModExp::CallExecuteSpiderScript(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) {
        CString script;
        // Any value but 0 takes the text from the act. For 0 the script is loaded by id, and
        // without a metadata client it stays empty, which ends the action.
        if (context.GetIntParam(L"PAM_LOADSCRIPTMETHOD", 1) != 0) {
            script = context.GetParam(L"PAM_SCRIPT", 1);
        } else if (IComClientObject* metadata = GetClientObject()) {
            script = metadata->GetAppScript(context.GetIntParam(L"PAM_SCRIPTID", 1));
        }
        if (script.IsEmpty())
            return CString();
        CString input = context.GetParam(L"PAM_INPUTPARAM", 1);
        if (!input.IsEmpty()) {
            // The input arrives as bare sibling elements; it gets a root, is parsed into a bag and
            // is passed on as the bag's XML. Empty input goes to the script unchanged.
            COXObject bag;
            COXStringHelper::ParseProperty(L"<ROOT>" + input + L"</ROOT>", &bag, 0);
            input = bag.ToXML();
        }
        // Each call has its own parser, and the outcome of the script is not passed to the caller.
        SpiderKParser::COvScriptParser parser;
        parser.RunScript(script, L"main", input, L"", L"");
        return CString();
    });
}
