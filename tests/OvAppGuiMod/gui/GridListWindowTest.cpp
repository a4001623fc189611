// The grid list windows under Xvfb: "CallCreateGridList" in place in a test frame, the grid view
// over the record list model, the page bar, the colour themes and a paged grid of 1,000,000 rows.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <tuple>

#include "GridFrameWorld.h"
#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WindowShot.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/GridListWorld.h"
#include "OvAppGuiMod/lists/GridListTable.h"
#include "OvAppGuiMod/lists/OXGridContainer.h"
#include "OvAppGuiMod/lists/OXGridListCtrl.h"
#include "OvAppGuiMod/lists/OXGridListDialog.h"
#include "OvComClient/services/IPowerClient.h"
#include "WxTestSupport.h"

using namespace GridListCtrl;

class GridListWindowTest : public GridFrameWorld {
protected:
    void SetUp() override {
        if (StartWithFrame("grid list", wxSize(720, 420)))
            PumpPending();
    }
    int CountRows(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(appDb, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        int value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return value;
    }
    static CString Cell(COXGridListCtrl* grid, int row, int col) {
        return FromWx(grid->GetCellValue(row, col));
    }
};

TEST_F(GridListWindowTest, GridInPlaceShowsTheRows) {
    AddArticles(5);
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle>"
            "<OrderByFields>ID</OrderByFields>",
            {{"TITLE", "<ColumnWidth>0</ColumnWidth>"},
             {"SECRET", "<PowerID>99</PowerID>"},
             {"WRITERID", "<ColumnWidth>5000</ColumnWidth>"},
             {"ID", "<ColumnWidth>60</ColumnWidth>"}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    ASSERT_EQ(Start(), 1);
    // The user lacks power 99 (a power client that grants everything else).
    class Powers : public CObject, public IPowerClient {
    public:
        int CheckPower(int powerId, COXObject*) override { return powerId != 99; }
    } powers;
    CObject* real = app->QueryInterface(L"GUID_SYSPOWERCLIENT");
    app->RegisterInterface(L"GUID_SYSPOWERCLIENT", &powers);
    ResetServiceCaches();

    COXGridContainer* container = CreateInFrame(101);
    ASSERT_NE(container, nullptr);
    COXGridListCtrl* grid = container->GetGridView();
    ASSERT_NE(grid, nullptr) << "style 1 gets the grid view";
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 5; }));
    ASSERT_EQ(grid->GetNumberCols(), 3) << "the column the user may not see is not there";
    EXPECT_EQ(Cell(grid, 0, 0), L"t1");
    EXPECT_EQ(Cell(grid, 4, 0), L"t5");
    EXPECT_EQ(Cell(grid, 0, 1), L"Ann");
    EXPECT_EQ(grid->GetColSize(0), 100);
    EXPECT_EQ(grid->GetColSize(1), 100);
    EXPECT_EQ(grid->GetColSize(2), 60);

    // Rows the user chose stay chosen when the grid reads its rows again.
    grid->SelectRow(1);
    grid->SelectRow(3, true);
    PumpPending();
    container->GetListHandler()->ActInvoke(L"CallRefreshDBGridRecords", L"");
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 5; }));
    EXPECT_FALSE(grid->IsInSelection(0, 0));
    EXPECT_TRUE(grid->IsInSelection(1, 0));
    EXPECT_TRUE(grid->IsInSelection(3, 0));
    app->RegisterInterface(L"GUID_SYSPOWERCLIENT", real);
    ResetServiceCaches();
}

// A list opened on its own (the 系统 pages) came as a 560 by 320 dialog whatever the window under
// it, showing a few rows of a long list: it takes two thirds of the main window now.
TEST_F(GridListWindowTest, AListOpenedOnItsOwnTakesRoomOverTheMainWindow) {
    AddArticles(5);
    AddGrid(1, "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle>", {{"TITLE", ""}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID>");
    ASSERT_EQ(Start(), 1);
    struct Case {
        wxSize main;
        wxSize shown;
    } cases[] = {{wxSize(1200, 840), wxSize(800, 560)}, {wxSize(600, 300), wxSize(560, 320)}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.main.x);
        frame->SetSize(row.main);
        PumpPending();
        app->ActInvoke(101, ContextOf(101));
        PumpPending();
        GridListCtrl::COXGridListDialog* dialog = nullptr;
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* list = dynamic_cast<GridListCtrl::COXGridListDialog*>(top); list && list->IsShown())
                dialog = list;
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetSize(), row.shown);
        dialog->Destroy();
        PumpPending();
    }
}

