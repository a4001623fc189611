// The special-link page's values (key 7 of the site-rule wizard): the link-block, title and
// address marks with their include flags, the absolute or template mode with the template, its
// post data and headers, and the blocks and links the engine takes from the fetched start page.
// Headless; GUI thread (the start page is fetched with FetchSiteStartPage on a page job).
#pragma once

#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteNextUrlPageModel.h"

class IOXSpiderSite;

namespace SpiderRuleCfg {

// A text of section "SPIDERCLIENT_SITECUSTOMURL" ("ID_SITECUSTOMURL_<key>").
CString SiteCustomUrlText(const wchar_t* key, const wchar_t* defaultText);

class CWebSiteExtrUrlPageModel {
public:
    // Reads the switch "PAM_SPIDER_HASEXTRCPLXURL".
    CWebSiteExtrUrlPageModel();

    // Reads the site (kept, not owned; null is ignored).
    void Load(IOXSpiderSite* site);
    // Stores every key in the page's order; 1, 0 without a site.
    int Save();
    // Complete when the six marks are set and, in template mode, the template too.
    BOOL IsComplete() const;

    // The blocks of the fetched page by the stored rule (Save first).
    CStringArray Blocks() const;
    // The links of the fetched page by the stored rule (Save first).
    std::vector<NextPageLink> Links() const;

    CString blockPreFix;
    CString blockSubFix;
    CString blockKeyword;
    CString titlePreFix;
    CString titleSubFix;
    int includeTitlePreFix = 0;
    int includeTitleSubFix = 0;
    CString urlPreFix;
    CString urlSubFix;
    int includeURLPreFix = 0;
    int includeURLSubFix = 0;
    int mode = 0;  // 0 absolute, 1 template
    CString urlTemplate = L"@URLADDR@";
    CString postDataTemplate;
    CString headerTemplate;
    int keepBlock = 0;
    int hasExtrCplxURL = 0;

    CString pageAddress;  // the fetched start page's final address
    CString pageText;

private:
    IOXSpiderSite* m_site = nullptr;
};

}  // namespace SpiderRuleCfg
