// The window tests' world: the GUI module's test world on a running wx application, with a test
// owner (a frame holding a panel that is also a CWnd) on which controls are put.
#pragma once

#include <wx/frame.h>
#include <wx/panel.h>

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WindowShot.h"
#include "OrvoPlatform/gui/Wnd.h"
#include "OvAppGuiMod/GuiModTestWorld.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "common/WxTestSupport.h"

class TestOwnerPanel : public wxPanel, public CWnd {
public:
    explicit TestOwnerPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY) {}
    wxWindow* GetWxWindow() override { return this; }
};

// The context of an act instance for the test owner.
inline CString TestContextBuilder(COXObject* values, int actInstId, uintptr_t) {
    IOXWinApp* app = GetAppInterface();
    IComClientObject* metadata = GetClientObject();
    ISysActInst* actInst = metadata ? metadata->GetSysActInst(actInstId) : nullptr;
    return app && actInst ? app->BuildCurrentContext(values, actInst, nullptr, nullptr) : CString();
}

// A view that an act makes in place and that answers its value through message 5145.
class ValueView : public wxPanel, public CWnd {
public:
    explicit ValueView(wxWindow* parent) : wxPanel(parent, wxID_ANY) { SetBackgroundColour(*wxYELLOW); }
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == 5145 && lParam) {
            *reinterpret_cast<CString*>(lParam) = L"42";
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The service object whose "MakeView" makes a ValueView inside "PAM_INPLACEWND".
class ViewActs : public CObject, public IActInvokeBase {
public:
    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override {
        if (CString(function) == L"NoWindow")
            return CString(L"0");
        if (CString(function) == L"Changed") {
            return RunActContextFrame(paramsXml, [this](ISysActInstContext& context) {
                changed = context.GetParam(L"CHANGEDPROPERTY", 1);
                return CString();
            });
        }
        if (CString(function) != L"MakeView")
            return CString();
        return RunActContextFrame(paramsXml, [this](ISysActInstContext& context) {
            createFlag = context.GetParam(L"PAM_CREATEFLAG", 1);
            wxWindow* host = GetHandleWindow(HandleFromText(context.GetParam(L"PAM_INPLACEWND", 1)));
            if (!host)
                return CString(L"0");
            view = new ValueView(host);
            return HandleToText(view->GetSafeHwnd());
        });
    }
    CString createFlag;
    CString changed;
    ValueView* view = nullptr;
};

class GuiWindowTest : public GuiModTest {
protected:
    void SetUp() override {
        if (!WxTestHasDisplay())
            GTEST_SKIP() << "no display: set DISPLAY or run under xvfb-run";
        GuiModTest::SetUp();
        // As the wx application does: a message posted to a window is taken on the GUI thread.
        InstallGuiThreadRunner();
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
        UninstallGuiThreadRunner();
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
