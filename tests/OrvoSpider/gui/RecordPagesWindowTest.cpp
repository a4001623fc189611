// The record pages of the shipped configuration under Xvfb: the program's application started on
// an application folder made from config/cfgdb (the password of "admin" already set, so the one
// user is logged on without a dialog), a few records in the default sheet "NEWS", the navigation
// tree's 采集数据 node listing the sheets, the sheet's node opening its record page in the main
// frame, the grid showing the records, a double click opening the record's card, the read view
// under the grid following the chosen row, the card's buttons saving to the database file or
// refusing an empty title, and the attachment page from 附件.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXConfigSeeder.h"
#include "OrvoAppLib/OXMainFrameHandler.h"
#include "OrvoAppLib/wx/OXMDIFrameWnd.h"
#include "OrvoAppLib/wx/OXWinApp.h"
#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WindowShot.h"
#include "OrvoSpider/OrvoSpiderApp.h"
#include "OvAppGuiMod/lists/OXGridListCtrl.h"
#include "OvAppGuiMod/lists/OXRecordEditWnd.h"
#include "OvAppGuiMod/pages/OXHtmlReadView.h"
#include "OvAppGuiMod/pages/OXNaveTreeCtrl.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"
#include "common/ServiceCaches.h"
#include "common/WxTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Every window under root (root first) for which the test holds.
void Walk(wxWindow* root, const std::function<void(wxWindow*)>& visit) {
    if (!root)
        return;
    visit(root);
    for (wxWindow* child : root->GetChildren())
        Walk(child, visit);
}

template <class T>
T* FindWindow(wxWindow* root) {
    T* found = nullptr;
    Walk(root, [&](wxWindow* window) {
        if (!found)
            found = dynamic_cast<T*>(window);
    });
    return found;
}

// The first window of the class in any top-level window.
template <class T>
T* FindAnyWindow() {
    for (wxWindow* top : wxTopLevelWindows)
        if (T* found = FindWindow<T>(top))
            return found;
    return nullptr;
}

// The grid with a cell showing `text` in any top-level window (the site page's grid is open too).
GridListCtrl::COXGridListCtrl* FindGridShowing(const wxString& text) {
    GridListCtrl::COXGridListCtrl* found = nullptr;
    for (wxWindow* top : wxTopLevelWindows)
        Walk(top, [&](wxWindow* window) {
            auto* grid = dynamic_cast<GridListCtrl::COXGridListCtrl*>(window);
            for (int row = 0; grid && !found && row < grid->GetNumberRows(); ++row)
                for (int col = 0; !found && col < grid->GetNumberCols(); ++col)
                    if (grid->GetCellValue(row, col) == text)
                        found = grid;
        });
    return found;
}

// The first grid showing `rows` rows in any top-level window (the site page's grid is open too).
GridListCtrl::COXGridListCtrl* FindGridWithRows(int rows) {
    GridListCtrl::COXGridListCtrl* found = nullptr;
    for (wxWindow* top : wxTopLevelWindows)
        Walk(top, [&](wxWindow* window) {
            auto* grid = dynamic_cast<GridListCtrl::COXGridListCtrl*>(window);
            if (grid && !found && grid->GetNumberRows() == rows)
                found = grid;
        });
    return found;
}

// The edit box showing `text` in any top-level window; null when none does.
wxTextCtrl* FindEditShowing(const wxString& text) {
    wxTextCtrl* found = nullptr;
    for (wxWindow* top : wxTopLevelWindows)
        Walk(top, [&](wxWindow* window) {
            auto* edit = dynamic_cast<wxTextCtrl*>(window);
            if (edit && !found && edit->GetValue() == text)
                found = edit;
        });
    return found;
}

// The button labelled `label` under root.
wxButton* FindButton(wxWindow* root, const wxString& label) {
    wxButton* found = nullptr;
    Walk(root, [&](wxWindow* window) {
        auto* button = dynamic_cast<wxButton*>(window);
        if (button && !found && button->GetLabel() == label)
            found = button;
    });
    return found;
}

// Answers every message box with OK at once and keeps its text.
class BoxAnswers : public wxModalDialogHook {
public:
    BoxAnswers() { Register(); }
    ~BoxAnswers() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxGenericMessageDialog*>(dialog);
        if (!box)
            return wxID_NONE;
        texts.push_back(std::string(box->GetMessage().utf8_str()));
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
    std::vector<std::string> texts;
};

