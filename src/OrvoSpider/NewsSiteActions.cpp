// Site creation from a list of addresses (sites that refer to a template site) and from one
// web-news address (a whole site built from the news-site template).
#include <memory>
#include <vector>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoSpider/NewsSiteTemplate.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"

namespace SpiderClient {

namespace {

CString ErrorDoc(const CString& text) {
    return COXXMLReturnError(0, text).GetDoc();
}

constexpr wchar_t kNoFacade[] = L"GUID_OVSPIDEROBJECT not found";

// The non-empty lines of text between "\r\n".
// The non-empty lines of the text, without their blanks: lines end in "\r\n", or "\n" as the card's
// box gives them here.
std::vector<CString> Lines(const CString& text) {
    std::vector<CString> lines;
    int start = 0;
    while (start <= text.GetLength()) {
        int end = text.Find(L'\n', start);
        CString line = end < 0 ? text.Mid(start) : text.Mid(start, end - start);
        line.Trim();
        if (!line.IsEmpty())
            lines.push_back(line);
        if (end < 0)
            break;
        start = end + 1;
    }
    return lines;
}

// The site record of one address, its rule a reference to the template site.
COXObject ReferringSite(const CString& address, const CString& name, int sheetId, int itemId,
                        int templateSiteId) {
    COXObject site;
    site.SetAt(L"SITEURL", address);
    site.SetAt(L"SITENAME", name);
    site.SetAt(L"RESATPOS", L"1");
    site.SetAt(L"SITETYPE", L"0");
    site.SetAt(L"SYSRESID", COXStringHelper::toString(sheetId));
    site.SetAt(L"HASHCODE", DataEncrypt::COXDataEncrypt::MakeStringHash(address));
    site.SetAt(L"MaxSpiderDepth", L"1");
    site.SetAt(L"USERITEMID", COXStringHelper::toString(itemId));
    // Gathered with the other enabled sites, as a site made any other way.
    site.SetAt(L"ENABLEFLAG", L"1");
    COXObject reference;
    reference.SetAt(L"RefSiteID", COXStringHelper::toString(templateSiteId));
    reference.SetAt(L"RefSiteAtPos", L"0");
    reference.Append(site);
    COXObject rule;
    rule.SetAt(L"SPIDERSITEINFO", reference.ToXML());
    site.SetAt(L"SITERULE", rule.ToXML());
    return site;
}

// "PAM_SPIDERDEPTH": 1 when empty or missing (one level, not a whole web site); an explicit
// number, also 0 (no limit), as given.
int SpiderDepth(const COXObject& props) {
    CString depth = props.GetValue(L"PAM_SPIDERDEPTH");
    depth.Trim();
    return depth.IsEmpty() ? 1 : COXStringHelper::ParseINT(depth);
}

struct ReleaseSite {
    void operator()(IOXSpiderSite* site) const { site->Release(); }
};

}  // namespace

CString CSpiderClientExp::CallBatchAddSiteURLs(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this](ISysActInstContext& context) -> CString {
        std::vector<CString> addresses = Lines(context.GetParam(L"PAM_SITEURLS", 1));
        int itemId = context.GetIntParam(L"PAM_SAVETOUSERITEM", 1);
        int sheetId = context.GetIntParam(L"PAM_SPIDERSHEETID", 1);
        int templateSiteId = context.GetIntParam(L"PAM_TEMPLATESITEID", 1);
        if (addresses.empty())
            return ErrorDoc(
                GetLanguageText(L"ID_OVSITESCAN_NOSITEURLS", L"请输入一个或多个采集站点", L"PUBCMSCLIENT"));
        ILanguagePackage* language = GetLanguagePackage();
        if (itemId <= 0)
            return ErrorDoc(
                GetLanguageText(L"ID_OVSITESCAN_SELECTITEM", L"请选择一个保存目录", L"PUBCMSCLIENT"));
        // A site referring to no site gathers nothing.
        if (templateSiteId <= 0)
            return ErrorDoc(
                GetLanguageText(L"ID_OVSITESCAN_SELECTTEMPLATE", L"请选择新站点参照的站点", L"PUBCMSCLIENT"));
        // Without a sheet named, the records go where the referred site's go.
        if (sheetId <= 0)
            if (ISQLClient* sql = GetSQLClient())
                sheetId = sql->ReadIntegerField(
                    FormatText(L"SELECT SHEETID FROM SYSSPIDERSITE WHERE SITEID=%d", templateSiteId).c_str(),
                    L"SHEETID", 1, nullptr);
        ISpiderObject* facade = GetSpiderObject();
        if (!facade)
            return ErrorDoc(kNoFacade);
        for (const CString& address : addresses) {
            COXObject site =
                ReferringSite(address, GetSiteNameFromPage(address), sheetId, itemId, templateSiteId);
            int siteId = 0;
            CString error;
            if (!facade->AddNewSpiderWebSite(&siteId, &site, 1, &error) && language)
                language->ShowErrorBox(context.GetCurWnd(), L"%s", error);
        }
        return CString();
    });
}

