// The rule pages' window tests: their world (display, wx host, the frame under test and its
// rule), message boxes answered and kept, controls found by their resource tag, a tagged button
// clicked, a modal dialog driven once it shows, and screenshots saved into ORVO_SCREENSHOT_DIR.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
// After msgdlg.h, which it needs.
#include <wx/generic/msgdlgg.h>

#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OrvoPlatform/gui/WindowShot.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/CrawlTestServer.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "common/SpiderAppWorld.h"
#include "common/WxTestSupport.h"

namespace RuleCfgTest {

// Answers every message box with OK without showing it and keeps its text; other dialogs show.
class BoxAnswers : public wxModalDialogHook {
public:
    BoxAnswers() { Register(); }
    ~BoxAnswers() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxGenericMessageDialog*>(dialog);
        if (!box)
            return wxID_NONE;
        texts.push_back(FromWx(box->GetMessage()));
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
    std::vector<CString> texts;
};

// The world of a rule window test: skipped without a display, the wx host set on the app while it
// runs, and the frame of the window under test with the rule it shows.
template <class Host = COXWxGuiHost>
class RuleWindowWorld : public SpiderAppWorld {
protected:
    void SetUp() override {
        if (!WxTestHasDisplay())
            GTEST_SKIP() << "no display: set DISPLAY or run under xvfb-run";
        SpiderAppWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        app.SetGuiHost(&wxHost);
    }
    void TearDown() override {
        // The window goes first (and its queued checks with it), then the rule it shows.
        if (frame)
            frame->Destroy();
        PumpPending();
        site.reset();
        AfterWindows();
        app.SetGuiHost(nullptr);
        SpiderAppWorld::TearDown();
    }
    // Runs once the window and the rule are gone, while the host is still set.
    virtual void AfterWindows() {}

    Host wxHost;
    BoxAnswers boxes;
    CrawlTestServer server;
    wxFrame* frame = nullptr;
    SiteRulePtr site;
};

// The control tagged with the resource id, searched under window.
template <class Control>
Control* Tagged(wxWindow* window, int id) {
    for (wxWindow* child : window->GetChildren()) {
        if (SpiderUi::GetResourceId(child) == id)
            if (auto* control = dynamic_cast<Control*>(child))
                return control;
        if (Control* found = Tagged<Control>(child, id))
            return found;
    }
    return nullptr;
}

inline void Click(wxWindow* root, int id) {
    auto* button = Tagged<wxButton>(root, id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->IsShown() && button->IsEnabled()) << id;
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// The shown modal dialog of the type, if any.
template <class Dialog>
Dialog* ShownDialog() {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<Dialog*>(window); dialog && dialog->IsShown() && dialog->IsModal())
            return dialog;
    return nullptr;
}

// Runs steps inside the dialog's modal loop once it shows; a dialog they leave open is cancelled.
template <class Dialog>
void DriveWhenShown(std::function<void(Dialog*)> steps) {
    wxTheApp->CallAfter([steps] {
        Dialog* dialog = nullptr;
        EXPECT_TRUE(PumpUntil([&] { return (dialog = ShownDialog<Dialog>()) != nullptr; }));
        if (!dialog)
            return;
        steps(dialog);
        if (ShownDialog<Dialog>() == dialog)
            dialog->EndModal(wxID_CANCEL);
    });
}

// Saves the window as a PNG into ORVO_SCREENSHOT_DIR, when that is set.
inline void Screenshot(wxWindow* window, const wchar_t* name) {
    const char* folder = std::getenv("ORVO_SCREENSHOT_DIR");
    if (!folder || !*folder || !window)
        return;
    wxGetTopLevelParent(window)->Raise();
    for (int round = 0; round < 25; ++round) {  // GTK draws on its frame clock
        window->Refresh();
        PumpSettled();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    CString path = CString::FromUtf8(folder) + L"/" + name;
    EXPECT_TRUE(SaveWindowPng(window, path.GetString())) << path.ToUtf8().GetString();
}

}  // namespace RuleCfgTest
