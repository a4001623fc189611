// COvFTPICEServer: the remote face of the file-transfer service, registered under
// "GUID_FILETRANSICESVR": the two packet actions and the three file-record actions
// ("SaveFileToDatabase", "LoadFileFromDatabase", "DeleteFileFromDatabase"), each within a session.
// The record actions check the session user's right on the record and keep the files they store
// or hand out inside the service's storage folder. Stateless; any thread.
#pragma once

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/IActNameList.h"
#include "OrvoPlatform/core/Object.h"
#include "OvComServer/IceServerSupport.h"

class COXXMLParam;

class COvFTPICEServer : public CObject, public IActInvokeBase, public IActNameList {
public:
    COvFTPICEServer();
    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;
    // The names of the action table, as spelt there.
    void GetActionNames(CStringArray& names) override;

private:
    using Handler = CString (COvFTPICEServer::*)(COXXMLParam& params, const wchar_t* text,
                                                 const OvServer::RemoteCaller& caller);
    void Add(const wchar_t* name, int index, Handler handler);

    CString UploadFileToServer(COXXMLParam& params, const wchar_t* text,
                               const OvServer::RemoteCaller& caller);
    CString DownLoadFileFromServer(COXXMLParam& params, const wchar_t* text,
                                   const OvServer::RemoteCaller& caller);
    CString SaveFileToDatabase(COXXMLParam& params, const wchar_t* text,
                               const OvServer::RemoteCaller& caller);
    CString LoadFileFromDatabase(COXXMLParam& params, const wchar_t* text,
                                 const OvServer::RemoteCaller& caller);
    CString DeleteFileFromDatabase(COXXMLParam& params, const wchar_t* text,
                                   const OvServer::RemoteCaller& caller);

    OvServer::ActionTable m_names;
    Handler m_handlers[10] = {};
};
