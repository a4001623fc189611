// The script functions that reach the module's crawler: its URL log and its record store.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoNetLib/URLItem.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/engine/script/OvScriptFunctions.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"

namespace SpiderKParser {

namespace {

// The cast gives null both when no client is registered and when the client is of another class,
// so callers need only one null test.
COvWebSiteSpider* Crawler() {
    return dynamic_cast<COvWebSiteSpider*>(GetSpiderClient());
}

}  // namespace

// Asks through the client interface and not Crawler(), so a client of another class is heard too.
// Without a client the answer is false, and the dialogs that ask here are not held back.
bool IsSpiderStopping() {
    ISpiderClient* spider = GetSpiderClient();
    return spider && spider->GetSpiderRunStatus() == COvWebSiteSpider::kRunStopped;
}

// An empty result means there is no such folder: no crawler, no current site, or a save mode other
// than 0 and 1.
CString CurrentSiteAttachmentFolder() {
    COvWebSiteSpider* spider = Crawler();
    IOXSpiderSite* site = spider ? spider->GetCurrentSpiderSite() : nullptr;
    if (!site)
        return CString();
    const int method = site->GetAttFileSaveMode();
    if (method == 0 && !site->GetAttFileSaveFolder().IsEmpty())
        return COXAppUtility::GetAbsoluteFilePath(site->GetAttFileSaveFolder());
    // Mode 0 gets here only when the site names no folder of its own; it then shares "apptmp" with
    // mode 1.
    if (method == 0 || method == 1)
        return COXAppUtility::GetAbsoluteFilePath(CString(L"apptmp"));
    return CString();
}

// Answers 0 both for an address that is not in the log and for a missing crawler, so the script
// cannot tell the two apart.
void ScriptHasSpiderURL(lua_tinker::ScriptCall& call) {
    CURLItem item;
    item.m_strURL = call.LooseText(1);
    item.m_strReqHeaders = call.LooseText(2);
    item.m_strPostData = call.LooseText(3);
    COvWebSiteSpider* spider = Crawler();
    // The request's hash counts its post data, as the queue's does.
    call.Return(spider && spider->GetSpiderURLLog().HasSpiderURLItem(COvSpiderHelper::MakeURLHash(item)) ? 1
                                                                                                         : 0);
}

void ScriptAddSpiderURL(lua_tinker::ScriptCall& call) {
    const int firstQueue = NumberArg(call, 1);
    CURLItem item;
    item.m_strURL = call.LooseText(2);
    item.m_strTitle = call.LooseText(3);
    item.m_strReqHeaders = call.LooseText(4);
    item.m_strPostData = call.LooseText(5);
    item.m_strSiteParam = call.LooseText(6);
    // The one script argument fills both the site parameter and the extra text.
    item.m_strExtra = item.m_strSiteParam;
    // The item type follows the same flag that is passed to QueueSpiderURLItem below: type 3 with
    // TRUE, type 0 with FALSE. Changing one without the other would break that pairing.
    item.m_nItemType = firstQueue ? 3 : 0;
    item.m_nLevel = 1;
    item.m_nMode = 2;
    COvWebSiteSpider* spider = Crawler();
    if (!spider) {
        call.Return(0);
        return;
    }
    const BOOL queued = spider->QueueSpiderURLItem(item, firstQueue ? TRUE : FALSE, FALSE);
    if (queued)
        g_AppLogger.LogTrace(L"====COvScriptParser::L_AddSpiderURL===%s===成功====\n", item.m_strURL);
    else
        g_AppLogger.LogTrace(L"====COvScriptParser::L_AddSpiderURL===%s====失败===\n", item.m_strURL);
    // 0 stands for a refused item as well as for the missing crawler above; only the trace log
    // tells them apart.
    call.Return(queued ? 1 : 0);
}

void ScriptAddSpiderRecord(lua_tinker::ScriptCall& call) {
    CString address = call.LooseText(1);
    CString title = call.LooseText(2);
    const int level = NumberArg(call, 3);
    CString values = call.LooseText(4);
    COvWebSiteSpider* spider = Crawler();
    if (!spider) {
        call.Return(0);
        return;
    }
    g_AppLogger.LogDebug(L"====COvScriptParser::L_AddSpiderRecord==start===");
    COXObject record;
    // Empty text skips the parse, so a script may store a record without values. Text that is
    // given must both parse and yield at least one property, else the log gets a row and nothing
    // is stored.
    if (!values.IsEmpty() && (!COXStringHelper::ParseProperty(values, &record, 0) || record.IsEmpty())) {
        // Values that do not read into a bag would be stored as an empty record.
        spider->AddSpiderURLLogRow(
            address, title, level, 1,
            COvWebSiteSpider::SpiderLangText(L"ID_SPIDEHTTPCLIENT_SCRIPTRECORDXML",
                                             L"脚本提交的记录值不是XML属性文档,记录未保存"));
        call.Return(0);
        return;
    }
    // The id goes back to the script unchanged, so whatever the store gives on failure is what the
    // script sees.
    const int recordId = spider->DoAddNewSheetRecord(address, title, level, &record);
    g_AppLogger.LogDebug(L"====COvScriptParser::L_AddSpiderRecord==end===");
    call.Return(recordId);
}

}  // namespace SpiderKParser
