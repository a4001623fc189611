// COXWinApp: the wx application of a program with windows. A program derives from it, answers its
// one application object (GetAppObject) and names it with wxIMPLEMENT_APP.
//
// OnInit refuses to start without a display (DISPLAY and WAYLAND_DISPLAY unset: one line on
// standard error), installs the GUI-thread runner and the wx GUI host, hands the host and this
// object to the application, runs the application's start-up (which creates the main frame
// through the host) and then CreateMainWindow. OnExit cancels every waiting question, runs the
// application's exit, waits for its background tasks, then takes the host away and clears the
// runner. An exception in the main loop is logged and the loop goes on.
//
// Thread safety: GUI thread.
#pragma once

#include <memory>

#include <wx/app.h>

#include "OrvoPlatform/gui/Wnd.h"

class COXAppBase;
class COXWxAppUtilityUi;
class COXWxGuiHost;

class COXWinApp : public wxApp, public CWinApp {
public:
    static constexpr const char* kNoDisplayText = "no display: set DISPLAY or run under xvfb-run";

    COXWinApp();
    ~COXWinApp() override;

    // The program's application object.
    virtual COXAppBase& GetAppObject() = 0;

    bool OnInit() override;
    int OnExit() override;
    bool OnExceptionInMainLoop() override;
    void OnUnhandledException() override;

    // True when DISPLAY or WAYLAND_DISPLAY names a display.
    static bool HasDisplay();
    // The start and the exit of an application object on this thread's wx application (OnInit and
    // OnExit use them; window tests too): the runner, the host and its services, InitInstance;
    // then the exit's order. StartAppObject answers InitInstance's result (a start whose logon was
    // cancelled is stopped there), StopAppObject ExitInstance's.
    static int StartAppObject(COXAppBase& app, COXWxGuiHost& host);
    // True while the application's interface speaks Chinese: the language package off
    // ("ENABLELANGUAGE") or without a chosen "LANGUAGE", whose default texts are Chinese, or a
    // chosen language named "...中文".
    static bool IsChineseInterface(COXAppBase& app);
    // wx's own texts (stock labels, message boxes) and GTK's (the file chooser) in Chinese or in the
    // environment's language: the wx catalog and the messages category of the C library. False,
    // with a WARN line, when the zh_CN.UTF-8 locale or wx's Chinese catalog is missing.
    static bool ApplyToolkitLanguage(bool chinese);
    static int StopAppObject(COXAppBase& app);
    COXWxGuiHost* GetWxGuiHost() { return m_host.get(); }

protected:
    // After the application's start-up: the program's own windows. The default does nothing; 1.
    virtual int CreateMainWindow();

private:
    std::unique_ptr<COXWxGuiHost> m_host;
    bool m_started = false;
};
