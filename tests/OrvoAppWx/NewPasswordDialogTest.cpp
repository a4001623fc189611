// The first start's password dialog and the logon dialog through the wx GUI host: the real dialog
// on screen, its fields filled and OK pressed through events on the real controls; refused entries
// keep it open with the reason, a good one answers, Cancel answers 0.
#include <cstdlib>
#include <functional>
#include <vector>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoAppLib/wx/OXLogonDialog.h"
#include "OrvoAppLib/wx/OXNewPasswordDialog.h"
#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WindowShot.h"
#include "OrvoPlatform/gui/WxText.h"
#include "WxTestSupport.h"

namespace {

// Shows every modal dialog and, once it is up, runs the steps on it in order.
class DriveDialog : public wxModalDialogHook {
public:
    explicit DriveDialog(std::vector<std::function<void(wxDialog&)>> steps) : m_steps(std::move(steps)) {
        Register();
    }
    ~DriveDialog() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        ++shown;
        dialog->CallAfter([this, dialog] {
            for (auto& step : m_steps)
                step(*dialog);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
    int shown = 0;

private:
    std::vector<std::function<void(wxDialog&)>> m_steps;
};

// Types both fields and presses OK.
void Enter(wxDialog& dialog, const wchar_t* password, const wchar_t* again) {
    auto* first = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(COXNewPasswordDialog::kPasswordField));
    auto* second = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(COXNewPasswordDialog::kAgainField));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->SetValue(password);
    second->SetValue(again);
    auto* ok = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK));
    ASSERT_NE(ok, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(ok);
    ok->ProcessWindowEvent(click);
    PumpPending();
}

CString Reason(wxDialog& dialog) {
    auto* reason = dynamic_cast<wxStaticText*>(dialog.FindWindow(COXNewPasswordDialog::kReasonText));
    return reason ? FromWx(reason->GetLabel()) : CString(L"(none)");
}

class NewPasswordDialogTest : public WxTest {
protected:
    void SetUp() override {
        WxTest::SetUp();
        ResetGuiWaits();
    }
    void TearDown() override { ResetGuiWaits(); }

    COXWxGuiHost host;
};

TEST_F(NewPasswordDialogTest, RefusesShortAndDifferingEntriesThenAnswersThePassword) {
    std::vector<CString> reasons;
    std::vector<bool> open;
    DriveDialog drive({
        [&](wxDialog& dialog) {
            Enter(dialog, L"seven77", L"seven77");
            reasons.push_back(Reason(dialog));
            open.push_back(dialog.IsModal());
            const char* folder = std::getenv("ORVO_SCREENSHOT_DIR");
            if (folder && *folder) {
                dialog.Update();
                PumpSettled();
                CString path = CString::FromUtf8(folder) + L"/first-start-password.png";
                EXPECT_TRUE(SaveWindowPng(&dialog, path.GetString())) << path.ToUtf8().GetString();
            }
        },
        [&](wxDialog& dialog) {
            Enter(dialog, L"correct horse", L"correct hors");
            reasons.push_back(Reason(dialog));
            open.push_back(dialog.IsModal());
        },
        [&](wxDialog& dialog) { Enter(dialog, L"correct horse", L"correct horse"); },
        // Against a hang when OK did not end it.
        [&](wxDialog& dialog) {
            if (dialog.IsModal())
                dialog.EndModal(wxID_CANCEL);
        },
    });
    CString password;
    EXPECT_EQ(host.AskNewPassword(L"admin", password), 1);
    EXPECT_EQ(password, L"correct horse");
    EXPECT_EQ(drive.shown, 1);
    EXPECT_EQ(reasons, (std::vector<CString>{L"密码至少需要 8 个字符", L"两次输入的密码不一致"}));
    EXPECT_EQ(open, (std::vector<bool>{true, true}));
}

