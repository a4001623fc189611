// COvSQLICEServer: the remote face of the SQL service, registered under "GUID_OVSQLICESERVER".
// Answers the service's 26 actions by name (any case) with the result and error documents the
// clients read; an action it does not serve answers empty text. Every action needs the session
// of a remote logon ("PAM_SESSIONTOKEN"). Records by template are checked by the permission
// tables for the session's user, as in process; structure changes, records of the permission and
// data-log tables and raw statements other than one plain data statement on other tables
// (OvServer::CheckStatement) need an admin session ("RMTADMINUSERS"). The caller's user is the
// session's, whatever "PAM_USERID" says. Stateless; any thread.
#pragma once

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/IActNameList.h"
#include "OrvoPlatform/core/Object.h"
#include "OvComServer/IceServerSupport.h"

class COXXMLParam;

class COvSQLICEServer : public CObject, public IActInvokeBase, public IActNameList {
public:
    COvSQLICEServer();
    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;
    // The names of the action table, as spelt there.
    void GetActionNames(CStringArray& names) override;

private:
    CString GetConnDatabaseType(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString CreateDBTable(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString IsHasTable(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString IsTableHasField(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString CreateTableField(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString RenameTableName(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString AlterTableField(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString DropDBTable(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString DropTableField(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString GetTableFields(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString ExecuteSQL(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString ExecuteBatchSQL(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString GetNextRecordID(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString GetDBBlob(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString SetDBBlob(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString ReadQueryRecord(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString ReadBatchQuery(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString ReadTableRecord(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString ReadQueryRecords(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString ReadQueryPageRecords(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString AddNewResTableRecord(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString UpdateResTableRecord(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString CreateColumnIndex(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString DeleteResTableRecord(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString CheckIsHasRecord(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString CheckRecordIsValid(COXXMLParam& params, const OvServer::RemoteCaller& caller);

    OvServer::GatedActions<COvSQLICEServer, 30> m_actions;
};
