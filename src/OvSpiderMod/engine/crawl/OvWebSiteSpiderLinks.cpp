// The links of a fetched page and the current site's URL queue.
#include <utility>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/markup/OXExtractValue.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoCmnDll/markup/OXURLParser.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Format.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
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
        COXURLArray links;
        if (PFNSPIDERURLLINK hook = m_pfnURLLink.load()) {
            int flag = 0;
            if (hook(site, links, flag, page, responseHeaders, pageText, HookApp()))
                return DoAddSpiderURLLinks(site, page, links, flag);
        }
        const int maxDepth = site->GetMaxSpiderDepth();
        if (maxDepth > 0 && page.m_nLevel >= maxDepth)
            return 0;
        if (site->GetExtractURLByRange()) {
            CString range = COXExtractValue::ExtractValueByPreSubFix(
                pageText, site->GetExtractURLRangePreFix(), site->GetExtractURLRangeSubFix(), 1, 1);
            if (!range.IsEmpty())
                pageText = std::move(range);
        }
        {
            // The page text, then the parse tree, go as soon as they are read: on a page of many
            // links they outweigh the queue.
            COXURLParser parser;
            parser.Parse(pageText, page.m_strURL, responseHeaders);
            if (site->GetExtractSpecialURL())
                COvSpiderHelper::ExtractSpecialUrlAddr(site, page.m_strURL, pageText, links);
            {
                // Moved out and dropped: assigning an empty text would keep the buffer.
                const CString done(std::move(pageText));
            }
            parser.TakeHtmlUrlLink(links);
        }
        return DoAddSpiderURLLinks(site, page, links, FALSE);
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in DoParseHtmlURLLink");
        return 0;
    }
}

int COvWebSiteSpider::DoAddSpiderURLLinks(IOXSpiderSite* site, CURLItem& page, COXURLArray& links,
                                          BOOL fromHook) {
    if (!site || links.IsEmpty())
        return 0;
    try {
        const bool depthFirst = site->GetMaxSpiderDepth() > 1 || fromHook;
        const CString referer(FormatText(L"Referer:%s\r\n", page.m_strURL));
        const int count = static_cast<int>(links.GetSize());
        // One request at a time: the queue keeps its compact form of each.
        CURLItem item;
        int queued = 0;
        for (int n = 0; n < count; ++n) {
            const COXURL* link = links.GetAt(depthFirst ? count - 1 - n : n);
            item.m_strURL = link->m_strURL;
            item.m_strPostData = link->m_strPostData;
            // An address queued or recorded in this pass is not queued again: skip it before its
            // action is decided.
            if (m_URLLog.IsSpiderURLInPass(COvSpiderHelper::MakeURLHash(item)))
                continue;
            item.m_strTitle = link->m_strTitle;
            item.m_strReqHeaders =
                HasRefererLine(link->m_strExtra) ? link->m_strExtra : referer + link->m_strExtra;
            item.m_strSiteParam = link->m_strRecordInfo;
            item.m_strExtra = link->m_strRecordInfo;
            item.m_nItemType = fromHook ? 3 : 0;
            item.m_nLevel = fromHook ? 0 : page.m_nLevel + 1;
            item.m_nMode = fromHook ? 1
                                    : COvSpiderHelper::GetURLSpiderAction(
                                          site, link->m_strURL, link->m_strTitle, link->m_nExtra, CString());
            item.m_bRedirected = 0;
            if (QueueSpiderURLItem(item, FALSE, depthFirst))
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

BOOL COvWebSiteSpider::QueueSpiderURLItem(CURLItem& item, BOOL toLaterQueue, BOOL atHead) {
    try {
        return m_URLLog.AddSiteSpiderURLItem(item, toLaterQueue, atHead) ? TRUE : FALSE;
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
