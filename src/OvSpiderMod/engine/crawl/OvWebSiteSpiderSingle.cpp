// One page gathered outside a run, and the snapshot of a record's page.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoNetLib/URLItem.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/OXSnashHtmlParser.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"

namespace {

// A client for one synchronous fetch: its notifications go nowhere, so a fetch never touches a
// running gathering.
class SinglePageClient : public CHttpClient {
public:
    // The shutdown runs while the derived object still exists, before the base destructor starts.
    // As the client is a local of the try block, this also happens on an early return or a throw.
    ~SinglePageClient() override { ShutdownHttpClient(); }
};

}  // namespace

// Returns 0 for a missing site or address, a failed fetch or an exception, and otherwise whatever
// DoParseWebPageHtml returns. The error text is written only when the fetch fails, so a caller
// can't count on it for the other zeros.
int COvWebSiteSpider::SpiderWebPageRecord(const wchar_t* url, const wchar_t* title, IOXSpiderSite* site,
                                          CString* error) {
    if (!site || !url || !*url)
        return 0;
    try {
        SinglePageClient client;
        client.SetSettings(GetSettings());
        COvSpiderHelper::ReadPagesAsSite(client, site);
        CString address = url;
        CString page;
        CString headers;
        CString raw;
        const int fetched = client.GetHtmlFromUrl(address, page, headers, raw, CString(), CString());
        if (!fetched || page.IsEmpty()) {
            if (error)
                *error =
                    LookupLanguageText(L"ID_SPIDERCLEINT_READHTMLFAILD", L"读取文件失败", L"SPIDERCLIENT");
            return 0;
        }
        COvSpiderHelper::HtmlToCString(site->GetSiteEncode(), page, raw);
        CURLItem item;
        item.m_strURL = address;
        item.m_strTitle = title ? title : L"";
        item.m_nLevel = 1;
        item.m_nMode = 2;
        item.m_bRedirected = 0;
        // The hash is made from the whole item, so it comes after the address, title, level and
        // mode are set.
        item.m_strURLHash = COvSpiderHelper::MakeURLHash(item);
        // A memory of its own keeps this page away from m_parserMemory, which a running site loads
        // and saves. It is declared before the scope that points to it, so it is destroyed after
        // that scope.
        SpiderKParser::COXParserMemory memory;
        COvSpiderHelper::InitSpiderParserMemory(site, &memory);
        PageScope scope;
        scope.Tally().single = true;
        scope.Tally().memory = &memory;
        const int result = DoParseWebPageHtml(site, item, page, headers);
        ShowSpiderStatusText(SpiderLangText(L"ID_SPIDEHTTPCLIENT_SINGLEDONE", L"已完成"));
        return result;
    } catch (...) {
        g_AppLogger.LogError(L"Spider Client Unkonwn Erorr in SpiderWebPageRecord");
        return 0;
    }
}

CString COvWebSiteSpider::DoMakeSnapshotHtml(SpiderObjects::COXExtractContext* context) {
    try {
        // An empty string is the one sign of failure: no context, no page text, a page the parser
        // refuses and an exception all end that way.
        if (!context || !context->m_pHtml || context->m_pHtml->IsEmpty())
            return CString();
        SpiderKParser::COXSnashHtmlParser parser;
        // A context without a URL item is still parsed, with an empty address.
        CString address = context->m_pURLItem ? context->m_pURLItem->m_strURL : CString();
        if (!parser.ParseSnapshot(*context->m_pHtml, address))
            return CString();
        return parser.GetSnapshotHtml();
    } catch (...) {
        return CString();
    }
}
