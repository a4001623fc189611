// Temporary bodies of the crawler's request hooks, link queue, page routing and site-page parse:
// a fetched start page ends its site, a failed one fails it.
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoNetLib/URLItem.h"
#include "OvSpiderMod/engine/OvWebSiteSpider.h"

// The CHttpClient qualifier is needed here and in the two methods below: an unqualified call would
// find this class's own member and recurse without end.
CString COvWebSiteSpider::GetStatusMessage(unsigned int id) {
    return CHttpClient::GetStatusMessage(id);
}

void COvWebSiteSpider::DumpHttpClientError(CString function, CString url, CString error) {
    CHttpClient::DumpHttpClientError(function, url, error);
}

int COvWebSiteSpider::GetHttpProxyItem(CURLItem& item) {
    return CHttpClient::GetHttpProxyItem(item);
}

void COvWebSiteSpider::OnHttpClientOperateStatus(CURLItem& item, CString text) {
    (void)item, (void)text;
}

// The result tells only whether a site was given.
int COvWebSiteSpider::SetSpiderClientPropxy(IOXSpiderSite* site) {
    return site ? 1 : 0;
}

// Records why the site failed when its start page could not be fetched. The work scope is declared
// first, so it is destroyed last, after the result, the reason and the error text are in place.
void COvWebSiteSpider::OnDownloadHtmlFail(CURLItem& item, CString headers, CString error) {
    SpiderWorkScope work(*this);
    (void)headers;
    // MakeSiteStartItem gives the start page type 1. A failed item of another type leaves the
    // site's result and error as they were.
    if (item.m_nItemType == 1) {
        m_nSiteResult = 0;
        m_nSiteFailReason = kFailStartPage;
        // A CString assignment is not atomic, so the text is written under its own lock, held to
        // the end of this block.
        ScopedLock<CCriticalSection> guard(m_csSiteError);
        m_strSiteError = error;
    }
}

// A fetched page changes no result field, so the result set before the request stands.
void COvWebSiteSpider::OnDownloadHtmlComplete(CURLItem& item, CString html, CString headers, CString extra) {
    SpiderWorkScope work(*this);
    (void)item, (void)html, (void)headers, (void)extra;
}

int COvWebSiteSpider::DoParseHtmlURLLink(IOXSpiderSite* site, CURLItem& page, CString pageText,
                                         CString responseHeaders) {
    (void)site, (void)page, (void)pageText, (void)responseHeaders;
    return 0;
}

// The links array is left as the caller filled it, and 0 is returned even when it holds entries.
int COvWebSiteSpider::DoAddSpiderURLLinks(IOXSpiderSite* site, CURLItem& page, COXURLArray& links,
                                          BOOL fromHook) {
    (void)site, (void)page, (void)links, (void)fromHook;
    return 0;
}

// Narrows the log's answer to a BOOL: 0 becomes FALSE and every other value TRUE.
BOOL COvWebSiteSpider::QueueSpiderURLItem(CURLItem& item, BOOL toLaterQueue, BOOL atHead) {
    return m_URLLog.AddSiteSpiderURLItem(item, toLaterQueue, atHead) ? TRUE : FALSE;
}

// FALSE for every address, so a caller that passes over logged addresses passes over none.
BOOL COvWebSiteSpider::IsSpiderURLLogged(CString url) {
    (void)url;
    return FALSE;
}

// ISpiderClient documents 1 as queued, so 0 tells the caller that the address was not taken.
int COvWebSiteSpider::AddSpiderURLItem(const wchar_t* url, const wchar_t* title, int level, int pageRole,
                                       BOOL atHead) {
    (void)url, (void)title, (void)level, (void)pageRole, (void)atHead;
    return 0;
}

int COvWebSiteSpider::DoParseWebPageByScript(IOXSpiderSite* site, CURLItem& item, CString pageText) {
    (void)site, (void)item, (void)pageText;
    return 0;
}

int COvWebSiteSpider::DoAddNewSheetRecord(CString url, CString title, int level, COXObject* values) {
    (void)url, (void)title, (void)level, (void)values;
    return 0;
}

int COvWebSiteSpider::SpiderWebPageRecord(const wchar_t* url, const wchar_t* title, IOXSpiderSite* site,
                                          CString* error) {
    (void)url, (void)title, (void)site, (void)error;
    return 0;
}

// The page has no influence on the result: 1 with a site, 0 with null.
int COvWebSiteSpider::DoParseWebSiteHtml(IOXSpiderSite* site, CURLItem& item, CString pageText,
                                         CString responseHeaders) {
    (void)item, (void)pageText, (void)responseHeaders;
    return site ? 1 : 0;
}

int COvWebSiteSpider::DoParseMicroBlogSiteHtml(IOXSpiderSite* site, CURLItem& item, CString pageText,
                                               CString responseHeaders) {
    (void)item, (void)pageText, (void)responseHeaders;
    return site ? 1 : 0;
}

// Returns 1 even for a null site, unlike DoParseWebSiteHtml, which returns 0 then.
int COvWebSiteSpider::DoParseWebPageHtml(IOXSpiderSite* site, CURLItem& item, CString pageText,
                                         CString responseHeaders) {
    (void)site, (void)item, (void)pageText, (void)responseHeaders;
    return 1;
}

// Like DoParseWebPageHtml, 1 whatever the arguments are.
int COvWebSiteSpider::DoParseListPageRecords(IOXSpiderSite* site, CURLItem& item, CString pageText,
                                             CString responseHeaders) {
    (void)site, (void)item, (void)pageText, (void)responseHeaders;
    return 1;
}

int COvWebSiteSpider::DoStructMicroBlogPageHtml(IOXSpiderSite* site, CURLItem& item, CString pageText,
                                                CString responseHeaders) {
    (void)site, (void)item, (void)pageText, (void)responseHeaders;
    return 0;
}
