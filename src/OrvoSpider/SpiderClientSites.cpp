// Gathering starts and site creation: sites per keyword and search engine, a QQ blog site, the
// due sites, the chosen sites; a site name from the title of its start page.
#include <functional>
#include <memory>
#include <vector>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXStringSegment.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoSpider/NewsSiteTemplate.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"

namespace SpiderClient {

namespace {

CString ErrorDoc(const CString& text) {
    return COXXMLReturnError(0, text).GetDoc();
}

// A search engine chosen for the sites.
struct SearchEngineRow {
    CString address;
    CString name;
    CString id;
};

// The rows of the engines' selection whose "SELECTED" is not 0 and whose "PAM_RESINSTID" is
// above 0.
std::vector<SearchEngineRow> ChosenEngines(const CString& enginesText) {
    std::vector<SearchEngineRow> engines;
    COXObject property;
    if (enginesText.IsEmpty() || !COXStringHelper::ParseProperty(enginesText, &property, 1))
        return engines;
    COXRecordSet rows;
    rows.RecordsFormXML(property.GetStringValue(L"SELECTEDPROPERTIES", L""));
    for (int row = 0; row < rows.GetSize(); ++row) {
        COXObject* values = rows.GetAt(row);
        if (!values || values->GetIntValue(L"SELECTED", 0) == 0 ||
            values->GetIntValue(L"PAM_RESINSTID", 0) <= 0)
            continue;
        engines.push_back({values->GetStringValue(L"ENGINEURL", L""),
                           values->GetStringValue(L"SITENAME", L""),
                           values->GetStringValue(L"PAM_RESINSTID", L"")});
    }
    return engines;
}

// The site record of one keyword on one engine, its rule as "SITERULE".
void MakeSearchSite(const SearchEngineRow& engine, const CString& keyword, int sheetId,
                    ISysActInstContext& context, COXObject& site) {
    site.SetAt(L"SITEURL", engine.address);
    site.SetAt(L"SITENAME", CString(FormatText(L"%s %s", engine.name, keyword)));
    site.SetAt(L"RESATPOS", L"1");
    site.SetAt(L"SITETYPE", L"0");
    site.SetAt(L"SYSRESID", COXStringHelper::toString(sheetId));
    site.SetAt(L"HASHCODE", DataEncrypt::COXDataEncrypt::MakeStringHash(engine.address + keyword));
    site.SetAt(L"USERITEMID", COXStringHelper::toString(context.GetIntParam(L"PAM_SPIDERITEMID", 1)));
    // Enabled as every new site is: a site without the flag is never started.
    site.SetAt(L"ENABLEFLAG", L"1");

    COXObject settings;
    settings.SetAt(L"RefSiteID", engine.id);
    settings.SetAt(L"RefSiteAtPos", COXStringHelper::toString(context.GetIntParam(L"PAM_SITEATPOS", 1)));
    settings.SetAt(L"AttFileSaveMode", COXStringHelper::toString(GetAppUserParam(L"ATTSAVEMETHOD", 2)));
    settings.SetAt(L"AttFileSaveFolder", GetAppUserParam(L"ATTSAVEFOLDER", L"spider\\"));
    settings.SetAt(L"CreateSubFolder", COXStringHelper::toString(GetAppUserParam(L"CREATESUBFOLDER", 1)));
    settings.SetAt(L"CompactAttFile", COXStringHelper::toString(GetAppUserParam(L"COMPACTATTFILE", 1)));
    settings.SetAt(L"ExtractAttFileParam", GetAppUserParam(L"SPIDERATTFILEEXT", L"jpg;gif;bmp;jpeg;png;"));
    settings.Append(site);
    COXObject search;
    search.SetAt(L"KEYWORDS", keyword);
    settings.SetAt(L"PAM_SEARCHPARAMS", COXStringHelper::toString(&search));

    COXObject rule;
    rule.SetAt(L"SPIDERSITEINFO", settings.ToXML());
    site.SetAt(L"SITERULE", rule.ToXML());
}

// The sheet of the sites: "PAM_SPIDERSHEETID", else the sheet of the channel they are filed under
// (a card that offers channels names no sheet); 0 when neither is known.
int SearchSiteSheet(ISysActInstContext& context) {
    const int sheetId = context.GetIntParam(L"PAM_SPIDERSHEETID", 1);
    ISQLClient* sql = GetSQLClient();
    if (sheetId > 0 || !sql)
        return sheetId;
    CStringArray values;
    values.Add(COXStringHelper::toString(context.GetIntParam(L"PAM_SPIDERITEMID", 1)));
    const int channelSheet = sql->ReadIntegerField(L"SELECT SHEETID FROM SYSITEMINFO WHERE ITEMID=?", values,
                                                   L"SHEETID", 1, nullptr);
    return channelSheet > 0 ? channelSheet : 0;
}

// The "SITEID" values of the rows.
void CollectSiteIds(COXRecordSet& rows, CUIntArray& ids) {
    for (int row = 0; row < rows.GetSize(); ++row)
        if (COXObject* values = rows.GetAt(row))
            ids.Add(static_cast<unsigned int>(values->GetIntValue(L"SITEID", 0)));
}

struct ReleaseSite {
    void operator()(IOXSpiderSite* site) const {
        if (site)
            site->Release();
    }
};
using SitePtr = std::unique_ptr<IOXSpiderSite, ReleaseSite>;

// Appends to ids the sites of the query's rows that accept (when given) takes, in their order:
// those of the first page of wanted rows as they come, further ones only when the crawler would
// gather them now, until wanted of them would be; so sites whose update cycle has not come round
// take no place of a due one, however long ago they were gathered. The number that would be.
int AddDueSites(ISQLClient& sql, ISpiderClient& crawler, const wchar_t* query, int wanted, CUIntArray& ids,
                const std::function<bool(unsigned int)>& accept = {}) {
    int due = 0;
    for (int page = 1; due < wanted; ++page) {
        COXRecordSet rows;
        int pageNo = page;
        int pages = 0;
        CString error;
        sql.ReadQueryPageRecords(query, &rows, 1, &pageNo, wanted, &pages, nullptr, &error);
        if (pageNo != page || rows.GetSize() == 0)
            break;
        CUIntArray found;
        CollectSiteIds(rows, found);
        for (INT_PTR i = 0; i < found.GetSize() && due < wanted; ++i) {
            if (accept && !accept(found[i]))
                continue;
            const bool isDue = crawler.IsSpiderSiteDue(static_cast<int>(found[i])) != 0;
            if (isDue || page == 1)
                ids.Add(found[i]);
            due += isDue ? 1 : 0;
        }
        if (page >= pages)
            break;
    }
    return due;
}

// A site saved without a channel has no channel switch to make it due: its own 自动检测站点更新
// box ("SpiderPeriod") does. Adds such enabled sites, least recently gathered first, as AddDueSites;
// the number of them due.
int AddLooseDueSites(ISQLClient& sql, ISpiderClient& crawler, int wanted, CUIntArray& ids) {
    ISpiderObject* facade = CSpiderClientExp::GetSpiderObject();
    if (!facade)
        return 0;
    return AddDueSites(sql, crawler,
                       L"SELECT SITEID FROM SYSSPIDERSITE WHERE ENABLEFLAG=1 AND (ITEMID IS NULL OR "
                       L"ITEMID=0) ORDER BY LASTSPIDERTIME,SITEORDER ASC",
                       wanted, ids, [facade](unsigned int id) {
                           CString error;
                           SitePtr site(facade->ReadSpiderSiteInfo(static_cast<int>(id), 1, &error));
                           return site && site->GetSpiderPeriod();
                       });
}

// The site's name as the site list shows it; its id when it has none or cannot be read.
CString SiteNameOrId(int siteId) {
    CString name;
    if (ISQLClient* sql = GetSQLClient()) {
        CStringArray values;
        values.Add(COXStringHelper::toString(siteId));
        COXRecordSet rows;
        if (sql->ReadQueryRecords(L"SELECT SITENAME FROM SYSSPIDERSITE WHERE SITEID=?", values, &rows, 1,
                                  nullptr) &&
            rows.GetCount() > 0)
            name = rows.GetAt(0)->GetValue(L"SITENAME");
    }
    return name.IsEmpty() ? COXStringHelper::toString(siteId) : L"[" + name + L"]";
}

// "http://" before an address without a scheme, no "/" at its end.
CString BlogServiceAddress(CString host) {
    host.Trim();
    host.TrimRight(L"/");
    if (!host.IsEmpty() && host.Find(L"://") < 0)
        host = L"http://" + host;
    return host;
}

}  // namespace

CString CSpiderClientExp::CallSpiderBySearchEngine(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        CStringArray keywords;
        CString first = context.GetParam(L"PAM_SEARCHKEYWORDS", 1);
        if (!first.IsEmpty())
            keywords.Add(first);
        CString file = context.GetParam(L"PAM_KEYWORDSFILE", 1);
        if (!file.IsEmpty())
            COXAppUtility::ReadLineFromFile(file, keywords);
        if (keywords.IsEmpty())
            return ErrorDoc(GetSpiderLangText(L"IDS_ORVOSPIDER_NOKEYWORDS", L"请输入一个或多个采集关键词"));
        if (context.GetIntParam(L"PAM_SPIDERITEMID", 1) <= 0)
            return ErrorDoc(GetSpiderLangText(L"IDS_ORVOSPIDER_SELECTITEM", L"请选择一个保存频道"));
        std::vector<SearchEngineRow> engines = ChosenEngines(context.GetParam(L"PAM_SEARCHENGINES", 1));
        if (engines.empty())
            return ErrorDoc(GetSpiderLangText(L"IDS_ORVOSPIDER_NOSEARCHENGINE", L"请选择一个或多个搜索引擎"));

        const int sheetId = SearchSiteSheet(context);
        ISpiderObject* facade = GetSpiderObject();
        int failures = 0;
        CString lastError;
        for (int k = 0; k < keywords.GetSize(); ++k) {
            const CString& keyword = keywords[k];
            if (keyword.IsEmpty())
                continue;
            for (const SearchEngineRow& engine : engines) {
                COXObject site;
                MakeSearchSite(engine, keyword, sheetId, context, site);
                int siteId = 0;
                CString error;
                if (!facade || !facade->AddNewSpiderWebSite(&siteId, &site, 1, &error)) {
                    ++failures;
                    lastError = facade ? error : CString(L"GUID_OVSPIDEROBJECT not found");
                }
            }
        }
        if (failures > 0)
            return ErrorDoc(CString(FormatText(GetSpiderLangText(L"IDS_ORVOSPIDER_SITESADDFAILED",
                                                                 L"共有%d个站点添加失败\r\n最后一个错误:%s")
                                                   .GetString(),
                                               failures, lastError)));
        return CString();
    });
}

