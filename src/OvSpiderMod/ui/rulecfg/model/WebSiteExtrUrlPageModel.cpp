/*
 * Carries the special-link page's marks and templates between the site and the dialog, and
 * previews their effect on a fetched page. Load fills the members and keeps the site pointer, and
 * Save writes them back. Blocks and Links hand the engine the site, not the members, so they show
 * edits only after Save. Both also need pageText, which is set from outside.
 */
#include "OvSpiderMod/ui/rulecfg/model/WebSiteExtrUrlPageModel.h"

#include "OrvoCmnDll/markup/OXURL.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"

namespace SpiderRuleCfg {

CString SiteCustomUrlText(const wchar_t* key, const wchar_t* defaultText) {
    CString id;
    id.Format(L"ID_SITECUSTOMURL_%s", key);
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_SITECUSTOMURL");
}

CWebSiteExtrUrlPageModel::CWebSiteExtrUrlPageModel()
    : hasExtrCplxURL(GetSpiderModFlag(L"PAM_SPIDER_HASEXTRCPLXURL")) {}

void CWebSiteExtrUrlPageModel::Load(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    blockPreFix = site->GetExtractHrefBlockPreFix();
    blockSubFix = site->GetExtractHrefBlockSubFix();
    blockKeyword = site->GetExtractHrefBlockKeyword();
    titlePreFix = site->GetExtractHrefTitlePreFix();
    titleSubFix = site->GetExtractHrefTitleSubFix();
    // Flags are brought to exactly 0 or 1 on reading and again in Save, so any other non-zero
    // number is stored as 1.
    includeTitlePreFix = site->GetIncludeHrefTitlePreFix() ? 1 : 0;
    includeTitleSubFix = site->GetIncludeHrefTitleSubFix() ? 1 : 0;
    urlPreFix = site->GetExtractHrefURLPreFix();
    urlSubFix = site->GetExtractHrefURLSubFix();
    includeURLPreFix = site->GetIncludeHrefURLPreFix() ? 1 : 0;
    includeURLSubFix = site->GetIncludeHrefURLSubFix() ? 1 : 0;
    // Only a stored 1 selects the template; any other number falls back to absolute mode.
    mode = site->GetURLToAbsoluteMethod() == 1 ? 1 : 0;
    urlTemplate = site->GetURLToAbsoluteModle();
    postDataTemplate = site->GetURLPostDataModel();
    headerTemplate = site->GetURLReqestHeaderModel();
    keepBlock = site->GetKeepHrefBlockToExtract() ? 1 : 0;
}

int CWebSiteExtrUrlPageModel::Save() {
    if (!m_site)
        return 0;
    m_site->SetExtractHrefBlockPreFix(blockPreFix);
    m_site->SetExtractHrefBlockSubFix(blockSubFix);
    m_site->SetExtractHrefBlockKeyword(blockKeyword);
    m_site->SetExtractHrefTitlePreFix(titlePreFix);
    m_site->SetExtractHrefTitleSubFix(titleSubFix);
    m_site->SetIncludeHrefTitlePreFix(includeTitlePreFix ? 1 : 0);
    m_site->SetIncludeHrefTitleSubFix(includeTitleSubFix ? 1 : 0);
    m_site->SetExtractHrefURLPreFix(urlPreFix);
    m_site->SetExtractHrefURLSubFix(urlSubFix);
    m_site->SetIncludeHrefURLPreFix(includeURLPreFix ? 1 : 0);
    m_site->SetIncludeHrefURLSubFix(includeURLSubFix ? 1 : 0);
    m_site->SetURLToAbsoluteMethod(mode ? 1 : 0);
    m_site->SetURLToAbsoluteModle(urlTemplate);
    m_site->SetURLPostDataModel(postDataTemplate);
    m_site->SetURLReqestHeaderModel(headerTemplate);
    m_site->SetKeepHrefBlockToExtract(keepBlock ? 1 : 0);
    return 1;
}

// The keyword, post data and headers may stay empty, and so may the template in absolute mode.
BOOL CWebSiteExtrUrlPageModel::IsComplete() const {
    for (const CString* mark :
         {&blockPreFix, &blockSubFix, &titlePreFix, &titleSubFix, &urlPreFix, &urlSubFix})
        if (mark->IsEmpty())
            return FALSE;
    return mode == 0 || !urlTemplate.IsEmpty();
}

CStringArray CWebSiteExtrUrlPageModel::Blocks() const {
    CStringArray blocks;
    // Without a loaded site or page text the engine is not called and the result is empty.
    if (m_site && !pageText.IsEmpty())
        COvSpiderHelper::ExtractSpecialUrlBlock(m_site, pageText, blocks);
    return blocks;
}

std::vector<NextPageLink> CWebSiteExtrUrlPageModel::Links() const {
    std::vector<NextPageLink> found;
    if (!m_site || pageText.IsEmpty())
        return found;
    COXURLArray links;
    // The page's address goes along with its text here, unlike in Blocks, so set pageAddress and
    // pageText from the same fetch.
    COvSpiderHelper::ExtractSpecialUrlAddr(m_site, pageAddress, pageText, links);
    // Address and title are taken over in the engine's order, duplicates included, so the preview
    // shows the list as the engine returned it.
    for (INT_PTR i = 0; i < links.GetSize(); ++i)
        found.push_back(NextPageLink{links.GetAt(i)->m_strURL, links.GetAt(i)->m_strTitle});
    return found;
}

}  // namespace SpiderRuleCfg
