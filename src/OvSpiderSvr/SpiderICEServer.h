// CSpiderICEServer: the remote face of the gathering server, registered under
// "GUID_SPIDERICESERVER". A function name (any case) maps to a handler; an unknown name answers
// empty text. Every function first checks "PAM_SESSIONTOKEN" against the remote session table
// ("GUID_REMOTESESSIONTABLE"); without a session it answers "ID_ICESERVER_NOSESSION" and calls
// nothing. The session's user stands for any "PAM_USERID", and a site function or a record add
// runs only with the rights the program in process checks (else "ID_OVSPIDERSVR_NOPOWER"; an
// admin session needs none). "PutSpiderAttachment" stores only
// files inside the file-transfer storage folder; snapshot folders are taken inside the
// application folder. Stateless apart from its tables; any thread.
#pragma once

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/IActNameList.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"

class COXXMLParam;
class ISpiderServer;

class CSpiderICEServer : public CObject, public IActInvokeBase, public IActNameList {
public:
    CSpiderICEServer();
    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;
    // The names of the action table, as spelt there.
    void GetActionNames(CStringArray& names) override;

private:
    using Handler = CString (CSpiderICEServer::*)(COXXMLParam& params, int userId);

    CString ReadSpiderSiteInfo(COXXMLParam& params, int userId);
    CString SaveSpiderSiteInfo(COXXMLParam& params, int userId);
    CString SetSiteSpiderOnceDone(COXXMLParam& params, int userId);
    CString AddNewSpiderRecord(COXXMLParam& params, int userId);
    CString DeleteSpiderWebSite(COXXMLParam& params, int userId);
    CString ClearSpiderSiteLog(COXXMLParam& params, int userId);
    CString OpenSpiderSiteLog(COXXMLParam& params, int userId);
    CString CloseSpiderSiteLog(COXXMLParam& params, int userId);
    CString SaveSpiderSiteURLLog(COXXMLParam& params, int userId);
    CString ResetSpiderWebSite(COXXMLParam& params, int userId);
    CString EnableSpiderWebSite(COXXMLParam& params, int userId);
    CString SetSiteSpiderStatus(COXXMLParam& params, int userId);
    CString AddSpiderAttachment(COXXMLParam& params, int userId);
    CString PutSpiderAttachment(COXXMLParam& params, int userId);
    CString UpdateSpiderAttachment(COXXMLParam& params, int userId);
    CString SetSpiderAttachmentFailed(COXXMLParam& params, int userId);
    CString ReadSpiderPendingAttachments(COXXMLParam& params, int userId);

    static ISpiderServer* Server();

    Handler m_handlers[30] = {};
    COXObject m_names;
    CStringArray m_actionNames;
};