CString CSpiderClientExp::CallSubscribeNewsSiteWizSheet(const wchar_t* paramsXml) {
    RunActionFrame(paramsXml, [](ISysActInstContext&) { return CString(); });
    return CString();
}

CString CSpiderClientExp::CallCheckNeedSpiderSites(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this](ISysActInstContext& context) -> CString {
        ISpiderClient* crawler = QuerySpiderClient();
        if (!crawler || crawler->GetSpiderRunStatus() == 3)
            return CString();
        ISQLClient* sql = GetSQLClient();
        if (!sql)
            return CString();
        CUIntArray ids;
        CString error;
        int due = 0;
        if (context.GetIntParam(L"PAM_CHECKSITETYPE", 1) != 0) {
            sql->ReadIntegerFields(
                FormatText(L"SELECT SITEID FROM SYSSPIDERSITE WHERE SPIDERSTATUS=%d AND "
                           L"ENABLEFLAG=1 ORDER BY SPIDERSTATUS,LASTSPIDERTIME,SITEORDER ASC",
                           1)
                    .c_str(),
                L"SITEID", 1, &ids, &error);
            // Sites marked as started are due.
            due = static_cast<int>(ids.GetSize());
        } else {
            int count = GetAppUserParam(L"SPIDERTASKCOUNT", 20);
            if (count <= 0)
                count = 20;
            due = AddDueSites(*sql, *crawler,
                              L"SELECT SITEID FROM SYSSPIDERSITE WHERE ENABLEFLAG=1 AND ITEMID IN (SELECT "
                              L"ITEMID FROM SYSITEMINFO WHERE AUTOUPDFLAG=1) ORDER BY "
                              L"LASTSPIDERTIME,SITEORDER ASC",
                              count, ids);
            if (due < count)
                due += AddLooseDueSites(*sql, *crawler, count - due, ids);
        }
        // The first site start of the process takes up the files earlier runs left to fetch (a
        // killed one's, after its pages were done); when none is due, none starts (the crawler
        // passes the rest over), so the first check that finds none takes them up, once.
        if (due == 0 && !m_pendingTakenUp.exchange(true) && crawler->TakeUpPendingAttachments() < 0)
            m_pendingTakenUp.store(false);
        if (!ids.IsEmpty()) {
            crawler->StartSpiderWebSites(ids);
        } else if (context.GetIntParam(L"PAM_NOTIFYMSG", 1) != 0) {
            // Asked from a menu: the user learns why nothing starts; the timer stays quiet.
            if (IOXWinApp* app = GetAppInterface())
                app->ShowPopupMesage(
                    GetSpiderLangText(L"IDS_ORVOSPIDER_NODUESITES", L"没有到期需要采集的站点"));
        }
        return CString();
    });
}

