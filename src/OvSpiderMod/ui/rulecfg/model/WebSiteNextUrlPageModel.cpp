/*
 * Moves a site's next-page rule between the site object and plain members, and tries the rule on
 * sample pages. Load copies the values in and keeps the pointer; edits stay in the members until
 * Save writes them back. SetTestURLs and NextSample keep testAddress and testTitle on the current
 * sample. FetchPage and FindNextPages use the site passed to them, so a test follows the stored
 * rule and not unsaved edits.
 */
#include "OvSpiderMod/ui/rulecfg/model/WebSiteNextUrlPageModel.h"

#include "OrvoNetLib/HttpClient.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"

namespace SpiderRuleCfg {

CString SiteNextPageText(const wchar_t* key, const wchar_t* defaultText) {
    CString id;
    id.Format(L"ID_SITENEXTPAGE_%s", key);
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_SITENEXTPAGE");
}

CWebSiteNextUrlPageModel::CWebSiteNextUrlPageModel()
    : hasExtrCplxURL(GetSpiderModFlag(L"PAM_SPIDER_HASEXTRCPLXURL")) {}

void CWebSiteNextUrlPageModel::Load(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    // Any stored method but 1 loads as 0, so a stored 5 shows as automatic and the next Save
    // writes 0.
    mode = site->GetExtractPageURLMethod() == 1 ? 1 : 0;
    checkRule = site->GetCheckPageURLRule();
    separator = site->GetNextPageCharacter();
    rangePreFix = site->GetPageURLRangePreFix();
    rangeSubFix = site->GetPageURLRangeSubFix();
    byRange = site->GetExtractPageURLByRange() ? 1 : 0;
    visitEachPage = site->GetCheckPageURLContinue() ? 1 : 0;
    position = site->GetCheckPageURLPosition();
    addSeparator = site->GetAddPageSeprater() ? 1 : 0;
    method = site->GetCheckPageURLMethod();
}

int CWebSiteNextUrlPageModel::Save() {
    if (!m_site)
        return 0;
    m_site->SetExtractPageURLMethod(mode);
    m_site->SetCheckPageURLPosition(position);
    m_site->SetCheckPageURLMethod(method);
    m_site->SetCheckPageURLRule(checkRule);
    m_site->SetPageURLRangePreFix(rangePreFix);
    m_site->SetPageURLRangeSubFix(rangeSubFix);
    m_site->SetExtractPageURLByRange(byRange ? 1 : 0);
    m_site->SetCheckPageURLContinue(visitEachPage ? 1 : 0);
    // Shown and edited for every site, so stored for every site.
    m_site->SetNextPageCharacter(separator);
    m_site->SetAddPageSeprater(addSeparator ? 1 : 0);
    return 1;
}

void CWebSiteNextUrlPageModel::SetTestURLs(const COXURLArray& links) {
    m_samples.RemoveAll();
    for (INT_PTR i = 0; i < links.GetSize(); ++i)
        m_samples.Add(links.GetAt(i));
    // The index restarts with the new list, so the next NextSample moves to the second entry, or
    // stays on the first when there is only one.
    m_sample = 0;
    if (!m_samples.IsEmpty()) {
        testAddress = m_samples.GetAt(0)->m_strURL;
        testTitle = m_samples.GetAt(0)->m_strTitle;
    }
}

BOOL CWebSiteNextUrlPageModel::NextSample() {
    if (m_samples.IsEmpty())
        return FALSE;
    ++m_sample;
    // With three samples the index goes 1, 2, and then 3 is past the end and returns to 0.
    if (m_sample < 0 || m_sample >= m_samples.GetSize())
        m_sample = 0;
    testAddress = m_samples.GetAt(m_sample)->m_strURL;
    testTitle = m_samples.GetAt(m_sample)->m_strTitle;
    return TRUE;
}

CString CWebSiteNextUrlPageModel::FetchPage(IOXSpiderSite* site, const CString& address) {
    CURLItem item;
    item.m_strURL = address;
    CString page;
    CString charset;
    if (!COvSpiderHelper::FetchSitePage(site, item, page, nullptr, &charset))
        return CString();
    // The charset reported by the fetch is passed along with the site's own encoding setting;
    // without a site there is no setting to read and the text stays as fetched.
    if (site)
        COvSpiderHelper::HtmlToCString(site->GetSiteEncode(), page, charset);
    return page;
}

std::vector<NextPageLink> CWebSiteNextUrlPageModel::FindNextPages(IOXSpiderSite* site, const CString& address,
                                                                  const CString& page) {
    std::vector<NextPageLink> found;
    if (!site)
        return found;
    COXURLArray links;
    COvSpiderHelper::GetHtmlPageNextPage(site, address, page, CString(), 0, links);
    // The links are copied into plain strings, so the result does not depend on the engine's array
    // after the return.
    for (INT_PTR i = 0; i < links.GetSize(); ++i)
        found.push_back(NextPageLink{links.GetAt(i)->m_strURL, links.GetAt(i)->m_strTitle});
    return found;
}

}  // namespace SpiderRuleCfg
