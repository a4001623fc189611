/*
 * Builds and keeps the tree of links reached from a site's start address, together with three site
 * settings. StartSiteLinks or OpenLink describes a fetch, FetchPageLinks carries it out on copies
 * and returns the links, AddLinkRows puts them into the tree in batches and FinishFetch closes the
 * parent. The row id travels with the fetch and its result, so links that arrive for a row of an
 * earlier tree find no parent and are ignored. The later calls judge the rows again by the site's
 * current rules or pick sample pages from them.
 */
#include "OvSpiderMod/ui/rulecfg/model/WebSiteUrlsWizPageModel.h"

#include <algorithm>

#include "OrvoCmnDll/markup/OXExtractValue.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoNetLib/URLItem.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"

namespace SpiderRuleCfg {

namespace {

// Case is ignored, so "/List?a=1" and "/list?A=1" count as one link and only the first gets a row.
// The post data is part of the key because one address can return different pages for different
// posts.
std::wstring VisitedKey(const COXURL& link) {
    CString key = link.m_strURL + link.m_strPostData;
    key.MakeLower();
    return std::wstring(key.GetString());
}

}  // namespace

CString SiteUrlListText(const wchar_t* key, const wchar_t* defaultText) {
    CString id;
    id.Format(L"ID_SITEURLLIST_%s", key);
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_SITEURLLIST");
}

CWebSiteUrlsWizPageModel::CWebSiteUrlsWizPageModel()
    : hasAutoClass(GetSpiderModFlag(L"PAM_SPIDER_HASAUTOCLASSURL")),
      hasExtrOnlyURL(GetSpiderModFlag(L"PAM_SPIDER_HASEXTRONLYURL")) {}

void CWebSiteUrlsWizPageModel::Load(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    typicalPages.RemoveAll();
    maxDepth = site->GetMaxSpiderDepth();
    autoClassify = site->GetAutoClassifyURL() ? 1 : 0;
    gatherURLOnly = hasExtrOnlyURL && site->GetGatherURLOnly() ? 1 : 0;
}

int CWebSiteUrlsWizPageModel::Save() {
    if (!m_site)
        return 0;
    m_site->SetMaxSpiderDepth(maxDepth);
    m_site->SetAutoClassifyURL(autoClassify ? 1 : 0);
    // With the switch off 0 is stored whatever the field holds, matching what Load shows.
    m_site->SetGatherURLOnly(hasExtrOnlyURL && gatherURLOnly ? 1 : 0);
    return 1;
}

LinkFetch CWebSiteUrlsWizPageModel::StartSiteLinks() {
    LinkFetch fetch;
    // Checked before anything is cleared, so a failed start keeps the tree that is already there.
    if (!m_site || m_site->GetSiteURL().IsEmpty())
        return fetch;
    // m_nextId is not reset with the rows: ids of the old tree must stay unknown in the new one.
    m_rows.clear();
    m_visited.clear();
    typicalPages.RemoveAll();
    CURLItem item;
    COvSpiderHelper::MakeRealSiteURL(m_site, item);
    LinkRow root;
    root.id = m_nextId++;
    root.link.m_strURL = item.m_strURL;
    root.link.m_strTitle = m_site->GetSiteName();
    root.link.m_strPostData = item.m_strPostData;
    root.link.m_strExtra = item.m_strReqHeaders;
    root.level = 1;
    root.action = 2;
    root.image = kRootImage;
    m_root = root.id;
    // The fetch copies its values before the row is moved into the map, which leaves the local
    // row's texts unusable.
    fetch.rowId = root.id;
    fetch.startPage = true;
    fetch.url = root.link.m_strURL;
    fetch.postData = root.link.m_strPostData;
    fetch.header = root.link.m_strExtra;
    m_rows.emplace(root.id, std::move(root));
    return fetch;
}

LinkFetch CWebSiteUrlsWizPageModel::OpenLink(int rowId) {
    LinkFetch fetch;
    errorText.Empty();
    const LinkRow* row = Row(rowId);
    if (!row)
        return fetch;
    if (row->action == 0) {
        errorText = SiteUrlListText(L"CANNOTOPEN", L"该链接地址已被过滤不能打开");
        return fetch;
    }
    // startPage stays false, so opening any row this way, even the start address, neither logs on
    // nor cuts the page to the site's range.
    fetch.rowId = rowId;
    fetch.url = row->link.m_strURL;
    fetch.postData = row->link.m_strPostData;
    fetch.header = row->link.m_strExtra;
    return fetch;
}

LinkFetchResult CWebSiteUrlsWizPageModel::FetchPageLinks(IOXSpiderSite* site, const LinkFetch& fetch) {
    LinkFetchResult result;
    result.rowId = fetch.rowId;
    result.startPage = fetch.startPage;
    if (!site || fetch.rowId == 0)
        return result;
    CString address = fetch.url;
    CString header = fetch.header;
    CString postData = fetch.postData;
    // The start request is built anew from the site after the logon, replacing the address, post
    // data and header that came with the fetch.
    if (fetch.startPage) {
        CString response;
        if (!COvSpiderHelper::DoLogonWebSite(site, response)) {
            result.logonFailed = true;
            return result;
        }
        CURLItem item;
        COvSpiderHelper::MakeRealSiteURL(site, item);
        address = item.m_strURL;
        postData.Empty();
        header.Empty();
        if (site->GetNeedPostData()) {
            postData = item.m_strPostData;
            // Post data that depends on values in the page needs two requests: the first sends the
            // bare address to get the form, and the second posts the data completed from it.
            if (COvSpiderHelper::IsNeedPreGetPostDataAtHtml(postData)) {
                CURLItem formItem;
                formItem.m_strURL = address;
                CString form;
                COvSpiderHelper::FetchSitePage(site, formItem, form);
                COvSpiderHelper::GetRealPostData(postData, form, site->GetSiteEncode());
            }
        }
        if (site->GetUseReqHeader())
            header = item.m_strReqHeaders;
    }
    CURLItem request;
    request.m_strURL = address;
    request.m_strReqHeaders = header;
    request.m_strPostData = postData;
    CString text;
    CString headers;
    CString charset;
    if (!COvSpiderHelper::FetchSitePage(site, request, text, &headers, &charset) || text.IsEmpty())
        return result;
    // The address is read back from the request after the fetch, since the parser and the special
    // links work from it.
    address = request.m_strURL;
    COvSpiderHelper::HtmlToCString(site->GetSiteEncode(), text, charset);
    // The text is cut only after it has been decoded, as the prefix and suffix are looked up in
    // it. If they enclose nothing, the whole page is kept.
    if (fetch.startPage && site->GetExtractURLByRange()) {
        const CString range = COXExtractValue::ExtractValueByPreSubFix(
            text, site->GetExtractURLRangePreFix(), site->GetExtractURLRangeSubFix(), 0, 0);
        if (!range.IsEmpty())
            text = range;
    }
    COXHtmlParser parser;
    parser.Parse(text, address, headers);
    COXURLArray links;
    // Special links go in ahead of the parsed ones, so where both hold the same address with the
    // same post data, AddLinkRows keeps the special one.
    if (site->GetExtractSpecialURL())
        COvSpiderHelper::ExtractSpecialUrlAddr(site, address, text, links);
    parser.GetHtmlUrlLink(links);
    result.links.reserve(static_cast<size_t>(links.GetSize()));
    for (INT_PTR i = 0; i < links.GetSize(); ++i)
        result.links.push_back(*links.GetAt(i));
    return result;
}

// Uses m_site without a check. The calls made for rows are covered, because no row exists before
// StartSiteLinks has found a site.
int CWebSiteUrlsWizPageModel::ActionOf(const COXURL& link) const {
    return COvSpiderHelper::GetURLSpiderAction(m_site, link.m_strURL, link.m_strTitle, link.m_nExtra,
                                               CString());
}

std::vector<int> CWebSiteUrlsWizPageModel::AddLinkRows(int parentId, const std::vector<COXURL>& links,
                                                       size_t first, size_t count) {
    std::vector<int> added;
    auto parent = m_rows.find(parentId);
    if (parent == m_rows.end() || !m_site || m_site->GetAutoClassifyURL())
        return added;
    const int level = parent->second.level + 1;
    // The last batch may be short: with 250 links and batches of 100, the call with first 200
    // stops at 250. A first past the end adds nothing.
    const size_t end = std::min(links.size(), first + count);
    for (size_t i = first; i < end; ++i) {
        const COXURL& link = links[i];
        // The insert both tests and marks the link. Empty addresses are skipped before it and so
        // never enter the visited set.
        if (link.m_strURL.IsEmpty() || !m_visited.insert(VisitedKey(link)).second)
            continue;
        LinkRow row;
        row.id = m_nextId++;
        row.parent = parentId;
        row.link = link;
        row.level = level;
        row.action = ActionOf(link);
        row.image = row.action ? kFollowImage : kSkipImage;
        added.push_back(row.id);
        m_rows.emplace(row.id, std::move(row));
    }
    // Looked up again because the inserts above may have rehashed the map and invalidated the
    // iterator. Appending keeps page order across batches.
    LinkRow& parentRow = m_rows.at(parentId);
    parentRow.children.insert(parentRow.children.end(), added.begin(), added.end());
    return added;
}

BOOL CWebSiteUrlsWizPageModel::FinishFetch(int parentId) {
    auto parent = m_rows.find(parentId);
    if (parent == m_rows.end())
        return FALSE;
    // The start address keeps its own image.
    if (parentId != m_root)
        parent->second.image = kOpenedImage;
    return TRUE;
}

void CWebSiteUrlsWizPageModel::RecheckLinkRows() {
    for (int id : TreeOrder()) {
        LinkRow& row = m_rows.at(id);
        row.action = ActionOf(row.link);
        // An opened row goes back to the follow or skip image here; its children stay in the tree.
        row.image = row.action ? kFollowImage : kSkipImage;
    }
}

void CWebSiteUrlsWizPageModel::CollectTestURLs(COXURLArray& urls) const {
    urls.RemoveAll();
    for (INT_PTR i = 0; i < typicalPages.GetSize(); ++i)
        urls.AddURL(*typicalPages.GetAt(i));
    for (int id : TreeOrder()) {
        const LinkRow& row = m_rows.at(id);
        // Computed afresh instead of read from row.action, which may date from before a rule
        // change. The stored rows are left as they are.
        if (ActionOf(row.link) == 2)
            urls.AddURL(row.link);
    }
}

BOOL CWebSiteUrlsWizPageModel::SetTestURL(int rowId) {
    errorText.Empty();
    const LinkRow* row = Row(rowId);
    if (!row)
        return FALSE;
    // Decided by the stored action, so after a rule change RecheckLinkRows has to run first for
    // the answer to follow the new rules.
    if (row->action == 0) {
        errorText = SiteUrlListText(L"CANNOTTEST", L"该链接地址已被过滤为不采集,不能设为测试页面");
        return FALSE;
    }
    if (row->action == 1) {
        errorText = SiteUrlListText(L"CANNOTEXTR", L"该链接地址已被过滤为采集不提取,不能设为测试页面");
        return FALSE;
    }
    typicalPages.AddURL(row->link);
    return TRUE;
}

const LinkRow* CWebSiteUrlsWizPageModel::Row(int id) const {
    auto found = m_rows.find(id);
    return found == m_rows.end() ? nullptr : &found->second;
}

void CWebSiteUrlsWizPageModel::Walk(int id, std::vector<int>& out) const {
    const LinkRow* row = Row(id);
    if (!row)
        return;
    // Each child comes before its own subtree, and the starting row is left out. If row 1 has
    // children 2 and 3, and 2 has child 4, the order is 2, 4, 3.
    for (int child : row->children) {
        out.push_back(child);
        Walk(child, out);
    }
}

std::vector<int> CWebSiteUrlsWizPageModel::TreeOrder() const {
    std::vector<int> out;
    // Before the first start m_root is 0, an id no row has, so the result is empty.
    Walk(m_root, out);
    return out;
}

}  // namespace SpiderRuleCfg