CString CSpiderClientExp::CallSpiderSelectedSites(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this](ISysActInstContext& context) -> CString {
        ISpiderClient* crawler = QuerySpiderClient();
        if (!crawler)
            return CString();
        CUIntArray ids;
        CString selected = context.GetParam(L"PAM_SELECTEDSITES", 1);
        if (!selected.IsEmpty()) {
            COXObject bag;
            bag.FromXML(selected);
            COXStringHelper::Split(CString(bag.GetStringValue(L"SELECTEDINSTIDS", L"")), L",", ids);
        }
        if (ids.IsEmpty()) {
            int item = context.GetIntParam(L"PAM_SELECTEDITEMID", 1);
            if (ISQLClient* sql = GetSQLClient()) {
                CString error;
                sql->ReadIntegerFields(
                    FormatText(L"SELECT SITEID FROM SYSSPIDERSITE WHERE ENABLEFLAG=1 AND "
                               L"((ITEMID=%d) OR (ITEMID IN (SELECT ITEMID FROM SYSITEMINFO "
                               L"WHERE PARENTID=%d)))",
                               item, item)
                        .c_str(),
                    L"SITEID", 1, &ids, &error);
            }
        }
        // A site being gathered goes on and is not started again: ▶ on it said nothing.
        CStringArray running;
        for (INT_PTR i = 0; i < ids.GetSize(); ++i)
            if (crawler->IsSpiderSiteGathering(static_cast<int>(ids[i])))
                running.Add(SiteNameOrId(static_cast<int>(ids[i])));
        // Sites the user starts run now, whatever their update cycle: the crawler checks the
        // cycle only for sites that are not marked as gathering.
        if (ISQLClient* sql = GetSQLClient())
            for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
                CStringArray values;
                values.Add(COXStringHelper::toString(static_cast<int>(ids[i])));
                sql->ExecuteSQL(L"UPDATE SYSSPIDERSITE SET SPIDERSTATUS=1 WHERE SITEID=? AND ENABLEFLAG=1",
                                values, 1, nullptr, nullptr);
            }
        crawler->StartSpiderWebSites(ids);
        if (!running.IsEmpty())
            if (IOXWinApp* app = GetAppInterface())
                app->ShowPopupMesage(FormatText(GetSpiderLangText(L"IDS_ORVOSPIDER_SITESGATHERING",
                                                                  L"站点%s正在采集,未重新开始")
                                                    .GetString(),
                                                COXStringHelper::Union(L"、", running))
                                         .c_str());
        return CString();
    });
}