TEST_F(GridListWindowTest, PageBarAndThemes) {
    AddArticles(5);
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle><ShowAsPage>1</"
            "ShowAsPage><PageSize>2</PageSize>"
            "<EnableTheme>1</EnableTheme><ColorTheme>2</ColorTheme><ShowMiniToolBar>1</ShowMiniToolBar>"
            "<OrderByFields>ID</OrderByFields>",
            {{"TITLE", "<ColumnWidth>200</ColumnWidth>"}, {"WRITERID", ""}, {"ID", ""}});
    AddGrid(
        2,
        "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle><EnableTheme>1</EnableTheme>"
        "<ColorTheme>1</ColorTheme><ShowMiniToolBar>1</ShowMiniToolBar><OrderByFields>ID</OrderByFields>",
        {{"TITLE", "<ColumnWidth>200</ColumnWidth><FieldTitle>Title</FieldTitle>"},
         {"WRITERID", "<ColumnWidth>160</ColumnWidth><FieldTitle>Writer</FieldTitle>"},
         {"STATE", "<FieldTitle>State</FieldTitle><ColumnAlign>1</ColumnAlign>"},
         {"ID", "<FieldTitle>Record</FieldTitle><ColumnAlign>2</ColumnAlign>"}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    AddActInst(102, 7, "<DBGRIDID>2</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    ASSERT_EQ(Start(), 1);
    COXGridContainer* container = CreateInFrame(101);
    ASSERT_NE(container, nullptr);
    COXGridListCtrl* grid = container->GetGridView();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 2; }));
    EXPECT_EQ(Cell(grid, 0, 0), L"t1");
    // The page bar's next button shows page 2.
    auto* next = dynamic_cast<wxButton*>(container->FindWindow(kPageNextId));
    ASSERT_NE(next, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, kPageNextId);
    click.SetEventObject(next);
    next->GetEventHandler()->ProcessEvent(click);
    ASSERT_TRUE(PumpUntil([&] { return Cell(grid, 0, 0) == L"t3"; }));
    EXPECT_EQ(container->GetMiniToolValues().GetValue(L"PAGENO"), L"2");
    // Theme 2 colours the even rows.
    wxGridCellAttr* even = grid->GetTable()->GetAttrProvider()->GetAttr(0, 0, wxGridCellAttr::Any);
    ASSERT_NE(even, nullptr);
    EXPECT_EQ(even->GetBackgroundColour(), wxColour(238, 238, 238));
    even->DecRef();

    // Theme 1, for a person to look at.
    container->Destroy();
    COXGridContainer* shown = CreateInFrame(102);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return shown->GetGridView()->GetNumberRows() == 5; }));
    frame->Layout();
    PumpPending();
    const char* source = std::getenv("ORVO_SOURCE_DIR");
    std::string shot = source ? std::string(source) + "/docs/screenshots/grid-list.png"
                              : (m_folder.path() / "grid-list.png").string();
    EXPECT_TRUE(SaveWindowPng(frame, CString::FromUtf8(shot.c_str())));
}

