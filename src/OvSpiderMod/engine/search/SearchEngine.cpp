// The search-engine gatherer and the module's engine.
#include "OvSpiderMod/engine/search/SearchEngine.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXExtractValue.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoNetLib/HttpClient.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"

namespace SearchEngine {

namespace {

// The text of a cut value as the page shows it: tags removed, references read, trimmed.
CString ShownText(CString text) {
    // Tags go before references are read: "a &lt;b&gt; c" comes out as "a <b> c", while the other
    // order would take the decoded "<b>" for a tag and drop it.
    COXRegExpression::ReplaceString(text, L"<[^>]*>", L"");
    text = COvSpiderHelper::ReplaceHtmlEntity(text);
    text.Trim();
    return text;
}

// The site's parameters that have an encoding and a value, encoded.
void EncodeParams(ISearchSite* site, COXObject* params, COXObject& encoded) {
    // The loop follows the site's encoding modes and not the bag, so a parameter the site has no
    // mode for stays out of encoded.
    site->GetParamEncodes().ForEach([&](const CString& name, int mode) {
        CString value;
        if (!name.IsEmpty() && params && params->Lookup(name, value) && !value.IsEmpty())
            encoded.SetAt(name, COvSpiderHelper::EncodeString(value, mode));
    });
}

// The value of a field in a block: by its marks, else by its backup marks.
CString FieldValue(ISearchField* field, const CString& block) {
    CString value = COXExtractValue::ExtractValueByPreSubFix(block, field->GetPreFix(), field->GetSubFix(),
                                                             field->GetIncPreFix(), field->GetIncSubFix());
    // Empty is the one sign of "not found", so main marks that enclose nothing also lead to the
    // backup marks.
    if (value.IsEmpty())
        value = COXExtractValue::ExtractValueByPreSubFix(
            block, field->GetBackupPreFix(), field->GetBackupSubFix(), field->GetIncBackupPreFix(),
            field->GetIncBackupSubFix());
    return value;
}

}  // namespace

// Counts a search as running for its scope; the last one to end wakes those waiting for none.
class CSearchEngine::RunningSearch {
public:
    // Counting the search and copying the list happen under one hold of the lock, so no site can
    // be added or released in between. From then on the count holds back AddSearchSite and
    // RemoveAllSearchSites, which keeps the copied pointers valid without the lock.
    explicit RunningSearch(CSearchEngine& engine) : m_engine(engine) {
        ScopedLock<BasicLock<std::mutex>> hold(m_engine.m_lock);
        ++m_engine.m_running;
        sites = m_engine.m_sites;
    }
    ~RunningSearch() {
        ScopedLock<BasicLock<std::mutex>> hold(m_engine.m_lock);
        // Several threads may be waiting at once, in WaitUntilIdle and in WaitForSearchEnd, so all
        // are woken.
        if (--m_engine.m_running == 0)
            m_engine.m_idle.notify_all();
    }
    RunningSearch(const RunningSearch&) = delete;
    RunningSearch& operator=(const RunningSearch&) = delete;

    // The sites when the search began; none is released while it runs.
    std::vector<ISearchSite*> sites;

private:
    CSearchEngine& m_engine;
};

// The HTTP client of one site search, known to StopSearch while it exists.
class CSearchEngine::SiteFetcher {
public:
    explicit SiteFetcher(CSearchEngine& engine)
        : m_engine(engine), m_client(std::make_unique<CHttpClient>()) {
        ScopedLock<BasicLock<std::mutex>> hold(m_engine.m_lock);
        m_engine.m_clients.push_back(m_client.get());
        // StopSearch sets the flag before it takes the lock. Either it finds this client in the
        // list, or the flag is already seen here; without this test a stop arriving just before
        // the client joined would miss its fetch.
        if (m_engine.m_stop.load())
            m_client->StopHttpClient();
    }
    // The lock is given back at the end of this body and the client is destroyed after that, so
    // StopSearch cannot meet a dead pointer and the engine is not locked while the client shuts
    // down.
    ~SiteFetcher() {
        ScopedLock<BasicLock<std::mutex>> hold(m_engine.m_lock);
        auto& clients = m_engine.m_clients;
        clients.erase(std::find(clients.begin(), clients.end(), m_client.get()));
    }
    SiteFetcher(const SiteFetcher&) = delete;
    SiteFetcher& operator=(const SiteFetcher&) = delete;

