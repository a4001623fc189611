// The program as a desk of the communication server under Xvfb: OrvoComSvr on a MariaDB database of
// the test's own, the program logged on to it as "admin" and its record pages reading through it;
// the server stopped and started again under the open windows. The wx headers come with the world's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "AppWindowWorld.h"
#include "OrvoAppLib/wx/OXLogonDialog.h"
#include "OvAppGuiMod/lists/OXRecordEditWnd.h"
#include "OvAppGuiMod/pages/OXHtmlReadView.h"
#include "OvAppGuiMod/pages/OXMPageFrameWnd.h"
#include "common/ComSvrOnMariaDB.h"

using namespace appworld;

namespace {

constexpr char kServerAdminPassword[] = "desk-server-pass";

// Answers the logon dialog as admin of the server and every message box with OK, keeping its text.
class DeskAnswers : public wxModalDialogHook {
public:
    DeskAnswers() { Register(); }
    ~DeskAnswers() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        if (dynamic_cast<COXLogonDialog*>(dialog)) {
            auto* name = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(COXLogonDialog::kNameField));
            auto* password = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(COXLogonDialog::kPasswordField));
            if (!name || !password)
                return wxID_CANCEL;
            name->SetValue("admin");
            password->SetValue(kServerAdminPassword);
            return wxID_OK;
        }
        if (auto* box = dynamic_cast<wxGenericMessageDialog*>(dialog)) {
            texts.push_back(std::string(box->GetMessage().utf8_str()));
            return wxID_OK;
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
    std::vector<std::string> texts;
};

class RemoteDeskWindowTest : public AppWindowWorld {
protected:
    void SetUp() override {
        AppWindowWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_database.Open("desk");
        if (IsSkipped() || HasFatalFailure())
            return;
        int port = 0;
        orvo_test::StartComSvrOnMariaDB(m_server, m_serverFolder.path(), m_database.mysql, m_database.name,
                                        kServerAdminPassword, &port);
        if (HasFatalFailure())
            return;
        SeedConfig("desk-local-pass",
                   std::string(kTreeInPlace) +
                       ";UPDATE SYSAPPPARAM SET PARAMVALUE='1' WHERE PARAMNAME='AppDBConnMthd';"
                       "UPDATE SYSAPPPARAM SET PARAMVALUE='" +
                       std::to_string(port) + "' WHERE PARAMNAME='RMTSERVERPORT' AND PARAMTYPE=1;");
        setenv("ORVO_LOGON_NAME", "admin", 1);
        setenv("ORVO_LOGON_PASSWORD", kServerAdminPassword, 1);
    }
    void TearDown() override {
        AppWindowWorld::TearDown();
        m_server.reset();
    }

    // Three records of the default sheet in the server's database.
    void AddServerNewsRecords() {
        const char* titles[] = {"城市绿道年底全线贯通", "春季农产品价格平稳", "图书馆延长夜间开放时间"};
        for (int i = 0; i < 3; ++i) {
            const std::string id = std::to_string(i + 1);
            ASSERT_TRUE(m_database.admin.Run("INSERT INTO " + m_database.name +
                                             ".NEWS(RECID, NEWSTITLE, NEWSAUTHOR, NEWSCONTENT, ADDDATETIME, "
                                             "SITEID, SHEETID, ATTFILECOUNT) "
                                             "VALUES(" +
                                             id + ", '" + titles[i] + "', '记者" + id + "', '正文第" + id +
                                             "段。', '2026-12-13 09:0" + id + ":00', 1, 3001, 0)"));
        }
    }

    static HtmlReadView::COXHtmlReadViewHandler* ReaderOf(wxWindow* grid) {
        wxWindow* page = grid;
        while (page && !dynamic_cast<MultTabPage::COXMPageTabedView*>(page))
            page = page->GetParent();
        HtmlReadView::COXHtmlReadView* view =
            page ? FindWindow<HtmlReadView::COXHtmlReadView>(page) : nullptr;
        return view ? view->GetHandler() : nullptr;
    }

    orvo_test::FreshMariaDBDatabase m_database;
    ScratchFolder m_serverFolder;
    std::unique_ptr<ComSvrProcess> m_server;
};

// A row chosen while the server is down showed the record chosen before in the read view and the
// record's fields, the user reading one record for another: both now show none, the read view
// saying the chosen record cannot be read now; once the server is back the next choice reads.
TEST_F(RemoteDeskWindowTest, ARowChosenWhileTheServerIsDownShowsNoOtherRecord) {
    DeskAnswers answers;
    ASSERT_NE(Start(), nullptr) << LogTail();
    AddServerNewsRecords();
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr) << LogTail();
    HtmlReadView::COXHtmlReadViewHandler* reader = ReaderOf(grid);
    ASSERT_NE(reader, nullptr);
    auto* fields = FindAnyWindow<RecordEditList::COXRecordEditList>();
    ASSERT_TRUE(fields && fields->GetHandler());

    const struct {
        bool serverUp;
        int row;
        int recordId;  // shown; 0: none, said unread
    } choices[] = {{true, 0, 3}, {false, 2, 0}, {false, 1, 0}, {true, 1, 2}};
    for (const auto& choice : choices) {
        SCOPED_TRACE("row " + std::to_string(choice.row) + (choice.serverUp ? " server up" : " server down"));
        if (choice.serverUp && m_server->Pid() <= 0) {
            ASSERT_TRUE(m_server->Start()) << m_server->Output();
        }
        if (!choice.serverUp && m_server->Pid() > 0)
            m_server->Stop(SIGTERM);
        Choose(grid, choice.row);
        if (choice.recordId) {
            EXPECT_TRUE(PumpUntil([&] { return reader->GetRecordID() == choice.recordId; }))
                << "shown: " << reader->GetRecordID() << LogTail();
            EXPECT_FALSE(reader->IsUnread());
            EXPECT_TRUE(PumpUntil([&] { return fields->GetHandler()->GetInstID() == choice.recordId; }));
        } else {
            EXPECT_TRUE(PumpUntil([&] { return reader->IsUnread(); })) << "shown: " << reader->GetRecordID();
            EXPECT_EQ(reader->GetRecordID(), 0);
            EXPECT_NE(reader->GetPage().Find(L"所选记录现在不能读取"), -1)
                << reader->GetPage().ToUtf8().GetString();
            EXPECT_EQ(fields->GetHandler()->GetInstID(), 0);
            Screenshot(wxGetTopLevelParent(grid), L"remote-desk-unread.png");
        }
    }
    EXPECT_TRUE(answers.texts.empty()) << answers.texts.front();
}

}  // namespace