// A page that could not be read (a remote client's server gone) put its reason into the one-line
// page bar as the transport wrote it, line breaks and all, in the room the page count had left:
// the user saw "通信服务" of it. The bar shows the reason on one line, whole, after a page count.
TEST_F(GridListWindowTest, ThePageBarShowsAReadFailureOnOneLineWhole) {
    AddArticles(5);
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle><ShowAsPage>1</"
            "ShowAsPage><PageSize>2</PageSize><ShowMiniToolBar>1</ShowMiniToolBar><OrderByFields>ID</"
            "OrderByFields>",
            {{"TITLE", ""}, {"ID", ""}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    ASSERT_EQ(Start(), 1);
    COXGridContainer* container = CreateInFrame(101);
    ASSERT_NE(container, nullptr);
    frame->Layout();
    auto* text = dynamic_cast<wxStaticText*>(container->FindWindow(kPageTextId));
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return text->GetLabel() == "1/3 (5)"; })) << text->GetLabel();
    PumpPending();
    const int oneLine = text->GetSize().y;

    // The table gone, the next page fails with the service's reason.
    Sql(appDb, "ALTER TABLE ARTICLE RENAME TO ARTICLE_GONE");
    auto* next = dynamic_cast<wxButton*>(container->FindWindow(kPageNextId));
    ASSERT_NE(next, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, kPageNextId);
    click.SetEventObject(next);
    next->GetEventHandler()->ProcessEvent(click);
    ASSERT_TRUE(PumpUntil([&] { return container->GetMiniToolValues().GetValue(L"READERROR") == L"1"; }));
    PumpPending();
    EXPECT_NE(text->GetLabel().Find("ARTICLE"), wxNOT_FOUND) << text->GetLabel();

    // A reason with a line break, as the transport words a refused connection.
    COXObject values = container->GetMiniToolValues();
    values.SetAt(L"READERRORTEXT",
                 L"通信服务器没有应答: ::Ice::ConnectionRefusedException:\nconnection refused: 拒绝连接");
    container->UpdateMiniToolContextData(&values);
    PumpPending();
    const wxString shown = text->GetLabel();
    EXPECT_EQ(shown,
              wxString::FromUTF8(
                  "通信服务器没有应答: ::Ice::ConnectionRefusedException: connection refused: 拒绝连接"));
    EXPECT_LT(text->GetSize().y, oneLine * 3 / 2) << "one line";
    EXPECT_GE(text->GetSize().x, text->GetTextExtent(shown).x) << shown.utf8_str().data();
}

// A wheel turn over a paged grid turned the page at once: the page's rows below the window could
// not be reached with the wheel. It scrolls the rows, and turns the page only at the end (or, up,
// at the top).
TEST_F(GridListWindowTest, TheWheelScrollsThePageBeforeTurningIt) {
    AddArticles(60);
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle><ShowAsPage>1</"
            "ShowAsPage><PageSize>30</PageSize><OrderByFields>ID</OrderByFields>",
            {{"TITLE", ""}, {"ID", ""}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    ASSERT_EQ(Start(), 1);
    COXGridContainer* container = CreateInFrame(101);
    ASSERT_NE(container, nullptr);
    COXGridListCtrl* grid = container->GetGridView();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 30; }));
    frame->Layout();
    PumpPending();
    ASSERT_GT(grid->GetScrollRange(wxVERTICAL), grid->GetScrollThumb(wxVERTICAL)) << "the page is taller";
    auto turn = [&](int rotation) {
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.m_wheelRotation = rotation;
        wheel.m_wheelDelta = 120;
        wheel.m_linesPerAction = 3;
        wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
        wheel.SetEventObject(grid->GetGridWindow());
        grid->GetGridWindow()->GetEventHandler()->ProcessEvent(wheel);
        PumpPending();
    };
    turn(-120);
    EXPECT_EQ(Cell(grid, 0, 0), L"t1") << "the same page, left to the grid's scrolling";
    // At the end of the page the next turn shows the next page.
    grid->Scroll(0, grid->GetScrollRange(wxVERTICAL));
    PumpPending();
    turn(-120);
    EXPECT_TRUE(PumpUntil([&] { return Cell(grid, 0, 0) == L"t31"; }))
        << FromWx(grid->GetCellValue(0, 0)).ToUtf8().GetString();
    // Up at the top: the previous page.
    grid->Scroll(0, 0);
    PumpPending();
    turn(120);
    EXPECT_TRUE(PumpUntil([&] { return Cell(grid, 0, 0) == L"t1"; }));
}

