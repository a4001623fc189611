/*
 * Keeps a pool of proxies and hands them out in rotation. An array holds the order and the
 * ownership, one map finds a proxy by its identity text and another holds the in-use marks, so a
 * change to the pool has to keep all three in step under the one mutex. AddProxy and
 * AppendLoadedProxy fill the pool, GetNextProxy sets a mark and FreeProxy clears it again through
 * the identity of a row.
 */
#include "OvSpiderMod/siterule/WebSpiderProxies.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvSpiderMod/siterule/ISpiderProxy.h"
#include "OvSpiderMod/siterule/WebSpiderProxy.h"

namespace SpiderObjects {

IMPLEMENT_DYNCREATE(CWebSpiderProxies, CObject)

CWebSpiderProxies::~CWebSpiderProxies() {
    RemoveAllProxies();
}

CString CWebSpiderProxies::RowIdentity(COXObject* row) {
    if (!row)
        return CString();
    return CWebSpiderProxy::MakeIdentity(row->GetValue(L"ProxyServer"), row->GetValue(L"ProxyPort"),
                                         row->GetValue(L"ProxyUserName"), row->GetValue(L"ProxyUserPswd"));
}

ISpiderProxy* CWebSpiderProxies::GetNextProxy() {
    ScopedLock<CMutex> hold(m_mutex);
    if (m_proxies.IsEmpty())
        return nullptr;
    // Removals can leave the cursor past the end. With three proxies the calls take index 0, 1 and
    // 2; the cursor is then 3 and wraps to 0.
    if (m_cursor < 0 || m_cursor >= m_proxies.GetSize())
        m_cursor = 0;
    ISpiderProxy* proxy = m_proxies[m_cursor];
    if (!proxy)
        return nullptr;
    m_inUse[proxy] = 1;
    ++m_cursor;
    return proxy;
}

ISpiderProxy* CWebSpiderProxies::AddProxy(COXObject* row) {
    if (!row || row->GetValue(L"ProxyServer").IsEmpty() || row->GetValue(L"ProxyPort").IsEmpty())
        return nullptr;
    ScopedLock<CMutex> hold(m_mutex);
    // The lock is already held, so no other thread can add the same identity between this check
    // and the insertion.
    if (HasProxy(row))
        return nullptr;
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(6003) : nullptr;
    auto* proxy = dynamic_cast<ISpiderProxy*>(object);
    if (!proxy) {
        delete object;
        return nullptr;
    }
    // This must precede the indexing below, because it computes the hash that serves as the key.
    proxy->InitProps(row);
    m_proxies.Add(proxy);
    m_inUse[proxy] = 0;
    m_byHash[proxy->GetProxyHash()] = proxy;
    return proxy;
}

int CWebSpiderProxies::AppendLoadedProxy(ISpiderProxy* proxy) {
    if (!proxy)
        return 0;
    ScopedLock<CMutex> hold(m_mutex);
    m_proxies.Add(proxy);
    m_inUse[proxy] = 0;
    CString identity = proxy->GetProxyHash();
    // A stored duplicate still joins the rotation, but the first proxy keeps the entry, so
    // HasProxy and FreeProxy resolve to that one.
    if (!m_byHash.PLookup(identity))
        m_byHash[identity] = proxy;
    return 1;
}

int CWebSpiderProxies::HasProxy(COXObject* row) {
    ScopedLock<CMutex> hold(m_mutex);
    return m_byHash.PLookup(RowIdentity(row)) ? 1 : 0;
}

int CWebSpiderProxies::RemoveProxy(ISpiderProxy* proxy) {
    ScopedLock<CMutex> hold(m_mutex);
    for (INT_PTR i = 0; i < m_proxies.GetSize(); ++i) {
        if (m_proxies[i] != proxy)
            continue;
        // The map entries go before Release, since finding the index key still needs the live
        // proxy.
        m_inUse.RemoveKey(proxy);
        if (proxy) {
            // A duplicate read from a stored rule does not own the index entry.
            ISpiderProxy* const* indexed = m_byHash.PLookup(proxy->GetProxyHash());
            if (indexed && *indexed == proxy)
                m_byHash.RemoveKey(proxy->GetProxyHash());
        }
        m_proxies.RemoveAt(i);
        if (proxy)
            proxy->Release();
        return 1;
    }
    return 0;
}

int CWebSpiderProxies::FreeProxy(COXObject* row) {
    ScopedLock<CMutex> hold(m_mutex);
    ISpiderProxy* const* proxy = m_byHash.PLookup(RowIdentity(row));
    if (!proxy)
        return 0;
    // The map yields a pointer to the stored value, hence the dereference to get the proxy that
    // keys the mark.
    m_inUse[*proxy] = 0;
    return 1;
}

int CWebSpiderProxies::RemoveAllProxies() {
    ScopedLock<CMutex> hold(m_mutex);
    // Only the array's pointers are released; both maps hold the same pointers without owning
    // them.
    for (ISpiderProxy* proxy : m_proxies)
        if (proxy)
            proxy->Release();
    m_proxies.RemoveAll();
    m_byHash.RemoveAll();
    m_inUse.RemoveAll();
    return 1;
}

}  // namespace SpiderObjects
