// The record pages of the shipped configuration under Xvfb: the program's application started on
// an application folder made from config/cfgdb (the password of "admin" already set, so the one
// user is logged on without a dialog), a few records in the default sheet "NEWS", the navigation
// tree's 采集数据 node listing the sheets, the sheet's node opening its record page in the main
// frame, the grid showing the records, a double click opening the record's card, the read view
// under the grid following the chosen row, the card's buttons saving to the database file or
// refusing an empty title, tool bar 2's Excel exporting the rows chosen in the grid, deleting the
// chosen records with their attachments, a record page per sheet, and the attachment page from 附件.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
// After msgdlg.h, which it needs.
#include <libintl.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/generic/msgdlgg.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/stockitem.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AppWindowWorld.h"
#include "OrvoAppLib/OXMainFrameHandler.h"
#include "OrvoAppLib/wx/OXBCGPToolBar.h"
#include "OrvoAppLib/wx/OXChildFrame.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OvAppGuiMod/lists/OXGridContainer.h"
#include "OvAppGuiMod/lists/OXRecordEditWnd.h"
#include "OvAppGuiMod/lists/OXSearchRecordDlg.h"
#include "OvAppGuiMod/pages/OXHtmlReadView.h"
#include "OvAppGuiMod/pages/OXMPageFrameWnd.h"
#include "OvAppGuiMod/pages/OXNaveTreeCtrl.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvDatXchMod/SofficeRunner.h"

namespace {

using namespace appworld;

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

// Answers the Excel export's dialog with OK once it shows, keeping the rows choice it offered
// (its selection and the text of "选中的记录(N条)"), and every message box with OK, keeping its text.
class ExportAnswers : public wxModalDialogHook {
public:
    ExportAnswers() { Register(); }
    ~ExportAnswers() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxGenericMessageDialog*>(dialog)) {
            boxes.push_back(std::string(box->GetMessage().utf8_str()));
            return wxID_OK;
        }
        auto* rowsChoice = dynamic_cast<wxRadioBox*>(dialog->FindWindow(16005));
        if (!dynamic_cast<wxCheckListBox*>(dialog->FindWindow(16002)))
            return wxID_NONE;
        dialog->CallAfter([this, dialog, rowsChoice] {
            choices.push_back(rowsChoice ? rowsChoice->GetSelection() : -1);
            chosenText.push_back(rowsChoice ? std::string(rowsChoice->GetString(0).utf8_str()) : "");
            allText.push_back(rowsChoice ? std::string(rowsChoice->GetString(1).utf8_str()) : "");
            Screenshot(dialog, L"export-rows-dialog.png");
            wxCommandEvent ok(wxEVT_BUTTON, 1);
            ok.SetEventObject(dialog->FindWindow(1));
            dialog->FindWindow(1)->ProcessWindowEvent(ok);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
    std::vector<std::string> boxes;
    std::vector<int> choices;
    std::vector<std::string> chosenText;
    std::vector<std::string> allText;
};

// A loopback receiver of published records: the form of each post, answered "OK".
class PublishReceiver {
public:
    PublishReceiver() {
        m_server.Post("/publish", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> hold(m_lock);
            m_forms.push_back(request.params);
            response.set_content("OK", "text/plain");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        for (int i = 0; i < 1000 && !m_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~PublishReceiver() {
        m_server.stop();
        m_thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/publish"; }
    std::vector<httplib::Params> Forms() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_forms;
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<httplib::Params> m_forms;
    int m_port = 0;
};

class RecordPagesWindowTest : public AppWindowWorld {
protected:
    void SetUp() override {
        AppWindowWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The main window's tree in place in a frame of the test, as the start layout shows it.
        SeedConfig("record-pages-1", kTreeInPlace);
    }

    // A second sheet "NOTICE" (公告) with the default sheet's fields and two records of their own,
    // whose ids are those of the default sheet's records.
    void AddNoticeSheet() {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        Exec(db,
             "INSERT INTO SYSSHEETINFO(SHEETID, SHEETNAME, SHEETTITLE, SHEETCODE, DEFAULTSHEET) "
             "VALUES(3100, 'NOTICE', '公告', '', 0);"
             "CREATE TEMP TABLE NOTICEFIELDS AS SELECT * FROM SYSFIELDINFO WHERE SHEETID = 3001;"
             "UPDATE NOTICEFIELDS SET FIELDID = FIELDID + 50000, SHEETID = 3100;"
             "INSERT INTO SYSFIELDINFO SELECT * FROM NOTICEFIELDS;"
             "CREATE TABLE NOTICE AS SELECT * FROM NEWS WHERE 0;"
             "INSERT INTO NOTICE(RECID, NEWSTITLE, NEWSCONTENT, SHEETID) VALUES"
             "(1, '停水通知', '周三停水。', 3100), (2, '道路施工公告', '东路施工。', 3100);");
        sqlite3_close(db);
    }

    // The record page of a sheet node of 采集数据; its grid once it shows `first`, or null.
    GridListCtrl::COXGridListCtrl* OpenSheetRecords(NaveTreeCtrl::COXNaveTreeCtrl* tree, const CString& sheet,
                                                    const char* first) {
        int records = Child(tree, 0, L"采集数据");
        EXPECT_NE(records, 0);
        tree->Expand(records);
        int node = 0;
        PumpUntil([&] { return (node = Child(tree, records, sheet)) != 0; });
        EXPECT_NE(node, 0) << sheet.ToUtf8().GetString();
        if (!node)
            return nullptr;
        tree->SelectItem(node);
        GridListCtrl::COXGridListCtrl* grid = nullptr;
        EXPECT_TRUE(PumpUntil([&] {
            grid = FindGridShowing(wxString::FromUTF8(first));
            return grid != nullptr;
        })) << DescribeWindows();
        return grid;
    }

    // The read view's handler of the record page that holds the grid; null when it has none.
    static HtmlReadView::COXHtmlReadViewHandler* ReaderOf(wxWindow* grid) {
        wxWindow* page = grid;
        while (page && !dynamic_cast<MultTabPage::COXMPageTabedView*>(page))
            page = page->GetParent();
        HtmlReadView::COXHtmlReadView* view =
            page ? FindWindow<HtmlReadView::COXHtmlReadView>(page) : nullptr;
        return view ? view->GetHandler() : nullptr;
    }

    // NEWSTITLE of the record in the application database file.
    std::string StoredTitle(int recordId) {
        return Scalar(AppDbPath(), "SELECT NEWSTITLE FROM NEWS WHERE RECID = ?", {std::to_string(recordId)});
    }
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
    Screenshot(wxGetTopLevelParent(grid), L"record-page-grid.png");

    // A double click on a row opens the record's card with its values.
    DoubleClickRow(grid, 0);
    wxTextCtrl* title = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        title = FindEditShowing(wxString::FromUTF8("图书馆延长夜间开放时间"));
        return title != nullptr;
    }));
    Screenshot(wxGetTopLevelParent(title), L"record-page-card.png");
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
    DoubleClickRow(grid, 0);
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
    DoubleClickRow(grid, 1);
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

// Every column of a record as stored, byte for byte: name, type and bytes.
std::vector<std::string> StoredRow(const fs::path& file, int recordId) {
    std::vector<std::string> row;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return row;
    }
    sqlite3_stmt* read = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT * FROM NEWS WHERE RECID = ?", -1, &read, nullptr) == SQLITE_OK) {
        sqlite3_bind_int(read, 1, recordId);
        if (sqlite3_step(read) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(read); ++c) {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(read, c));
                row.push_back(std::string(sqlite3_column_name(read, c)) + " " +
                              std::to_string(sqlite3_column_type(read, c)) + " " +
                              std::string(bytes ? bytes : "", sqlite3_column_bytes(read, c)));
            }
    }
    sqlite3_finalize(read);
    sqlite3_close(db);
    return row;
}

// A record saved from its card keeps every other column as it was stored: the long body with its
// line breaks, emoji and markup, the fields the card does not show and those it shows unedited.
// (A column left NULL is stored as 0.)
TEST_F(RecordPagesWindowTest, ACardsSaveKeepsEveryOtherColumnOfTheRecord) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();
    std::string body = "第一段 😀 <b>粗体</b> & \"引号\"\r\n第二段\tTab\n";
    while (body.size() < 200000)
        body += "长正文 line 🌏 ";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* update = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "UPDATE NEWS SET NEWSCONTENT = ?, NEWSAUTHOR = ?, NEWSSOURCE = ?, "
                                     "PUBDATETIME = ? WHERE RECID = 3",
                                     -1, &update, nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(update, 1, body.c_str(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 2, "  记者 😀 Anne ", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 3, "本地新闻网 ", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 4, "2026-12-03 08:00:07", -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
        sqlite3_finalize(update);
        // Every other text column given a value of its own.
        sqlite3_stmt* columns = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info('NEWS')", -1, &columns, nullptr),
            SQLITE_OK);
        std::vector<std::string> texts, numbers;
        while (sqlite3_step(columns) == SQLITE_ROW) {
            const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(columns, 0));
            std::string type = reinterpret_cast<const char*>(sqlite3_column_text(columns, 1));
            std::transform(type.begin(), type.end(), type.begin(), ::toupper);
            if ((type.find("CHAR") != std::string::npos || type.find("TEXT") != std::string::npos) &&
                name != "NEWSTITLE" && name != "NEWSCONTENT" && name != "NEWSAUTHOR" &&
                name != "NEWSSOURCE" && name != "PUBDATETIME" && name != "URLADDR" && name != "ADDDATETIME")
                texts.push_back(name);
            else if (type.find("INT") != std::string::npos && name != "RECID" && name != "SHEETID")
                numbers.push_back(name);
        }
        sqlite3_finalize(columns);
        for (const std::string& name : texts)
            Exec(db, "UPDATE NEWS SET \"" + name + "\" = '" + name + " 值 😀' WHERE RECID = 3");
        for (const std::string& name : numbers)
            Exec(db, "UPDATE NEWS SET \"" + name + "\" = 7 WHERE RECID = 3");
        sqlite3_close(db);
    }
    const std::vector<std::string> before = StoredRow(AppDbPath(), 3);
    ASSERT_FALSE(before.empty());

    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);
    DoubleClickRow(grid, 0);
    wxTextCtrl* title = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        title = FindEditShowing(wxString::FromUTF8("图书馆延长夜间开放时间"));
        return title != nullptr;
    }));
    wxWindow* card = wxGetTopLevelParent(title);
    bool closed = false;
    card->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == card)
            closed = true;
        event.Skip();
    });
    Retype(title, wxString::FromUTF8("图书馆周末全天开放 🌙"));
    Click(FindButton(card, wxString::FromUTF8("保存")));
    ASSERT_TRUE(PumpUntil([&] { return closed; })) << LogTail();
    EXPECT_EQ(StoredTitle(3), "图书馆周末全天开放 🌙");
    std::vector<std::string> after = StoredRow(AppDbPath(), 3);
    ASSERT_EQ(after.size(), before.size());
    for (size_t c = 0; c < before.size(); ++c) {
        if (before[c].rfind("NEWSTITLE ", 0) == 0)
            continue;
        EXPECT_EQ(after[c].substr(0, 400), before[c].substr(0, 400));
        EXPECT_TRUE(after[c] == before[c]) << before[c].substr(0, before[c].find(' ')) << " changed";
    }
}