CString CSpiderClientExp::CallAddWebNewsSpiderSite(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        IComClientObject* metadata = GetClientObject();
        IResObject* newsSheet =
            metadata ? metadata->GetResObjectByCode(L"TBLTEXTSHEET", 1, nullptr) : nullptr;
        if (!newsSheet)
            return ErrorDoc(GetSpiderLangText(L"ID_SPIDERCLIENT_NOTEXTSHEET", L"未配置新闻采集表单记录模板"));
        // Site groups are a template of the configuration (their table is in the application
        // database), as for the Excel import and the restores.
        if (!metadata->GetResObjectByCode(L"RES_SYSITEMINFO", 0, nullptr))
            return ErrorDoc(
                GetSpiderLangText(L"ID_SPIDERCLIENT_NOSYSITEMINFO", L"未配置采集频道分类表单模板"));
        int itemId = context.GetIntParam(L"PAM_SAVETOUSERITEM", 1);
        CString subSiteText = context.GetParam(L"PAM_SUBSITEPROPS", 1);
        COXObject subSite;
        if (!subSiteText.IsEmpty() && !COXStringHelper::ParseProperty(subSiteText, &subSite, 1))
            return CString();
        CString preset = context.GetParam(L"PAM_PRESETVALUES", 1);
        bool hasPreset = false;
        if (!preset.IsEmpty()) {
            preset = L"<ROOT>" + preset + L"</ROOT>";
            COXObject presetValues;
            hasPreset = COXStringHelper::ParseProperty(preset, &presetValues, 1) != 0;
            if (!hasPreset)
                g_AppLogger.LogWarn(
                    L"CallAddWebNewsSpiderSite: PAM_PRESETVALUES is not readable, the site gets no preset "
                    L"values");
        }
        if (itemId <= 0)
            return ErrorDoc(GetSpiderLangText(L"ID_SPIDERCLIENT_SELECTITEM", L"请选择一个保存频道"));
        ISQLClient* sql = GetSQLClient();
        CString readError;
        int itemSheet =
            sql ? sql->ReadIntegerField(
                      FormatText(L"SELECT SHEETID FROM SYSITEMINFO WHERE ITEMID=%d", itemId).c_str(),
                      L"SHEETID", 1, &readError)
                : -1;
        // A channel the card still lists may have been deleted by another user meanwhile.
        if (sql && itemSheet < 0 && readError.IsEmpty())
            return ErrorDoc(GetSpiderLangText(
                L"ID_SPIDERCLIENT_NOCHANNEL",
                L"站点所在的频道已不存在，可能已被其他用户删除，站点未保存，请重新选择频道"));
        if (itemSheet < 0 && !readError.IsEmpty())
            return ErrorDoc(readError);
        if (itemSheet != newsSheet->GetSYSRESID())
            return ErrorDoc(GetSpiderLangText(L"ID_SPIDERCLIENT_NOTNEWSCHANNEL", L"选择的频道不是新闻表单"));
        NewsSiteOptions options;
        options.siteUrl = subSite.GetValue(L"PAM_SITEURL");
        options.siteName = subSite.GetValue(L"PAM_SITENAME");
        options.sheetId = newsSheet->GetSYSRESID();
        options.itemId = itemId;
        options.depth = SpiderDepth(subSite);
        options.nextPages = COXStringHelper::ParseINT(subSite.GetValue(L"PAM_MAXNEXTPAGE"));
        options.author = options.source = CleanTitleText(options.siteName);
        if (options.siteUrl.IsEmpty())
            return ErrorDoc(GetSpiderLangText(L"ID_SPIDERCLIENT_INPUTSITEURL", L"请输入采集新闻站点地址"));

        std::unique_ptr<IOXSpiderSite, ReleaseSite> site(NewSpiderSiteRule());
        if (!site)
            return CString();
        ApplyNewsSiteTemplate(site.get(), options);
        AddSiteURLFilters(site.get(), subSite.GetValue(L"PAM_SITERULE"), 0);
        AddSiteURLFilters(site.get(), subSite.GetValue(L"PAM_NOTINCWORD"), 1);
        if (!AddNewsTemplateFields(site.get(), options.author, options.source))
            return CString();
        if (hasPreset)
            site->LoadPresetValues(preset);
        ISpiderObject* facade = GetSpiderObject();
        if (!facade)
            return ErrorDoc(kNoFacade);
        CString error;
        if (!facade->SaveSpiderSiteInfo(site.get(), 1, &error))
            return ErrorDoc(error);
        return CString();
    });
}

}  // namespace SpiderClient
