// The window tests' world: the GUI module's test world on a running wx application, with a test
// owner (a frame holding a panel that is also a CWnd) on which controls are put.
#pragma once

#include <wx/frame.h>
#include <wx/panel.h>

#include "OrvoPlatform/gui/WindowShot.h"
#include "OrvoPlatform/gui/Wnd.h"
#include "OvAppGuiMod/GuiModTestWorld.h"
#include "common/WxTestSupport.h"

class TestOwnerPanel : public wxPanel, public CWnd {
public:
    explicit TestOwnerPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY) {}
    wxWindow* GetWxWindow() override { return this; }
};

class GuiWindowTest : public GuiModTest {
protected:
    void SetUp() override {
        if (!WxTestHasDisplay())
            GTEST_SKIP() << "no display: set DISPLAY or run under xvfb-run";
        GuiModTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "card controls", wxPoint(0, 0), wxSize(720, 480));
        owner = new TestOwnerPanel(frame);
        frame->Show();
        PumpUntil([&] { return frame->IsShownOnScreen(); });
    }
    void TearDown() override {
        ReleaseControls();
        if (frame)
            frame->Destroy();
        frame = nullptr;
        PumpPending();
        GuiModTest::TearDown();
    }

    // A control of the class id created on the owner from the properties.
    IOXWndControl* PutControl(int classId, std::initializer_list<std::pair<const wchar_t*, CString>> props,
                              CONTEXTBUILDER builder = nullptr) {
        IOXWndControl* control = MakeControl(classId);
        if (!control)
            return nullptr;
        COXObject bag = Row(props);
        if (!control->CreateFromProperties(owner, &bag, builder, &builderData))
            return nullptr;
        control->AddEventHandler(&events);
        return control;
    }

    // Saves the window as docs/screenshots' file when ORVO_SCREENSHOT_DIR names a folder.
    static void Screenshot(wxWindow* window, const wchar_t* name) {
        const char* folder = std::getenv("ORVO_SCREENSHOT_DIR");
        if (!folder || !*folder || !window)
            return;
        PumpPending();
        window->Update();
        CString path = CString::FromUtf8(folder) + L"/" + name;
        EXPECT_TRUE(SaveWindowPng(window, path.GetString())) << path.ToUtf8().GetString();
    }

    wxFrame* frame = nullptr;
    TestOwnerPanel* owner = nullptr;
    EventLog events;
    COXObject builderData;
};
