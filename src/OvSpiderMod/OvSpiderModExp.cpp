// The module's action object: the name map, dispatch, the action frame and the run actions.
#include "OvSpiderMod/OvSpiderModExp.h"

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"

namespace {

// Turns action names into member function calls and holds the actions that prepare, start, stop
// and feed a gathering run. The constructor fills a name map and an index table from one static
// list; ActInvoke goes from name to index to member pointer. The actions here do their work in a
// lambda handed to RunActionFrame, which supplies the context they read their parameters from.
// What a run leaves behind lives in the module parameters, in SPIDERSTATUS of the site rows and in
// the crawler, not in the action object.
struct ActionEntry {
    // Slot in m_actions. Gaps such as 2 or 28 to 30 are allowed, but the value must stay between 0
    // and kTableSize - 1, because the constructor writes the slot directly.
    int index;
    const wchar_t* name;
    // The actions are virtual, so a call through this pointer reaches the override of a derived
    // class.
    CString (COvSpiderModExp::*action)(const wchar_t*);
};

// The named entries; "CallCreateTrackerLogList" has a name and no action.
const ActionEntry kActions[] = {
    {0, L"CallAddNewSpiderSite", &COvSpiderModExp::CallAddNewSpiderSite},
    {1, L"CallModifySpiderSite", &COvSpiderModExp::CallModifySpiderSite},
    {3, L"CallStartSpiderWebSite", &COvSpiderModExp::CallStartSpiderWebSite},
    {4, L"CallStopWebSiteSpider", &COvSpiderModExp::CallStopWebSiteSpider},
    {5, L"CallCreateSpiderLogList", &COvSpiderModExp::CallCreateSpiderLogList},
    {6, L"CallCreateSpiderTaskList", &COvSpiderModExp::CallCreateSpiderTaskList},
    {7, L"CallCreateTrackerLogList", nullptr},
    {8, L"CallCreateDownloaderLogList", &COvSpiderModExp::CallCreateDownloaderLogList},
    {9, L"CallDownloadWebSiteFiles", &COvSpiderModExp::CallDownloadWebSiteFiles},
    {10, L"CallExecuteSpiderScript", &COvSpiderModExp::CallExecuteSpiderScript},
    {11, L"CallInitializeSpiderMod", &COvSpiderModExp::CallInitializeSpiderMod},
    {12, L"CallCreateSiteFromRecord", &COvSpiderModExp::CallCreateSiteFromRecord},
    {13, L"CallDeleteSpiderSite", &COvSpiderModExp::CallDeleteSpiderSite},
    {14, L"CallResetSpiderSite", &COvSpiderModExp::CallResetSpiderSite},
    {15, L"CallEnableSpiderSite", &COvSpiderModExp::CallEnableSpiderSite},
    {16, L"CallClearSpiderSite", &COvSpiderModExp::CallClearSpiderSite},
    {17, L"CallBackupSpiderSiteToXML", &COvSpiderModExp::CallBackupSpiderSiteToXML},
    {18, L"CallRestoreSpiderSiteFromXML", &COvSpiderModExp::CallRestoreSpiderSiteFromXML},
    {19, L"CallRetrieveBBSForumItems", &COvSpiderModExp::CallRetrieveBBSForumItems},
    {20, L"CallAddNewBBSForumTempl", &COvSpiderModExp::CallAddNewBBSForumTempl},
    {21, L"CallModifyBBSForumTempl", &COvSpiderModExp::CallModifyBBSForumTempl},
    {22, L"CallRunSpiderScript", &COvSpiderModExp::CallRunSpiderScript},
    {23, L"CallRedownloadAttFile", &COvSpiderModExp::CallRedownloadAttFile},
    {24, L"CallTestExtractWebPageValue", &COvSpiderModExp::CallTestExtractWebPageValue},
    {25, L"CallSetSpiderRecordPresetValue", &COvSpiderModExp::CallSetSpiderRecordPresetValue},
    {26, L"CallCreateWebSiteItemPanel", &COvSpiderModExp::CallCreateWebSiteItemPanel},
    {27, L"CallCreateWebForumItemPanel", &COvSpiderModExp::CallCreateWebForumItemPanel},
    {31, L"CallSpiderModuleUnitTest", &COvSpiderModExp::CallSpiderModuleUnitTest},
    {32, L"CallDeleteBBSForumTempl", &COvSpiderModExp::CallDeleteBBSForumTempl},
    {33, L"CallShowWebLogonDialog", &COvSpiderModExp::CallShowWebLogonDialog},
    {34, L"CallCreateSelectURLList", &COvSpiderModExp::CallCreateSelectURLList},
};
// An entry added or dropped stops the build here, a reminder that the header states the same
// count.
static_assert(std::size(kActions) == 31);

const wchar_t kEngineSection[] = L"SPIDERCLIENT_SPIDEHTTPCLIENT";

// Code 0 is also what the action frame answers for an exception, so callers see one form for both
// kinds of failure.
CString ErrorDoc(const CString& text) {
    return COXXMLReturnError(0, text).GetDoc();
}

// The SITEID column of the statement's rows at position 1, joined with ","; 0 with the error
// text on failure.
int ReadSiteIds(const CString& sql, CString& ids, CString& error) {
    ISQLClient* client = GetSQLClient();
    if (!client) {
        error = L"no SQL client";
        return 0;
    }
    // On a failed read the function returns before ids is written, so the caller's text stays as
    // it was.
    CStringArray values;
    if (!client->ReadStringFields(sql, L"SITEID", 1, &values, &error))
        return 0;
    // Rows with 12 and 15 give "12,15". A statement without rows still counts as success, so the
    // caller has to test the ids for emptiness itself.
    ids = COXStringHelper::Union(L",", values);
    return 1;
}

// A bag from a preset-value text of bare elements; empty when the text does not parse.
void ParsePresetValues(const CString& text, COXObject& bag) {
    // Several sibling elements are no XML document by themselves; the added root makes them one.
    // Empty text skips the parser and leaves the bag untouched.
    if (!text.IsEmpty())
        COXStringHelper::ParseProperty(L"<ROOT>" + text + L"</ROOT>", &bag, 0);
}

}  // namespace

