// Gathering chosen links: the action checks the request and starts a background task, which
// gathers each link's page as one record of the chosen news channel through a temporary site.
#include <memory>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoSpider/NewsSiteTemplate.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"

namespace SpiderClient {

namespace {

// Gathers chosen links in two stages. CallSpiderURLRecordByAPI checks the link list and the
// channel inside the caller's action frame, then packs both into one property text for a client
// task. GatherLinkRecords unpacks a text with the same two property names, builds a temporary site
// rule from the news template and hands the links to the crawler one by one. The stages share no
// state except that text, so a property renamed in one must be renamed in the other.
CString ErrorDoc(const CString& text) {
    return COXXMLReturnError(0, text).GetDoc();
}

// Deleter for the unique_ptr below: the rule is given up through Release, not delete, on every way
// out of the lambda, exceptions included.
struct ReleaseSite {
    void operator()(IOXSpiderSite* site) const {
        if (site)
            site->Release();
    }
};

// Null means either no metadata object or no sheet under this code; both callers test for it
// before using the result.
IResObject* NewsSheet() {
    IComClientObject* metadata = GetClientObject();
    return metadata ? metadata->GetResObjectByCode(L"TBLTEXTSHEET", 1, nullptr) : nullptr;
}

// The field types a saved rule takes from the sheet, so that values are stored by their type (a
// date code becomes a date).
void TakeSheetFieldTypes(IOXSpiderSite& site, IResObject& sheet) {
    ISysTableFields* fields = sheet.GetTableFields();
    if (!fields)
        return;
    // A reference to the site's own list, so the types set below land in the rule the crawler
    // receives. A rule whose field name the sheet doesn't know keeps the type it had.
    CArray<ISpiderSiteField*>& rules = site.GetSiteFields();
    for (INT_PTR i = 0; i < rules.GetSize(); ++i)
        if (ISysTableField* field = fields->GetFieldByName(rules[i]->GetFieldName()))
            rules[i]->SetFieldType(field->GetFieldType());
}

}  // namespace

CString CSpiderClientExp::CallSpiderURLRecordByAPI(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this, paramsXml](ISysActInstContext& context) -> CString {
        COXObject selected;
        // The parameter is itself a property text with an entry of the same name inside, and that
        // inner entry holds the link records. That is why the name is read twice.
        COXStringHelper::ParseProperty(context.GetParam(L"PAM_SELECTEDURL", 1), &selected, 1);
        COXRecordSet links;
        const CString list = selected.GetValue(L"PAM_SELECTEDURL");
        // The order matters: RecordsFormXML fills the record set, and only then does the count
        // mean anything.
        if (list.IsEmpty() || !links.RecordsFormXML(list) || links.GetCount() == 0)
            return ErrorDoc(GetSpiderLangText(L"ID_SPIDERCLIENT_NOLINKS", L"请选择一个或多个链接地址"));
        const int itemId = context.GetIntParam(L"PAM_SPIDERITEMID", 1);
        if (itemId <= 0)
            return ErrorDoc(GetSpiderLangText(L"ID_SPIDERCLIENT_NONEWSITEM", L"请选择将保存内容的新闻频道"));
        ISQLClient* sql = GetSQLClient();
        // Without an SQL client the sheet id becomes 0 and takes the same way out as a failed
        // lookup.
        const int sheetId =
            sql ? sql->ReadIntegerField(
                      FormatText(L"SELECT SHEETID FROM SYSITEMINFO WHERE ITEMID=%d", itemId).c_str(),
                      L"SHEETID", 1, nullptr)
                : 0;
        // This exit gives an empty answer, the same as success, but no task has been started.
        if (sheetId < 1)
            return CString();
        IResObject* news = NewsSheet();
        if (!news)
            return ErrorDoc(GetSpiderLangText(L"ID_SPIDERCLIENT_NONEWSSHEET", L"系统中未定义新闻表单"));
        // The temporary site is later built with the news sheet's id, so a channel of another
        // sheet must be turned away here, before the task starts.
        if (news->GetSYSRESID() != sheetId)
            return ErrorDoc(GetSpiderLangText(L"ID_SPIDERCLIENT_NOTNEWSITEM", L"您选择的频道不属于新闻表单"));
        COXObject params;
        params.SetAt(L"PAM_SPIDERITEMID", COXStringHelper::toString(itemId));
        params.SetAt(L"PAM_SPIDERURLLINKS", links.RecordsToXML());
        // The original parameters go along as the third argument, next to the packed channel and
        // links.
        StartClientTask(3, params.ToXML(), paramsXml);
        return CString();
    });
}

