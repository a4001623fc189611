#include "OvSpiderMod/siterule/WebSpiderProxy.h"

#include "OrvoCmnDll/foundation/OXDataEncrypt.h"

namespace SpiderObjects {

IMPLEMENT_DYNCREATE(CWebSpiderProxy, CObject)

int CWebSpiderProxy::InitProps(COXObject* row) {
    LoadRow(row);
    SetProxyHash(MakeIdentity(GetProxyServer(), COXStringHelper::toString(GetProxyPort()), GetProxyUserName(),
                              GetProxyUserPswd()));
    return 1;
}

CString CWebSpiderProxy::MakeIdentity(const CString& server, const CString& port, const CString& userName,
                                      const CString& password) {
    CString passwordHash = DataEncrypt::COXDataEncrypt::MakeStringHash(password);
    return CString(FormatText(L"%s:%s%s:%s", server, port, userName, passwordHash));
}

}  // namespace SpiderObjects