// Each name serves twice in CallInitializeSpiderMod: as the act parameter that is read and as the
// key it is stored under. Renaming one here therefore affects both the acts that supply it and the
// code that looks it up.
const wchar_t* const COvSpiderModExp::kModuleParams[] = {
    L"PAM_ONSPIDER_START",           L"PAM_ONSPIDER_STOP",
    L"PAM_ONSPIDER_ADDNEWTASK",      L"PAM_ONSPIDER_SITEFAILED",
    L"PAM_ONSPIDER_SITESTART",       L"PAM_ONSPIDER_SITEEND",
    L"PAM_ONSPIDER_URLSTATUS",       L"PAM_ONSPIDER_NEWRECORD",
    L"PAM_ONSPIDER_SHEETCHANGE",     L"PAM_ONSPIDER_THREADCHANGE",
    L"PAM_ONSPIDER_PROPGRESSCHG",    L"PAM_ONSPIDER_DOWNLOADDONE",
    L"PAM_SPIDER_HASAUTOREG",        L"PAM_SPIDER_HASTRANSLATE",
    L"PAM_SPIDER_HASREQUERYVAL",     L"PAM_SPIDER_CANGONEXTPAGE",
    L"PAM_SPIDER_HASGETVALBYSSQL",   L"PAM_SPIDER_HASRECORDFILTER",
    L"PAM_SPIDER_HASLABELWORDS",     L"PAM_SPIDER_HASANTISPIDER",
    L"PAM_SPIDER_HASSPIDERATT",      L"PAM_SPIDER_HASRENAMEATT",
    L"PAM_SPIDER_HASCOMPACTATT",     L"PAM_SPIDER_HASEXTRCPLXURL",
    L"PAM_SPIDER_HASBACKUPEXTRACT",  L"PAM_SPIDER_HASEXTRONLYURL",
    L"PAM_SPIDER_HASCUSTOMSCRIPT",   L"PAM_SPIDER_HASBIG5TOGB",
    L"PAM_SPIDER_HASEXTRPAGECOUNT",  L"PAM_SPIDER_HASDISABLEURLLOG",
    L"PAM_SPIDER_ENABLECUSTOMRULE",  L"PAM_SPIDER_CUSTOMRULEACTION",
    L"PAM_SPIDER_ENABLESUBSHEET",    L"PAM_SPIDER_ENABLEEXTRWEIBO",
    L"PAM_SPIDER_HASSPIDERRUNPARAM", L"PAM_ONSPIDER_RUNCOUNTS"};
const int COvSpiderModExp::kModuleParamCount = static_cast<int>(std::size(kModuleParams));
static_assert(std::size(COvSpiderModExp::kModuleParams) == 36);

