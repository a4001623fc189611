// ISearchEngine: the search-engine gatherer ("GUID_OVSEARCHENGINE", GetSearchEngine()). It asks
// every search site for the search parameters and answers one property bag per distinct hit:
// "SITEID", "SITENAME", "URLADDR", "URLTITLE", "URLHASH" (MakeStringHash of the upper-cased
// address), then one key per search field that found a value.
//
// Result bags are heap objects owned by the caller's list from the moment they are appended; the
// engine never removes what it appended, also when a search fails or is stopped.
//
// Thread safety: every operation may be called from any thread. Searches may run at once; changes
// to the site list wait until no search runs. StopSearch ends every running search.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXObject;
class ISearchSite;

class ISearchEngine {
public:
    virtual ~ISearchEngine();

    // Ends the running searches before their next site or result page, and aborts their page
    // fetches in flight.
    virtual void StopSearch() = 0;
    // Releases every site, last first. Waits until no search runs.
    virtual void RemoveAllSearchSites() = 0;
    // Takes the site over and answers 1; 0 (the caller keeps the site) when its name is empty or a
    // site of that name, compared without case, is there. Waits until no search runs.
    virtual int AddSearchSite(ISearchSite* site) = 0;
    // The site of that id or name (without case); null when none. Valid until the list changes.
    virtual ISearchSite* GetSearchSite(int siteId) = 0;
    virtual ISearchSite* FindSearchSite(const wchar_t* name) = 0;
    // Asks every site in list order; a hit two sites find comes once, for the first. 1, or 0 with
    // the error text "请输入搜索参数" for a null or empty bag and "未加载搜索引擎站点" without sites.
    // Clears the stop request at its start and tests it before every site.
    virtual int Search(COXObject* params, CArray<COXObject*>& results, CString& error) = 0;
    // Search with the bag {"KEYWORDS": keywords}; an empty keyword still searches.
    virtual int SearchKeywords(const wchar_t* keywords, CArray<COXObject*>& results, CString& error) = 0;
    // Asks one site: its first result page (address, request-header and post-data models filled
    // with the encoded parameters), then the pages of its page models. Clears the stop request at
    // its start. seenHashes holds the hashes of the hits already answered and gains the new ones.
    // 0 when the first page cannot be fetched or anything throws, else 1.
    virtual int SearchSite(ISearchSite* site, COXObject* params, COXObject* seenHashes,
                           CArray<COXObject*>& results, CString& error) = 0;
    // Appends the new hits of one result page; 0 for a null site or an empty page, else 1.
    virtual int DeliverSearchResult(ISearchSite* site, const CString& page, COXObject* seenHashes,
                                    CArray<COXObject*>& results) = 0;
    // Waits until no search runs, at most timeoutMs milliseconds; 1 when none runs.
    virtual int WaitForSearchEnd(unsigned long timeoutMs) = 0;
};