CString CSpiderClientExp::CallAddSpiderQQBlogSite(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        CString number = context.GetParam(L"PAM_TOSPIDERQQNO", 1);
        number.Trim();
        if (number.IsEmpty())
            return ErrorDoc(GetSpiderLangText(L"ID_SPIDERCLIENT_NOQQNUMBER", L"请输入需要采集的QQ号码"));
        CString host = BlogServiceAddress(GetAppUserParam(L"QQBLOGHOST", L""));
        if (host.IsEmpty())
            return ErrorDoc(GetSpiderLangText(L"ID_SPIDERCLIENT_NOBLOGSERVICE", L"未设置博客服务地址"));
        IOXSpiderSite* site = NewSpiderSiteRule();
        if (!site)
            return ErrorDoc(GetSpiderLangText(L"ID_SPIDERCLIENT_UNKNOWNERROR", L"未知错误"));
        std::unique_ptr<IOXSpiderSite, void (*)(IOXSpiderSite*)> owned(
            site, [](IOXSpiderSite* rule) { rule->Release(); });
        site->SetSYSRESID(context.GetIntParam(L"PAM_SHEETID", 1));
        site->SetUSERITEMID(context.GetIntParam(L"PAM_ITEMID", 1));
        site->SetResAtPos(1);
        site->SetSiteURL(host + CString(FormatText(L"/%s/blog/", number)));
        site->SetSiteName(context.GetParam(L"PAM_ITEMNAME", 1));
        site->SetSiteParam(CString(FormatText(L"TOSPIDERQQNO=%s;", number)));
        site->SetRequestHeader(L"");
        site->SetPostData(L"");
        site->SetSpiderMethod(2);
        site->SetScriptFilePath(L"script\\qqblog.lua");
        ISpiderObject* facade = GetSpiderObject();
        CString error;
        if (!facade)
            return ErrorDoc(L"GUID_OVSPIDEROBJECT not found");
        if (!facade->SaveSpiderSiteInfo(site, 1, &error))
            return ErrorDoc(error);
        return CString();
    });
}

