// The dialog-style main window: it opens into the tray and stays there, a double click on the
// tray icon toggles it, closing hides it, the exit question can keep it, and popups reach it from
// workers.
#include <thread>

#include "OrvoAppLib/OXAppDialogHandler.h"
#include "OrvoAppLib/wx/OXAppDialog.h"
#include "OrvoAppLib/wx/OXPopupWindow.h"
#include "WxAppWorld.h"

namespace {

// The application without a main frame of its own: the test opens the dialog on it.
class DialogApp : public COXAppBase {
public:
    DialogApp() {
        m_bCheckSameInstance = 0;
        m_moduleList.Add(L"OvAppDBAMod.dll");
        m_moduleList.Add(L"OvComClient");
        m_moduleList.Add(L"OvComServer");
    }
};

class AppDialogTest : public WxAppWorld {
protected:
    void TearDown() override {
        if (m_dialog) {
            HWND handle = m_dialog->GetWindowHandle();
            m_dialog->CloseFrame();
            PumpUntil([&] { return GetHandleWindow(handle) == nullptr; });
            m_dialog = nullptr;
        }
        if (m_dialogApp) {
            PumpPending();
            COXWinApp::StopAppObject(*m_dialogApp);
            m_dialogApp.reset();
            ResetGuiWaits();
        }
        WxAppWorld::TearDown();
    }

    // Starts the application and opens the dialog; it once its opening toggle has settled.
    COXAppDialog* Open() {
        m_dialogApp = std::make_unique<DialogApp>();
        if (!COXWinApp::StartAppObject(*m_dialogApp, m_host)) {
            m_dialogApp.reset();
            return nullptr;
        }
        m_dialog = new COXAppDialog(m_dialogApp.get(), nullptr);
        m_dialog->CreateDialog();
        PumpUntil([&] { return m_dialog->IsOpened(); });
        Settle();
        return m_dialog;
    }

    // Handles the display's events of what was done, a late map or unmap among them.
    static void Settle() { PumpSettled(); }

    std::unique_ptr<DialogApp> m_dialogApp;
    COXAppDialog* m_dialog = nullptr;
};

TEST_F(AppDialogTest, OpensIntoTheTrayAndTheTrayIconTogglesIt) {
    COXAppDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    Settle();
    EXPECT_FALSE(dialog->IsShown()) << "the opening toggle puts the dialog in the tray";
    EXPECT_NE(dialog->GetTitle().Find("Orvo test"), wxNOT_FOUND);

    dialog->GetHandler()->HandleTrayNotify(COXMainFrameHandler::kLeftButtonDoubleClick);
    Settle();
    EXPECT_TRUE(dialog->IsShown());
    dialog->GetHandler()->HandleTrayNotify(COXMainFrameHandler::kLeftButtonDoubleClick);
    Settle();
    EXPECT_FALSE(dialog->IsShown());
}

TEST_F(AppDialogTest, ClosingHidesAndTheFunctionsShowAndHide) {
    COXAppDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    HWND handle = dialog->GetWindowHandle();
    dialog->GetHandler()->ActInvoke(L"ShowMainFrame", L"");
    Settle();
    ASSERT_TRUE(dialog->IsShown());
    dialog->Close();  // as the window manager's close button
    Settle();
    ASSERT_EQ(GetHandleWindow(handle), dialog) << "closing only hides";
    EXPECT_FALSE(dialog->IsShown());
    dialog->GetHandler()->ActInvoke(L"ShowMainFrame", L"");
    Settle();
    EXPECT_TRUE(dialog->IsShown());
    dialog->GetHandler()->ActInvoke(L"HideMainFrame", L"");
    Settle();
    EXPECT_FALSE(dialog->IsShown());
}

TEST_F(AppDialogTest, ExitQuestionKeepsTheDialogOnNoAndEndsItOnYes) {
    SysParam("NEEDEXITTIP", "1");
    SysParam("EXITTIPMSG", "Quit?");
    COXAppDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    HWND handle = dialog->GetWindowHandle();
    {
        AnswerDialogs no(wxID_NO);
        dialog->GetHandler()->ActInvoke(L"QuitMainApp", L"");
        EXPECT_EQ(no.asked, 1);
    }
    PumpPending();
    ASSERT_EQ(GetHandleWindow(handle), dialog);
    {
        AnswerDialogs yes(wxID_YES);
        dialog->GetHandler()->ActInvoke(L"QuitMainApp", L"");
        EXPECT_EQ(yes.asked, 1);
    }
    EXPECT_TRUE(PumpUntil([&] { return GetHandleWindow(handle) == nullptr; }));
    m_dialog = nullptr;
}

TEST_F(AppDialogTest, PopupFromAWorkerOpensOneWindow) {
    COXAppDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    std::thread worker([&] { m_dialogApp->ShowPopupMesage(L"采集完成: 3 records"); });
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return dialog->GetLastPopup() != nullptr; }));
    auto* popup = dynamic_cast<COXPopupWindow*>(dialog->GetLastPopup());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetMessageText(), wxString(L"采集完成: 3 records"));
    popup->GetCloseTimer().Notify();
    EXPECT_TRUE(PumpUntil([&] { return dialog->GetLastPopup() == nullptr; }));
}

}  // namespace
