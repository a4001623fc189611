// The extraction range page's values (key 12 of the site-rule wizard): the start, end and record
// loop marks and the two page-joining boxes. Headless; GUI thread only.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IOXSpiderSite;

namespace SpiderRuleCfg {

class CWebSiteHtmlSpanPageModel {
public:
    // Reads the switch "PAM_SPIDER_CANGONEXTPAGE".
    CWebSiteHtmlSpanPageModel();

    // Reads the site (kept, not owned; null is ignored).
    void Load(IOXSpiderSite* site);
    // Stores the marks, and the joining boxes only with the switch; 1 (0 without a site).
    int Save();
    // Complete when the start mark is empty or the end mark is not.
    BOOL IsComplete() const;
    // The box rule: without page joining there is no custom joining rule.
    void SetNextPage(int value);

    CString startMark;
    CString endMark;
    CString recordMark;
    int nextPage = 0;
    int customRule = 0;
    int canGoNextPage = 0;

private:
    IOXSpiderSite* m_site = nullptr;
};

}  // namespace SpiderRuleCfg