    int Fetch(CString url, const CString& requestHeaders, const CString& postData, CString& page) {
        CString responseHeaders, extra;
        return m_client->GetHtmlFromUrl(url, page, responseHeaders, extra, requestHeaders, postData);
    }

private:
    CSearchEngine& m_engine;
    std::unique_ptr<CHttpClient> m_client;  // destroyed after it left the list
};

CSearchEngine::~CSearchEngine() {
    ScopedLock<BasicLock<std::mutex>> hold(m_lock);
    ReleaseSites();
}

void CSearchEngine::StopSearch() {
    // Does not wait for the searches to end; a caller that needs that calls WaitForSearchEnd
    // afterwards.
    m_stop.store(1);
    ScopedLock<BasicLock<std::mutex>> hold(m_lock);
    for (CHttpClient* client : m_clients)
        client->StopHttpClient();
}

// The wait gives m_lock away while it sleeps, which lets running searches end, and holds it again
// on return. The count is tested again after each wake because a new search may have begun
// meanwhile. Must not be reached from a thread that is itself inside a search: its own count would
// keep it waiting forever.
void CSearchEngine::WaitUntilIdle() {
    while (m_running > 0)
        m_idle.wait(m_lock);
}

void CSearchEngine::ReleaseSites() {
    for (auto site = m_sites.rbegin(); site != m_sites.rend(); ++site)
        (*site)->Release();
    // The two maps hold the same pointers as the list and are emptied with it, or a lookup would
    // answer a released site.
    m_sites.clear();
    m_siteNames.RemoveAll();
    m_siteIds.RemoveAll();
}

void CSearchEngine::RemoveAllSearchSites() {
    ScopedLock<BasicLock<std::mutex>> hold(m_lock);
    WaitUntilIdle();
    ReleaseSites();
}

int CSearchEngine::AddSearchSite(ISearchSite* site) {
    if (!site)
        return 0;
    const CString name = site->GetSiteName();
    if (name.IsEmpty())
        return 0;
    const CString key = COXObject::MakeKey(name);
    ScopedLock<BasicLock<std::mutex>> hold(m_lock);
    WaitUntilIdle();
    // Tested after the wait, since the lock was free during it and another thread may have added
    // the same name.
    if (m_siteNames.PLookup(key))
        return 0;
    m_sites.push_back(site);
    m_siteNames.SetAt(key, site);
    // Names are unique, ids are not tested: of two sites with one id, GetSearchSite answers the
    // later one, while Search asks both.
    m_siteIds.SetAt(site->GetSiteID(), site);
    return 1;
}

ISearchSite* CSearchEngine::GetSearchSite(int siteId) {
    ScopedLock<BasicLock<std::mutex>> hold(m_lock);
    ISearchSite* site = nullptr;
    return m_siteIds.Lookup(siteId, site) ? site : nullptr;
}

ISearchSite* CSearchEngine::FindSearchSite(const wchar_t* name) {
    if (!name || !*name)
        return nullptr;
    ScopedLock<BasicLock<std::mutex>> hold(m_lock);
    ISearchSite* site = nullptr;
    return m_siteNames.Lookup(COXObject::MakeKey(name), site) ? site : nullptr;
}

int CSearchEngine::WaitForSearchEnd(unsigned long timeoutMs) {
    // A fixed end point, so that early wakes do not lengthen the wait: with 500 ms and a wake
    // after 200, 300 remain.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    ScopedLock<BasicLock<std::mutex>> hold(m_lock);
    while (m_running > 0)
        if (m_idle.wait_until(m_lock, deadline) == std::cv_status::timeout)
            break;
    // The count decides and not the timeout, so a search that ended right at the deadline still
    // gives 1; a timeout of 0 simply asks for the present state.
    return m_running == 0 ? 1 : 0;
}

int CSearchEngine::Search(COXObject* params, CArray<COXObject*>& results, CString& error) {
    // A refused call returns before the stop flag is cleared, so it does not cancel a stop meant
    // for a running search.
    if (!params || params->IsEmpty()) {
        error = LookupLanguageText(L"ID_SEARCHENGINE_NOPARAMS", L"请输入搜索参数",
                                   L"SPIDERCLIENT_SPIDEHTTPCLIENT");
        return 0;
    }
    // Cleared once, so that a stop ends the whole search and not only its current site.
    m_stop.store(0);
    RunningSearch running(*this);
    if (running.sites.empty()) {
        error = LookupLanguageText(L"ID_SEARCHENGINE_NOSITES", L"未加载搜索引擎站点",
                                   L"SPIDERCLIENT_SPIDEHTTPCLIENT");
        return 0;
    }
    // One set of hashes for all sites is what makes a hit of a later site count as already seen.
    COXObject seenHashes;
    for (ISearchSite* site : running.sites) {
        if (m_stop.load())
            break;
        // The answer is dropped on purpose of the contract: a site that fails does not end the
        // search, and the hits of the others still reach the caller.
        SearchOneSite(site, params, &seenHashes, results);
    }
    return 1;
}

int CSearchEngine::SearchKeywords(const wchar_t* keywords, CArray<COXObject*>& results, CString& error) {
    COXObject params;
    // Null becomes an empty text under its key, so the bag itself is not empty and passes the
    // parameter test in Search.
    params.SetAt(L"KEYWORDS", keywords ? keywords : L"");
    return Search(&params, results, error);
}

int CSearchEngine::SearchSite(ISearchSite* site, COXObject* params, COXObject* seenHashes,
                              CArray<COXObject*>& results, CString&) {
    m_stop.store(0);
    // Keeps the engine's own sites from being released during the call; a site that is not in its
    // list has to be kept alive by the caller. The error text is left untouched.
    RunningSearch running(*this);
    return SearchOneSite(site, params, seenHashes, results);
}

int CSearchEngine::SearchOneSite(ISearchSite* site, COXObject* params, COXObject* seenHashes,
                                 CArray<COXObject*>& results) {
    if (!site)
        return 0;
    try {
        COXObject localSeen;
        // Without a set from the caller, hits are distinct within this one call.
        if (!seenHashes)
            seenHashes = &localSeen;
        CString url = site->GetSearchURL();
        CString request = site->GetSearchRequest();
        CString postData = site->GetSearchPostData();
        COXObject encoded;
        EncodeParams(site, params, encoded);
        // The models are filled in local copies, because other searches may be reading the same
        // site.
        COXStringHelper::ReplaceParam(url, &encoded, CString());
        COXStringHelper::ReplaceParam(request, &encoded, CString());
        COXStringHelper::ReplaceParam(postData, &encoded, CString());

        // One client serves all pages of the site, so a single stop reaches whichever fetch is in
        // flight.
        SiteFetcher fetcher(*this);
        CString page;
        // The first page decides the result; failures of further pages do not change it.
        if (!fetcher.Fetch(url, request, postData, page))
            return 0;
        DeliverSearchResult(site, page, seenHashes, results);

        const CArray<SearchPageModel>& models = site->GetPageModels();
        for (INT_PTR m = 0; m < models.GetSize() && !m_stop.load(); ++m) {
            if (models[m].address.IsEmpty())
                continue;
            COXURLArray requests;
            // Page ranges are expanded before the parameters are filled in, so that a parameter
            // value is not read as part of a range.
            COvSpiderHelper::DoGeneraterSpiderPageURL(models[m].address, L"", models[m].postData, 1,
                                                      requests);
            for (INT_PTR r = 0; r < requests.GetSize() && !m_stop.load(); ++r) {
                CString address = requests[r]->m_strURL;
                CString post = requests[r]->m_strPostData;
                COXStringHelper::ReplaceParam(address, &encoded, CString());
                COXStringHelper::ReplaceParam(post, &encoded, CString());
                CString more;
                // Further pages go out without the site's request headers, and one that cannot be
                // fetched is passed over.
                if (fetcher.Fetch(address, CString(), post, more))
                    DeliverSearchResult(site, more, seenHashes, results);
            }
        }
        return 1;
    } catch (const std::exception& e) {
        g_AppLogger.LogDebug(L"CSearchEngine::SearchSite failed: %S", e.what());
    } catch (...) {
        g_AppLogger.LogDebug(L"CSearchEngine::SearchSite failed");
    }
    // Hits appended before an exception stay in results, so 0 does not mean that nothing was
    // added.
    return 0;
}

int CSearchEngine::DeliverSearchResult(ISearchSite* site, const CString& page, COXObject* seenHashes,
                                       CArray<COXObject*>& results) {
    if (!site || page.IsEmpty())
        return 0;
    COXObject localSeen;
    if (!seenHashes)
        seenHashes = &localSeen;
    CStringArray blocks;
    COXExtractValue::ExtractStringBlock(page, site->GetBlockPreFix(), site->GetBlockSubFix(), blocks,
                                        site->GetBlockKeyword(), 0);
    const CString hrefPrefix = site->GetHrefPreFix(), hrefSuffix = site->GetHrefSubFix();
    const CString titlePrefix = site->GetTitlePreFix(), titleSuffix = site->GetTitleSubFix();
    const int titleIncPrefix = site->GetTitleIncPreFix(), titleIncSuffix = site->GetTitleIncSubFix();
    const CString siteId = COXStringHelper::toString(site->GetSiteID());
    const CString siteName = site->GetSiteName();
    for (INT_PTR b = 0; b < blocks.GetSize(); ++b) {
        const CString& block = blocks[b];
        if (block.IsEmpty())
            continue;
        // The link as the browser follows it: "&amp;" is "&", so one hit written both ways is
        // one hit.
        CString address = COXExtractValue::ExtractValueByPreSubFix(block, hrefPrefix, hrefSuffix, 0, 0);
        address.Replace(L"&amp;", L"&");
        if (address.IsEmpty())
            continue;
        // The hash is made from an upper-cased copy: "/Page?id=1" and "/page?ID=1" are one hit,
        // and URLADDR keeps the spelling met first.
        CString upper(address);
        upper.MakeUpper();
        const CString hash = DataEncrypt::COXDataEncrypt::MakeStringHash(upper);
        CString seen;
        if (seenHashes->Lookup(hash, seen))
            continue;
        // Marked at once, so a repeat further down the same page is skipped too.
        seenHashes->SetAt(hash, L"1");
        // Held by the smart pointer until it is handed to the list, so that an exception while the
        // values are cut frees the half-filled bag.
        auto result = std::make_unique<COXObject>();
        result->SetAt(L"SITEID", siteId);
        result->SetAt(L"SITENAME", siteName);
        result->SetAt(L"URLADDR", address);
        result->SetAt(L"URLTITLE", ShownText(COXExtractValue::ExtractValueByPreSubFix(
                                       block, titlePrefix, titleSuffix, titleIncPrefix, titleIncSuffix)));
        result->SetAt(L"URLHASH", hash);
        CArray<ISearchField*>& fields = site->GetSearchFields();
        for (INT_PTR f = 0; f < fields.GetSize(); ++f) {
            ISearchField* field = fields[f];
            CString value = FieldValue(field, block);
            // Tested before the tags are removed: a field that finds nothing gets no key, while
            // one that finds just "<br>" gets its key with an empty text.
            if (value.IsEmpty())
                continue;
            result->SetAt(field->GetFieldName(), field->GetKeepHtml() == 1 ? value : ShownText(value));
        }
        results.Add(result.release());
    }
    // Also 1 when no block was found or all hits were known; the caller sees new hits by the
    // growth of results.
    return 1;
}

}  // namespace SearchEngine

// The first call makes the engine, and the language lets one thread do so when several call at
// once. Because it is held by a plain pointer, its destructor does not run at exit, and sites
// still in the list are not released then.
ISearchEngine* GetSearchEngine() {
    static auto* engine = new SearchEngine::CSearchEngine;  // lives as long as the module
    return engine;
}
