// The next-page page's values (key 13 of the site-rule wizard): automatic or custom next-page
// rule, the range marks, the separator between joined pages, the sample record pages handed in
// by the wizard (cycled) and the test through the engine's own next-page routine. Headless; the
// fetch is a worker-thread call, the rest GUI thread.
#pragma once

#include <vector>

#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IOXSpiderSite;

namespace SpiderRuleCfg {

// A text of section "SPIDERCLIENT_SITENEXTPAGE" ("ID_SITENEXTPAGE_<key>").
CString SiteNextPageText(const wchar_t* key, const wchar_t* defaultText);

struct NextPageLink {
    CString url;
    CString title;
};

class CWebSiteNextUrlPageModel {
public:
    // Reads the switch "PAM_SPIDER_HASEXTRCPLXURL".
    CWebSiteNextUrlPageModel();

    // Reads the site (kept, not owned; null is ignored).
    void Load(IOXSpiderSite* site);
    // Stores every value, the separator settings whatever the site's "SpiderMethod"; 1, 0
    // without a site.
    int Save();
    BOOL IsComplete() const { return TRUE; }

    // The wizard's sample record pages (copied); the first becomes the test page.
    void SetTestURLs(const COXURLArray& links);
    // The next sample, wrapping to the first after the last; FALSE without samples.
    BOOL NextSample();
    int SampleCount() const { return static_cast<int>(m_samples.GetSize()); }

    // Fetches the address as a page of the site (COvSpiderHelper::FetchSitePage: its header
    // lines, log-on answer and encoding); the page text, empty on failure. Worker thread.
    static CString FetchPage(IOXSpiderSite* site, const CString& address);
    // The links GetHtmlPageNextPage finds in the page text by the site's stored rule, in the
    // engine's order (it fetches the further pages it lists). Worker thread; reads the site only.
    static std::vector<NextPageLink> FindNextPages(IOXSpiderSite* site, const CString& address,
                                                   const CString& page);

    int mode = 0;  // 0 automatic, 1 custom rule
    int byRange = 0;
    CString rangePreFix;
    CString rangeSubFix;
    int position = 0;  // 1 the link's address, anything else its title
    int method = 0;    // 0 contains, 1 equals
    CString checkRule;
    int addSeparator = 0;
    CString separator;
    int visitEachPage = 0;
    int hasExtrCplxURL = 0;

    CString testAddress;
    CString testTitle;
    CString pageText;  // the last fetched test page

private:
    IOXSpiderSite* m_site = nullptr;
    COXURLArray m_samples;
    int m_sample = 0;
};

}  // namespace SpiderRuleCfg