// The read view shows the pictures the gathering saved, not the site's: a picture downloaded into
// a folder shows its local file, with the address in the record's body as the page wrote it
// ("&amp;") and as an older row stored it; a picture whose file is gone, or not yet downloaded,
// keeps its address; a picture kept in the database shows its content fetched from there. Each
// record chosen shows its own pictures.
TEST_F(RecordPagesWindowTest, TheReadViewShowsThePicturesTheGatheringSaved) {
    ASSERT_NE(Start(), nullptr);
    AddNewsRecords();
    const fs::path saved = m_folder.path() / "attach" / "20261213";
    fs::create_directories(saved);
    std::ofstream(saved / "map.png") << "png";
    std::ofstream(saved / "bridge.png") << "png";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
    Exec(db,
         "UPDATE NEWS SET NEWSCONTENT='<p>绿道</p><img src=\"http://127.0.0.1:9/news/map.png?w=1&amp;h=2\">"
         "<img src=\"http://127.0.0.1:9/news/gone.png\"><img src=\"http://127.0.0.1:9/news/later.png\">' "
         "WHERE RECID=1;"
         "UPDATE NEWS SET NEWSCONTENT='<img src=\"http://127.0.0.1:9/news/bridge.png\">' WHERE RECID=2;"
         "DELETE FROM SYSATTACHMENT;"
         "INSERT INTO SYSATTACHMENT(ATTID, SHEETID, RECORDID, ATTNAME, ATTTYPE, FILENAME, FILEURL, SAVEPATH, "
         "SAVEMODE, DOWNLOADFLAG, FAILEDCOUNT) VALUES"
         "(1, 3001, 1, 'map', 1, 'map.png', 'http://127.0.0.1:9/news/map.png?w=1&amp;h=2', '" +
             (saved / "map.png").string() +
             "', 0, 1, 0),"
             "(2, 3001, 1, 'gone', 1, 'gone.png', 'http://127.0.0.1:9/news/gone.png', '" +
             (saved / "gone.png").string() +
             "', 0, 1, 0),"
             "(3, 3001, 1, 'later', 1, 'later.png', 'http://127.0.0.1:9/news/later.png', '" +
             (saved / "map.png").string() +
             "', 0, 0, 0),"
             "(4, 3001, 2, 'bridge', 1, 'bridge.png', 'http://127.0.0.1:9/news/bridge.png', '" +
             (saved / "bridge.png").string() +
             "', 0, 1, 0),"
             // Kept in the database: its copy in apptmp was removed once stored.
             "(5, 3001, 2, 'river', 1, 'river.png', 'http://127.0.0.1:9/news/river.png', 'apptmp/river.png', "
             "1, 1, 0)");
    Exec(db,
         "UPDATE SYSATTACHMENT SET ATTBLOB=x'89504e470d0a', COMPACTFLAG=0 WHERE ATTID=5;"
         "UPDATE NEWS SET NEWSCONTENT=NEWSCONTENT || '<img src=\"http://127.0.0.1:9/news/river.png\">' "
         "WHERE RECID=2");
    sqlite3_close(db);
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);
    HtmlReadView::COXHtmlReadViewHandler* reader = ReaderOf(grid);
    ASSERT_NE(reader, nullptr);

    const std::string shownMap = "src=\"" + (saved / "map.png").string() + "\"";
    const std::string shownBridge = "src=\"" + (saved / "bridge.png").string() + "\"";
    struct Case {
        int row;
        int recordId;
        std::vector<std::string> shown;
        std::vector<std::string> notShown;
    } cases[] = {
        {2,
         1,
         {shownMap, "src=\"http://127.0.0.1:9/news/gone.png\"", "src=\"http://127.0.0.1:9/news/later.png\""},
         {"news/map.png", "bridge.png"}},
        {1, 2, {shownBridge, "apptmp/readview/5/river.png\""}, {"127.0.0.1:9/news", "map.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recordId);
        Choose(grid, c.row);
        ASSERT_TRUE(PumpUntil([&] { return reader->GetRecordID() == c.recordId; }));
        const std::string page = reader->GetPage().ToUtf8().GetString();
        for (const std::string& part : c.shown)
            EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page;
        for (const std::string& part : c.notShown)
            EXPECT_EQ(page.find(part), std::string::npos) << part << "\n" << page;
    }
    EXPECT_EQ(FileText(m_folder.path() / "apptmp" / "readview" / "5" / "river.png"), "\x89PNG\r\n")
        << "the picture kept in the database, fetched for the view";
    Screenshot(wxGetTopLevelParent(grid), L"read-view-saved-pictures.png");
}

// A click on a row reads the chosen record once: the selection the click makes does not run the
// row's acts (the read view's and the fields' reads) a second time.
TEST_F(RecordPagesWindowTest, AClickOnARowReadsItsRecordOnce) {
    ASSERT_NE(Start(), nullptr);
    AddNewsRecords();
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);
    HtmlReadView::COXHtmlReadViewHandler* reader = ReaderOf(grid);
    ASSERT_NE(reader, nullptr);
    // The record's attachment addresses, read by the read view before the record.
    auto reads = [&](int recordId) {
        const std::string log = FileText(m_folder.path() / "applog" / (ProgramName() + ".sql"));
        const std::string statement =
            "FROM SYSATTACHMENT WHERE SHEETID=3001 AND RECORDID=" + std::to_string(recordId) + "\r";
        int count = 0;
        for (size_t at = log.find(statement); at != std::string::npos; at = log.find(statement, at + 1))
            ++count;
        return count;
    };
    const struct {
        int row;
        int recordId;
    } clicks[] = {{2, 1}, {1, 2}};
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.recordId);
        ClickCell(grid, click.row, 1);
        ASSERT_TRUE(PumpUntil([&] { return reader->GetRecordID() == click.recordId; }));
        PumpSettled();
        EXPECT_EQ(reads(click.recordId), 1);
    }
}

