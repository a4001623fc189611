// The record pages of the shipped configuration under Xvfb: the program's application started on
// an application folder made from config/cfgdb (the password of "admin" already set, so the one
// user is logged on without a dialog), a few records in the default sheet "NEWS", the navigation
// tree's 采集数据 node listing the sheets, the sheet's node opening its record page in the main
// frame, the grid showing the records, a double click opening the record's card, and the
// attachment page from 附件.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

#include <string>

#include "AppWindowWorld.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OvAppGuiMod/pages/OXNaveTreeCtrl.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"

namespace {

using namespace appworld;

class RecordPagesWindowTest : public AppWindowWorld {
protected:
    void SetUp() override {
        AppWindowWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The main window's tree in place in a frame of the test, as the start layout shows it.
        SeedConfig(
            "record-pages-1",
            "INSERT INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) "
            "VALUES(100001, "
            "3003, 'tree', 0, '<PARAMS><PAM_NAVTREEID>1</PAM_NAVTREEID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>"
            "</PARAMS>', 0)");
    }

    // Records written into the application database the start-up made.
    void AddNewsRecords() {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        const char* titles[] = {"城市绿道年底全线贯通", "春季农产品价格平稳", "图书馆延长夜间开放时间"};
        for (int i = 0; i < 3; ++i) {
            std::string id = std::to_string(i + 1);
            Exec(db,
                 "INSERT INTO NEWS(RECID, NEWSTITLE, NEWSAUTHOR, NEWSSOURCE, PUBDATETIME, NEWSCONTENT, "
                 "URLADDR, "
                 "ADDDATETIME, SITEID, SHEETID, ATTFILECOUNT) VALUES(" +
                     id + ", '" + titles[i] + "', '记者" + id + "', '本地新闻网', '2026-12-0" + id +
                     " 08:00:00', '正文第" + id + "段。', 'http://127.0.0.1/news/" + id +
                     ".html', '2026-12-13 09:0" + id + ":00', 1, 3001, 0)");
        }
        Exec(db,
             "INSERT INTO SYSATTACHMENT(ATTID, SHEETID, RECORDID, ATTNAME, ATTTYPE, FILENAME, FILEURL, "
             "FILESIZE, "
             "DOWNLOADFLAG, FAILEDCOUNT) VALUES(1, 3001, 1, '绿道示意图', 1, 'map.png', "
             "'http://127.0.0.1/news/map.png', 20480, 1, 0)");
        sqlite3_close(db);
    }

    // The navigation tree 1 in place in a frame of the test.
    NaveTreeCtrl::COXNaveTreeCtrl* OpenTree() {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "navigation", wxPoint(0, 0), wxSize(260, 500));
        m_frames.push_back(frame);
        frame->Show();
        PumpUntil([&] { return frame->IsShownOnScreen(); });
        IComClientObject* metadata = GetClientObject();
        auto* context = dynamic_cast<ISysActInstContext*>(m_app->CreateRuntimeObj(1020));
        if (!metadata || !context)
            return nullptr;
        context->SetActInst(metadata->GetSysActInst(100001));
        context->SetContextName(L"CTX_TEST");
        context->SetArg(L"PAM_INPLACEWND", HandleToText(GetWindowHandle(frame)));
        CString xml;
        context->BuildCallerContextsXML(xml);
        context->Release();
        m_app->ActInvoke(100001, xml);
        PumpPending();
        return FindWindow<NaveTreeCtrl::COXNaveTreeCtrl>(frame);
    }

    static int Child(NaveTreeCtrl::COXNaveTreeCtrl* tree, int parent, const CString& text) {
        for (int child : tree->GetChildren(parent))
            if (tree->GetItemText(child) == text)
                return child;
        return 0;
    }
};

TEST_F(RecordPagesWindowTest, TheSheetNodeOpensItsRecordsAndADoubleClickTheCard) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();

    NaveTreeCtrl::COXNaveTreeCtrl* tree = OpenTree();
    ASSERT_NE(tree, nullptr);
    int records = Child(tree, 0, L"采集数据");
    ASSERT_NE(records, 0);
    tree->Expand(records);
    int news = 0;
    PumpUntil([&] { return (news = Child(tree, records, L"新闻")) != 0; });
    std::string shown;
    for (int child : tree->GetChildren(records))
        shown += std::string(tree->GetItemText(child).ToUtf8().GetString()) + ";";
    ASSERT_NE(news, 0) << "the default sheet is a node of 采集数据; shown: " << shown;
    tree->SelectItem(news);

    // The record page opens in the main frame with the sheet's records in its grid.
    GridListCtrl::COXGridListCtrl* grid = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        grid = FindGridShowing(wxString::FromUTF8("城市绿道年底全线贯通"));
        return grid != nullptr;
    })) << DescribeWindows();
    EXPECT_EQ(grid->GetNumberRows(), 3);
    EXPECT_EQ(grid->GetCellValue(0, 0), wxString::FromUTF8("图书馆延长夜间开放时间")) << "newest first";
    Screenshot(wxGetTopLevelParent(grid), L"records-grid.png");

    // A double click on a row opens the record's card with its values.
    DoubleClickRow(grid, 0);
    wxTextCtrl* title = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (wxWindow* top : wxTopLevelWindows)
            Walk(top, [&](wxWindow* window) {
                auto* edit = dynamic_cast<wxTextCtrl*>(window);
                if (edit && !title && edit->GetValue() == wxString::FromUTF8("图书馆延长夜间开放时间"))
                    title = edit;
            });
        return title != nullptr;
    }));
    Screenshot(wxGetTopLevelParent(title), L"record-card.png");
}

TEST_F(RecordPagesWindowTest, TheAttachmentNodeOpensTheAttachmentGrid) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();
    NaveTreeCtrl::COXNaveTreeCtrl* tree = OpenTree();
    ASSERT_NE(tree, nullptr);
    int attachments = Child(tree, 0, L"附件");
    ASSERT_NE(attachments, 0);
    tree->SelectItem(attachments);
    GridListCtrl::COXGridListCtrl* grid = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        grid = FindGridWithRows(1);
        return grid != nullptr;
    }));

    // A double click opens the attachment's card with its values.
    DoubleClickRow(grid, 0);
    wxTextCtrl* name = nullptr;
    EXPECT_TRUE(PumpUntil([&] {
        for (wxWindow* top : wxTopLevelWindows)
            Walk(top, [&](wxWindow* window) {
                auto* edit = dynamic_cast<wxTextCtrl*>(window);
                if (edit && !name && edit->GetValue() == wxString::FromUTF8("绿道示意图"))
                    name = edit;
            });
        return name != nullptr;
    }));
    Screenshot(wxGetTopLevelParent(grid), L"attachments-grid.png");
}

}  // namespace
