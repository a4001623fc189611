/*
 * Loads a proxy's settings from a row and derives the identity text by which the pool recognises
 * it, with the password present only as a hash.
 */
#include "OvSpiderMod/siterule/WebSpiderProxy.h"

#include "OrvoCmnDll/foundation/OXDataEncrypt.h"

namespace SpiderObjects {

IMPLEMENT_DYNCREATE(CWebSpiderProxy, CObject)

int CWebSpiderProxy::InitProps(COXObject* row) {
    LoadRow(row);
    // Read without adding keys, so the bag holds the row and ProxyHash.
    int port = COXStringHelper::ParseINT(m_props.GetValue(L"ProxyPort"));
    SetProxyHash(MakeIdentity(m_props.GetValue(L"ProxyServer"), COXStringHelper::toString(port),
                              m_props.GetValue(L"ProxyUserName"), m_props.GetValue(L"ProxyUserPswd")));
    return 1;
}

CString CWebSpiderProxy::MakeIdentity(const CString& server, const CString& port, const CString& userName,
                                      const CString& password) {
    CString passwordHash = DataEncrypt::COXDataEncrypt::MakeStringHash(password);
    // For server "host", port "8080", user "bob" and hash H this gives "host:8080bob:H"; no
    // separator stands between port and user name.
    return CString(FormatText(L"%s:%s%s:%s", server, port, userName, passwordHash));
}

}  // namespace SpiderObjects
