// COrvoComSvrApp: the communication server's application object, headless. It loads the server's
// modules (OvAppDBAMod, OvComClient, OvComServer, OvSpiderSvr, OvIceComMod; never the gathering,
// window or exchange modules), serves the application database in process ("AppDBConnMthd" 0
// whatever the stored parameters say), copies its configuration's users, roles and permission
// tables into the application database as the embedded default does at its logon (the enabled
// users without a password get one first: ORVO_ADMIN_PASSWORD, else the start is refused), runs
// the start act instances of its own modules (the gathering server's record and attachment
// columns) and starts the transport's server.
#pragma once

#include "OrvoAppLib/OXAppBase.h"

class COrvoComSvrApp : public COXAppBase {
public:
    COrvoComSvrApp();

    // Start-up of the modules and the database, then the transport's server: 1, or 0 with the
    // cause in error.
    int Start(CString& error);
    // The endpoints the server listens on.
    CString Endpoints();
    // Stops the transport's server (it waits for running calls).
    void StopServer();

    // The logs keep earlier runs' lines; one over 8 MiB at a start becomes "<name>.log.1" (four
    // such kept).
    int StartAppAmLogFile() override;
    int LoadAppConfigParam() override;
    int ShowAppLogonDialog() override { return 1; }
    int ShowAppSplashWnd() override { return 1; }

private:
    // The first passwords and the copy of the permission tables: 1, or 0 with the cause in error.
    int SeedUsers(CString& error);
    // The act instances of "InitActInstIDs" whose object a server module registered (the gathering
    // server's and the attachment store's columns); the others are the clients'.
    void RunServerStartActs();
};
