// The database connection dialog under Xvfb, opened through the service object's
// EditDBConnectInfo and driven through its real controls: OK copies the edited record back,
// Cancel leaves it; the engine choice arranges the fields; the test button connects on a worker
// and tells the result.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/DBConnectDialog.h"
#include "OvAppGuiMod/gui/GuiOwner.h"
#include "OvAppGuiMod/pages/IGuiClientObject.h"

namespace {

using namespace CommonTools;

class DBConnectDialogWindowTest : public GuiWindowTest {
protected:
    // Runs EditDBConnectInfo on the record; drive acts on the dialog once it is up (and cancels
    // it when it is still open afterwards). The service's answer.
    int Edit(DBCONNINFO& record, const std::function<void(CDBConnectDialog&)>& drive) {
        wxTheApp->CallAfter([drive] {
            auto* dialog = dynamic_cast<CDBConnectDialog*>(wxWindow::FindWindowById(287));
            if (!dialog)
                return;
            PumpUntil([&] { return dialog->IsShownOnScreen(); });
            drive(*dialog);
            if (dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
        });
        IGuiClientObject* gui = GetGuiClient();
        return gui ? gui->EditDBConnectInfo(&record, 1, L"caption") : -1;
    }
    static void Click(wxWindow& dialog, int id) {
        auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(id));
        ASSERT_NE(button, nullptr) << id;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    static wxTextCtrl* Text(wxWindow& dialog, int id) {
        return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
    }
    static void ChooseEngine(CDBConnectDialog& dialog, int kind) {
        auto* engine = dynamic_cast<wxChoice*>(dialog.FindWindow(IDC_DBC_ENGINE));
        ASSERT_NE(engine, nullptr);
        engine->SetSelection(dialog.Model().FindEngine(kind));
        wxCommandEvent change(wxEVT_CHOICE, IDC_DBC_ENGINE);
        change.SetEventObject(engine);
        change.SetInt(engine->GetSelection());
        engine->GetEventHandler()->ProcessEvent(change);
    }
    DBCONNINFO SqliteRecord() {
        DBCONNINFO record;
        record.DatabaseType = 4;
        record.DBFilePath = m_folder / L"first.db";
        record.DBHost = L"kept-host";
        return record;
    }
};

TEST_F(DBConnectDialogWindowTest, OkReturnsTheEditedPathAndCancelLeavesTheRecord) {
    CString edited = m_folder / L"second.db";
    DBCONNINFO record = SqliteRecord();
    int answer = Edit(record, [&](CDBConnectDialog& dialog) {
        EXPECT_TRUE(dialog.FindWindow(IDC_DBC_FILEPATH)->IsShown());
        EXPECT_FALSE(dialog.FindWindow(IDC_DBC_HOST)->IsShown());
        EXPECT_EQ(FromWx(Text(dialog, IDC_DBC_FILEPATH)->GetValue()), record.DBFilePath);
        Text(dialog, IDC_DBC_FILEPATH)->SetValue(ToWx(edited));
        Click(dialog, wxID_OK);
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(record.DatabaseType, 4);
    EXPECT_EQ(record.DBFilePath, edited);
    EXPECT_EQ(record.DBHost, L"kept-host");

    DBCONNINFO before = record;
    answer = Edit(record, [&](CDBConnectDialog& dialog) {
        Text(dialog, IDC_DBC_FILEPATH)->SetValue("/elsewhere.db");
        ChooseEngine(dialog, 3);
        Click(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(record.DatabaseType, before.DatabaseType);
    EXPECT_EQ(record.DBFilePath, before.DBFilePath);
}

TEST_F(DBConnectDialogWindowTest, EngineChoiceArrangesFieldsAndTheTestConnects) {
    DBCONNINFO record = SqliteRecord();
    int answer = Edit(record, [&](CDBConnectDialog& dialog) {
        // MySQL: host, port 3306 and charset shown, the file hidden.
        Text(dialog, IDC_DBC_PORT)->SetValue("1");
        ChooseEngine(dialog, 3);
        EXPECT_TRUE(dialog.FindWindow(IDC_DBC_HOST)->IsShown());
        EXPECT_TRUE(dialog.FindWindow(IDC_DBC_CHARSET)->IsShown());
        EXPECT_FALSE(dialog.FindWindow(IDC_DBC_FILEPATH)->IsShown());
        EXPECT_EQ(Text(dialog, IDC_DBC_PORT)->GetValue(), "3306");
        // An incomplete server record is refused without connecting.
        Click(dialog, IDC_DBC_TEST);
        EXPECT_EQ(dialog.LastMessage(), L"请选配置好数据库连接");
        EXPECT_TRUE(dialog.LastMessageWasError());

        // Back to SQLite: the test connects on its worker and tells the result.
        ChooseEngine(dialog, 4);
        EXPECT_TRUE(dialog.FindWindow(IDC_DBC_FILEPATH)->IsShown());
        EXPECT_EQ(dialog.FindWindow(IDC_DBC_PASSWORD)->GetRect().y,
                  dialog.FindWindow(IDC_DBC_USER)->GetRect().y);
        Click(dialog, IDC_DBC_TEST);
        EXPECT_TRUE(PumpUntil([&] {
            return !dialog.IsTesting() && !dialog.LastMessage().IsEmpty() &&
                   dialog.LastMessage() != L"请选配置好数据库连接";
        }));
        EXPECT_EQ(dialog.LastMessage(), L"连接成功");
        EXPECT_FALSE(dialog.LastMessageWasError());

        const char* source = std::getenv("ORVO_SOURCE_DIR");
        std::string shot = source ? std::string(source) + "/docs/screenshots/db-connect-dialog.png"
                                  : (m_folder.path() / "db-connect-dialog.png").string();
        dialog.Raise();
        // The picture only: give the toolkit's frame clock time to paint.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
        PumpSettled();
        EXPECT_TRUE(SaveWindowPng(&dialog, CString::FromUtf8(shot.c_str())));
        Click(dialog, wxID_OK);
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(record.DatabaseType, 4);
}

}  // namespace
