// COXSocketProxy: one proxy through which COXSocket connects (SOCKS4, SOCKS5 or HTTP CONNECT),
// and COXSocketProxySet, a list of owned proxies. Plain values; not thread-safe by themselves.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXSocketProxy {
public:
    // m_nProxyType values.
    static constexpr int kNone = -1;
    static constexpr int kSocks4 = 0;
    static constexpr int kSocks5 = 2;
    static constexpr int kHttpConnect = 3;

    CString m_strProxyHost;  // host name or dotted IPv4 address
    int m_nProxyPort = 0;
    int m_nProxyType = kNone;  // the client that owns the setting picks the connect by it
    CString m_strProxyUser;    // empty: no authentication
    CString m_strProxyPassword;
    CString m_strUserAgent;  // sent by HTTP CONNECT only; empty: no header
    int m_nFlag = 1;         // carried along; no operation reads it
};

// Owns its elements: RemoveAll and the destructor delete them.
class COXSocketProxySet : public CArray<COXSocketProxy*, COXSocketProxy*> {
public:
    COXSocketProxySet() = default;
    COXSocketProxySet(const COXSocketProxySet&) = delete;
    COXSocketProxySet& operator=(const COXSocketProxySet&) = delete;
    ~COXSocketProxySet() override;

    void RemoveAll();
};