class RecordPagesWindowTest : public WxTest {
protected:
    void SetUp() override {
        WxTest::SetUp();
        if (IsSkipped())
            return;
        ResetServiceCaches();
        const char* modules = std::getenv("ORVO_MODULE_DIR");
        ASSERT_NE(modules, nullptr) << "ORVO_MODULE_DIR must name the folder of the built modules";
        const fs::path bin(modules);
        for (const char* file :
             {"OvAppDBAMod.so", "OvComClient.so", "OvComServer.so", "OvAppGuiMod.so", "OvDatXchMod.so",
              "OvSpiderMod.so", "OvSpiderSvr.so", "OvIceComMod.so", "res"}) {
            std::error_code error;
            fs::create_symlink(bin / file, m_folder.path() / file, error);
            ASSERT_FALSE(error) << file << ": " << error.message();
        }
        const fs::path source(ORVO_SOURCE_DIR);
        fs::create_directories(m_folder.path() / "config");
        fs::copy(source / "config" / "cfgdb", m_folder.path() / "config" / "cfgdb");
        // The configuration database and the language files carry the test program's name.
        const std::string name = COXAppBase().GetAppFileName().ToUtf8().GetString();
        fs::create_directories(m_folder.path() / "applan");
        for (const char* language : {"chs", "enu"})
            fs::copy_file(source / "config" / "applan" / ("OrvoSpider_" + std::string(language) + ".ini"),
                          m_folder.path() / "applan" / (name + "_" + language + ".ini"));

        // The configuration database as the first start makes it, with the password set.
        const fs::path config = m_folder.path() / (name + ".dll");
        CString error;
        ASSERT_EQ(COXConfigSeeder::EnsureConfigDatabase(
                      CString::FromUtf8(config.string().c_str()).GetString(),
                      CString::FromUtf8((m_folder.path() / "config" / "cfgdb").string().c_str()).GetString(),
                      &error),
                  1)
            << error.ToUtf8().GetString();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(config.string().c_str(), &db), SQLITE_OK);
        std::string hash =
            DataEncrypt::COXDataEncrypt::EncryptStringByMd5(L"record-pages-1").ToUtf8().GetString();
        Exec(db, "UPDATE SYSUSER SET LOGONPSWD = '" + hash + "' WHERE USERID = 1");
        // The main window's tree in place in a frame of the test, as the start layout shows it.
        Exec(db,
             "INSERT INTO SYSACTINST(ACTINSID, SYSACTID, INSTNAME, POWERID, PARAMSTR, EXECMODE) "
             "VALUES(100001, "
             "3003, 'tree', 0, '<PARAMS><PAM_NAVTREEID>1</PAM_NAVTREEID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>"
             "</PARAMS>', 0)");
        sqlite3_close(db);
    }

    void TearDown() override {
        for (wxWindow* window : m_frames)
            window->Destroy();
        m_frames.clear();
        PumpPending();
        if (m_app) {
            if (HWND handle = m_app->GetMainWindow()) {
                if (auto* frame = dynamic_cast<COXMDIFrameWnd*>(GetHandleWindow(handle))) {
                    frame->CloseFrame();
                    PumpUntil([&] { return GetHandleWindow(handle) == nullptr; });
                }
            }
            PumpPending();
            if (m_started)
                COXWinApp::StopAppObject(*m_app);
            m_app.reset();
        }
        ResetServiceCaches();
        ResetGuiWaits();
    }

    static void Exec(sqlite3* db, const std::string& sql) {
        char* message = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "") << " in " << sql;
    }

    // Starts the program's application; its main frame or null.
    COXMDIFrameWnd* Start() {
        m_app = std::make_unique<COrvoSpiderApp>();
        m_started = COXWinApp::StartAppObject(*m_app, m_host) != 0;
        if (!m_started)
            return nullptr;
        auto* frame = dynamic_cast<COXMDIFrameWnd*>(GetHandleWindow(m_app->GetMainWindow()));
        if (frame)
            PumpUntil([&] { return frame->IsStarted(); });
        return frame;
    }

    // Records written into the application database the start-up made.
    void AddNewsRecords() {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((m_folder.path() / "appdb.db").string().c_str(), &db), SQLITE_OK);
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

    // The records page of the default sheet "NEWS", opened from its tree node; its grid once it
    // shows the records, or null.
    GridListCtrl::COXGridListCtrl* OpenNewsRecords() {
        NaveTreeCtrl::COXNaveTreeCtrl* tree = OpenTree();
        EXPECT_NE(tree, nullptr);
        if (!tree)
            return nullptr;
        int records = Child(tree, 0, L"采集数据");
        EXPECT_NE(records, 0);
        tree->Expand(records);
        int news = 0;
        PumpUntil([&] { return (news = Child(tree, records, L"新闻")) != 0; });
        EXPECT_NE(news, 0) << "the default sheet is a node of 采集数据";
        if (!news)
            return nullptr;
        tree->SelectItem(news);
        GridListCtrl::COXGridListCtrl* grid = nullptr;
        EXPECT_TRUE(PumpUntil([&] {
            grid = FindGridShowing(wxString::FromUTF8("城市绿道年底全线贯通"));
            return grid != nullptr;
        })) << DescribeWindows();
        return grid;
    }

    // The grid's row chosen as a click chooses it.
    static void Choose(GridListCtrl::COXGridListCtrl* grid, int row) {
        grid->SelectRow(row);
        wxGridEvent select(grid->GetId(), wxEVT_GRID_SELECT_CELL, grid, row, 0);
        grid->GetEventHandler()->ProcessEvent(select);
    }

    static void DoubleClick(GridListCtrl::COXGridListCtrl* grid, int row) {
        Choose(grid, row);
        wxGridEvent twice(grid->GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, grid, row, 0);
        grid->GetEventHandler()->ProcessEvent(twice);
    }

    // A card's edit box given a new text as a user leaves it: focus in, new text, focus out.
    static void Retype(wxTextCtrl* edit, const wxString& text) {
        wxFocusEvent in(wxEVT_SET_FOCUS, edit->GetId());
        in.SetEventObject(edit);
        edit->GetEventHandler()->ProcessEvent(in);
        edit->SetValue(text);
        wxFocusEvent out(wxEVT_KILL_FOCUS, edit->GetId());
        out.SetEventObject(edit);
        edit->GetEventHandler()->ProcessEvent(out);
    }

    static void Click(wxButton* button) {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    // NEWSTITLE of the record in the application database file.
    std::string StoredTitle(int recordId) {
        sqlite3* db = nullptr;
        std::string title;
        if (sqlite3_open_v2((m_folder.path() / "appdb.db").string().c_str(), &db, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT NEWSTITLE FROM NEWS WHERE RECID = ?", -1, &statement,
                                   nullptr) == SQLITE_OK) {
                sqlite3_bind_int(statement, 1, recordId);
                if (sqlite3_step(statement) == SQLITE_ROW)
                    if (const unsigned char* text = sqlite3_column_text(statement, 0))
                        title = reinterpret_cast<const char*>(text);
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return title;
    }

    static std::string DescribeWindows() {
        std::string text;
        for (wxWindow* top : wxTopLevelWindows)
            Walk(top, [&](wxWindow* window) {
                {
                    text += std::string(wxString(window->GetClassInfo()->GetClassName()).utf8_str()) + "(" +
                            std::string(window->GetName().utf8_str()) + ") ";
                    if (auto* grid = dynamic_cast<GridListCtrl::COXGridListCtrl*>(window))
                        text +=
                            "[rows " + std::to_string(grid->GetNumberRows()) + " cols " +
                            std::to_string(grid->GetNumberCols()) + " first " +
                            std::string(
                                (grid->GetNumberRows() ? grid->GetCellValue(0, 0) : wxString()).utf8_str()) +
                            "] ";
                }
            });
        return text;
    }

    static int Child(NaveTreeCtrl::COXNaveTreeCtrl* tree, int parent, const CString& text) {
        for (int child : tree->GetChildren(parent))
            if (tree->GetItemText(child) == text)
                return child;
        return 0;
    }

    static void Screenshot(wxWindow* window, const wchar_t* name) {
        const char* folder = std::getenv("ORVO_SCREENSHOT_DIR");
        if (!folder || !*folder || !window)
            return;
        window->Raise();
        window->Refresh();
        PumpSettled();
        window->Update();
        CString path = CString::FromUtf8(folder) + L"/" + name;
        EXPECT_TRUE(SaveWindowPng(window, path.GetString())) << path.ToUtf8().GetString();
    }

    ScratchFolder m_folder;
    ScopedAppDir m_appDir{m_folder.path().string()};
    COXWxGuiHost m_host;
    std::unique_ptr<COrvoSpiderApp> m_app;
    bool m_started = false;
    std::vector<wxWindow*> m_frames;
};

TEST_F(RecordPagesWindowTest, TheSheetNodeOpensItsRecordsAndADoubleClickTheCard) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();

    // The record page opens in the main frame with the sheet's records in its grid.
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetNumberRows(), 3);
    EXPECT_EQ(grid->GetCellValue(0, 0), wxString::FromUTF8("图书馆延长夜间开放时间")) << "newest first";
    Screenshot(wxGetTopLevelParent(grid), L"records-grid.png");

    // A double click on a row opens the record's card with its values.
    DoubleClick(grid, 0);
    wxTextCtrl* title = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        title = FindEditShowing(wxString::FromUTF8("图书馆延长夜间开放时间"));
        return title != nullptr;
    }));
    Screenshot(wxGetTopLevelParent(title), L"record-card.png");
}