// A sorted grid's header did not say by which column or which way its rows went. With the grid's
// SortMarker the sorted column's header carries ▲ (ascending) or ▼ (descending): from the grid's
// OrderByFields when it opens, then from each click on a header (a second click turns the order).
// A grid without SortMarker sorts on a click but marks nothing.
TEST_F(GridListWindowTest, TheSortedColumnsHeaderShowsWhichWayItIsSorted) {
    AddArticles(5);
    const std::string fields =
        "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle>"
        "<OrderByFields>ID DESC</OrderByFields>";
    AddGrid(1, fields + "<SortMarker>1</SortMarker>",
            {{"TITLE", "<FieldTitle>Title</FieldTitle>"}, {"ID", "<FieldTitle>Record</FieldTitle>"}});
    AddGrid(2, fields,
            {{"TITLE", "<FieldTitle>Title</FieldTitle>"}, {"ID", "<FieldTitle>Record</FieldTitle>"}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    AddActInst(102, 7, "<DBGRIDID>2</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    ASSERT_EQ(Start(), 1);
    auto headers = [](COXGridListCtrl* grid) {
        CString text;
        for (int col = 0; col < grid->GetNumberCols(); ++col)
            text += (col ? L"|" : L"") + FromWx(grid->GetColLabelValue(col));
        return text;
    };
    auto clickHeader = [](COXGridListCtrl* grid, int col) {
        wxGridEvent click(grid->GetId(), wxEVT_GRID_LABEL_LEFT_CLICK, grid, -1, col);
        grid->GetEventHandler()->ProcessEvent(click);
    };
    COXGridContainer* container = CreateInFrame(101);
    ASSERT_NE(container, nullptr);
    COXGridListCtrl* grid = container->GetGridView();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 5; }));
    EXPECT_EQ(Cell(grid, 0, 0), L"t5");
    EXPECT_EQ(headers(grid), L"Title|Record \u25BC");
    const struct {
        int col;
        const wchar_t* headers;
        const wchar_t* first;
    } clicks[] = {
        {0, L"Title \u25B2|Record", L"t1"},
        {0, L"Title \u25BC|Record", L"t5"},
        {1, L"Title|Record \u25B2", L"t1"},
    };
    for (const auto& step : clicks) {
        SCOPED_TRACE(CString(step.headers).ToUtf8().GetString());
        clickHeader(grid, step.col);
        EXPECT_TRUE(PumpUntil([&] { return Cell(grid, 0, 0) == step.first; }));
        EXPECT_EQ(headers(grid), step.headers);
    }
    frame->Layout();
    frame->Refresh();
    frame->Update();
    PumpPending();
    const char* source = std::getenv("ORVO_SOURCE_DIR");
    std::string shot = source ? std::string(source) + "/docs/screenshots/grid-sort-marker.png"
                              : (m_folder.path() / "grid-sort-marker.png").string();
    EXPECT_TRUE(SaveWindowPng(frame, CString::FromUtf8(shot.c_str())));

    // Without SortMarker a click sorts and marks nothing.
    container->Destroy();
    PumpPending();
    container = CreateInFrame(102);
    ASSERT_NE(container, nullptr);
    grid = container->GetGridView();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 5; }));
    clickHeader(grid, 0);
    EXPECT_TRUE(PumpUntil([&] { return Cell(grid, 0, 0) == L"t1"; }));
    EXPECT_EQ(headers(grid), L"Title|Record");
}

