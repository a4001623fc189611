// The world of the remote tests: a record world (SQLite) with the user and grant tables, the three
// dispatchers, a file-transfer service and the loopback transport registered, two users ("alice",
// listed in "RMTADMINUSERS", and "bob"), and helpers that call an action through the transport.
#pragma once

#include <utility>
#include <vector>

#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OvComClient/services/OXLoopbackIceClient.h"
#include "OvComServer/FileTransServer.h"
#include "OvComServer/OvFTPICEServer.h"
#include "OvComServer/OvSQLICEServer.h"
#include "OvComServer/PowerICEServer.h"
#include "OvComServer/RemoteSessionTable.h"
#include "RecordTestSupport.h"

using Params = std::vector<std::pair<const wchar_t*, CString>>;

inline const CString kNoSession = L"会话无效，请重新登录";
inline const CString kNeedAdmin = L"该操作需要管理员会话";

class RemoteWorld : public RecordWorld {
protected:
    void SetUp() override {
        RecordWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AddUserTables();
        AddGrantTables();
        app.RegisterInterface(L"GUID_FILETRANSSERVER", &files);
        app.RegisterInterface(L"GUID_OVSQLICESERVER", &sqlIce);
        app.RegisterInterface(L"GUID_FILETRANSICESVR", &ftpIce);
        app.RegisterInterface(L"GUID_POWERICESERVER", &powerIce);
        app.RegisterInterface(L"GUID_OVICECOMCLIENT", &loopback);
        AddUser(1, L"alice", L"pw1");
        AddUser(2, L"bob", L"pw2");
        SetSysParam(L"RMTADMINUSERS", L" ALICE , carol");
    }
    void TearDown() override {
        GetRemoteSessionTable().CloseAllSessions();
        RecordWorld::TearDown();
    }

    static CString Document(const Params& params) {
        COXXMLParam document;
        for (const auto& [key, value] : params)
            document.SetStringParam(key, value);
        return document.GetXML();
    }

    // The answer of the action through the loopback transport.
    CString Call(const wchar_t* service, const wchar_t* action, const Params& params) {
        CString answer;
        loopback.Invoke(answer, service, action, Document(params), 0);
        return answer;
    }
    // The same with the session token added.
    CString CallAs(const CString& token, const wchar_t* service, const wchar_t* action, Params params) {
        params.emplace_back(L"PAM_SESSIONTOKEN", token);
        return Call(service, action, params);
    }

    // The user bag of a remote logon; empty on a refusal.
    COXObject RemoteLogon(const wchar_t* name, const wchar_t* password) {
        COXObject info = Row({{L"PAM_LOGONNAME", name},
                              {L"PAM_LOGONPSWD", password},
                              {L"PAM_MACHINEIP", L"10.0.0.1"},
                              {L"PAM_MACHINENAME", L"desk"},
                              {L"PAM_CLIENTVER", L"1.0"}});
        CString answer = Call(L"GUID_POWERICESERVER", L"LogonAppServer",
                              {{L"PAM_LOGONINFO", COXStringHelper::toString(&info)}});
        COXObject user;
        if (ErrorText(answer).IsEmpty())
            user.FromXML(answer);
        return user;
    }
    CString Token(const wchar_t* name, const wchar_t* password) {
        return RemoteLogon(name, password).GetValue(L"PAM_SESSIONTOKEN");
    }

    CFileTransServer files;
    COvSQLICEServer sqlIce;
    COvFTPICEServer ftpIce;
    CPowerICEServer powerIce;
    COXLoopbackIceClient loopback;
};
