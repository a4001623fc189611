// The site backup and restore actions, which ask for the file and start a background task, and
// the restore of a site-list file (".dat") on the task's thread.
#include <fstream>
#include <iterator>
#include <memory>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Path.h"
#include "OrvoSpider/ClientProgress.h"
#include "OrvoSpider/NewsSiteTemplate.h"
#include "OrvoSpider/SiteListReader.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"

namespace SpiderClient {

namespace {

// Carries a file path from a dialog to a background task, packed in a parameter bag as XML, and
// turns the entries of a site list into saved spider sites. Both restore actions go through
// StartRestoreTask and differ only in the task type they pass. RestoreSitesFromDat takes the path
// out of the bag again, so both sides must use the same key. For each usable entry it finds or
// adds a channel row, fills a new site from the news template and saves it through the spider
// facade. Nothing here undoes earlier entries when a later one stops the run.
CString ErrorDoc(const CString& text) {
    return COXXMLReturnError(0, text).GetDoc();
}

// Null without an application object; the callers here treat that like a cancelled dialog and
// answer empty text.
IGuiHost* AppGuiHost() {
    IOXWinApp* app = GetAppInterface();
    return app ? app->GetGuiHost() : nullptr;
}

// The text is a list of label and pattern pairs separated by bars and closed by a double bar; a
// translation must keep that form.
CString SiteFileFilter() {
    return CSpiderClientExp::GetSpiderLangText(L"IDS_READMOD_SITEFILTER",
                                               L"采集站点数据(*.dat)|*.dat;|所有文件(*.*)|*.*;||");
}

// Deleter for unique_ptr, so that a site is given up through Release and not through delete.
struct ReleaseSite {
    void operator()(IOXSpiderSite* site) const {
        if (site)
            site->Release();
    }
};

// The file's bytes; false when it cannot be read.
bool ReadFileBytes(const CString& path, CStringA& bytes) {
    // Binary mode matters on Windows: text mode would turn CR LF pairs into LF and shift the
    // integers and byte lengths that the reader relies on.
    std::ifstream in(ToFsPath(path), std::ios::binary);
    if (!in)
        return false;
    // The parentheses around the first iterator keep the line from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    bytes = CStringA(std::move(text));
    return true;
}

}  // namespace

// The open dialog, the site resource checks and the start of the restore task of the type.
static CString StartRestoreTask(CSpiderClientExp& owner, ISysActInstContext& context,
                                const wchar_t* paramsXml, int type) {
    // Catching here gives the user the translated restore message; an exception that got out would
    // be answered by the action frame with its own text.
    try {
        IGuiHost* host = AppGuiHost();
        const CString path =
            host ? host->ChooseFileToOpen(context.GetCurWnd(), L"", SiteFileFilter()) : CString();
        // A cancelled dialog and a missing host both end here, with no error document and no task.
        if (path.IsEmpty())
            return CString();
        IComClientObject* metadata = GetClientObject();
        // The resource checks run before the task starts, so their errors can still be the
        // action's answer; a task on its own thread has no answer to give.
        IResObject* sites =
            metadata ? metadata->GetResObjectByCode(L"RES_SYSSPIDERSITE", 0, nullptr) : nullptr;
        if (!sites)
            return ErrorDoc(
                CSpiderClientExp::GetSpiderLangText(L"ID_SPIDERMOD_NOSITERESTEMPL", L"未定义站点模板"));
        if (!sites->GetTableDict() || sites->GetTableDict()->GetKeyFieldName().IsEmpty())
            return ErrorDoc(
                CSpiderClientExp::GetSpiderLangText(L"ID_SPIDERMOD_NOSITEKEYFIELD", L"未定义模板主键字段"));
        COXObject params;
        // The key is spelt the same way where RestoreSitesFromDat reads it; changing one side
        // alone would leave the path empty there and stop the restore.
        params.SetAt(L"PAM_RESOTREFILEPATH", path);
        owner.StartClientTask(type, params.ToXML(), paramsXml);
        return CString();
    } catch (...) {
        return ErrorDoc(CSpiderClientExp::GetSpiderLangText(L"ID_SPIDERMOD_RESTOREFAILED",
                                                            L"恢复采集站点数据发生未知错误"));
    }
}

CString CSpiderClientExp::CallBackupSpiderConfigToXML(const wchar_t* paramsXml) {
    // The body can use the raw paramsXml pointer because its answer is the frame's return value,
    // so it has finished before this call returns.
    return RunActionFrame(paramsXml, [this, paramsXml](ISysActInstContext&) -> CString {
        try {
            IGuiHost* host = AppGuiHost();
            CString path;
            // Only an answer of 1 together with a non-empty path starts a backup; anything else
            // ends quietly with empty text.
            if (!host || host->ChooseFileToSave(L"", SiteFileFilter(), L"", path) != 1 || path.IsEmpty())
                return CString();
            COXObject params;
            params.SetAt(L"PAM_BACKUPFILEPATH", path);
            StartClientTask(1, params.ToXML(), paramsXml);
            return CString();
        } catch (...) {
            return ErrorDoc(GetSpiderLangText(L"ID_SPIDERMOD_BACKUPFAILED", L"备份采集站点数据发生未知错误"));
        }
    });
}

CString CSpiderClientExp::CallRestoreSpiderConfigFromXML(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this, paramsXml](ISysActInstContext& context) -> CString {
        // Type 2 is the restore of a backup file, type 4 below the site-list restore; the numbers
        // are those listed at CLIENTTASK.
        return StartRestoreTask(*this, context, paramsXml, 2);
    });
}