// A column the user widened or dragged to another place came back at its shipped width and place
// the next time the grid opened: the grid window kept neither. With EnableSaveRestore it keeps
// them (and the sort) per user, as a grid opened again shows.
TEST_F(GridListWindowTest, ColumnWidthsAndOrderTheUserSetAreKeptForTheNextOpening) {
    AddArticles(3);
    AddGrid(
        1,
        "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle><MoveColumn>1</MoveColumn>"
        "<EnableSaveRestore>1</EnableSaveRestore><SortMarker>1</SortMarker><EnableHeader>1</EnableHeader>",
        {{"ID", "<FieldTitle>Record</FieldTitle><ColumnWidth>80</ColumnWidth>"},
         {"TITLE", "<FieldTitle>Title</FieldTitle><ColumnWidth>120</ColumnWidth>"},
         {"STATE", "<FieldTitle>State</FieldTitle><ColumnWidth>90</ColumnWidth>"}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    ASSERT_EQ(Start(), 1);
    auto open = [&] {
        COXGridContainer* container = CreateInFrame(101);
        COXGridListCtrl* grid = container ? container->GetGridView() : nullptr;
        if (grid)
            PumpUntil([&] { return grid->GetNumberRows() == 3; });
        frame->Layout();
        PumpPending();
        return std::make_pair(container, grid);
    };
    // The headers left to right with their widths: "Record 80|Title 120|State 90".
    auto shown = [](COXGridListCtrl* grid) {
        std::string text;
        for (int pos = 0; pos < grid->GetNumberCols(); ++pos) {
            int col = grid->GetColAt(pos);
            wxString title = grid->GetColLabelValue(col).BeforeFirst(' ');
            text += (pos ? "|" : "") + std::string(title.utf8_str()) + " " +
                    std::to_string(grid->GetColSize(col));
        }
        return text;
    };
    auto [container, grid] = open();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(shown(grid), "Record 80|Title 120|State 90");

    // The user drags the right edge of Title's header 100 pixels on, then State's header before
    // Record: the grid resizes and tells, and tells of a move before it moves, as wxGrid does.
    grid->SetColSize(1, 220);
    wxGridSizeEvent sized(grid->GetId(), wxEVT_GRID_COL_SIZE, grid, 1);
    grid->GetEventHandler()->ProcessEvent(sized);
    wxGridEvent moving(grid->GetId(), wxEVT_GRID_COL_MOVE, grid, -1, 2);
    grid->GetEventHandler()->ProcessEvent(moving);
    grid->SetColPos(2, 0);
    PumpPending();
    const int titleWidth = 220;
    // And sorts by Title, descending.
    for (int i = 0; i < 2; ++i) {
        wxGridEvent click(grid->GetId(), wxEVT_GRID_LABEL_LEFT_CLICK, grid, -1, 1);
        grid->GetEventHandler()->ProcessEvent(click);
    }
    ASSERT_TRUE(PumpUntil([g = grid] { return Cell(g, 0, 1) == L"t3"; }));
    const std::string expected = "State 90|Record 80|Title " + std::to_string(titleWidth);
    ASSERT_EQ(shown(grid), expected);

    container->Destroy();
    PumpPending();
    std::tie(container, grid) = open();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(shown(grid), expected);
    EXPECT_EQ(Cell(grid, 0, 1), L"t3") << "the sort is kept too";
    EXPECT_EQ(FromWx(grid->GetColLabelValue(1)), L"Title \u25BC");
}

// A paged grid of 1,000,000 rows opens with its first page; scrolling to row 999 keeps the GUI
// answering (a 10 ms timer's worst lateness is recorded, not judged).
TEST_F(GridListWindowTest, MillionRowPagedGridStaysResponsive) {
    Sql(appDb,
        "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000000) "
        "INSERT INTO ARTICLE SELECT i,'t'||i,'3','s',1,0 FROM n; COMMIT;");
    AddGrid(
        1,
        "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle><ShowAsPage>1</ShowAsPage>"
        "<PageSize>1000</PageSize>"
        "<LoadInThread>1</LoadInThread>",
        {{"TITLE", ""}, {"WRITERID", ""}, {"ID", ""}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    ASSERT_EQ(Start(), 1);
    using Clock = std::chrono::steady_clock;
    Clock::duration worst{};
    Clock::time_point last = Clock::now();
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        Clock::time_point now = Clock::now();
        worst = std::max(worst, now - last - std::chrono::milliseconds(10));
        last = now;
    });
    timer.Start(10);
    COXGridContainer* container = CreateInFrame(101);
    ASSERT_NE(container, nullptr);
    COXGridListCtrl* grid = container->GetGridView();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 1000; }));
    EXPECT_EQ(grid->GetHandler()->GetPageCount(), 1000);
    EXPECT_EQ(grid->GetHandler()->GetRecordCount(), 1000000);
    grid->MakeCellVisible(999, 0);
    grid->GoToCell(999, 0);
    PumpPending();
    EXPECT_EQ(Cell(grid, 999, 0), L"t1000");
    timer.Stop();
    RecordProperty("worst_timer_lateness_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(worst).count()));
}

