// CPowerICEServer: the remote face of the users-and-permissions service, registered under
// "GUID_POWERICESERVER". "LogonAppServer" is open to anybody and opens a session whose token and
// admin flag ("PAM_SESSIONTOKEN", "PAM_SESSIONADMIN") come back in the user bag, without
// "LOGONPSWD"; the admin flag is set for the logon names listed in the system parameter
// "RMTADMINUSERS" ("," list, no case): server administration, not a permission. Every other
// action needs a session and works for the session's user; registration and the permission-table
// upload need an admin session. "GetPower" takes the power's key in the application database
// ("PAM_POWERID"), or, when the client has none (its permission tables were never uploaded), the
// power's code ("PAM_POWERCODE"), looked up in the application database's SYSPOWER.
// "LogoutAppServer" closes the session, and logs the user out when it was the user's last one; a
// session closed as idle ends the same way (the table's idle hook). A logon with its session, and
// a logoff with its check for other sessions, run one at a time. Each session keeps a desk while the
// transport's server runs (CRemoteSessionTable::TakeDesk); "BeatAppSession" is a client's beat, which
// only marks its session beaten (its last use, the idle close's, stays). Any thread.
#pragma once

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/IActNameList.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/Sync.h"
#include "OvComServer/IceServerSupport.h"

class COXXMLParam;

class CPowerICEServer : public CObject, public IActInvokeBase, public IActNameList {
public:
    CPowerICEServer();
    ~CPowerICEServer() override;
    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;
    // The names of the action table, as spelt there.
    void GetActionNames(CStringArray& names) override;

    // TRUE when the logon name is listed in "RMTADMINUSERS".
    static BOOL IsRemoteAdmin(const CString& logonName);

private:
    CString GetPower(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString LogoutAppServer(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString LogonAppServer(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString RegisterAppUser(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString ChangeUserPassword(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString EndUpgradeAppDBPower(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString BeginUpgradeAppDBPower(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString UpgradeAppDBPowerConfig(COXXMLParam& params, const OvServer::RemoteCaller& caller);
    CString BeatAppSession(COXXMLParam& params, const OvServer::RemoteCaller& caller);

    // The end of a session closed as idle: the user is logged out unless logged on elsewhere.
    // TRUE when the session is ended (or its user logged out already).
    bool EndIdleSession(int userId, int sessionId, const CString& tokenHash);

    OvServer::GatedActions<CPowerICEServer, 10> m_actions;
    CCriticalSection m_logonLock;
};