// Two cards open at once keep their own records: 取消 on one stores nothing of what was typed into
// it, 保存 on the other stores its own record only, and the cancelled record opens again with its
// stored values.
TEST_F(RecordPagesWindowTest, TwoCardsOpenAtOnceEachKeepItsOwnRecord) {
    ASSERT_NE(Start(), nullptr);
    AddNewsRecords();
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);

    struct Card {
        int row;
        int recordId;
        const char* title;
        const char* typed;
        wxTextCtrl* edit = nullptr;
    };
    Card cards[] = {{0, 3, "图书馆延长夜间开放时间", "图书馆周末全天开放"},
                    {2, 1, "城市绿道年底全线贯通", "城市绿道提前贯通"}};
    for (Card& card : cards) {
        SCOPED_TRACE(card.title);
        DoubleClickRow(grid, card.row);
        ASSERT_TRUE(PumpUntil([&] {
            card.edit = FindEditShowing(wxString::FromUTF8(card.title));
            return card.edit != nullptr;
        }));
    }
    ASSERT_NE(wxGetTopLevelParent(cards[0].edit), wxGetTopLevelParent(cards[1].edit));
    for (Card& card : cards)
        Retype(card.edit, wxString::FromUTF8(card.typed));

    // The first card cancelled, the second saved.
    wxWindow* first = wxGetTopLevelParent(cards[0].edit);
    bool firstClosed = false;
    first->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == first)
            firstClosed = true;
        event.Skip();
    });
    Click(FindButton(first, wxString::FromUTF8("取消")));
    EXPECT_TRUE(PumpUntil([&] { return firstClosed; }));
    Click(FindButton(wxGetTopLevelParent(cards[1].edit), wxString::FromUTF8("保存")));
    EXPECT_TRUE(PumpUntil([&] { return StoredTitle(1) == "城市绿道提前贯通"; })) << StoredTitle(1);
    EXPECT_EQ(StoredTitle(3), "图书馆延长夜间开放时间");
    EXPECT_EQ(StoredTitle(2), "春季农产品价格平稳");

    // The cancelled record opens again with what is stored, not what was typed.
    DoubleClickRow(grid, 0);
    EXPECT_TRUE(
        PumpUntil([&] { return FindEditShowing(wxString::FromUTF8("图书馆延长夜间开放时间")) != nullptr; }));
    EXPECT_EQ(FindEditShowing(wxString::FromUTF8("图书馆周末全天开放")), nullptr);
}

// A record opened its card by its sheet's id taken as a card id: the records of a sheet whose id is
// another card's (the first sheet a user makes is 3002, the attachment card's id) opened that card
// over an attachment of the same id, whose 保存 would store into the attachment. Such a record opens
// no card, by a double click or by 数据's 查看当前记录, and neither does one of a sheet made in 表单管理
// whose id names no card: each way said nothing. It says where the record's fields are edited; the
// news sheet's records still open their card.
TEST_F(RecordPagesWindowTest, ARecordOfASheetWithoutACardOfItsOwnOpensNoCardAndSaysWhy) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();  // with attachment 1, 绿道示意图
    const struct {
        const char* id;
        const char* table;
        const char* title;
        const char* record;
    } sheets[] = {{"3002", "MYDATA", "我的表单", "我的第一条"},
                  {"3090", "MYMORE", "另一个表单", "另一条记录"}};
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        for (const auto& sheet : sheets) {
            const std::string id = sheet.id, table = sheet.table;
            Exec(db,
                 "INSERT INTO SYSSHEETINFO(SHEETID, SHEETNAME, SHEETTITLE, SHEETCODE, DEFAULTSHEET) "
                 "VALUES(" +
                     id + ", '" + table + "', '" + sheet.title +
                     "', '', 0);"
                     "CREATE TEMP TABLE MYFIELDS AS SELECT * FROM SYSFIELDINFO WHERE SHEETID = 3001;"
                     "UPDATE MYFIELDS SET FIELDID = FIELDID + 60000 + " +
                     id + ", SHEETID = " + id +
                     ";"
                     "INSERT INTO SYSFIELDINFO SELECT * FROM MYFIELDS; DROP TABLE MYFIELDS;"
                     "CREATE TABLE " +
                     table +
                     " AS SELECT * FROM NEWS WHERE 0;"
                     "INSERT INTO " +
                     table + "(RECID, NEWSTITLE, SHEETID) VALUES(1, '" + sheet.record + "', " + id + ");");
        }
        sqlite3_close(db);
    }
    NaveTreeCtrl::COXNaveTreeCtrl* tree = OpenTree();
    ASSERT_NE(tree, nullptr);
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(sheet.title);
        GridListCtrl::COXGridListCtrl* grid =
            OpenSheetRecords(tree, CString::FromUtf8(sheet.title), sheet.record);
        ASSERT_NE(grid, nullptr);
        Choose(grid, 0);
        PumpSettled();

        struct Way {
            const char* name;
            std::function<void()> open;
        };
        const Way ways[] = {
            {"double click", [&] { DoubleClickRow(grid, 0); }},
            {"查看当前记录", [&] { main->GetHandler()->HanlderActInstIDs(L"3066", nullptr); }},
        };
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            BoxAnswers boxes;
            way.open();
            ASSERT_TRUE(PumpUntil([&] { return !boxes.texts.empty(); })) << "the way says nothing";
            PumpSettled();
            EXPECT_EQ(FindEditShowing(wxString::FromUTF8("绿道示意图")), nullptr) << "the attachment card";
            EXPECT_EQ(
                boxes.texts,
                (std::vector<std::string>{"该表单没有记录卡片，请在记录页的“记录字段”中查看和修改记录"}));
        }
    }

    // The news sheet's record opens its own card.
    GridListCtrl::COXGridListCtrl* news = OpenNewsRecords();
    ASSERT_NE(news, nullptr);
    DoubleClickRow(news, 0);
    EXPECT_TRUE(
        PumpUntil([&] { return FindEditShowing(wxString::FromUTF8("图书馆延长夜间开放时间")) != nullptr; }));
}

// The news sheet's card is a fixed one: a field added to the sheet is not on it. The record's
// fields beside the read view are drawn from the sheet's fields: a field added with 新建字段 shows
// there and in the read view, and what is typed into it is stored by the list's 保存.
TEST_F(RecordPagesWindowTest, AFieldAddedToTheNewsSheetIsEditedInTheRecordsFields) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();
    COXObject field;  // what the 新建字段 card hands its 添加
    field.SetAt(L"SHEETID", L"3001");
    field.SetAt(L"FIELDNAME", L"EDITOR");
    field.SetAt(L"FIELDTITLE", CString::FromUtf8("责任编辑"));
    field.SetAt(L"FIELDTYPE", L"0");
    field.SetAt(L"FIELDLENGTH", L"50");
    main->GetHandler()->HanlderActInstIDs(L"3045", &field);
    ASSERT_EQ(Scalar(AppDbPath(),
                     "SELECT COUNT(*) FROM SYSFIELDINFO WHERE SHEETID = 3001 AND FIELDNAME = 'EDITOR'"),
              "1")
        << LogTail();

    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);
    Choose(grid, 0);
    auto* fields = FindAnyWindow<RecordEditList::COXRecordEditList>();
    ASSERT_NE(fields, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return fields->GetHandler()->GetInstID() == 3; }));
    int row = -1;
    for (int each = 0; each < fields->GetNumberRows(); ++each)
        if (fields->GetCellValue(each, 0) == wxString::FromUTF8("责任编辑"))
            row = each;
    ASSERT_GE(row, 0) << "the record's fields show the new field";
    fields->SetGridCursor(row, 1);
    fields->EnableCellEditControl();
    PumpSettled();
    wxGridCellEditor* editor = fields->GetCellEditor(row, 1);
    auto* control = dynamic_cast<wxTextCtrl*>(editor->GetControl());
    ASSERT_NE(control, nullptr);
    control->SetValue(wxString::FromUTF8("李编辑"));
    editor->DecRef();
    fields->DisableCellEditControl();
    PumpSettled();
    Click(FindButton(fields->GetParent(), wxString::FromUTF8("保存")));
    EXPECT_TRUE(PumpUntil([&] {
        return Scalar(AppDbPath(), "SELECT EDITOR FROM NEWS WHERE RECID = 3") == "李编辑";
    })) << LogTail();
    EXPECT_EQ(StoredTitle(3), "图书馆延长夜间开放时间");

    HtmlReadView::COXHtmlReadViewHandler* reader = ReaderOf(grid);
    ASSERT_NE(reader, nullptr);
    Choose(grid, 1);
    Choose(grid, 0);
    EXPECT_TRUE(PumpUntil([&] {
        return reader->GetReadRecord().GetValue(L"EDITOR") == CString::FromUtf8("李编辑");
    })) << "the read view shows the new field";
}

