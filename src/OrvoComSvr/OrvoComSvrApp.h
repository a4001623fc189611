// COrvoComSvrApp: the communication server's application object, headless. It loads the server's
// modules (OvAppDBAMod, OvComClient, OvComServer, OvSpiderSvr, OvIceComMod; never the gathering,
// window or exchange modules), serves the application database in process ("AppDBConnMthd" 0
// whatever the stored parameters say) and starts the transport's server.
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

    int LoadAppConfigParam() override;
    int ShowAppLogonDialog() override { return 1; }
    int ShowAppSplashWnd() override { return 1; }
};