TEST_F(NewPasswordDialogTest, CancelAnswersZero) {
    DriveDialog drive({[](wxDialog& dialog) {
        auto* first = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(COXNewPasswordDialog::kPasswordField));
        ASSERT_NE(first, nullptr);
        first->SetValue(L"correct horse");
        dialog.EndModal(wxID_CANCEL);
    }});
    CString password;
    EXPECT_EQ(host.AskNewPassword(L"admin", password), 0);
    EXPECT_TRUE(password.IsEmpty());
}

// The logon dialog: OK with an empty name or password keeps it open with the reason; a name and a
// password answer both (the name trimmed); Cancel answers 0.
TEST_F(NewPasswordDialogTest, LogonDialogAnswersTheNameAndPassword) {
    auto type = [](wxDialog& dialog, const wchar_t* name, const wchar_t* password) {
        auto* nameField = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(COXLogonDialog::kNameField));
        auto* passwordField = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(COXLogonDialog::kPasswordField));
        ASSERT_NE(nameField, nullptr);
        ASSERT_NE(passwordField, nullptr);
        EXPECT_TRUE(passwordField->HasFlag(wxTE_PASSWORD));
        nameField->SetValue(name);
        passwordField->SetValue(password);
        auto* ok = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK));
        ASSERT_NE(ok, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(ok);
        ok->ProcessWindowEvent(click);
        PumpPending();
    };
    auto reason = [](wxDialog& dialog) {
        auto* text = dynamic_cast<wxStaticText*>(dialog.FindWindow(COXLogonDialog::kReasonText));
        return text ? FromWx(text->GetLabel()) : CString(L"(none)");
    };
    std::vector<CString> reasons;
    DriveDialog drive({
        [&](wxDialog& dialog) {
            type(dialog, L"  ", L"secret");
            reasons.push_back(reason(dialog));
        },
        [&](wxDialog& dialog) {
            type(dialog, L"ann", L"");
            reasons.push_back(reason(dialog));
        },
        [&](wxDialog& dialog) { type(dialog, L" ann ", L"correct horse"); },
        [&](wxDialog& dialog) {
            if (dialog.IsModal())
                dialog.EndModal(wxID_CANCEL);
        },
    });
    CString name;
    CString password;
    EXPECT_EQ(host.AnswerLogon(name, password), 1);
    EXPECT_EQ(name, L"ann");
    EXPECT_EQ(password, L"correct horse");
    EXPECT_EQ(reasons, (std::vector<CString>{L"请输入登录账号", L"请输入密码"}));
}

// A cancel is told apart from a host that leaves the asking to the logon act (0).
TEST_F(NewPasswordDialogTest, LogonDialogCancelAnswersMinusOne) {
    DriveDialog drive({[](wxDialog& dialog) { dialog.EndModal(wxID_CANCEL); }});
    CString name;
    CString password;
    EXPECT_EQ(host.AnswerLogon(name, password), -1);
    EXPECT_TRUE(name.IsEmpty());
}

// After a refused logon the dialog offers the name again: only the password is typed anew.
TEST_F(NewPasswordDialogTest, LogonDialogOffersTheNameGiven) {
    CString shown;
    DriveDialog drive({
        [&](wxDialog& dialog) {
            auto* nameField = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(COXLogonDialog::kNameField));
            auto* passwordField =
                dynamic_cast<wxTextCtrl*>(dialog.FindWindow(COXLogonDialog::kPasswordField));
            ASSERT_NE(nameField, nullptr);
            ASSERT_NE(passwordField, nullptr);
            shown = FromWx(nameField->GetValue());
            passwordField->SetValue(L"second try");
            dialog.EndModal(wxID_OK);
        },
    });
    CString name = L"张三";
    CString password;
    EXPECT_EQ(host.AnswerLogon(name, password), 1);
    EXPECT_EQ(shown, L"张三");
    EXPECT_EQ(name, L"张三");
    EXPECT_EQ(password, L"second try");
}

}  // namespace
