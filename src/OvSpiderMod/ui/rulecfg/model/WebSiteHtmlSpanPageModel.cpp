/*
 * Copies the extraction marks and page-joining boxes between a site and its wizard page, Load
 * reading them and Save writing them back, while SetNextPage keeps customRule off whenever
 * nextPage is off.
 */
#include "OvSpiderMod/ui/rulecfg/model/WebSiteHtmlSpanPageModel.h"

#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"

namespace SpiderRuleCfg {

CWebSiteHtmlSpanPageModel::CWebSiteHtmlSpanPageModel()
    : canGoNextPage(GetSpiderModFlag(L"PAM_SPIDER_CANGONEXTPAGE")) {}

void CWebSiteHtmlSpanPageModel::Load(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    startMark = site->GetExtractInfoPreFix();
    endMark = site->GetExtractInfoSubFix();
    recordMark = site->GetRecordSeprater();
    nextPage = site->GetSpiderHtmlNextPage() ? 1 : 0;
    customRule = site->GetCustomNextPageRule() ? 1 : 0;
    // Run after both boxes are read, so a stored custom rule without page joining is shown as off.
    SetNextPage(nextPage);
}

int CWebSiteHtmlSpanPageModel::Save() {
    if (!m_site)
        return 0;
    m_site->SetExtractInfoPreFix(startMark);
    m_site->SetExtractInfoSubFix(endMark);
    m_site->SetRecordSeprater(recordMark);
    // Without the switch the site keeps the box values it already had.
    if (canGoNextPage) {
        m_site->SetSpiderHtmlNextPage(nextPage ? 1 : 0);
        m_site->SetCustomNextPageRule(customRule ? 1 : 0);
    }
    return 1;
}

BOOL CWebSiteHtmlSpanPageModel::IsComplete() const {
    return startMark.IsEmpty() || !endMark.IsEmpty();
}

void CWebSiteHtmlSpanPageModel::SetNextPage(int value) {
    nextPage = value ? 1 : 0;
    if (!nextPage)
        customRule = 0;
}

}  // namespace SpiderRuleCfg