// With two record pages open, the read view of one page once showed the record chosen in the other
// page's grid: the message of a chosen row reached the first read view of its kind anywhere. Each
// page's read view shows only the records chosen in its own grid.
TEST_F(RecordPagesWindowTest, EachRecordPagesReadViewFollowsItsOwnGrid) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();
    AddNoticeSheet();
    NaveTreeCtrl::COXNaveTreeCtrl* tree = OpenTree();
    ASSERT_NE(tree, nullptr);
    GridListCtrl::COXGridListCtrl* news = OpenSheetRecords(tree, L"新闻", "城市绿道年底全线贯通");
    ASSERT_NE(news, nullptr);
    GridListCtrl::COXGridListCtrl* notices = OpenSheetRecords(tree, L"公告", "停水通知");
    ASSERT_NE(notices, nullptr);
    ASSERT_NE(news, notices);
    // 数据's 新闻记录 opens the default sheet's records in a page of its own.
    main->GetHandler()->HanlderActInstIDs(L"3003", nullptr);
    GridListCtrl::COXGridListCtrl* menuNews = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        menuNews = FindAnyWindow<GridListCtrl::COXGridListCtrl>([&](GridListCtrl::COXGridListCtrl* grid) {
            return grid != news && RowShowing(grid, wxString::FromUTF8("城市绿道年底全线贯通")) >= 0;
        });
        return menuNews != nullptr;
    })) << DescribeWindows();
    HtmlReadView::COXHtmlReadViewHandler* newsReader = ReaderOf(news);
    HtmlReadView::COXHtmlReadViewHandler* noticeReader = ReaderOf(notices);
    HtmlReadView::COXHtmlReadViewHandler* menuReader = ReaderOf(menuNews);
    ASSERT_NE(newsReader, nullptr) << DescribeWindows();
    ASSERT_NE(noticeReader, nullptr) << DescribeWindows();
    ASSERT_NE(menuReader, nullptr) << DescribeWindows();
    ASSERT_EQ(std::set<void*>({newsReader, noticeReader, menuReader}).size(), 3u);
    // Each page's tab names its sheet.
    auto tabOf = [](wxWindow* grid) {
        wxWindow* frame = grid;
        while (frame && !dynamic_cast<COXChildFrame*>(frame))
            frame = frame->GetParent();
        return frame ? std::string(static_cast<COXChildFrame*>(frame)->GetTitle().utf8_str()) : "";
    };
    EXPECT_EQ(tabOf(news), "新闻");
    EXPECT_EQ(tabOf(notices), "公告");
    EXPECT_EQ(tabOf(menuNews), "新闻记录页");
    const std::pair<GridListCtrl::COXGridListCtrl*, HtmlReadView::COXHtmlReadViewHandler*> pages[] = {
        {news, newsReader}, {notices, noticeReader}, {menuNews, menuReader}};

    struct Choice {
        GridListCtrl::COXGridListCtrl* grid;
        int row;
        int sheet;
        int recordId;
        const char* title;
    } choices[] = {
        {notices, 0, 3100, 2, "道路施工公告"},        {news, 2, 3001, 1, "城市绿道年底全线贯通"},
        {menuNews, 1, 3001, 2, "春季农产品价格平稳"}, {notices, 1, 3100, 1, "停水通知"},
        {news, 0, 3001, 3, "图书馆延长夜间开放时间"}, {menuNews, 2, 3001, 1, "城市绿道年底全线贯通"}};
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.title);
        struct Shown {
            int sheet, record;
            CString title;
        };
        std::vector<Shown> before;
        for (const auto& [grid, reader] : pages)
            before.push_back(
                {reader->GetResID(), reader->GetRecordID(), reader->GetReadRecord().GetValue(L"NEWSTITLE")});
        Choose(choice.grid, choice.row);
        for (size_t i = 0; i < std::size(pages); ++i) {
            HtmlReadView::COXHtmlReadViewHandler* reader = pages[i].second;
            if (pages[i].first == choice.grid) {
                EXPECT_TRUE(PumpUntil([&] {
                    return reader->GetRecordID() == choice.recordId &&
                           reader->GetReadRecord().GetValue(L"NEWSTITLE") == CString::FromUtf8(choice.title);
                })) << "shown: "
                    << reader->GetResID() << "/" << reader->GetRecordID();
                EXPECT_EQ(reader->GetResID(), choice.sheet);
            }
        }
        PumpSettled();
        for (size_t i = 0; i < std::size(pages); ++i) {
            if (pages[i].first == choice.grid)
                continue;
            HtmlReadView::COXHtmlReadViewHandler* reader = pages[i].second;
            EXPECT_EQ(reader->GetResID(), before[i].sheet) << "page " << i << " keeps its record";
            EXPECT_EQ(reader->GetRecordID(), before[i].record) << "page " << i;
            EXPECT_EQ(reader->GetReadRecord().GetValue(L"NEWSTITLE"), before[i].title) << "page " << i;
        }
    }
}

// A record page could not delete its records. 删除记录 in the grid's menu and 删除 on the tool
// bar ask first; No deletes nothing; Yes deletes the chosen records from the sheet with their
// attachments' rows and stored files (not those of a record of the same id in another sheet), and
// the grid shows the records left.
TEST_F(RecordPagesWindowTest, TheGridsMenuAndToolBarDeleteTheChosenRecordsWithTheirAttachments) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();
    const fs::path stored = m_folder.path() / "appdat" / "attachments" / "map.png";
    const fs::path other = m_folder.path() / "appdat" / "attachments" / "notice.png";
    fs::create_directories(stored.parent_path());
    for (const fs::path& file : {stored, other})
        std::ofstream(file, std::ios::binary) << "png";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        Exec(db,
             "UPDATE SYSATTACHMENT SET SAVEMODE = 0, SAVEPATH = '" + stored.string() +
                 "' WHERE ATTID = 1;"
                 "INSERT INTO SYSATTACHMENT(ATTID, SHEETID, RECORDID, ATTNAME, ATTTYPE, FILENAME, SAVEMODE, "
                 "SAVEPATH) VALUES(2, 3100, 1, '其他表单的附件', 1, 'notice.png', 0, '" +
                 other.string() +
                 "'),"
                 "(3, 3001, 2, '第二条的附件', 0, 'b.txt', 1, '')");
        sqlite3_close(db);
    }
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);
    COXBCGPToolBar* tools = ShownToolBar(2);
    ASSERT_NE(tools, nullptr);
    auto count = [&](const std::string& sql) { return Scalar(AppDbPath(), sql); };
    // The question counts the chosen records.
    auto question = [](int chosen) {
        return "您确实想要删除所有选中的记录吗？\n选中的记录：" + std::to_string(chosen) + " 条";
    };
    // The page bar above the grid counts the records.
    auto* pageText = dynamic_cast<wxStaticText*>(grid->GetParent()->FindWindow(GridListCtrl::kPageTextId));
    ASSERT_NE(pageText, nullptr);
    EXPECT_TRUE(pageText->IsShownOnScreen());
    EXPECT_TRUE(PumpUntil([&] { return pageText->GetLabel() == "1/1 (3)"; })) << pageText->GetLabel();

    // The menu on the oldest record (the last row), answered No: nothing goes.
    {
        QuestionAnswers no(false);
        Choose(grid, 2);
        PumpSettled();
        m_host.menuAnswer = L"删除记录";
        RightClickCell(grid, 2, 0);
        m_host.menuAnswer.Empty();
        ASSERT_TRUE(PumpUntil([&] { return !no.texts.empty(); })) << LogTail();
        EXPECT_EQ(no.texts[0], question(1));
    }
    PumpSettled();
    EXPECT_EQ(grid->GetNumberRows(), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM NEWS"), "3");
    EXPECT_EQ(count("SELECT COUNT(*) FROM SYSATTACHMENT"), "3");

    // Answered Yes: the record, its attachment's row and file go.
    {
        QuestionAnswers yes(true);
        m_host.menuAnswer = L"删除记录";
        RightClickCell(grid, 2, 0);
        m_host.menuAnswer.Empty();
        ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 2; })) << LogTail();
        EXPECT_EQ(yes.texts, std::vector<std::string>{question(1)});
    }
    PumpSettled();
    EXPECT_EQ(RowShowing(grid, wxString::FromUTF8("城市绿道年底全线贯通")), -1);
    EXPECT_EQ(pageText->GetLabel(), "1/1 (2)");
    EXPECT_EQ(count("SELECT COUNT(*) FROM NEWS WHERE RECID = 1"), "0");
    EXPECT_EQ(count("SELECT GROUP_CONCAT(ATTID) FROM SYSATTACHMENT"), "2,3") << LogTail();
    EXPECT_FALSE(fs::exists(stored));
    EXPECT_TRUE(fs::exists(other)) << "another sheet's attachment stays";
    // The read view leaves the deleted record for the row that took its place.
    HtmlReadView::COXHtmlReadView* view = FindAnyWindow<HtmlReadView::COXHtmlReadView>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return view->GetHandler()->GetRecordID() == 2; }))
        << "shown: " << view->GetHandler()->GetRecordID();

    // The tool bar's 删除 on the first two rows chosen.
    wxAuiToolBarItem* remove = ToolItem(tools, wxString::FromUTF8("删除"));
    ASSERT_NE(remove, nullptr);
    ClickCell(grid, 0, 0);
    grid->SelectRow(1, true);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetSelectedRows().size() == 2u; }));
    {
        QuestionAnswers yes(true);
        ClickTool(tools, remove);
        ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 0; })) << LogTail();
        EXPECT_EQ(yes.texts, std::vector<std::string>{question(2)});
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM NEWS"), "0");
    EXPECT_EQ(count("SELECT GROUP_CONCAT(ATTID) FROM SYSATTACHMENT"), "2") << LogTail();
    // No row is left to take their place: the read view shows no record.
    EXPECT_TRUE(PumpUntil([&] { return view->GetHandler()->GetRecordID() == 0; }))
        << "shown: " << view->GetHandler()->GetRecordID();
    EXPECT_TRUE(view->GetHandler()->GetReadRecord().GetValue(L"NEWSTITLE").IsEmpty());
    Screenshot(main, L"records-deleted.png");
}

