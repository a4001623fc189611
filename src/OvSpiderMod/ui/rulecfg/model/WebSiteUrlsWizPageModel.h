// The start-address links page's values (key 8 of the site-rule wizard): its three settings, the
// tree of the start page's links with each link's URL action under the site's current rules, the
// visited set (each address with its post data listed once), the typical pages and the sample
// list handed to the later pages. Rows are named by serial numbers that are never reused, so the
// result of a fetch whose row was dropped meanwhile is recognised and dropped too. Headless;
// FetchPageLinks is a worker-thread call that reads the site only, the rest GUI thread.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IOXSpiderSite;

namespace SpiderRuleCfg {

// A text of section "SPIDERCLIENT_SITEURLLIST" ("ID_SITEURLLIST_<key>").
CString SiteUrlListText(const wchar_t* key, const wchar_t* defaultText);

// One row of the link tree.
struct LinkRow {
    int id = 0;      // serial number, never reused
    int parent = 0;  // 0 for the start address
    COXURL link;     // address, title, post data; m_nExtra the link's mark, m_strExtra its header
    int level = 1;
    int action = 2;  // 0 not gathered, 1 followed only, 2 followed and extracted
    int image = 0;   // kRootImage ... kOpenedImage
    std::vector<int> children;
};

// What one fetch needs (copies, handed to the worker).
struct LinkFetch {
    int rowId = 0;  // 0: nothing to fetch
    bool startPage = false;
    CString url;
    CString postData;
    CString header;
};

// What one fetch found.
struct LinkFetchResult {
    int rowId = 0;
    bool startPage = false;
    bool logonFailed = false;
    std::vector<COXURL> links;  // in page order, special links first
};

class CWebSiteUrlsWizPageModel {
public:
    enum { kRootImage = 0, kFollowImage = 1, kSkipImage = 2, kOpenedImage = 3 };
    // The commands of the tree's menu.
    enum { kCopyAddress = 9510, kCopyTitle = 9511, kBrowse = 9512, kOpenLink = 9513, kSetTestURL = 9520 };

    // Reads the switches "PAM_SPIDER_HASAUTOCLASSURL" and "PAM_SPIDER_HASEXTRONLYURL".
    CWebSiteUrlsWizPageModel();

    // Reads the three settings (the site kept, not owned; null is ignored) and empties the
    // typical pages (only links marked since this arrival count).
    void Load(IOXSpiderSite* site);
    // Stores the three settings; 1, 0 without a site. "GatherURLOnly" is stored 0 without its switch.
    int Save();
    BOOL IsComplete() const { return TRUE; }

    // Empties the tree, the visited set and the typical pages and makes the start address's row
    // (the site's start request, "SiteName" as title, action 2); its fetch. Nothing to fetch
    // (rowId 0, the tree left as it was) without a site or without "SiteURL".
    LinkFetch StartSiteLinks();
    // The fetch of a row's own link. Nothing to fetch for a row that is gone, or for one whose
    // action is 0 (errorText says why).
    LinkFetch OpenLink(int rowId);
    // Logs on first for the start page (DoLogonWebSite), fetches with a client of its own and
    // collects the page's links (the range of "ExtractURLByRange" for the start page, special
    // links first when "ExtractSpecialURL" is set). An empty page gives no links. Any thread.
    static LinkFetchResult FetchPageLinks(IOXSpiderSite* site, const LinkFetch& fetch);

    // Adds links [first, first + count) of the list under the parent, each address with its post
    // data once in the whole tree; the ids of the rows added. Nothing for a parent that is gone or
    // while "AutoClassifyURL" is set.
    std::vector<int> AddLinkRows(int parentId, const std::vector<COXURL>& links, size_t first, size_t count);
    // The parent's links are all in: a row other than the start address shows as opened. FALSE
    // for a parent that is gone.
    BOOL FinishFetch(int parentId);
    // Recomputes the action of every row below the start address by the site's current rules.
    void RecheckLinkRows();
    // The typical pages, then every extracted link of the tree in tree order (actions computed
    // again), without duplicates.
    void CollectTestURLs(COXURLArray& urls) const;
    // Marks the row's link as typical page; FALSE (errorText) for a link not gathered or
    // followed only, FALSE without a row.
    BOOL SetTestURL(int rowId);

    // The row, null when it is gone.
    const LinkRow* Row(int id) const;
    int RootId() const { return m_root; }
    // The rows below the start address, depth first.
    std::vector<int> TreeOrder() const;
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // The URL action of a link by the site's current rules.
    int ActionOf(const COXURL& link) const;

    int maxDepth = 0;
    int autoClassify = 0;
    int gatherURLOnly = 0;
    int hasAutoClass = 0;
    int hasExtrOnlyURL = 0;

    COXURLArray typicalPages;
    CString errorText;

private:
    void Walk(int id, std::vector<int>& out) const;

    IOXSpiderSite* m_site = nullptr;
    std::unordered_map<int, LinkRow> m_rows;
    std::unordered_set<std::wstring> m_visited;  // lower-cased address followed by post data
    int m_root = 0;
    int m_nextId = 1;
};

}  // namespace SpiderRuleCfg
