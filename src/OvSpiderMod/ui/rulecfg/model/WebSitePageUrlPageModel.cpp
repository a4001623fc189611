/*
 * Holds a site's page-count rule and switches for editing, changes its list of page templates, and
 * runs two tests that fetch from the site. Load and Save copy the switches and marks, while
 * template changes go straight into the site's list and are not undone by leaving out Save.
 * TestPageURLs fetches the site's page and lets the engine generate addresses from it.
 * TestPageCount goes through FetchSiteStartPage, which logs on first, and cuts the value with
 * PageCountValue. Both tests read the site and not the members.
 */
#include "OvSpiderMod/ui/rulecfg/model/WebSitePageUrlPageModel.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/markup/OXExtractValue.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoNetLib/URLItem.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSitePage.h"
#include "OvSpiderMod/siterule/OXSpiderURLLog.h"

namespace SpiderRuleCfg {

CString SitePageUrlsText(const wchar_t* key, const wchar_t* defaultText) {
    CString id;
    id.Format(L"ID_SITEPAGEURLS_%s", key);
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_SITEPAGEURLS");
}

CWebSitePageUrlPageModel::CWebSitePageUrlPageModel()
    : hasExtrPageCount(GetSpiderModFlag(L"PAM_SPIDER_HASEXTRPAGECOUNT")),
      hasExtrCplxURL(GetSpiderModFlag(L"PAM_SPIDER_HASEXTRCPLXURL")) {}

void CWebSitePageUrlPageModel::Load(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    scanSitePageOnce = site->GetScanSitePageOnce() ? 1 : 0;
    enableSitePage = site->GetEnableSitePage() ? 1 : 0;
    // Without the switch the member keeps its value, 0 in a new model, and the site is not asked.
    if (hasExtrPageCount)
        extractPageCount = site->GetExtractPageCount() ? 1 : 0;
    pageCountPreFix = site->GetPageCountPreFix();
    pageCountSubFix = site->GetPageCountSubFix();
    incPageCountPreFix = site->GetIncPageCountPreFix() ? 1 : 0;
    incPageCountSubFix = site->GetIncPageCountSubFix() ? 1 : 0;
}

int CWebSitePageUrlPageModel::Save() {
    if (!m_site)
        return 0;
    m_site->SetEnableSitePage(enableSitePage ? 1 : 0);
    m_site->SetScanSitePageOnce(scanSitePageOnce ? 1 : 0);
    // The switch counts here too: a site that had page counting on is stored with 0 when the
    // switch is off.
    m_site->SetExtractPageCount(hasExtrPageCount && extractPageCount ? 1 : 0);
    m_site->SetPageCountPreFix(pageCountPreFix);
    m_site->SetPageCountSubFix(pageCountSubFix);
    m_site->SetIncPageCountPreFix(incPageCountPreFix ? 1 : 0);
    m_site->SetIncPageCountSubFix(incPageCountSubFix ? 1 : 0);
    return 1;
}

ISpiderSitePage* CWebSitePageUrlPageModel::AddPage(const CString& url, int action, const CString& header,
                                                   const CString& post) {
    // Cleared first so that a message from an earlier call is not taken for this one's. A null
    // result with an empty errorId then means there was no site or no object.
    errorId.Empty();
    errorText.Empty();
    if (!m_site)
        return nullptr;
    if (url.IsEmpty()) {
        errorId = L"ID_SITEPAGEURLS_INPUTURLMODEL";
        errorText = SitePageUrlsText(L"INPUTURLMODEL", L"请输入待采集的链接地址或链接模板");
        return nullptr;
    }
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(6004) : nullptr;
    auto* page = dynamic_cast<ISpiderSitePage*>(object);
    // The object belongs to this method until it is in the site's list, so one of the wrong type
    // is deleted here. Deleting null, as when there is no application object, does nothing.
    if (!page) {
        delete object;
        return nullptr;
    }
    COXObject bag;
    bag.SetValue(L"PageURL", url);
    // The action is reduced to two values: 1 is stored as 1, while 0, 2 or 7 are all stored as 2.
    bag.SetValue(L"SpiderAction", action == 1 ? L"1" : L"2");
    bag.SetValue(L"RequestHeader", header);
    bag.SetValue(L"PostData", post);
    page->InitProps(&bag);
    // From here the site's list holds the page. The caller may use the returned pointer but must
    // not free it; DeletePage does that.
    m_site->GetSitePages().Add(page);
    return page;
}

BOOL CWebSitePageUrlPageModel::DeletePage(ISpiderSitePage* page) {
    if (!m_site || !page)
        return FALSE;
    CArray<ISpiderSitePage*>& pages = m_site->GetSitePages();
    for (INT_PTR i = 0; i < pages.GetSize(); ++i) {
        // Pages are compared by pointer, so another page with the same template text stays in the
        // list.
        if (pages[i] == page) {
            // Taken out of the list before the release, so the list does not keep a pointer to a
            // released page. After TRUE the caller must not use its own pointer either.
            pages.RemoveAt(i);
            page->Release();
            return TRUE;
        }
    }
    return FALSE;
}

void CWebSitePageUrlPageModel::SetPageCell(ISpiderSitePage* page, int column, const CString& text) {
    if (!page)
        return;
    if (column == 0)
        page->SetPageURL(text);
    else if (column == 2)
        page->SetRequestHeader(text);
    else if (column == 3)
        page->SetPostData(text);
}

// The column numbers are the same as in SetPageCell, so a change of column order has to be made in
// both.
CString CWebSitePageUrlPageModel::CellText(ISpiderSitePage* page, int column) {
    if (!page)
        return CString();
    switch (column) {
        case 0:
            return page->GetPageURL();
        case 1:
            return ActionText(page->GetSpiderAction());
        case 2:
            return page->GetRequestHeader();
        case 3:
            return page->GetPostData();
        default:
            return CString();
    }
}

CString CWebSitePageUrlPageModel::ActionText(int action) {
    return action == 1 ? SitePageUrlsText(L"SPIDERNOTEXTR", L"采集不提取")
                       : SitePageUrlsText(L"SPIDERANDEXTR", L"采集并提取");
}

PageTestAnswer CWebSitePageUrlPageModel::TestPageURLs(IOXSpiderSite* site) {
    PageTestAnswer answer;
    // The answer starts as the error for no addresses, so the early returns below need not set it
    // again.
    answer.error = true;
    answer.text = SitePageUrlsText(L"NOPAGEURLS", L"共生成0个分页链接");
    if (!site)
        return answer;
    CURLItem item;
    COvSpiderHelper::MakeRealSiteURL(site, item);
    // The request as made; the fetch leaves the final address in its own copy.
    CURLItem request = item;
    CString page;
    CString charset;
    // A failed fetch does not end the test; the engine is still asked for addresses, with the page
    // text as the fetch left it.
    if (COvSpiderHelper::FetchSitePage(site, request, page, nullptr, &charset))
        COvSpiderHelper::HtmlToCString(site->GetSiteEncode(), page, charset);
    SpiderObjects::COXSpiderURLLog queue;
    if (!COvSpiderHelper::DoGeneraterSpiderSitePageURL(site, item, page, queue))
        return answer;
    CStringArray urls;
    CURLItem next;
    // The count is tested before the queue is read, so after the eleventh address the loop ends
    // without taking another one from the queue.
    while (urls.GetSize() < kShownPageURLs && queue.GetNextUnspiderURL(next))
        urls.Add(next.m_strURL);
    if (urls.GetSize() == 0)
        return answer;
    answer.error = false;
    answer.text.Empty();
    for (INT_PTR i = 0; i < urls.GetSize(); ++i) {
        if (i > 0)
            answer.text += L"\r\n";
        answer.text += urls[i];
    }
    return answer;
}

// The result tells the failures apart. A refused log-on sets logonFailed, a missing site or a
// request that cannot be made leaves address and text empty, and an address with empty text means
// that the fetch failed or the page was empty.
SiteStartPage FetchSiteStartPage(IOXSpiderSite* site) {
    SiteStartPage start;
    if (!site)
        return start;
    CString response;
    if (!COvSpiderHelper::DoLogonWebSite(site, response)) {
        start.logonFailed = true;
        return start;
    }
    CURLItem item;
    if (!COvSpiderHelper::MakeSiteSpiderURLItem(site, item))
        return start;
    CString charset;
    if (COvSpiderHelper::FetchSitePage(site, item, start.text, nullptr, &charset))
        COvSpiderHelper::HtmlToCString(site->GetSiteEncode(), start.text, charset);
    else
        start.text.Empty();
    start.address = item.m_strURL;
    return start;
}

PageTestAnswer CWebSitePageUrlPageModel::TestPageCount(IOXSpiderSite* site) {
    PageTestAnswer answer;
    const SiteStartPage start = FetchSiteStartPage(site);
    if (start.logonFailed) {
        answer.error = true;
        answer.text = SitePageUrlsText(L"LOGONFAIL", L"登录失败");
        return answer;
    }
    // No site, no request, a failed fetch and an empty page all end silently; only a failed log-on
    // gets a message.
    if (start.text.IsEmpty()) {
        answer.silent = true;
        return answer;
    }
    answer.text = PageCountValue(site, start.text);
    return answer;
}

CString CWebSitePageUrlPageModel::PageCountValue(IOXSpiderSite* site, const CString& page) {
    if (!site)
        return CString();
    return COXExtractValue::ExtractValueByPreSubFix(page, site->GetPageCountPreFix(),
                                                    site->GetPageCountSubFix(), site->GetIncPageCountPreFix(),
                                                    site->GetIncPageCountSubFix());
}

}  // namespace SpiderRuleCfg