// A right click on the grid's last row kept the row chosen before (the first): 删除记录 deleted that
// one, and the record the user pointed at stayed in the grid and in the read view. A right click
// on a row that is not chosen chooses it first, as a click does; one inside the chosen rows keeps
// them. The Delete key, which did nothing, deletes the chosen records after asking.
TEST_F(RecordPagesWindowTest, TheMenuOfARightClickedRowActsOnThatRow) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);
    HtmlReadView::COXHtmlReadViewHandler* reader = ReaderOf(grid);
    ASSERT_NE(reader, nullptr);
    Choose(grid, 0);
    ASSERT_TRUE(PumpUntil([&] { return reader->GetRecordID() == 3; }));

    // Right-clicked, the last row is chosen and read before its menu shows.
    {
        QuestionAnswers yes(true);
        m_host.menuAnswer = L"删除记录";
        RightClickCell(grid, 2, 0);
        m_host.menuAnswer.Empty();
        ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 2; })) << LogTail();
    }
    EXPECT_EQ(StoredTitle(1), "") << "the row pointed at is deleted";
    EXPECT_EQ(StoredTitle(3), "图书馆延长夜间开放时间") << "the row chosen before stays";
    EXPECT_EQ(RowShowing(grid, wxString::FromUTF8("城市绿道年底全线贯通")), -1);
    EXPECT_TRUE(PumpUntil([&] { return reader->GetRecordID() == 2; })) << "shown: " << reader->GetRecordID();
    EXPECT_TRUE(grid->IsInSelection(1, 0)) << "the row taking its place shows chosen";

    // Inside two chosen rows a right click keeps both.
    ClickCell(grid, 0, 0);
    grid->SelectRow(1, true);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetSelectedRows().size() == 2u; }));
    m_host.menuAnswer = L"(closed without a choice)";
    RightClickCell(grid, 1, 0);
    m_host.menuAnswer.Empty();
    PumpSettled();
    EXPECT_EQ(grid->GetSelectedRows().size(), 2u);

    // The Delete key deletes the chosen record too, after asking.
    Choose(grid, 0);
    PumpSettled();
    {
        QuestionAnswers yes(true);
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_DELETE;
        key.SetEventObject(grid->GetGridWindow());
        grid->GetGridWindow()->GetEventHandler()->ProcessEvent(key);
        ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 1; })) << LogTail();
        EXPECT_EQ(yes.texts, std::vector<std::string>{"您确实想要删除所有选中的记录吗？\n选中的记录：1 条"});
    }
    EXPECT_EQ(StoredTitle(3), "");
}

// F5 in a record grid did nothing: a record stored meanwhile (by another client or a tool) showed
// only once the page was opened again. F5 reads the grid's records again.
TEST_F(RecordPagesWindowTest, F5ReadsTheGridsRecordsAgain) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetNumberRows(), 3);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
    Exec(db,
         "INSERT INTO NEWS(RECID, NEWSTITLE, SHEETID, ATTFILECOUNT) VALUES(40, 'Stored meanwhile', 3001, 0)");
    sqlite3_close(db);
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_F5;
    key.SetEventObject(grid->GetGridWindow());
    grid->GetGridWindow()->GetEventHandler()->ProcessEvent(key);
    EXPECT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 4; })) << LogTail();
    EXPECT_EQ(grid->GetCellValue(0, 0), "Stored meanwhile");
}

// The grid read again (F5, as its timer does on a client of the communication server) showed a
// record another client had changed with its new title while the read view under it kept the old
// title and text; one another client had deleted stayed in the read view. The read view reads its
// record again with the grid and follows.
TEST_F(RecordPagesWindowTest, TheReadViewFollowsWhatTheGridReadsAgain) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);
    HtmlReadView::COXHtmlReadViewHandler* reader = ReaderOf(grid);
    ASSERT_NE(reader, nullptr) << DescribeWindows();
    auto readAgain = [&] {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_F5;
        key.SetEventObject(grid->GetGridWindow());
        grid->GetGridWindow()->GetEventHandler()->ProcessEvent(key);
    };
    auto stored = [&](const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        Exec(db, sql);
        sqlite3_close(db);
    };

    const wxString second = wxString::FromUTF8("春季农产品价格平稳");
    Choose(grid, RowShowing(grid, second));
    ASSERT_TRUE(PumpUntil([&] { return reader->GetRecordID() == 2; })) << reader->GetRecordID();

    stored(
        "UPDATE NEWS SET NEWSTITLE = '春季农产品价格小幅上涨', NEWSCONTENT = '另一客户端改过的正文。' "
        "WHERE RECID = 2");
    readAgain();
    EXPECT_TRUE(PumpUntil([&] {
        return RowShowing(grid, wxString::FromUTF8("春季农产品价格小幅上涨")) >= 0;
    })) << LogTail();
    EXPECT_TRUE(PumpUntil([&] {
        return reader->GetReadRecord().GetValue(L"NEWSTITLE") == CString::FromUtf8("春季农产品价格小幅上涨");
    })) << "the read view kept the old title";
    EXPECT_EQ(reader->GetReadRecord().GetValue(L"NEWSCONTENT"), CString::FromUtf8("另一客户端改过的正文。"));
    EXPECT_NE(reader->GetPage().Find(CString::FromUtf8("另一客户端改过的正文。")), -1);
    EXPECT_EQ(reader->GetRecordID(), 2);

    stored("DELETE FROM NEWS WHERE RECID = 2");
    readAgain();
    EXPECT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 2; })) << LogTail();
    EXPECT_TRUE(PumpUntil([&] { return reader->GetRecordID() != 2; }))
        << "the read view still shows the deleted record";
    EXPECT_EQ(reader->GetPage().Find(CString::FromUtf8("另一客户端改过的正文。")), -1);
}

