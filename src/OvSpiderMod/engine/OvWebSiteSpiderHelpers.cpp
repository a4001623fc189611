// The crawler's use of the site script host, the log-on and the start request.
#include "OrvoNetLib/URLItem.h"
#include "OvSpiderMod/engine/OvWebSiteSpider.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"

CString COvWebSiteSpider::RunSiteScript(const CString& script, const wchar_t* function, const CString& first,
                                        const CString& second, const CString& third) {
    (void)script, (void)function, (void)first, (void)second, (void)third;
    return CString();
}

// The answer depends on the pointer alone: 1 for a site, 0 for null, and response keeps what the
// caller put in it.
int COvWebSiteSpider::LogonSpiderSite(IOXSpiderSite* site, CString& response) {
    (void)response;
    return site ? 1 : 0;
}

// A null site gives 0 and leaves item untouched. Type 1 marks the start page, which
// OnDownloadHtmlFail tests to fail the whole site.
int COvWebSiteSpider::MakeSiteStartItem(IOXSpiderSite* site, CURLItem& item) {
    if (!site)
        return 0;
    item.m_nItemType = 1;
    item.m_strURL = site->GetSiteURL();
    item.m_strTitle = site->GetSiteName();
    item.m_strSiteParam = site->GetSiteParam();
    return 1;
}
