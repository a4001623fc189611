// CWebSpiderProxies: a site's proxy pool, made by the rule with itself (no class id). Proxies are
// made by class id 6003 and owned by the pool; Release and the destructor release them all.
// Thread safety: see ISpiderProxies. The mutex is re-entrant: AddProxy asks HasProxy while
// holding it.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/RuntimeClass.h"
#include "OrvoPlatform/core/Sync.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvSpiderMod/siterule/ISpiderProxies.h"

namespace SpiderObjects {

class CWebSpiderProxies : public CComObjBag<ISpiderProxies> {
    DECLARE_DYNCREATE(CWebSpiderProxies)

public:
    CWebSpiderProxies() = default;
    ~CWebSpiderProxies() override;

    // Handed out without the lock (see ISpiderProxies).
    CArray<ISpiderProxy*>& GetProxies() override NO_THREAD_SAFETY_ANALYSIS { return m_proxies; }
    ISpiderProxy* GetNextProxy() override;
    ISpiderProxy* AddProxy(COXObject* row) override;
    int HasProxy(COXObject* row) override;
    int RemoveProxy(ISpiderProxy* proxy) override;
    int FreeProxy(COXObject* row) override;
    int RemoveAllProxies() override;

    // Appends a proxy read from a stored rule (already loaded) with in-use mark 0. It enters the
    // identity index unless a proxy of its identity is there already; the pool owns it. 1.
    int AppendLoadedProxy(ISpiderProxy* proxy);

    // The identity of a row as HasProxy and FreeProxy look it up.
    static CString RowIdentity(COXObject* row);

private:
    CMutex m_mutex;
    CArray<ISpiderProxy*> m_proxies GUARDED_BY(m_mutex);
    CMap<CString, const CString&, ISpiderProxy*, ISpiderProxy*> m_byHash GUARDED_BY(m_mutex);
    // 1 handed out, 0 free.
    CMap<ISpiderProxy*, ISpiderProxy*, int, int> m_inUse GUARDED_BY(m_mutex);
    int m_cursor GUARDED_BY(m_mutex) = 0;
};

}  // namespace SpiderObjects
