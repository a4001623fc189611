#include "OrvoAppLib/wx/OXWinApp.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <wx/dcscreen.h>
#include <wx/image.h>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoPlatform/gui/GuiThread.h"

COXWinApp::COXWinApp() = default;

COXWinApp::~COXWinApp() = default;

bool COXWinApp::HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

bool COXWinApp::OnInit() {
    if (!HasDisplay()) {
        std::fprintf(stderr, "%s\n", kNoDisplayText);
        return false;
    }
    wxInitAllImageHandlers();
    ResetGuiWaits();
    InstallGuiThreadRunner();
    m_host = std::make_unique<COXWxGuiHost>();
    COXAppBase& app = GetAppObject();
    app.SetGuiHost(m_host.get());
    m_started = true;
    if (!app.InitInstance())
        return false;
    return CreateMainWindow() != 0;
}

int COXWinApp::CreateMainWindow() {
    return 1;
}

int COXWinApp::OnExit() {
    if (m_started) {
        m_started = false;
        // Questions that workers wait for are answered cancelled first, so no task holds the exit.
        CancelAllGuiWaits();
        COXAppBase& app = GetAppObject();
        app.ExitInstance();
        app.WaitForXLongTasks();
        app.SetGuiHost(nullptr);
        UninstallGuiThreadRunner();
    }
    return wxApp::OnExit();
}

bool COXWinApp::OnExceptionInMainLoop() {
    try {
        throw;
    } catch (const std::exception& error) {
        g_AppLogger.LogError(L"Exception in the main loop: %s", CString::FromUtf8(error.what()).GetString());
    } catch (...) {
        g_AppLogger.LogError(L"Unknown exception in the main loop");
    }
    return true;
}

void COXWinApp::OnUnhandledException() {
    g_AppLogger.LogError(L"Unhandled exception ended an event handler");
}