// A save of many edited rows runs on a worker in the host's progress window: the window shows
// over the grid while the rows are written, and its button, clicked, stops the save. The rows
// written are stored and lose their marks; the rows not reached keep theirs and their edits.
TEST_F(GridListWindowTest, ManyEditedRowsAreSavedInAWindowWhoseButtonStopsTheSave) {
    constexpr int kRows = 60;
    AddArticles(kRows);
    // A grid shows pages of 20 rows and takes no edit unless it says otherwise.
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle><PageSize>100</PageSize>"
            "<ReadOnly>0</ReadOnly><OrderByFields>ID</OrderByFields>",
            {{"TITLE", "<AllowEdit>1</AllowEdit><InputType>112</InputType>"}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    ASSERT_EQ(Start(), 1);
    COXWxGuiHost wxHost;
    wxHost.SetMainWindow(GetWindowHandle(frame));
    app->SetGuiHost(&wxHost);
    struct AtEnd {
        std::function<void()> run;
        ~AtEnd() { run(); }
    } hostBack{[&] { app->SetGuiHost(&host); }};
    COXGridContainer* container = CreateInFrame(101);
    ASSERT_NE(container, nullptr);
    COXGridListCtrl* grid = container->GetGridView();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == kRows; }));
    COXListHandler* handler = container->GetListHandler();
    // Each row's title typed into its cell's editor.
    for (int row = 0; row < kRows; ++row) {
        // The focus moves of the editor closed last settle first.
        PumpPending();
        grid->SetGridCursor(row, 0);
        grid->EnableCellEditControl();
        PumpPending();
        ASSERT_TRUE(grid->IsCellEditControlShown()) << row;
        wxGridCellEditor* editor = grid->GetCellEditor(row, 0);
        auto* text = dynamic_cast<wxTextCtrl*>(editor->GetControl());
        editor->DecRef();
        ASSERT_NE(text, nullptr);
        text->ChangeValue(wxString::Format("saved %d", row + 1));
        grid->DisableCellEditControl();
    }
    CRecordListModel& model = grid->GetModel();
    for (int row = 0; row < kRows; ++row)
        ASSERT_TRUE(handler->IsRecordModified(model.GetRow(row)->data)) << row;

    // The database stays held until the button was clicked: the first write waits for it. A
    // save that showed no window is let go after a while, so the test fails instead of hanging.
    Sql(appDb, "BEGIN EXCLUSIVE");
    std::mutex lock;
    std::condition_variable released;
    bool held = true;  // guarded by lock
    auto release = [&] {
        std::lock_guard<std::mutex> hold(lock);
        if (held)
            Sql(appDb, "COMMIT");
        held = false;
        released.notify_all();
    };
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> hold(lock);
        if (released.wait_for(hold, std::chrono::seconds(30), [&] { return !held; }))
            return;
        hold.unlock();
        release();
    });
    bool cancelSeen = false, windowShown = false, stopped = false;
    int ticksSinceClick = -1;
    wxString buttonLabel, stepText;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxProgressDialog* dialog = nullptr;
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* shown = dynamic_cast<wxProgressDialog*>(top); shown && shown->IsShown())
                dialog = shown;
        if (!dialog || stopped)
            return;
        windowShown = true;
        // Let the database go a tick after the click registered, when the host has its stop.
        if (cancelSeen) {
            stopped = true;
            release();
            return;
        }
        if (dialog->WasCancelled()) {
            cancelSeen = true;
            return;
        }
        auto* button = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_CANCEL));
        // A click that did not arrive is made again.
        if ((ticksSinceClick >= 0 && ++ticksSinceClick < 50) || !button || !button->IsShownOnScreen())
            return;
        // The window says the step under way first.
        for (wxWindow* child : dialog->GetChildren())
            if (auto* label = dynamic_cast<wxStaticText*>(child); label && label->GetLabel().Contains("/"))
                stepText = label->GetLabel();
        if (stepText.empty())
            return;
        buttonLabel = button->GetLabel();
        // A real click of the mouse on the button.
        wxUIActionSimulator mouse;
        mouse.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
        mouse.MouseClick();
        ticksSinceClick = 0;
    });
    timer.Start(20);
    EXPECT_EQ(handler->ActInvoke(L"CallSaveDBGridListItem", ContextOf(101)), L"");
    timer.Stop();
    release();
    watchdog.join();
    EXPECT_TRUE(windowShown) << "the progress window showed while the rows were written";
    EXPECT_TRUE(stopped) << "the button stopped the save; it reads " << buttonLabel;
    EXPECT_TRUE(stepText.StartsWith(wxString::FromUTF8("正在保存记录（"))) << stepText;
    EXPECT_TRUE(PumpUntil([] {
        for (wxWindow* top : wxTopLevelWindows)
            if (dynamic_cast<wxProgressDialog*>(top))
                return false;
        return true;
    }));
    // The rows written, in order, are stored; the others keep their marks and their edits.
    int written = 0;
    while (written < kRows && !handler->IsRecordModified(model.GetRow(written)->data))
        ++written;
    EXPECT_GE(written, 1) << "the row under way when the button was clicked is written";
    EXPECT_LT(written, kRows) << "the save stopped";
    for (int row = 0; row < kRows; ++row) {
        SCOPED_TRACE(row);
        const bool reached = row < written;
        EXPECT_EQ(handler->IsRecordModified(model.GetRow(row)->data), !reached);
        EXPECT_EQ(Cell(grid, row, 0), CString(FormatText(L"saved %d", row + 1)));
        EXPECT_EQ(CountRows("SELECT COUNT(*) FROM ARTICLE WHERE ID=" + std::to_string(row + 1) +
                            " AND TITLE='saved " + std::to_string(row + 1) + "'"),
                  reached ? 1 : 0);
    }
}