// m_actions is zeroed by its initializer before this body runs, so slots that no entry names stay
// null and ActInvoke can reject them.
COvSpiderModExp::COvSpiderModExp() {
    for (const ActionEntry& entry : kActions) {
        // The map holds the index as text: "CallStopWebSiteSpider" is stored with "4", which
        // ActInvoke parses back to a number.
        m_names.SetAt(entry.name, COXStringHelper::toString(entry.index));
        m_actions[entry.index] = entry.action;
    }
}

COvSpiderModExp::~COvSpiderModExp() {
    // Job threads work on this object through pOwner, so they must have ended before its members
    // are destroyed.
    StopJobsForExit();
}

// The list includes the name that has no action, so a name reported here can still be refused by
// ActInvoke.
void COvSpiderModExp::GetActionNames(CStringArray& names) {
    for (const auto& entry : kActions)
        names.Add(entry.name);
}

CString COvSpiderModExp::ActInvoke(const wchar_t* function, const wchar_t* paramsXml) {
    CString index;
    // Stays -1 for a null, unknown or empty lookup, so these cases share the log line below with
    // an empty slot.
    int entry = -1;
    if (function && m_names.Lookup(function, index) && !index.IsEmpty())
        entry = COXStringHelper::ParseINT(index);
    // The range tests must come before the slot is read; the order of the conditions keeps the
    // index inside the table.
    if (entry < 0 || entry >= kTableSize || !m_actions[entry]) {
        g_AppLogger.LogError(L"COvSpiderModExp::ActInvoke Not Found Function, FunName is:%s",
                             function ? function : L"");
        return CString();
    }
    // For "CallStartSpiderWebSite" the map gives "3" and slot 3 is called. There is no try block
    // here, since each action opens its own frame.
    return (this->*m_actions[entry])(paramsXml);
}

CString COvSpiderModExp::RunActionFrame(const wchar_t* paramsXml, const ActionBody& body) {
    return RunActContextFrame(paramsXml, body);
}

// ---- The run actions.

CString COvSpiderModExp::CallInitializeSpiderMod(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) {
        // Every name is written on each call, also one the act leaves out, so a second
        // initialisation replaces the values of the first.
        for (const wchar_t* name : kModuleParams)
            SetSpiderModParam(name, context.GetParam(name, 1));
        return CString();
    });
}

CString COvSpiderModExp::CallStartSpiderWebSite(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        CString ids;
        // Method 0 takes the ids as text from the act; any other value runs the act's statement
        // and collects its SITEID column.
        if (context.GetIntParam(L"PAM_READSITEMEHTOD", 1) == 0) {
            ids = context.GetParam(L"PAM_SPIDERSITEIDS", 1);
        } else {
            CString error;
            if (!ReadSiteIds(context.GetParam(L"PAM_READSITESQL", 1), ids, error))
                return ErrorDoc(error);
        }
        // Text of blanks only is treated like no ids and gets the error document, before a site
        // row is touched.
        ids.Trim();
        if (ids.IsEmpty())
            return ErrorDoc(LookupLanguageText(L"ID_SPIDEHTTPCLIENT_NOSPIDERSITEID", L"未指定需要采集的站点",
                                               kEngineSection));
        ISpiderClient* crawler = GetSpiderClient();
        // Sites the user started (chosen, or all enabled ones) run now, whatever their update
        // cycle: the crawler checks the cycle only for sites that are not marked as gathering.
        if (crawler)
            if (ISQLClient* sql = GetSQLClient()) {
                // The numbers serve only to mark the rows below; the crawler is handed the text
                // itself.
                CUIntArray chosen;
                COXStringHelper::Split(ids, L",", chosen);
                // The crawler passes a disabled site over without a word: when every chosen site is
                // one, the user is told.
                bool allDisabled = chosen.GetSize() > 0;
                // With sites 5 (disabled) and 8 (enabled), 5 updates no row and is counted as
                // disabled, so the flag stays; 8 updates one row and clears it, and the run
                // starts.
                for (INT_PTR i = 0; i < chosen.GetSize(); ++i) {
                    CStringArray values;
                    values.Add(COXStringHelper::toString(static_cast<int>(chosen[i])));
                    int affected = 0;
                    // A failed statement clears the flag as well: a database error must not be
                    // reported to the user as a disabled site.
                    if (!sql->ExecuteSQL(
                            L"UPDATE SYSSPIDERSITE SET SPIDERSTATUS=1 WHERE SITEID=? AND ENABLEFLAG=1",
                            values, 1, nullptr, &affected) ||
                        affected > 0) {
                        allDisabled = false;
                        continue;
                    }
                    CString error;
                    // No updated row can also mean that the id does not exist. Only a row counted
                    // here keeps the flag, so an unknown id never leads to the message about
                    // disabled sites.
                    const int disabled = sql->ReadIntegerField(
                        L"SELECT COUNT(*) AS DISABLED FROM SYSSPIDERSITE WHERE SITEID=? AND ENABLEFLAG<>1",
                        values, L"DISABLED", 1, &error);
                    if (!error.IsEmpty() || disabled <= 0)
                        allDisabled = false;
                }
                // Returning here leaves no marks behind, because the flag survives only when no
                // update reported a changed row.
                if (allDisabled)
                    return ErrorDoc(LookupLanguageText(L"ID_SPIDEHTTPCLIENT_SITESDISABLED",
                                                       L"选中的站点已停用，请先启用站点再采集",
                                                       kEngineSection));
            }
        if (crawler)
            crawler->StartSpiderWebSitesByText(ids);
        else
            g_AppLogger.LogError(L"COvSpiderModExp::CallStartSpiderWebSite: no crawler");
        return CString();
    });
}