// With two pages open on one sheet (the sheet's node and 数据's 新闻记录), a record deleted in one
// page's grid stayed in the other page's grid and read view, and a title saved from one page's
// card kept its old text in the other. The other page's grid reads its rows again, and its read
// view leaves the record it showed once that is deleted and shows the saved title once saved.
TEST_F(RecordPagesWindowTest, TheOtherPageOfTheSheetFollowsADeleteAndAnEdit) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();
    GridListCtrl::COXGridListCtrl* news = OpenNewsRecords();
    ASSERT_NE(news, nullptr);
    main->GetHandler()->HanlderActInstIDs(L"3003", nullptr);
    GridListCtrl::COXGridListCtrl* other = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        other = FindAnyWindow<GridListCtrl::COXGridListCtrl>([&](GridListCtrl::COXGridListCtrl* grid) {
            return grid != news && RowShowing(grid, wxString::FromUTF8("城市绿道年底全线贯通")) >= 0;
        });
        return other != nullptr;
    })) << DescribeWindows();
    HtmlReadView::COXHtmlReadViewHandler* reader = ReaderOf(other);
    ASSERT_NE(reader, nullptr) << DescribeWindows();
    ASSERT_NE(reader, ReaderOf(news));

    // The other page reads the oldest record; the sheet's page deletes it.
    const wxString oldest = wxString::FromUTF8("城市绿道年底全线贯通");
    Choose(other, RowShowing(other, oldest));
    ASSERT_TRUE(PumpUntil([&] { return reader->GetRecordID() == 1; })) << reader->GetRecordID();
    {
        QuestionAnswers yes(true);
        Choose(news, RowShowing(news, oldest));
        PumpSettled();
        m_host.menuAnswer = L"删除记录";
        RightClickCell(news, RowShowing(news, oldest), 0);
        m_host.menuAnswer.Empty();
        ASSERT_TRUE(PumpUntil([&] { return news->GetNumberRows() == 2; })) << LogTail();
    }
    EXPECT_TRUE(PumpUntil([&] { return other->GetNumberRows() == 2 && RowShowing(other, oldest) < 0; }))
        << "the other page's grid still shows the deleted record";
    EXPECT_TRUE(PumpUntil([&] { return reader->GetRecordID() != 1; }));
    EXPECT_NE(reader->GetReadRecord().GetValue(L"NEWSTITLE"), CString::FromUtf8("城市绿道年底全线贯通"));

    // The other page reads the second record; the sheet's page saves a new title from its card.
    const wxString second = wxString::FromUTF8("春季农产品价格平稳");
    Choose(other, RowShowing(other, second));
    ASSERT_TRUE(PumpUntil([&] { return reader->GetRecordID() == 2; })) << reader->GetRecordID();
    DoubleClickRow(news, RowShowing(news, second));
    wxTextCtrl* title = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (title = FindEditShowing(second)) != nullptr; }));
    wxWindow* card = wxGetTopLevelParent(title);
    Retype(title, wxString::FromUTF8("春季农产品价格小幅上涨"));
    Click(FindButton(card, wxString::FromUTF8("保存")));
    ASSERT_EQ(StoredTitle(2), "春季农产品价格小幅上涨");
    EXPECT_TRUE(PumpUntil([&] {
        return RowShowing(other, wxString::FromUTF8("春季农产品价格小幅上涨")) >= 0;
    })) << "the other page's grid shows the saved title";
    EXPECT_TRUE(PumpUntil([&] {
        return reader->GetReadRecord().GetValue(L"NEWSTITLE") == CString::FromUtf8("春季农产品价格小幅上涨");
    })) << "the other page's read view shows the saved title";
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
    // The grid is the page: once an empty half stood beside it. Its state reads as a word.
    wxWindow* tab = grid;
    while (tab->GetParent() && !dynamic_cast<MultTabPage::COXMPageTabedView*>(tab->GetParent()))
        tab = tab->GetParent();
    ASSERT_NE(tab->GetParent(), nullptr) << "the grid lies in a tab of its page";
    EXPECT_GE(grid->GetSize().x * 10, tab->GetClientSize().x * 9)
        << grid->GetSize().x << " of " << tab->GetClientSize().x;
    int state = -1;
    for (int col = 0; col < grid->GetNumberCols(); ++col)
        if (grid->GetColLabelValue(col) == wxString::FromUTF8("状态"))
            state = col;
    ASSERT_GE(state, 0);
    EXPECT_EQ(grid->GetCellValue(0, state), wxString::FromUTF8("已下载"));
    // The record page's tool bar acts on chosen records: on this page each button did nothing.
    PumpSettled();
    EXPECT_EQ(FindAnyWindow<COXBCGPToolBar>(
                  [](COXBCGPToolBar* bar) { return bar->GetToolBarID() == 2 && bar->IsShownOnScreen(); }),
              nullptr)
        << "no record tool bar on the attachment page";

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
    // Its 状态 reads as the grid's word, not the stored code ("1").
    auto* shownState = FindAnyWindow<wxChoice>(
        [](wxChoice* list) { return list->FindString(wxString::FromUTF8("未下载")) != wxNOT_FOUND; });
    ASSERT_NE(shownState, nullptr) << DescribeWindows();
    EXPECT_EQ(shownState->GetStringSelection(), wxString::FromUTF8("已下载"));
    EXPECT_FALSE(shownState->IsEnabled()) << "the state is the downloader's to set";
    Screenshot(wxGetTopLevelParent(grid), L"attachments-grid.png");
}

// The attachment page showed the newest 50 attachments with no count and no way to the older ones
// but the mouse wheel. Its page bar counts them and its buttons reach every page, the last one
// holding the rest.
TEST_F(RecordPagesWindowTest, TheAttachmentPagesBarReachesEveryPage) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        Exec(db,
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
             "INSERT INTO SYSATTACHMENT(ATTID, SHEETID, RECORDID, ATTNAME, ATTTYPE, FILENAME, FILEURL, "
             "DOWNLOADFLAG) SELECT i, 3001, i, 'att' || i, 1, 'f' || i || '.png', "
             "'http://127.0.0.1/f' || i || '.png', 1 FROM n");
        sqlite3_close(db);
    }
    NaveTreeCtrl::COXNaveTreeCtrl* tree = OpenTree();
    ASSERT_NE(tree, nullptr);
    int attachments = Child(tree, 0, L"附件");
    ASSERT_NE(attachments, 0);
    tree->SelectItem(attachments);
    GridListCtrl::COXGridListCtrl* grid = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (grid = FindGridShowing("att120")) != nullptr; }))
        << DescribeWindows();
    auto* pageText = dynamic_cast<wxStaticText*>(grid->GetParent()->FindWindow(GridListCtrl::kPageTextId));
    ASSERT_NE(pageText, nullptr) << "the attachment grid has its page bar";
    EXPECT_TRUE(pageText->IsShownOnScreen());
    EXPECT_TRUE(PumpUntil([&] { return pageText->GetLabel() == "1/3 (120)"; })) << pageText->GetLabel();

    // Each button, the page it shows: its label, its row count and its first and last names.
    struct Step {
        int button;
        const char* label;
        int rows;
        const char* first;
        const char* last;
    };
    const Step steps[] = {
        {GridListCtrl::kPageLastId, "3/3 (120)", 20, "att20", "att1"},
        {GridListCtrl::kPagePrevId, "2/3 (120)", 50, "att70", "att21"},
        {GridListCtrl::kPageNextId, "3/3 (120)", 20, "att20", "att1"},
        {GridListCtrl::kPageNextId, "3/3 (120)", 20, "att20", "att1"},
        {GridListCtrl::kPageFirstId, "1/3 (120)", 50, "att120", "att71"},
        {GridListCtrl::kPagePrevId, "1/3 (120)", 50, "att120", "att71"},
    };
    int name = -1;
    for (int col = 0; col < grid->GetNumberCols(); ++col)
        if (grid->GetColLabelValue(col) == wxString::FromUTF8("名称"))
            name = col;
    ASSERT_GE(name, 0);
    for (const Step& step : steps) {
        auto* button = dynamic_cast<wxButton*>(grid->GetParent()->FindWindow(step.button));
        ASSERT_NE(button, nullptr) << step.label;
        wxCommandEvent click(wxEVT_BUTTON, step.button);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        EXPECT_TRUE(PumpUntil([&] {
            return pageText->GetLabel() == step.label && grid->GetNumberRows() == step.rows &&
                   grid->GetCellValue(0, name) == step.first;
        })) << step.label
            << ": " << pageText->GetLabel() << ", " << grid->GetNumberRows() << " rows";
        PumpSettled();
        ASSERT_EQ(grid->GetNumberRows(), step.rows) << step.label;
        EXPECT_EQ(grid->GetCellValue(0, name), step.first) << step.label;
        EXPECT_EQ(grid->GetCellValue(step.rows - 1, name), step.last) << step.label;
    }
}

// The record grid's popup menu once did nothing: the chosen command reached the grid as WM_COMMAND,
// which the grid never handled. Each item, chosen after a real right click, opens what it names.
TEST_F(RecordPagesWindowTest, EveryItemOfTheGridsMenuOpensWhatItNames) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);
    OpenedLog log(m_host);
    for (const RecordGridMenuItem& row : kRecordGridMenu) {
        SCOPED_TRACE(row.item);
        Choose(grid, 0);
        PumpSettled();
        log.Begin();
        m_host.menuAnswer = CString::FromUtf8(row.item);
        m_host.menuShown.clear();
        RightClickCell(grid, 0, 0);
        const std::string opened = log.Opened();
        ASSERT_FALSE(m_host.menuShown.empty()) << "the right click shows the grid's menu";
        if (&row == kRecordGridMenu) {
            // Only items that open something: the in-place windows have no place from a menu.
            for (const char* dead : {"编辑正文", "列表设置"})
                EXPECT_EQ(
                    std::count(m_host.menuShown.begin(), m_host.menuShown.end(), CString::FromUtf8(dead)), 0)
                    << dead;
        }
        EXPECT_FALSE(opened.empty()) << "nothing opened";
        EXPECT_NE(opened.find(row.opens), std::string::npos) << opened;
    }
    m_host.menuAnswer.Empty();
}

// 数据's items act on the records chosen last in a record list: chosen before any was, they showed
// an empty error box (the exports and the import), named no sheet ("不存在采集表单") or did nothing.
TEST_F(RecordPagesWindowTest, TheDataMenusRecordItemsSaySoBeforeAnyRecordIsChosen) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();
    OpenedLog log(m_host);
    for (const char* item : {"导出到 Excel(&E)...", "导出 Word 报表(&W)...", "打包导出(&Z)...",
                             "发布记录(&P)", "重新发布(&B)", "从 Excel 导入(&I)...", "查看当前记录(&V)..."}) {
        SCOPED_TRACE(item);
        log.Begin();
        RunMenu(main, "数据(&D)", item);
        EXPECT_EQ(log.Opened(), "box:请先在记录列表中选中记录 | ");
    }
}

