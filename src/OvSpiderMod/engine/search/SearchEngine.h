// The search-engine gatherer: CSearchField (class id 6101), CSearchSite (class id 6102) and
// CSearchEngine, the module's one engine answered by GetSearchEngine().
//
// Fields and sites: thread safety as CComObjBag; their lists are filled before the site is handed
// to an engine. The engine: see ISearchEngine.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/RuntimeClass.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadSafety.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvSpiderMod/engine/search/ISearchEngine.h"
#include "OvSpiderMod/engine/search/ISearchField.h"
#include "OvSpiderMod/engine/search/ISearchSite.h"

class CHttpClient;

namespace SearchEngine {

class CSearchField : public CComObjBag<ISearchField> {
    DECLARE_DYNCREATE(CSearchField)

public:
    // Empties the bag and copies the row; 1.
    int InitProps(COXObject* row) override {
        LoadRow(row);
        return 1;
    }

    ORVO_SEARCH_FIELD_SETTINGS(ORVO_DEFINE_INT_SETTING, ORVO_DEFINE_TEXT_SETTING)
};

class CSearchSite : public CComObjBag<ISearchSite> {
    DECLARE_DYNCREATE(CSearchSite)

public:
    CSearchSite() = default;
    ~CSearchSite() override;

    // Empties the bag and copies the row; fields, encodings and page models stay. 1.
    int InitProps(COXObject* row) override {
        LoadRow(row);
        return 1;
    }

    ORVO_SEARCH_SITE_SETTINGS(ORVO_DEFINE_INT_SETTING, ORVO_DEFINE_TEXT_SETTING)

    CArray<ISearchField*>& GetSearchFields() override { return m_fields; }
    ISearchField* FindSearchField(const wchar_t* name) override;
    ISearchField* AddSearchField(const wchar_t* name, const wchar_t* prefix, const wchar_t* suffix,
                                 int includePrefix, int includeSuffix, const wchar_t* backupPrefix,
                                 const wchar_t* backupSuffix, int includeBackupPrefix,
                                 int includeBackupSuffix) override;
    ISearchField* AddSearchField(COXObject* bag) override;
    int HasSearchField(const wchar_t* name) override { return FindSearchField(name) ? 1 : 0; }
    int RemoveSearchField(const wchar_t* name) override;
    int RemoveAllSearchFields() override;
    int SetParamEncode(const wchar_t* name, int mode) override;
    int AddPageModel(const wchar_t* address, const wchar_t* postData) override;
    ParamEncodeMap& GetParamEncodes() override { return m_paramEncodes; }
    CArray<SearchPageModel>& GetPageModels() override { return m_pageModels; }

private:
    CArray<ISearchField*> m_fields;
    CMap<CString, const wchar_t*, ISearchField*, ISearchField*> m_fieldNames;  // upper-cased
    ParamEncodeMap m_paramEncodes;
    CArray<SearchPageModel> m_pageModels;
};

class CSearchEngine : public ISearchEngine, public CObject {
public:
    CSearchEngine() = default;
    // Releases the sites; no search may run any more.
    ~CSearchEngine() override;
    CSearchEngine(const CSearchEngine&) = delete;
    CSearchEngine& operator=(const CSearchEngine&) = delete;

    void StopSearch() override;
    void RemoveAllSearchSites() override;
    int AddSearchSite(ISearchSite* site) override;
    ISearchSite* GetSearchSite(int siteId) override;
    ISearchSite* FindSearchSite(const wchar_t* name) override;
    int Search(COXObject* params, CArray<COXObject*>& results, CString& error) override;
    int SearchKeywords(const wchar_t* keywords, CArray<COXObject*>& results, CString& error) override;
    int SearchSite(ISearchSite* site, COXObject* params, COXObject* seenHashes, CArray<COXObject*>& results,
                   CString& error) override;
    int DeliverSearchResult(ISearchSite* site, const CString& page, COXObject* seenHashes,
                            CArray<COXObject*>& results) override;
    int WaitForSearchEnd(unsigned long timeoutMs) override;

private:
    class RunningSearch;
    class SiteFetcher;

    // One site without touching the stop request.
    int SearchOneSite(ISearchSite* site, COXObject* params, COXObject* seenHashes,
                      CArray<COXObject*>& results);
    // Waits, holding m_lock, until no search runs.
    void WaitUntilIdle() REQUIRES(m_lock);
    void ReleaseSites() REQUIRES(m_lock);

    std::atomic<int> m_stop{0};
    BasicLock<std::mutex> m_lock;
    std::condition_variable_any m_idle;  // m_running fell to 0
    int m_running GUARDED_BY(m_lock) = 0;
    std::vector<ISearchSite*> m_sites GUARDED_BY(m_lock);
    CMap<CString, const wchar_t*, ISearchSite*, ISearchSite*> m_siteNames GUARDED_BY(m_lock);  // upper-cased
    CMap<int, int, ISearchSite*, ISearchSite*> m_siteIds GUARDED_BY(m_lock);
    std::vector<CHttpClient*> m_clients GUARDED_BY(m_lock);  // the fetches of running searches
};

}  // namespace SearchEngine