// The read view under the grid and the record's fields beside it show the chosen record and follow
// a new choice (the grid's act message dealt to both), which 数据's 查看当前记录 opens in its card.
// The card's 保存 stores an edited title in
// the database file and the grid it came from shows it; an emptied title, which is required, is
// refused with a message and stores nothing; 取消 closes the card.
TEST_F(RecordPagesWindowTest, TheReadViewFollowsTheGridAndTheCardSavesItsRecord) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);
    HtmlReadView::COXHtmlReadView* view = FindAnyWindow<HtmlReadView::COXHtmlReadView>();
    ASSERT_NE(view, nullptr) << DescribeWindows();
    HtmlReadView::COXHtmlReadViewHandler* reader = view->GetHandler();
    ASSERT_NE(reader, nullptr);
    auto* fields = FindAnyWindow<RecordEditList::COXRecordEditList>();
    ASSERT_NE(fields, nullptr) << "the record's fields beside the read view";
    ASSERT_NE(fields->GetHandler(), nullptr);

    struct Choice {
        int row;
        int recordId;
        const char* title;
    } choices[] = {{0, 3, "图书馆延长夜间开放时间"}, {2, 1, "城市绿道年底全线贯通"}};
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.title);
        Choose(grid, choice.row);
        EXPECT_TRUE(PumpUntil([&] { return reader->GetRecordID() == choice.recordId; }))
            << "record shown: " << reader->GetRecordID();
        EXPECT_EQ(reader->GetReadRecord().GetValue(L"NEWSTITLE"), CString::FromUtf8(choice.title));
        EXPECT_TRUE(PumpUntil([&] { return fields->GetHandler()->GetInstID() == choice.recordId; }))
            << "fields of record " << fields->GetHandler()->GetInstID();
    }

    // 数据's 查看当前记录 opens the record chosen last in its card; 取消 closes it.
    main->GetHandler()->HanlderActInstIDs(L"3066", nullptr);
    wxTextCtrl* chosen = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        chosen = FindEditShowing(wxString::FromUTF8("城市绿道年底全线贯通"));
        return chosen != nullptr;
    }));
    wxButton* close = FindButton(wxGetTopLevelParent(chosen), wxString::FromUTF8("取消"));
    ASSERT_NE(close, nullptr);
    Click(close);
    EXPECT_TRUE(
        PumpUntil([&] { return FindEditShowing(wxString::FromUTF8("城市绿道年底全线贯通")) == nullptr; }));

    // 保存 stores the edited title and closes the card; the grid is read again.
    DoubleClick(grid, 0);
    wxTextCtrl* title = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        title = FindEditShowing(wxString::FromUTF8("图书馆延长夜间开放时间"));
        return title != nullptr;
    }));
    wxWindow* card = wxGetTopLevelParent(title);
    wxButton* save = FindButton(card, wxString::FromUTF8("保存"));
    ASSERT_NE(save, nullptr);
    bool closed = false;
    card->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == card)
            closed = true;
        event.Skip();
    });
    Retype(title, wxString::FromUTF8("图书馆周末全天开放"));
    Click(save);
    EXPECT_TRUE(PumpUntil([&] { return closed; })) << "OK after the save closes the card";
    EXPECT_EQ(StoredTitle(3), "图书馆周末全天开放");
    EXPECT_TRUE(PumpUntil([&] {
        return grid->GetCellValue(0, 0) == wxString::FromUTF8("图书馆周末全天开放");
    })) << "the grid the card came from is read again";

    // An emptied title is refused with a message; nothing is stored and the card stays open.
    DoubleClick(grid, 1);
    ASSERT_TRUE(PumpUntil([&] {
        title = FindEditShowing(wxString::FromUTF8("春季农产品价格平稳"));
        return title != nullptr;
    }));
    card = wxGetTopLevelParent(title);
    closed = false;
    card->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == card)
            closed = true;
        event.Skip();
    });
    {
        BoxAnswers boxes;
        Retype(title, wxString());
        Click(FindButton(card, wxString::FromUTF8("保存")));
        PumpSettled();
        EXPECT_EQ(boxes.texts.size(), 1u);
    }
    EXPECT_FALSE(closed);
    EXPECT_EQ(StoredTitle(2), "春季农产品价格平稳");

    wxButton* cancel = FindButton(card, wxString::FromUTF8("取消"));
    ASSERT_NE(cancel, nullptr);
    Click(cancel);
    EXPECT_TRUE(PumpUntil([&] { return closed; }));
    EXPECT_EQ(StoredTitle(2), "春季农产品价格平稳");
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
    grid->SelectRow(0);
    wxGridEvent select(grid->GetId(), wxEVT_GRID_SELECT_CELL, grid, 0, 0);
    grid->GetEventHandler()->ProcessEvent(select);
    wxGridEvent twice(grid->GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, grid, 0, 0);
    grid->GetEventHandler()->ProcessEvent(twice);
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