// The save questions of the exports offered no name, so every export began with typing one: each
// offers the sheet's name and today's date with its own extension.
TEST_F(RecordPagesWindowTest, TheExportsOfferTheSheetsNameAndTodaysDate) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);
    const CString today = COleDateTime::GetCurrentTime().Format(L"%Y-%m-%d");
    const struct {
        const char* item;
        const wchar_t* extension;
    } exports[] = {{"导出到 Excel", L".xlsx"}, {"导出 Word 报表", L".docx"}, {"打包导出", L".zip"}};
    OpenedLog log(m_host);
    for (const auto& each : exports) {
        SCOPED_TRACE(each.item);
        Choose(grid, 0);
        PumpSettled();
        log.Begin();
        m_host.offered.clear();
        m_host.filters.clear();
        m_host.menuAnswer = CString::FromUtf8(each.item);
        RightClickCell(grid, 0, 0);
        m_host.menuAnswer.Empty();
        EXPECT_NE(log.Opened().find("save"), std::string::npos);
        ASSERT_EQ(m_host.offered.size(), 1u);
        EXPECT_EQ(m_host.offered[0], L"新闻-" + today + each.extension);
        // The file type chosen first is the offered name's: Word once offered ".docx" under "*.doc".
        ASSERT_EQ(m_host.filters.size(), 1u);
        CStringArray parts;
        COXStringHelper::Split(m_host.filters[0], L"|", parts);
        ASSERT_GE(parts.GetCount(), 2) << m_host.filters[0].ToUtf8().GetString();
        CString firstType = parts[1];
        firstType.TrimRight(L';');
        EXPECT_EQ(firstType, CString(L"*") + each.extension) << m_host.filters[0].ToUtf8().GetString();
    }
}

// The record tool bar's buttons have a text and no picture: a bar without labels once drew them as
// an empty strip. Each shows its text and, clicked, opens what it names (查询 the search dialog).
TEST_F(RecordPagesWindowTest, TheRecordToolBarsTextButtonsShowAndWork) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);
    COXBCGPToolBar* tools = ShownToolBar(2);
    ASSERT_NE(tools, nullptr) << "the record page shows tool bar 2; " << DescribeWindows();
    Choose(grid, 0);
    PumpSettled();
    Screenshot(main, L"record-toolbar.png");
    ClickRecordToolButtons(m_host, tools, [&] {
        Choose(grid, 0);
        PumpSettled();
    });
}

// 查询 once opened the search dialog without a form: no field to choose and Find filtered nothing.
// From the tool bar and from the grid's menu it searches the fields of the page's sheet and the
// page's grid shows only the records found, until 全部 or 显示全部 shows them all again.
TEST_F(RecordPagesWindowTest, TheSearchOfARecordPageFiltersItsOwnGrid) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);
    COXBCGPToolBar* tools = ShownToolBar(2);
    ASSERT_NE(tools, nullptr);
    struct Finder : wxModalDialogHook {
        Finder() { Register(); }
        ~Finder() override { Unregister(); }
        int Enter(wxDialog* dialog) override {
            if (dialog->GetId() != 157)
                return wxID_NONE;
            dialog->CallAfter([this, dialog] {
                auto* forms = dynamic_cast<wxChoice*>(dialog->FindWindow(1138));
                formListShown = forms && forms->IsShown();
                auto* fields = dynamic_cast<wxChoice*>(dialog->FindWindow(1139));
                const int title = fields ? fields->FindString(wxString::FromUTF8("标题")) : wxNOT_FOUND;
                opened = true;
                if (title == wxNOT_FOUND) {
                    dialog->EndModal(wxID_CANCEL);
                    return;
                }
                auto* search = static_cast<SearchRecord::COXSearchRecordDlg*>(dialog);
                search->SelectField(title);
                dynamic_cast<SearchRecord::COXStaticRefEdit*>(dialog->FindWindow(1058))
                    ->SetText(CString::FromUtf8(value.c_str()));
                for (int id : {4026, static_cast<int>(wxID_OK)}) {
                    wxCommandEvent click(wxEVT_BUTTON, id);
                    click.SetEventObject(dialog->FindWindow(id));
                    dialog->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
                }
                if (dialog->IsModal())
                    dialog->EndModal(wxID_CANCEL);
            });
            return wxID_NONE;
        }
        void Exit(wxDialog*) override {}
        std::string value;
        bool opened = false;
        bool formListShown = true;
    } finder;
    auto shown = [&] {
        std::string titles;
        for (int row = 0; row < grid->GetNumberRows(); ++row)
            titles += (row ? "|" : "") + std::string(grid->GetCellValue(row, 0).utf8_str());
        return titles;
    };
    struct Way {
        const char* name;
        const char* value;
        const char* found;
    } ways[] = {{"tool bar", "城市绿道年底全线贯通", "城市绿道年底全线贯通"},
                {"grid menu", "春季农产品价格平稳", "春季农产品价格平稳"}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        finder.value = way.value;
        finder.opened = false;
        if (&way == ways) {
            wxAuiToolBarItem* item = ToolItem(tools, wxString::FromUTF8("查询"));
            ASSERT_NE(item, nullptr);
            ClickTool(tools, item);
        } else {
            m_host.menuAnswer = L"高级查询";
            RightClickCell(grid, 0, 0);
            m_host.menuAnswer.Empty();
        }
        ASSERT_TRUE(PumpUntil([&] { return finder.opened; })) << LogTail();
        EXPECT_FALSE(finder.formListShown) << "the page's sheet is the form searched";
        EXPECT_TRUE(PumpUntil([&] { return shown() == way.found; })) << shown();
        // Only closing the page once dropped a search: 全部 and 显示全部 show every record again.
        if (&way == ways) {
            wxAuiToolBarItem* item = ToolItem(tools, wxString::FromUTF8("全部"));
            ASSERT_NE(item, nullptr);
            ClickTool(tools, item);
        } else {
            m_host.menuAnswer = L"显示全部";
            RightClickCell(grid, 0, 0);
            m_host.menuAnswer.Empty();
        }
        EXPECT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 3; })) << shown();
    }
}

// An export of chosen ids once took the one row a click had chosen, silently, into a file named as
// typed: Ctrl+A chooses every row, a click alone proposes every record, the typed name gets
// ".xlsx", and the end says how many records went to which file.
TEST_F(RecordPagesWindowTest, CtrlAAndAnExportOfEveryRowToAWorkbook) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);
    ExportAnswers answers;
    auto exportTo = [&](const char* name) {
        m_host.saveAnswer = CString::FromUtf8((m_folder.path() / name).string().c_str());
        m_host.menuAnswer = L"导出到 Excel";
        RightClickCell(grid, 0, 0);
        m_host.menuAnswer.Empty();
    };

    // A plain click chooses one row: every record is proposed.
    ClickCell(grid, 1, 0);
    exportTo("clicked");
    ASSERT_TRUE(PumpUntil([&] { return !answers.boxes.empty(); })) << LogTail();
    ASSERT_EQ(answers.choices.size(), 1u);
    EXPECT_EQ(answers.choices[0], 1) << "every record proposed after a plain click";
    const fs::path clicked = m_folder.path() / "clicked.xlsx";
    EXPECT_EQ(answers.boxes[0], "已导出3条记录到文件:" + clicked.string());

    // Ctrl+A chooses every row shown; the export takes them.
    ClickCell(grid, 0, 0);
    wxUIActionSimulator keys;
    keys.Char('A', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetSelectedRows().size() == 3u; }))
        << "rows chosen: " << grid->GetSelectedRows().size();
    Screenshot(wxGetTopLevelParent(grid), L"records-all-chosen.png");
    exportTo("all");
    ASSERT_TRUE(PumpUntil([&] { return answers.boxes.size() == 2u; })) << LogTail();
    ASSERT_EQ(answers.choices.size(), 2u);
    EXPECT_EQ(answers.choices[1], 0) << "the chosen rows proposed";
    EXPECT_EQ(answers.chosenText[1], "选中的记录(3条)");
    const fs::path workbook = m_folder.path() / "all.xlsx";
    EXPECT_EQ(answers.boxes[1], "已导出3条记录到文件:" + workbook.string());
    const fs::path csvDir = m_folder.path() / "csv";
    ASSERT_TRUE(SofficeConvert(workbook, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true", csvDir,
                               m_folder.path() / "profile"));
    const std::string csv = FileText(csvDir / "all.csv");
    for (const char* title : {"城市绿道年底全线贯通", "春季农产品价格平稳", "图书馆延长夜间开放时间"})
        EXPECT_NE(csv.find(title), std::string::npos) << title << " in\n" << csv.substr(0, 600);
}

