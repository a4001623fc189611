// The links of a fetched page and the current site's URL queue.
#include <functional>
#include <utility>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/markup/OXExtractValue.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoCmnDll/markup/OXURLParser.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Format.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/engine/rules/URLActionRules.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"

namespace {

// True when the header text already names a referrer (header names have no case).
bool HasRefererLine(const CString& headers) {
    if (headers.GetLength() < 8)
        return false;
    CString lower = headers;
    lower.MakeLower();
    return lower.Find(L"referer:") >= 0;
}

}  // namespace

int COvWebSiteSpider::DoParseHtmlURLLink(IOXSpiderSite* site, CURLItem& page, CString pageText,
                                         CString responseHeaders) {
    if (!site)
        return 0;
    try {
        COXLinkList links;
        if (PFNSPIDERURLLINK hook = m_pfnURLLink.load()) {
            COXURLArray hookLinks;
            int flag = 0;
            if (hook(site, hookLinks, flag, page, responseHeaders, pageText, HookApp()))
                return DoAddSpiderURLLinks(site, page, hookLinks, flag);
            links.AddAll(hookLinks);  // they stay in front of the page's own
        }
        const int maxDepth = site->GetMaxSpiderDepth();
        if (maxDepth > 0 && page.m_nLevel >= maxDepth)
            return 0;
        bool pager = false;
        if (site->GetExtractURLByRange()) {
            CString range = COXExtractValue::ExtractValueByPreSubFix(
                pageText, site->GetExtractURLRangePreFix(), site->GetExtractURLRangeSubFix(), 1, 1);
            if (!range.IsEmpty())
                pageText = std::move(range);
        }
        {
            // The parse keeps no tree of the links, only their texts packed, and the page text
            // goes before they are listed: on a page of many links these outweigh the queue.
            COXURLParser parser;
            parser.ParseLinks(pageText, page.m_strURL, responseHeaders);
            if (site->GetExtractSpecialURL()) {
                COXURLArray special;
                COvSpiderHelper::ExtractSpecialUrlAddr(site, page.m_strURL, pageText, special);
                links.AddAll(special);
            }
            {
                // Moved out and dropped: assigning an empty text would keep the buffer.
                const CString done(std::move(pageText));
            }
            // Read before the links are listed: a next word's address is often a number's too.
            pager = parser.HasLinkTitle(
                [](const CString& title) { return COvSpiderHelper::IsNextListPageTitle(title); });
            parser.TakeHtmlUrlLink(links);
        }
        return DoAddSpiderURLLinks(site, page, links, FALSE, pager);
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoParseHtmlURLLink");
        return 0;
    }
}

int COvWebSiteSpider::DoAddSpiderURLLinks(IOXSpiderSite* site, CURLItem& page, COXURLArray& links,
                                          BOOL fromHook) {
    return QueuePageLinks(
        site, page, links.GetSize(),
        [&links](INT_PTR index, COXLinkList::Link& link) {
            const COXURL* url = links.GetAt(index);
            link.url = url->m_strURL;
            link.title = url->m_strTitle;
            link.postData = url->m_strPostData;
            link.extra = url->m_strExtra;
            link.recordInfo = url->m_strRecordInfo;
            link.nExtra = url->m_nExtra;
        },
        fromHook);
}

int COvWebSiteSpider::DoAddSpiderURLLinks(IOXSpiderSite* site, CURLItem& page, COXLinkList& links,
                                          BOOL fromHook, bool pager) {
    return QueuePageLinks(
        site, page, links.GetSize(),
        [&links](INT_PTR index, COXLinkList::Link& link) { links.GetAt(index, link); }, fromHook, pager);
}