CString CSpiderClientExp::GetSiteNameFromPage(const wchar_t* address) {
    CString url(address ? address : L"");
    url.Trim();
    DWORD service = 0;
    CString server, object;
    INTERNET_PORT port = 0;
    if (url.IsEmpty() || !AfxParseURL(url, service, server, object, port))
        return CString();
    CHttpClient client;
    CString html;
    if (!client.GetHtmlFromUrl(url, html))
        return CString();
    COXHtmlParser parser;
    parser.Parse(html, url, L"");
    CString title = parser.GetHtmlTitle();
    title.Trim();
    return title.IsEmpty() ? CString() : CleanTitleText(title);
}

CString CSpiderClientExp::CleanTitleText(const wchar_t* title) {
    CString text(title ? title : L"");
    text.Replace(L"\xFF1A", L":");
    text.Replace(L"\x2014", L"-");
    for (const wchar_t* blank : {L"\x00B7", L"\xFF0C", L"\x250A", L"\xFF0A", L"\xFE31", L"\xFF0D"})
        text.Replace(blank, L" ");
    COXStringSegment pieces;
    pieces.SegmentByChars(text, L" ,-:|_");
    for (int i = 0; i < pieces.GetSize(); ++i) {
        CString piece = pieces[i];
        piece.Trim();
        if (!piece.IsEmpty())
            return piece;
    }
    return text;
}

}  // namespace SpiderClient