// Tool bar 2's Excel ran its act instance in the record page's own context, which holds no chosen
// rows: the export dialog offered none of the rows chosen in the grid. It offers them, as the
// grid's menu does, and exports them.
TEST_F(RecordPagesWindowTest, TheToolBarsExcelExportsTheRowsChosenInTheGrid) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);
    COXBCGPToolBar* tools = ShownToolBar(2);
    ASSERT_NE(tools, nullptr) << DescribeWindows();
    wxAuiToolBarItem* excel = ToolItem(tools, "Excel");
    ASSERT_NE(excel, nullptr);

    // The first and the last row chosen: a click, then a second row added to the choice.
    ClickCell(grid, 0, 0);
    grid->SelectRow(2, true);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetSelectedRows().size() == 2u; }));
    ExportAnswers answers;
    m_host.saveAnswer = CString::FromUtf8((m_folder.path() / "chosen").string().c_str());
    ClickTool(tools, excel);
    ASSERT_TRUE(PumpUntil([&] { return !answers.boxes.empty(); })) << LogTail();
    ASSERT_EQ(answers.choices.size(), 1u);
    EXPECT_EQ(answers.chosenText[0], "选中的记录(2条)");
    EXPECT_EQ(answers.choices[0], 0) << "the chosen rows proposed";
    const fs::path workbook = m_folder.path() / "chosen.xlsx";
    EXPECT_EQ(answers.boxes[0], "已导出2条记录到文件:" + workbook.string());
}

// 全部记录 while the grid showed a search exported the whole sheet: tool bar 2's Excel offers every
// record the search found, and exports those.
TEST_F(RecordPagesWindowTest, TheToolBarsExcelOfASearchExportsTheRecordsFound) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);
    COXBCGPToolBar* tools = ShownToolBar(2);
    ASSERT_NE(tools, nullptr) << DescribeWindows();
    wxAuiToolBarItem* excel = ToolItem(tools, "Excel");
    ASSERT_NE(excel, nullptr);
    ASSERT_NE(grid->GetHandler(), nullptr);
    GridListCtrl::CBoundSql search(L"NEWSTITLE<>?");
    search.values.Add(L"春季农产品价格平稳");
    grid->GetHandler()->LoadGridListRecords(search, 0);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 2; })) << LogTail();
    ClickCell(grid, 0, 0);
    ExportAnswers answers;
    m_host.saveAnswer = CString::FromUtf8((m_folder.path() / "found").string().c_str());
    ClickTool(tools, excel);
    ASSERT_TRUE(PumpUntil([&] { return !answers.boxes.empty(); })) << LogTail();
    ASSERT_EQ(answers.choices.size(), 1u);
    EXPECT_EQ(answers.allText[0], "查询到的全部记录");
    EXPECT_EQ(answers.choices[0], 1) << "every record found proposed over the one clicked";
    const fs::path workbook = m_folder.path() / "found.xlsx";
    EXPECT_EQ(answers.boxes[0], "已导出2条记录到文件:" + workbook.string());
}

// 发布 on the record page's tool bar posts the chosen records to the receiver. The shipped sheet
// keeps a record's channel as its id, and "CateName" went out empty instead of the channel's name;
// a record without a publish mark was left unsent with "已发布0条记录" as the only word.
TEST_F(RecordPagesWindowTest, TheToolBarsPublishPostsTheChosenRecordsWithTheirChannel) {
    PublishReceiver receiver;
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    AddNewsRecords();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(AppDbPath().string().c_str(), &db), SQLITE_OK);
        Exec(db,
             "INSERT INTO SYSITEMINFO(ITEMID, PARENTID, ITEMNAME, SHEETID) VALUES(900, 0, '本地 & 要闻', "
             "3001);"
             "UPDATE NEWS SET ITEMID = 900, PUBRECDID = 0;"
             "UPDATE NEWS SET PUBRECDID = NULL WHERE RECID = 3");
        sqlite3_close(db);
    }
    m_app->SetAppUserParam(L"POSTPUBLISHURL", CString::FromUtf8(receiver.Url().c_str()));
    GridListCtrl::COXGridListCtrl* grid = OpenNewsRecords();
    ASSERT_NE(grid, nullptr);
    COXBCGPToolBar* tools = ShownToolBar(2);
    ASSERT_NE(tools, nullptr) << DescribeWindows();
    wxAuiToolBarItem* publish = ToolItem(tools, wxString::FromUTF8("发布"));
    ASSERT_NE(publish, nullptr);
    ClickCell(grid, 0, 0);
    wxUIActionSimulator keys;
    keys.Char('A', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetSelectedRows().size() == 3u; }))
        << "rows chosen: " << grid->GetSelectedRows().size();
    ExportAnswers answers;
    ClickTool(tools, publish);
    ASSERT_TRUE(PumpUntil([&] { return !answers.boxes.empty(); })) << LogTail();
    EXPECT_EQ(answers.boxes[0],
              "已发布2条记录到" + receiver.Url() + "\n1条记录没有发布编号(PUBRECDID为空),未发送");
    std::set<std::string> titles;
    for (const httplib::Params& form : receiver.Forms()) {
        auto value = [&](const char* name) {
            auto found = form.find(name);
            return found == form.end() ? std::string("(none)") : found->second;
        };
        titles.insert(value("Title"));
        EXPECT_EQ(value("CateName"), "本地 & 要闻") << value("Title");
        EXPECT_EQ(value("Source"), "本地新闻网");
    }
    EXPECT_EQ(titles, (std::set<std::string>{"城市绿道年底全线贯通", "春季农产品价格平稳"}));
    EXPECT_EQ(Scalar(AppDbPath(),
                     "SELECT group_concat(RECID || ':' || ifnull(PUBRECDID, ''), ';') FROM "
                     "(SELECT RECID, PUBRECDID FROM NEWS ORDER BY RECID)"),
              "1:1;2:2;3:")
        << "each record sent is marked with its id";
}

// 修改密码 showed three edit boxes without a word: each has its label on its left.
TEST_F(RecordPagesWindowTest, ThePasswordCardLabelsItsFields) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    bool checked = false;
    DriveDialog drive([](wxDialog* dialog) { return dialog->GetTitle() == wxString::FromUTF8("修改密码"); },
                      [&](wxDialog* dialog) {
                          std::vector<wxTextCtrl*> edits;
                          std::vector<wxWindow*> labels;
                          Walk(dialog, [&](wxWindow* window) {
                              if (auto* edit = dynamic_cast<wxTextCtrl*>(window); edit && edit->IsShown())
                                  edits.push_back(edit);
                              if (!dynamic_cast<wxTextCtrl*>(window) && window != dialog &&
                                  window->IsShown() && !window->GetLabel().empty())
                                  labels.push_back(window);
                          });
                          ASSERT_EQ(edits.size(), 3u);
                          const char* words[] = {"原密码:", "新密码:", "确认新密码:"};
                          for (size_t i = 0; i < edits.size(); ++i) {
                              SCOPED_TRACE(words[i]);
                              const wxRect edit = edits[i]->GetRect();
                              wxWindow* found = nullptr;
                              for (wxWindow* label : labels)
                                  if (label->GetLabel() == wxString::FromUTF8(words[i]))
                                      found = label;
                              ASSERT_NE(found, nullptr);
                              const wxRect label = found->GetRect();
                              EXPECT_LE(label.GetRight(), edit.x) << "left of its box";
                              EXPECT_LT(std::abs(label.y + label.height / 2 - (edit.y + edit.height / 2)),
                                        edit.height);
                          }
                          Screenshot(dialog, L"change-password.png");
                          checked = true;
                      });
    wxMenuBar* bar = main->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    const int id = bar->FindMenuItem(wxString::FromUTF8("文件(&F)"), wxString::FromUTF8("修改密码(&P)..."));
    ASSERT_NE(id, wxNOT_FOUND);
    wxCommandEvent click(wxEVT_MENU, id);
    click.SetEventObject(main);
    main->GetEventHandler()->ProcessEvent(click);
    ASSERT_TRUE(PumpUntil([&] { return drive.done; })) << DescribeWindows();
    EXPECT_TRUE(checked);
}

// The main window once opened at 1024x720 on any screen, with wx's and GTK's own buttons in English
// beside the Chinese texts: it takes most of the screen and keeps the size the user leaves it at,
// and the toolkit's own words are Chinese.
TEST_F(RecordPagesWindowTest, TheMainWindowFillsTheScreenKeepsItsSizeAndSpeaksChinese) {
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    const wxRect screen = wxDisplay(0u).GetClientArea();
    EXPECT_GE(main->GetSize().x, screen.width * 8 / 10);
    EXPECT_GE(main->GetSize().y, screen.height * 8 / 10);
    EXPECT_EQ(wxGetStockLabel(wxID_CANCEL, wxSTOCK_NOFLAGS), wxString::FromUTF8("取消"));
    EXPECT_EQ(wxString::FromUTF8(dgettext("gtk30", "_Cancel")), wxString::FromUTF8("取消(_C)"));

    main->SetSize(900, 650);
    PumpSettled();
    HWND handle = m_app->GetMainWindow();
    main->CloseFrame();
    ASSERT_TRUE(PumpUntil([&] { return GetHandleWindow(handle) == nullptr; }));
    const fs::path placement = m_folder.path() / "config" / (ProgramName() + "_window.ini");
    const std::string text = FileText(placement);
    EXPECT_NE(text.find("Width=900"), std::string::npos) << text;
    EXPECT_NE(text.find("Height=650"), std::string::npos) << text;
}

}  // namespace
