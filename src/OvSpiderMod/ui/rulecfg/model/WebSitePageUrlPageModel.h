// The paged-URL page's values (key 10 of the site-rule wizard): the site's page templates, their
// switches, the page count read from the start page, and the two tests. The template list is
// changed at once by AddPage, DeletePage and SetPageCell; the switches only by Save. Headless;
// the tests' fetches are worker-thread calls that read the site only, the rest GUI thread.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IOXSpiderSite;
class ISpiderSitePage;

namespace SpiderRuleCfg {

// A text of section "SPIDERCLIENT_SITEPAGEURLS" ("ID_SITEPAGEURLS_<key>").
CString SitePageUrlsText(const wchar_t* key, const wchar_t* defaultText);

// The answer of a test: the text to show and whether it is an error.
struct PageTestAnswer {
    CString text;
    bool error = false;
    bool silent = false;  // nothing to show (an empty page-count page)
};

// The site's start page as the crawler requests it: logged on first, then its first request.
struct SiteStartPage {
    bool logonFailed = false;
    CString address;  // the request's address after the fetch
    CString text;     // empty when the fetch failed
};
// Logs on (DoLogonWebSite) and fetches the site's first request. Worker thread; reads the site.
SiteStartPage FetchSiteStartPage(IOXSpiderSite* site);

class CWebSitePageUrlPageModel {
public:
    // The page-URL test lists at most this many addresses.
    static constexpr int kShownPageURLs = 11;

    // Reads the switches "PAM_SPIDER_HASEXTRPAGECOUNT" and "PAM_SPIDER_HASEXTRCPLXURL".
    CWebSitePageUrlPageModel();

    // Reads the site (kept, not owned; null is ignored).
    void Load(IOXSpiderSite* site);
    // Stores the switches and the page-count rule ("ExtractPageCount" 0 without its switch);
    // 1, 0 without a site.
    int Save();
    BOOL IsComplete() const { return TRUE; }

    // Appends a page template (class 6004) to the site's list: action 1 gathers without
    // extracting, any other value 2. Null without a site, when the object cannot be made, or
    // for an empty template (errorId and errorText then say why).
    ISpiderSitePage* AddPage(const CString& url, int action, const CString& header, const CString& post);
    // Removes the page from the site's list and releases it; FALSE when it is not listed.
    BOOL DeletePage(ISpiderSitePage* page);
    // A cell edit: column 0 "PageURL", 2 "RequestHeader", 3 "PostData"; others change nothing.
    static void SetPageCell(ISpiderSitePage* page, int column, const CString& text);
    // The column texts of a page row: template, action label, header, post data.
    static CString CellText(ISpiderSitePage* page, int column);
    // "采集不提取" for action 1, else "采集并提取".
    static CString ActionText(int action);

    // The page-URL test: fetches the start request and lists the first page addresses the engine
    // generates, at most kShownPageURLs, joined by CR LF; "共生成0个分页链接" as an error when
    // none. Worker thread; reads the site only.
    static PageTestAnswer TestPageURLs(IOXSpiderSite* site);
    // The page-count test: logs on, fetches the site's first request and cuts the page count
    // with the rule stored in the site. Worker thread; reads the site only.
    static PageTestAnswer TestPageCount(IOXSpiderSite* site);
    // The value between the site's stored page-count marks.
    static CString PageCountValue(IOXSpiderSite* site, const CString& page);

    int enableSitePage = 0;
    int scanSitePageOnce = 1;
    int extractPageCount = 0;
    CString pageCountPreFix;
    CString pageCountSubFix;
    int incPageCountPreFix = 0;
    int incPageCountSubFix = 0;
    int hasExtrPageCount = 0;
    int hasExtrCplxURL = 0;

    CString errorId;
    CString errorText;

private:
    IOXSpiderSite* m_site = nullptr;
};

}  // namespace SpiderRuleCfg