// Returns 1 once the link loop and the follow-up acts have run, even if every link failed; the
// early exits and exceptions give 0.
int CSpiderClientExp::GatherLinkRecords(const wchar_t* params, const wchar_t* context) {
    // Kept outside the lambda, whose own return value is an answer text and can't carry the
    // outcome.
    int result = 0;
    try {
        const CString answer = RunActionFrame(context, [&](ISysActInstContext& frame) -> CString {
            COXObject bag;
            COXStringHelper::ParseProperty(params ? params : L"", &bag, 1);
            const int itemId = COXStringHelper::ParseINT(bag.GetValue(L"PAM_SPIDERITEMID"));
            COXRecordSet links;
            const CString list = bag.GetValue(L"PAM_SPIDERURLLINKS");
            // The task checks its input again, since a null params is read as an empty text and
            // must end here. Nobody is asked to correct anything at this stage, so problems go to
            // the log.
            if (list.IsEmpty() || itemId <= 0 || !links.RecordsFormXML(list) || links.GetCount() == 0) {
                g_AppLogger.LogWarn(L"GatherLinkRecords: no links or no channel");
                return CString();
            }
            IResObject* news = NewsSheet();
            ISQLClient* sql = GetSQLClient();
            ISpiderClient* crawler = QuerySpiderClient();
            if (!news || !sql || !crawler) {
                g_AppLogger.LogError(L"GatherLinkRecords: no news sheet, SQL client or crawler");
                return CString();
            }
            COXObject item;
            CString error;
            sql->ReadQueryRecord(
                FormatText(
                    L"SELECT ITEMID,ITEMNAME AS ITEMID_T,LEGENDID,SHEETID,(SELECT SHEETNAME FROM "
                    L"SYSSHEETINFO a WHERE a.SHEETID=b.SHEETID) as TABLENAME,(SELECT DEFAULTSHEET FROM "
                    L"SYSSHEETINFO a WHERE a.SHEETID=b.SHEETID) AS TEXTSHEET FROM SYSITEMINFO b WHERE "
                    L"ITEMID=%d",
                    itemId)
                    .c_str(),
                &item, 1, &error);
            std::unique_ptr<IOXSpiderSite, ReleaseSite> site(NewSpiderSiteRule());
            if (!site)
                return CString();
            // The channel's row is loaded before the template is applied, so where both set the
            // same property the template's later call has the last word.
            site->LoadPresetValues(item.ToXML());
            NewsSiteOptions options;
            options.siteName = L"TEMPSPIDERSITE";
            options.sheetId = news->GetSYSRESID();
            options.itemId = itemId;
            options.depth = 1;
            // A value given here is used as it is, and the user parameter ATTSAVEMETHOD is not
            // read.
            options.attFileSaveMode = 2;
            options.attSaveFolderDefault = L"";
            options.setCreateSubFolder = false;
            options.recognition = NewsSiteOptions::Recognition::AfterUseProxy;
            ApplyNewsSiteTemplate(site.get(), options);
            // Must come after ApplyNewsSiteTemplate, because each field copies the sheet id that
            // the template puts on the site.
            if (!AddNewsTemplateFields(site.get(), L"", L""))
                return CString();
            // Works on the field rules just added, so it can't move above AddNewsTemplateFields.
            TakeSheetFieldTypes(*site, *news);
            int done = 0;
            int failed = 0;
            for (int i = 0; i < links.GetCount(); ++i) {
                const CString url = links.GetAt(i)->GetValue(L"PAM_URLADDR");
                const CString title = links.GetAt(i)->GetValue(L"PAM_URLTITLE");
                // A record without an address counts neither as done nor as failed: five records
                // with one blank address and one failure report 3 and 1.
                if (url.IsEmpty())
                    continue;
                CString failure;
                // One site rule serves all the links, and a failing link is logged and counted
                // without stopping the rest.
                if (crawler->SpiderWebPageRecord(url, title, site.get(), &failure)) {
                    ++done;
                } else {
                    ++failed;
                    g_AppLogger.LogError(L"采集链接:%s 标题:%s 发生错误:%s", url, title, failure);
                }
            }
            // The caller's follow-up acts learn how many links were gathered and how many failed.
            COXObject args;
            args.SetAt(L"PAM_LINKRECORDCOUNT", COXStringHelper::toString(done));
            args.SetAt(L"PAM_LINKFAILCOUNT", COXStringHelper::toString(failed));
            // Runs before the result is set, so an exception thrown out of the follow-up acts
            // makes the whole task return 0.
            RunActInstIDs(frame.GetParam(L"PAM_AFTERACTINSTIDS", 1), &args, &frame);
            result = 1;
            return CString();
        });
        // Every return in the lambda is empty, so a text here comes from RunActionFrame itself.
        if (!answer.IsEmpty())
            g_AppLogger.LogError(L"GatherLinkRecords ended with: %s", answer);
    } catch (...) {
        g_AppLogger.LogError(L"Spider url records unknown error.");
        return 0;
    }
    return result;
}

}  // namespace SpiderClient