int COvWebSiteSpider::QueuePageLinks(IOXSpiderSite* site, CURLItem& page, INT_PTR count,
                                     const std::function<void(INT_PTR, COXLinkList::Link&)>& linkAt,
                                     BOOL fromHook, bool pager) {
    if (!site || count <= 0)
        return 0;
    try {
        const bool depthFirst = site->GetMaxSpiderDepth() > 1 || fromHook;
        const CString referer(FormatText(L"Referer:%s\r\n", page.m_strURL));
        // One link and one request at a time: the queue keeps its compact form of each.
        COXLinkList::Link link;
        CURLItem item;
        SpiderObjects::COXSpiderURLLog::HashBytes hash;
        // The site's link rules read once for the page.
        const COvURLActionRules rules(fromHook ? nullptr : site);
        // A page that stored a record is an article: its next page is the article's, not a list's.
        const PageTally* tally = CurrentPageTally();
        const bool listPage = !fromHook && !(tally && tally->stored > 0);
        int queued = 0;
        for (INT_PTR n = 0; n < count; ++n) {
            linkAt(depthFirst ? count - 1 - n : n, link);
            // An address queued or recorded in this pass is not queued again: skip it before its
            // action is decided. The hash is made once, for this test and the queue.
            const bool hashed = COvSpiderHelper::MakeURLHashBytes(link.url, link.postData, hash);
            if (m_URLLog.IsSpiderURLInPass(hashed ? &hash : nullptr))
                continue;
            item.m_strURL = link.url;
            item.m_strPostData = link.postData;
            item.m_strTitle = link.title;
            if (HasRefererLine(link.extra)) {
                item.m_strReqHeaders = link.extra;
            } else {
                item.m_strReqHeaders = referer;
                item.m_strReqHeaders += link.extra;
            }
            item.m_strSiteParam = link.recordInfo;
            item.m_strExtra = link.recordInfo;
            item.m_nItemType = fromHook ? 3 : 0;
            item.m_nLevel = fromHook ? 0 : page.m_nLevel + 1;
            item.m_nMode = fromHook ? 1 : rules.Action(link.url, link.title, link.nExtra, CString());
            item.m_bRedirected = 0;
            if (listPage) {
                // Beside a next word, page n of a numbered list is n-1 pages from its first (the
                // next word's address is often a number's, whose title the link keeps). Without
                // one, a number is taken for an article's title.
                const int number = pager ? COvSpiderHelper::ListPageNumber(link.title) : 0;
                if ((number > 0 || COvSpiderHelper::IsNextListPageTitle(link.title)) &&
                    !TakeNextListPage(site, page, rules.FollowsPage(link.url), item, number - 1))
                    continue;
            }
            if (QueueHashedItem(item, depthFirst, hashed ? &hash : nullptr))
                ++queued;
        }
        if (queued > 0)
            ReportSpiderProgress();
        return queued;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoAddSpiderURLLinks");
        return 0;
    }
}

bool COvWebSiteSpider::TakeNextListPage(IOXSpiderSite* site, const CURLItem& page, bool follows,
                                        CURLItem& item, int place) {
    if (!follows)
        return false;
    const int limit = COvSpiderHelper::NextPageLimit(site);
    const CString hash = COvSpiderHelper::MakeURLHash(item);
    {
        ScopedLock hold(m_mtxPaging);
        if (place <= 0) {
            const auto found = m_pagingChain.find(page.m_strURLHash.str());
            place = (found == m_pagingChain.end() ? 0 : found->second) + 1;
        }
        if (place <= limit)
            m_pagingChain.emplace(hash.str(), place);
    }
    if (place > limit) {
        g_AppLogger.LogInfo(
            L"%s",
            CString(FormatText(SpiderLangText(L"ID_SPIDEHTTPCLIENT_PAGINGLIMIT",
                                              L"列表页:%s 已翻过%d页,达到站点的翻页上限,不再翻到下一页")
                                   .GetString(),
                               page.m_strURL, limit)));
        return false;
    }
    item.m_nLevel = page.m_nLevel;
    item.m_nMode = 1;
    return true;
}

BOOL COvWebSiteSpider::QueueSpiderURLItem(CURLItem& item, BOOL toLaterQueue, BOOL atHead) {
    // A site stopped because its sheet is gone queues nothing more (pages parsed meanwhile on
    // other threads included).
    if (m_nSiteFailReason.load() == kFailSheetGone)
        return FALSE;
    try {
        return m_URLLog.AddSiteSpiderURLItem(item, toLaterQueue, atHead) ? TRUE : FALSE;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in QueueSpiderURLItem");
        return FALSE;
    }
}

BOOL COvWebSiteSpider::QueueHashedItem(CURLItem& item, BOOL atHead,
                                       const SpiderObjects::COXSpiderURLLog::HashBytes* hash) {
    if (m_nSiteFailReason.load() == kFailSheetGone)
        return FALSE;
    try {
        return m_URLLog.AddSiteSpiderURLItem(item, FALSE, atHead, hash) ? TRUE : FALSE;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in QueueSpiderURLItem");
        return FALSE;
    }
}

BOOL COvWebSiteSpider::IsSpiderURLLogged(CString url) {
    try {
        CURLItem item;
        item.m_strURL = url;
        return m_URLLog.HasSpiderURLItem(COvSpiderHelper::MakeURLHash(item)) ? TRUE : FALSE;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in IsSpiderURLLogged");
        return FALSE;
    }
}

int COvWebSiteSpider::AddSpiderURLItem(const wchar_t* url, const wchar_t* title, int level, int pageRole,
                                       BOOL atHead) {
    try {
        CURLItem item;
        item.m_strURL = url ? url : L"";
        item.m_strTitle = title ? title : L"";
        item.m_nLevel = level;
        item.m_nMode = pageRole;
        item.m_nItemType = 0;
        return QueueSpiderURLItem(item, FALSE, atHead) ? 1 : 0;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in AddSpiderURLItem");
        return 0;
    }
}
