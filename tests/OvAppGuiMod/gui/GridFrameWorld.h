// The grid list window tests' world: the grid world with the article templates, act 7
// ("CallCreateGridList") and a shown frame that the containers are made in.
#pragma once

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OvAppGuiMod/GridListWorld.h"
#include "OvAppGuiMod/lists/OXGridContainer.h"
#include "WxTestSupport.h"

class GridFrameWorld : public GridListWorld {
protected:
    // Skips without a display; false when the test must not go on.
    bool StartWithFrame(const char* title, const wxSize& size) {
        if (!WxTestHasDisplay()) {
            SkipWithoutDisplay();
            return false;
        }
        GridListWorld::SetUp();
        if (HasFatalFailure())
            return false;
        AddArticleTemplates();
        // As the wx application does: a message posted to a window is taken on the GUI thread.
        InstallGuiThreadRunner();
        Sql(config,
            "INSERT INTO SYSACT(SYSACTID,SYSACTNAME,ACTTYPE,DLLNAME,INTERFACENAME,FUNNAME) VALUES"
            "(7,'grid list',0,'','GUID_OVAPPGUIMODULE','CallCreateGridList')");
        frame = new wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, size);
        frame->Show();
        return true;
    }
    static void SkipWithoutDisplay() { GTEST_SKIP() << "no display: set DISPLAY or run under xvfb-run"; }
    void TearDown() override {
        if (frame)
            frame->Destroy();
        PumpPending();
        UninstallGuiThreadRunner();
        GridListWorld::TearDown();
    }

    // The container "CallCreateGridList" made in place in the frame for the act instance.
    GridListCtrl::COXGridContainer* CreateInFrame(int actInstId) {
        CString parent = HandleToText(GetWindowHandle(frame));
        CString answer = app->ActInvoke(actInstId, ContextOf(actInstId, {{L"PAM_INPLACEWND", parent}}));
        PumpPending();
        return dynamic_cast<GridListCtrl::COXGridContainer*>(GetHandleWindow(HandleFromText(answer)));
    }

    wxFrame* frame = nullptr;
};