CString CSpiderClientExp::CallRestoreSpiderConfigFromDat(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this, paramsXml](ISysActInstContext& context) -> CString {
        return StartRestoreTask(*this, context, paramsXml, 4);
    });
}

int CSpiderClientExp::RestoreSitesFromDat(const wchar_t* params, const wchar_t* context) {
    // The lambda's result decides how the task ends: nullopt stops it without the follow-up acts,
    // while a number, 0 included, is passed on to them as the count.
    return RunSiteTask(
        context, L"PAM_RESTORESITECOUNT", L"Restore spider site from file unknown error.",
        [&](ISysActInstContext&, COXObject& args) -> std::optional<int> {
            COXObject bag;
            COXStringHelper::ParseProperty(params ? params : L"", &bag, 1);
            const CString path = bag.GetValue(L"PAM_RESOTREFILEPATH");
            if (path.IsEmpty())
                return std::nullopt;
            IComClientObject* metadata = GetClientObject();
            IResObject* items =
                metadata ? metadata->GetResObjectByCode(L"RES_SYSITEMINFO", 0, nullptr) : nullptr;
            ISQLClient* sql = GetSQLClient();
            // Past this test metadata is known to be non-null too, since items could only come
            // from it; the sheet lookup below relies on that.
            if (!items || !sql)
                return std::nullopt;
            // The sites and their groups go to the news sheet; 1 where none is configured.
            IResObject* news = metadata->GetResObjectByCode(L"TBLTEXTSHEET", 1, nullptr);
            const int newsSheet = news ? news->GetSYSRESID() : 1;
            CStringA bytes;
            CArray<SITELISTENTRY> entries;
            int total = 0;
            // An unreadable file is logged but does not stop the task: entries stays empty, the
            // loop does not run and the count is 0.
            if (ReadFileBytes(path, bytes))
                total = CSiteListReader::Read(bytes, entries);
            else
                g_AppLogger.LogError(L"Restore spider site from file: %s cannot be read", path);
            int restored = 0;
            int refused = 0;
            {
                CClientProgress progress(
                    *this, GetSpiderLangText(L"ID_SPIDERMOD_RESTORESPIDERSITE", L"正在恢复采集站点..."),
                    total);
                // The bound is the number of entries read, not total, which is the count the file
                // claims. A file that claims 10 but breaks off in its fourth entry yields at most
                // 4 here, while the progress still counts towards 10.
                for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
                    // Cancelling leaves the loop but not the task: the sites saved so far stay and
                    // are reported as the count.
                    if (!progress.Step(static_cast<int>(i) + 1))
                        break;
                    const SITELISTENTRY& entry = entries[i];
                    // This also drops an entry the reader kept only in part, such as one cut off
                    // before its third text, which has a site but no channel.
                    if (entry.strSite.IsEmpty() || entry.strItem.IsEmpty())
                        continue;
                    COXObject site;
                    COXObject item;
                    COXStringHelper::ParseProperty(entry.strSite, &site, 1);
                    COXStringHelper::ParseProperty(entry.strItem, &item, 1);
                    const CString url = site.GetValue(L"fldSiteUrl");
                    const CString name = site.GetValue(L"fldSiteName");
                    // Skipped entries count neither as restored nor as refused. Of 5 entries, one
                    // without an address and one whose save fails give 3 restored and 1 refused.
                    if (url.IsEmpty() || name.IsEmpty())
                        continue;
                    CString itemName = item.GetValue(L"fldItemName");
                    if (itemName.IsEmpty())
                        itemName = name;
                    // The same bag is the search key and the content of a new row, so a channel
                    // added for one entry can be found again by a later entry with the same name.
                    COXObject itemRow;
                    itemRow.SetAt(L"SHEETID", COXStringHelper::toString(newsSheet));
                    itemRow.SetAt(L"PARENTID", L"0");
                    itemRow.SetAt(L"ITEMNAME", itemName);
                    int itemId = 0;
                    CString error;
                    if (sql->CheckIsHasRecord(items->GetSYSRESID(), 0, 1, &itemRow, 1, &itemId, &error)) {
                        // A match without a usable id stops the whole restore, because the site
                        // could not be tied to its channel.
                        if (itemId <= 0)
                            return std::nullopt;
                    } else if (!sql->AddNewResTableRecord(items->GetSYSRESID(), &itemId, &itemRow, 1, 0,
                                                          &error, nullptr)) {
                        g_AppLogger.LogError(L"Resotre spider site to check is has spider item error:%s",
                                             error);
                        return std::nullopt;
                    }
                    IOXWinApp* app = GetAppInterface();
                    CObject* object = app ? app->CreateRuntimeObj(6001) : nullptr;
                    auto* created = dynamic_cast<IOXSpiderSite*>(object);
                    if (!created) {
                        // Covers an object of another type, which no smart pointer owns yet; for a
                        // null object the delete does nothing.
                        delete object;
                        return std::nullopt;
                    }
                    // From here on the site is released on every way out of this pass, including
                    // the early return and an exception.
                    std::unique_ptr<IOXSpiderSite, ReleaseSite> rule(created);
                    NewsSiteOptions options;
                    options.siteUrl = url;
                    options.siteName = name;
                    options.sheetId = newsSheet;
                    options.itemId = itemId;
                    options.depth = 1;
                    options.renameAttFileRule = CString(L"%Y%m%d%H%M%S%C");
                    ApplyNewsSiteTemplate(rule.get(), options);
                    // A failure to add the fields ends the restore, whereas a failed save further
                    // down is only counted and logged.
                    if (!AddNewsTemplateFields(rule.get(), site.GetValue(L"fldDefaultAuthor"),
                                               site.GetValue(L"fldDefaultSource")))
                        return std::nullopt;
                    ISpiderObject* facade = GetSpiderObject();
                    // A missing facade is counted as refused as well, so the loop goes on to the
                    // next entry.
                    if (facade && facade->SaveSpiderSiteInfo(rule.get(), 1, &error)) {
                        ++restored;
                    } else {
                        ++refused;
                        g_AppLogger.LogError(L"Resotre spider site to save spider site record error:%s",
                                             error);
                    }
                }
            }
            // Reached at the normal end and after a cancel, but not on the nullopt paths, which
            // leave without a refused count.
            args.SetParamValue(L"PAM_RESTOREFAILCOUNT", refused);
            return restored;
        });
}

}  // namespace SpiderClient