CString COvSpiderModExp::CallStopWebSiteSpider(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this](ISysActInstContext& context) -> CString {
        ISpiderClient* crawler = GetSpiderClient();
        if (!crawler)
            return CString();
        // With nothing queued there is no choice to offer, so the stop is passed on without a
        // question.
        if (GetQueuedSiteCount(crawler) <= 0) {
            crawler->StopWebSiteSpider(TRUE);
            return CString();
        }
        IOXWinApp* app = GetAppInterface();
        IGuiHost* host = app ? app->GetGuiHost() : nullptr;
        ILanguagePackage* language = GetLanguagePackage();
        CString text = LookupLanguageText(L"ID_SPIDEHTTPCLIENT_ISSTOPALLTASKS",
                                          L"您是否想停止全部的采集任务吗？", kEngineSection);
        CString caption = language ? language->GetAppTitle() : CString();
        // Without a GUI host nobody can answer; IDCANCEL then leaves the run as it is.
        int answer =
            host ? host->MessageBox(context.GetCurWnd(), text, caption, MB_YESNOCANCEL | MB_ICONQUESTION)
                 : IDCANCEL;
        // Yes passes TRUE and No passes FALSE. Cancel, or any other answer, makes no call at all.
        if (answer == IDYES)
            crawler->StopWebSiteSpider(TRUE);
        else if (answer == IDNO)
            crawler->StopWebSiteSpider(FALSE);
        return CString();
    });
}

CString COvSpiderModExp::CallDownloadWebSiteFiles(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this](ISysActInstContext& context) {
        CString url = context.GetParam(L"FILEURL", 1);
        CString path = context.GetParam(L"SAVEPATH", 1);
        // Both values are required. Whether the download was queued is not reported: the action
        // answers empty text either way.
        if (!url.IsEmpty() && !path.IsEmpty())
            DownloadWebFile(url, path);
        return CString();
    });
}

CString COvSpiderModExp::CallSetSpiderRecordPresetValue(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this](ISysActInstContext& context) {
        COXObject values;
        int method = context.GetIntParam(L"PAM_SETCTXVALMETHOD", 1);
        // Method 0 parses the values from the act's text and 1 reads them with a statement; any
        // other number leaves the bag empty, and nothing is appended.
        if (method == 0) {
            ParsePresetValues(context.GetParam(L"PAM_PRESETVALUES", 0), values);
        } else if (method == 1) {
            if (ISQLClient* client = GetSQLClient()) {
                CString error;
                client->ReadQueryRecord(context.GetParam(L"PAM_VALUESQL", 1), &values,
                                        context.GetIntParam(L"PAM_SQLEXEPOS", 1), &error);
            }
        }
        // The crawler is not checked for null here, because AppendSiteRunValues answers 0 for a
        // null client.
        if (!values.IsEmpty())
            AppendSiteRunValues(GetSpiderClient(), values);
        return CString();
    });
}

CString COvSpiderModExp::CallSpiderModuleUnitTest(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext&) { return CString(); });
}

// Built on the first call, which C++ makes thread-safe for a local static, and destroyed at
// process end, when the destructor waits for jobs. Callers must not delete the pointer.
COvSpiderModExp* GetSpiderModExp() {
    static COvSpiderModExp exp;
    return &exp;
}
