// What the spider module's window tests share: a host window for in-place panels, an opener and
// a wx host whose answers the test sets, and screenshots into ORVO_SCREENSHOT_DIR.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <wx/panel.h>
#include <wx/toplevel.h>

#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OrvoPlatform/gui/WindowShot.h"
#include "OrvoPlatform/gui/Wnd.h"
#include "OvSpiderMod/ui/common/Opener.h"
#include "common/WxTestSupport.h"

// A window the panels are made inside ("PAM_INPLACEWND").
class HostPanel : public wxPanel, public CWnd {
public:
    explicit HostPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY) {}
    wxWindow* GetWxWindow() override { return this; }
};

// Notes what would have been opened.
class RecordingOpener : public SpiderUi::IOpener {
public:
    void OpenAddress(const CString& url) override { opened.push_back(url); }
    void OpenFile(const CString& path) override { opened.push_back(path); }
    std::vector<CString> opened;
};

// The wx host with the save question answered by the test (empty answer: cancelled).
class SaveAnswerHost : public COXWxGuiHost {
public:
    int ChooseFileToSave(const wchar_t*, const wchar_t*, const wchar_t*, CString& path) override {
        ++asked;
        path = answer;
        return answer.IsEmpty() ? 0 : 1;
    }
    CString answer;
    int asked = 0;
};

// Saves the window as ORVO_SCREENSHOT_DIR/name once drawn; nothing without that folder.
inline void Screenshot(wxWindow* window, const wchar_t* name) {
    const char* folder = std::getenv("ORVO_SCREENSHOT_DIR");
    if (!folder || !*folder || !window)
        return;
    wxGetTopLevelParent(window)->Raise();
    window->Refresh();
    PumpSettled();
    window->Update();
    for (int round = 0; round < 10; ++round) {  // GTK draws on its frame clock
        PumpSettled();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    CString path = CString::FromUtf8(folder) + L"/" + name;
    EXPECT_TRUE(SaveWindowPng(window, path.GetString())) << path.ToUtf8().GetString();
}
