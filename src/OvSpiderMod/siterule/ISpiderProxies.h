// ISpiderProxies: a site's proxy pool, made and owned by its rule. The crawler takes the proxies
// in turn for its requests and frees them when a request completes.
//
// A row's identity is "%s:%s%s:%s" of its ProxyServer, ProxyPort, ProxyUserName texts as they
// stand and the SHA-1 hash of its ProxyUserPswd (empty for an empty password): the ProxyHash of a
// proxy made from the row when the port is plain decimal text ("08080" names no proxy of 8080).
//
// Thread safety: every operation but GetProxies holds the pool's re-entrant mutex; GetProxies
// hands out the list without it, for callers that walk it while no other thread changes the pool.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXObject;
class ISpiderProxy;

class ISpiderProxies : public IComObjBase {
public:
    ~ISpiderProxies() override;

    // The proxy list itself (proxies appended here are owned by the pool but not indexed).
    virtual CArray<ISpiderProxy*>& GetProxies() = 0;
    // The proxy at the rotation cursor, marked in use; the cursor moves on (back to the first
    // after the last). Null for an empty list or a null entry.
    virtual ISpiderProxy* GetNextProxy() = 0;
    // A new proxy (class 6003) made from the row and indexed under its identity; null for a row
    // without server or port, for an indexed identity and when none can be made.
    virtual ISpiderProxy* AddProxy(COXObject* row) = 0;
    // 1 when the row's identity is indexed, else 0.
    virtual int HasProxy(COXObject* row) = 0;
    // Takes a proxy of the list out and releases it: 1; 0 for a proxy the pool does not hold.
    virtual int RemoveProxy(ISpiderProxy* proxy) = 0;
    // Marks the proxy of the row's identity free: 1; 0 when the identity is not indexed.
    virtual int FreeProxy(COXObject* row) = 0;
    // Releases every proxy and empties the list, the index and the marks; 1.
    virtual int RemoveAllProxies() = 0;
};
