// CWebSpiderProxy: a proxy server of a site's pool (class id 6003). Thread safety as CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvSpiderMod/siterule/ISpiderProxy.h"

namespace SpiderObjects {

class CWebSpiderProxy : public CComObjBag<ISpiderProxy> {
    DECLARE_DYNCREATE(CWebSpiderProxy)

public:
    // Empties the bag, copies the row and sets ProxyHash (port as its integer reading); 1.
    int InitProps(COXObject* row) override;

    ORVO_SPIDER_PROXY_SETTINGS(ORVO_DEFINE_INT_SETTING, ORVO_DEFINE_TEXT_SETTING)

    // "%s:%s%s:%s" of server, port text, user name and the password's SHA-1 hash (empty for an
    // empty password): a proxy's identity, so that two passwords make two identities without the
    // password being written into it.
    static CString MakeIdentity(const CString& server, const CString& port, const CString& userName,
                                const CString& password);
};

}  // namespace SpiderObjects
