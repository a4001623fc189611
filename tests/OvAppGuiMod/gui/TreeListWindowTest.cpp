// The tree-list and icon views under Xvfb, made in place by "CallCreateGridList" and driven with
// real mouse and keys: a node opened by its expander, a cell edited in place and Tab to the next
// cell's editor, the check column, a batch series from the popup menu, the edits saved; an icon of
// the free-placement view dragged and found at its place when the grid opens again.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "GridFrameWorld.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WindowShot.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/GridListWorld.h"
#include "OvAppGuiMod/lists/InPlaceEditInfo.h"
#include "OvAppGuiMod/lists/OXBCGPListCtrl.h"
#include "OvAppGuiMod/lists/OXGridContainer.h"
#include "OvAppGuiMod/lists/OXIconListCtrl.h"
#include "WxTestSupport.h"

using BCGPListCtrl::COXBCGPListCtrl;
using GridListCtrl::COXGridContainer;
using IconListCtrl::COXIconListCtrl;

class TreeListWindowTest : public GridFrameWorld {
protected:
    void SetUp() override {
        if (!StartWithFrame("tree list", wxSize(640, 360)))
            return;
        frame->Raise();
        PumpSettled();
    }
    // Made in place and sized to the frame.
    COXGridContainer* CreateInFrame(int actInstId) {
        auto* container = GridFrameWorld::CreateInFrame(actInstId);
        if (container) {
            container->SetSize(frame->GetClientSize());
            PumpSettled();
        }
        return container;
    }
    // The screen point of a place inside a cell (dx from its left, middle height).
    static wxPoint CellPoint(COXBCGPListCtrl* grid, int row, int col, int dx) {
        wxRect cell = grid->CellToRect(row, col);
        wxPoint at = grid->CalcScrolledPosition(wxPoint(cell.x + dx, cell.y + cell.height / 2));
        return grid->GetGridWindow()->ClientToScreen(at);
    }
    // The text box of the cell's editor (the grid's reference is given back).
    static wxTextCtrl* EditorText(COXBCGPListCtrl* grid, int row, int col) {
        wxGridCellEditor* editor = grid->GetCellEditor(row, col);
        auto* text = dynamic_cast<wxTextCtrl*>(editor->GetControl());
        editor->DecRef();
        return text;
    }
    static CString Shown(COXBCGPListCtrl* grid, int col = 0) {
        CString out;
        for (int row = 0; row < grid->GetNumberRows(); ++row)
            out += (row ? L"," : L"") + FromWx(grid->GetCellValue(row, col));
        return out;
    }
    std::string Text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(appDb, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        std::string value;
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return value;
    }
};

TEST_F(TreeListWindowTest, ExpandEditTabCheckAndSeries) {
    Sql(appDb,
        "INSERT INTO ARTICLE VALUES(1,'News','3','s1',1,0),(2,'Sport','3','s2',1,1),(3,'World','5','s3',0,1),"
        "(4,'Cup','5','s4',1,2),(5,'Notes','7','s5',0,0)");
    AddGrid(
        1,
        "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>4</GridStyle><AutoTreeMethod>0</"
        "AutoTreeMethod>"
        "<ShowAsPage>0</ShowAsPage><RowIDField>ID</RowIDField><PRowIDField>PID</PRowIDField>"
        "<OrderByFields>ID</OrderByFields><HorizontGrid>1</HorizontGrid><VerticalGrid>1</VerticalGrid>",
        {{"TITLE",
          "<FieldTitle>Title</FieldTitle><ColumnWidth>180</ColumnWidth><AllowEdit>1</AllowEdit>"
          "<InputType>112</InputType><EnableBatchEdit>1</EnableBatchEdit>"},
         {"SECRET", "<FieldTitle>Note</FieldTitle><AllowEdit>1</AllowEdit><InputType>112</InputType>"},
         {"STATE",
          "<FieldTitle>Live</FieldTitle><ColumnWidth>50</ColumnWidth><AllowEdit>1</AllowEdit>"
          "<InputType>111</InputType>"},
         {"WRITERID",
          "<FieldTitle>Writer</FieldTitle><AllowEdit>1</AllowEdit><InputType>113</InputType>"
          "<ComboBoxListValue>Ann,3;Bo,5;Cy,7</ComboBoxListValue>"},
         {"ID", "<FieldTitle>Record</FieldTitle><ColumnWidth>60</ColumnWidth><ColumnAlign>2</ColumnAlign>"}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    ASSERT_EQ(Start(), 1);
    COXGridContainer* container = CreateInFrame(101);
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->GetGridView(), nullptr) << "style 4 gets the tree-list view";
    COXBCGPListCtrl* grid = container->GetTreeListView();
    ASSERT_NE(grid, nullptr);
    // The top level opens at once; Sport's child shows once its expander is clicked.
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 4; }));
    EXPECT_EQ(Shown(grid), L"News,Sport,World,Notes");
    wxUIActionSimulator mouse;
    mouse.MouseMove(CellPoint(grid, 1, 0, COXBCGPListCtrl::kIndent + COXBCGPListCtrl::kIndent / 2));
    mouse.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 5; }));
    EXPECT_EQ(Shown(grid), L"News,Sport,Cup,World,Notes");
    EXPECT_EQ(FromWx(grid->GetCellValue(0, 3)), L"Ann") << "the combo column shows the option text";

    // A double click edits Cup (a double click opens or closes a row with children); Tab commits
    // and opens the next cell's editor.
    mouse.MouseMove(CellPoint(grid, 2, 0, 60));
    mouse.MouseDblClick();
    ASSERT_TRUE(PumpUntil([&] { return grid->IsCellEditControlEnabled(); }));
    auto* text = EditorText(grid, 2, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetId(), BCGPListCtrl::kInPlaceEditorId);
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == text; }));
    wxUIActionSimulator keys;
    keys.Text("24");
    keys.Char(WXK_TAB);
    ASSERT_TRUE(PumpUntil([&] { return grid->IsCellEditControlEnabled() && grid->GetGridCursorCol() == 1; }));
    EXPECT_EQ(FromWx(grid->GetCellValue(2, 0)), L"Cup24");
    auto* next = EditorText(grid, 2, 1);
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == next; }));
    keys.Text("x");
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !grid->IsCellEditControlEnabled(); }));
    EXPECT_EQ(FromWx(grid->GetCellValue(2, 1)), L"s4x");

    // The check column: a click turns World's box on.
    EXPECT_EQ(grid->GetView().GetCellCheck(3, 2), 0);
    mouse.MouseMove(CellPoint(grid, 3, 2, 25));
    mouse.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetView().GetCellCheck(3, 2) == 1; }));

    // A series over the first three rows from "A-007", chosen from the batch menu.
    grid->GetView().SetCellText(0, 0, L"A-007");
    grid->SelectRow(0);
    grid->SelectRow(1, true);
    grid->SelectRow(2, true);
    host.chosenCommand = COXBCGPListCtrl::BatchMenuId(BCGPListCtrl::kBatchSeriesFirst);
    mouse.MouseMove(CellPoint(grid, 0, 0, 60));
    mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return Shown(grid) == L"A-007,A-008,A-009,World,Notes"; }))
        << Utf8(Shown(grid));
    host.chosenCommand = 0;

    // The edits reach the database.
    EXPECT_EQ(grid->GetHandler()->ActInvoke(L"CallSaveDBGridListItem", ContextOf(101)), L"");
    EXPECT_EQ(Text("SELECT TITLE FROM ARTICLE WHERE ID=1"), "A-007");
    EXPECT_EQ(Text("SELECT TITLE||SECRET FROM ARTICLE WHERE ID=4"), "A-009s4x");
    EXPECT_EQ(Text("SELECT TITLE||STATE FROM ARTICLE WHERE ID=3"), "World1");

    grid->ClearSelection();
    grid->SetGridCursor(4, 0);
    PumpSettled();
    const char* source = std::getenv("ORVO_SOURCE_DIR");
    std::string shot = source ? std::string(source) + "/docs/screenshots/tree-list.png"
                              : (m_folder.path() / "tree-list.png").string();
    EXPECT_TRUE(SaveWindowPng(frame, CString::FromUtf8(shot.c_str())));
}

// A cell stored longer than its column's limit keeps its text through an edit that changes nothing,
// where GTK cut the editor's text to the limit and leaving the cell wrote the cut text; typing still
// stops at the limit.
TEST_F(TreeListWindowTest, ACellLongerThanItsLimitKeepsItsTextThroughAnEdit) {
    Sql(appDb, "INSERT INTO ARTICLE VALUES(1,'Worldwide news','3','s1',1,0),(2,'Cup','5','s2',1,0)");
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>4</GridStyle><AutoTreeMethod>0</"
            "AutoTreeMethod>"
            "<ShowAsPage>0</ShowAsPage><RowIDField>ID</RowIDField><PRowIDField>PID</PRowIDField>"
            "<OrderByFields>ID</OrderByFields>",
            {{"TITLE",
              "<FieldTitle>Title</FieldTitle><ColumnWidth>180</ColumnWidth><AllowEdit>1</AllowEdit>"
              "<InputType>112</InputType><LimitLength>5</LimitLength>"},
             {"ID", "<FieldTitle>Record</FieldTitle><ColumnWidth>60</ColumnWidth>"}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    ASSERT_EQ(Start(), 1);
    COXGridContainer* container = CreateInFrame(101);
    ASSERT_NE(container, nullptr);
    COXBCGPListCtrl* grid = container->GetTreeListView();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 2; }));
    wxUIActionSimulator mouse;
    wxUIActionSimulator keys;
    const struct {
        int row;
        const char* typed;
        const wchar_t* shown;
    } cases[] = {{0, "", L"Worldwide news"}, {0, "!", L"Worldwide news"}, {1, "123", L"Cup12"}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.row);
        mouse.MouseMove(CellPoint(grid, item.row, 0, 60));
        mouse.MouseClick();
        PumpSettled();
        mouse.MouseDblClick();
        ASSERT_TRUE(PumpUntil([&] { return grid->IsCellEditControlEnabled(); }));
        auto* text = EditorText(grid, item.row, 0);
        ASSERT_NE(text, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == text; }));
        text->SetInsertionPointEnd();
        if (*item.typed)
            keys.Text(item.typed);
        PumpSettled();
        keys.Char(WXK_RETURN);
        ASSERT_TRUE(PumpUntil([&] { return !grid->IsCellEditControlEnabled(); }));
        EXPECT_EQ(FromWx(grid->GetCellValue(item.row, 0)), item.shown);
    }
    EXPECT_EQ(grid->GetHandler()->ActInvoke(L"CallSaveDBGridListItem", ContextOf(101)), L"");
    EXPECT_EQ(Text("SELECT TITLE FROM ARTICLE WHERE ID=1"), "Worldwide news");
    EXPECT_EQ(Text("SELECT TITLE FROM ARTICLE WHERE ID=2"), "Cup12");
}

// Typing or pasting in a cell may not fill it past its limit: GTK's maximum stood at the stored
// text's length, and a paste longer than the room left emptied the selection. A browse column has
// no limit: a picked folder longer than it emptied the cell.
TEST_F(TreeListWindowTest, ACellEditPutsNoTextPastItsLimitWhileABrowseColumnHasNone) {
    Sql(appDb,
        "INSERT INTO ARTICLE VALUES(1,'Worldwide news','3','s1',1,0),(2,'Cup','5','s2',1,0),"
        "(3,'Worldwide sport','5','s3',1,0)");
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>4</GridStyle><AutoTreeMethod>0</"
            "AutoTreeMethod>"
            "<ShowAsPage>0</ShowAsPage><RowIDField>ID</RowIDField><PRowIDField>PID</PRowIDField>"
            "<OrderByFields>ID</OrderByFields>",
            {{"TITLE",
              "<FieldTitle>Title</FieldTitle><ColumnWidth>180</ColumnWidth><AllowEdit>1</AllowEdit>"
              "<InputType>112</InputType><LimitLength>5</LimitLength>"},
             {"SECRET",
              "<FieldTitle>Folder</FieldTitle><ColumnWidth>180</ColumnWidth><AllowEdit>1</AllowEdit>"
              "<InputType>130</InputType><LimitLength>5</LimitLength>"},
             {"ID", "<FieldTitle>Record</FieldTitle><ColumnWidth>60</ColumnWidth>"}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    ASSERT_EQ(Start(), 1);
    COXGridContainer* container = CreateInFrame(101);
    ASSERT_NE(container, nullptr);
    COXBCGPListCtrl* grid = container->GetTreeListView();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 3; }));
    wxUIActionSimulator mouse;
    wxUIActionSimulator keys;
    // all: the whole text chosen, else the caret at the end; browsed: what the folder browse puts in.
    const struct {
        int row, col;
        bool all;
        const char* typed;
        const wchar_t* pasted;
        const wchar_t* browsed;
        const wchar_t* shown;
    } cases[] = {
        {0, 0, true, nullptr, L"hello world 12", nullptr, L"hello"},
        {1, 0, false, nullptr, L"123456", nullptr, L"Cup12"},
        {2, 0, true, "hello world 123456", nullptr, nullptr, L"hello"},
        {0, 1, false, nullptr, nullptr, L"/tmp/news/world", L"/tmp/news/world"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(CString(item.shown).ToUtf8().GetString());
        mouse.MouseMove(CellPoint(grid, item.row, item.col, 40));
        mouse.MouseClick();
        PumpSettled();
        mouse.MouseDblClick();
        ASSERT_TRUE(PumpUntil([&] { return grid->IsCellEditControlEnabled(); }));
        auto* text = EditorText(grid, item.row, item.col);
        ASSERT_NE(text, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == text; }));
        if (item.all)
            text->SelectAll();
        else
            text->SetInsertionPointEnd();
        if (item.typed)
            keys.Text(item.typed);
        if (item.pasted) {
            {
                wxClipboardLocker clipboard;
                ASSERT_TRUE(!!clipboard);
                wxTheClipboard->SetData(new wxTextDataObject(ToWx(item.pasted)));
            }
            keys.Char('v', wxMOD_CONTROL);
        }
        if (item.browsed)
            text->SetValue(ToWx(item.browsed));
        PumpSettled();
        keys.Char(WXK_RETURN);
        ASSERT_TRUE(PumpUntil([&] { return !grid->IsCellEditControlEnabled(); }));
        EXPECT_EQ(FromWx(grid->GetCellValue(item.row, item.col)), CString(item.shown));
    }
}

TEST_F(TreeListWindowTest, DraggedIconKeepsItsPlace) {
    AddArticles(3);
    AddGrid(
        1,
        "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>5</GridStyle><ShowAsPage>0</ShowAsPage>"
        "<EnableSaveRestore>1</EnableSaveRestore><EnableDrag>1</EnableDrag><OrderByFields>ID</OrderByFields>",
        {{"TITLE", ""}, {"ID", ""}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    ASSERT_EQ(Start(), 1);
    COXGridContainer* container = CreateInFrame(101);
    ASSERT_NE(container, nullptr);
    COXIconListCtrl* icons = container->GetIconView();
    ASSERT_NE(icons, nullptr) << "style 5 gets the icon view";
    ASSERT_NE(icons->GetCanvas(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return icons->GetView().ItemCount() == 3; }));
    EXPECT_EQ(icons->GetView().Items()[1].label, L"t2");
    wxRect item = icons->ItemRect(1);
    CPoint before = icons->GetView().Items()[1].at;
    wxWindow* canvas = icons->GetCanvas();
    wxPoint from = canvas->ClientToScreen(item.GetPosition() + wxPoint(item.width / 2, 10));
    wxUIActionSimulator mouse;
    mouse.MouseMove(from);
    mouse.MouseDown();
    PumpSettled();
    for (int step = 1; step <= 10; ++step) {
        mouse.MouseMove(from + wxPoint(step * 12, step * 14));
        PumpPending();
    }
    mouse.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return icons->GetView().Items()[1].at.x != before.x; }));
    CPoint dropped = icons->GetView().Items()[1].at;
    EXPECT_EQ(dropped.x - before.x, 120);
    EXPECT_EQ(dropped.y - before.y, 140);

    // Closing writes the places; the grid opened again shows the icon where it was dropped.
    container->Destroy();
    PumpPending();
    COXGridContainer* again = CreateInFrame(101);
    ASSERT_NE(again, nullptr);
    COXIconListCtrl* reopened = again->GetIconView();
    ASSERT_TRUE(PumpUntil([&] { return reopened->GetView().ItemCount() == 3; }));
    EXPECT_EQ(reopened->GetView().Items()[1].at.x, dropped.x);
    EXPECT_EQ(reopened->GetView().Items()[1].at.y, dropped.y);
    EXPECT_TRUE(reopened->GetView().Items()[1].placed);
}

// A row dragged onto another row of a style-4 tree goes under it and takes its id as parent; a row
// dragged into its own subtree stays where it was.
TEST_F(TreeListWindowTest, RowDraggedUnderAnotherRow) {
    Sql(appDb,
        "INSERT INTO ARTICLE VALUES(1,'News','3','s1',1,0),(2,'Sport','3','s2',1,1),(3,'World','5','s3',0,1),"
        "(5,'Notes','7','s5',0,0)");
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>4</GridStyle><AutoTreeMethod>0</"
            "AutoTreeMethod>"
            "<ShowAsPage>0</ShowAsPage><RowIDField>ID</RowIDField><PRowIDField>PID</PRowIDField>"
            "<OrderByFields>ID</OrderByFields><EnableDrag>1</EnableDrag><DraggingFieldName>PID</"
            "DraggingFieldName>"
            "<RefTargetFieldName>ID</RefTargetFieldName>",
            {{"TITLE", "<ColumnWidth>180</ColumnWidth>"}, {"ID", ""}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    ASSERT_EQ(Start(), 1);
    COXGridContainer* container = CreateInFrame(101);
    ASSERT_NE(container, nullptr);
    COXBCGPListCtrl* grid = container->GetTreeListView();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 4; }));
    ASSERT_EQ(Shown(grid), L"News,Sport,World,Notes");
    auto drag = [&](int from, int to) {
        wxUIActionSimulator mouse;
        wxPoint start = CellPoint(grid, from, 0, 80), end = CellPoint(grid, to, 0, 80);
        mouse.MouseMove(start);
        mouse.MouseDown();
        ASSERT_TRUE(PumpUntil([&] { return grid->GetView().IsRowSelected(from); }));
        for (int step = 1; step <= 8; ++step) {
            mouse.MouseMove(start + (end - start) * step / 8);
            PumpPending();
        }
        mouse.MouseUp();
        PumpSettled();
    };
    drag(2, 3);
    ASSERT_TRUE(PumpUntil([&] { return Shown(grid) == L"News,Sport,Notes,World"; })) << Utf8(Shown(grid));
    COXObject* world = grid->GetView().GetGridListRowData(12, 3);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->GetValue(L"PID"), L"5");
    EXPECT_TRUE(grid->GetHandler()->IsRecordModified(world));
    // News onto its own child Sport: the box, nothing moves.
    size_t boxes = host.Boxes().size();
    drag(0, 1);
    ASSERT_TRUE(PumpUntil([&] { return host.Boxes().size() == boxes + 1; }));
    EXPECT_EQ(host.Boxes().back().text, L"不能在当前行释放");
    EXPECT_EQ(Shown(grid), L"News,Sport,Notes,World");
}

// A right click on a row that was not chosen left the earlier row chosen, so the menu's acts
// (delete, read, export) worked on a row the user had not clicked.
TEST_F(TreeListWindowTest, RightClickChoosesTheRowUnderTheCursor) {
    Sql(appDb,
        "INSERT INTO ARTICLE VALUES(1,'News','3','s1',1,0),(2,'Sport','3','s2',1,0),(3,'World','5','s3',0,0),"
        "(5,'Notes','7','s5',0,0)");
    AddGrid(
        1,
        "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>0</GridStyle><ShowAsPage>0</ShowAsPage>"
        "<OrderByFields>ID</OrderByFields>",
        {{"TITLE", "<ColumnWidth>180</ColumnWidth>"}, {"ID", ""}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    ASSERT_EQ(Start(), 1);
    COXGridContainer* container = CreateInFrame(101);
    ASSERT_NE(container, nullptr);
    COXBCGPListCtrl* grid = container->GetTreeListView();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 4; }));
    ASSERT_EQ(Shown(grid), L"News,Sport,World,Notes");
    auto chosen = [&] {
        CArray<COXObject*> rows;
        grid->GetView().GetSelectedRowData(rows);
        CString titles;
        for (INT_PTR i = 0; i < rows.GetSize(); ++i)
            titles += (i ? L"," : L"") + rows[i]->GetValue(L"TITLE");
        return titles;
    };
    wxUIActionSimulator mouse;
    mouse.MouseMove(CellPoint(grid, 0, 0, 80));
    mouse.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return chosen() == L"News"; })) << Utf8(chosen());

    // Another row: it alone is chosen before its menu.
    mouse.MouseMove(CellPoint(grid, 2, 0, 80));
    mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    PumpSettled();
    EXPECT_EQ(chosen(), L"World");
    EXPECT_EQ(grid->GetView().GetGridListSelectedItem(), 2);

    // A row of several chosen ones keeps them all.
    grid->SelectRow(1);
    grid->SelectRow(2, true);
    ASSERT_TRUE(PumpUntil([&] { return chosen() == L"Sport,World"; })) << Utf8(chosen());
    mouse.MouseMove(CellPoint(grid, 1, 0, 80));
    mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    PumpSettled();
    EXPECT_EQ(chosen(), L"Sport,World");
}

// The icon canvas likewise: a right click on an icon that was not chosen chooses it alone.
TEST_F(TreeListWindowTest, RightClickChoosesTheIconUnderTheCursor) {
    AddArticles(3);
    AddGrid(
        1,
        "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>5</GridStyle><ShowAsPage>0</ShowAsPage>"
        "<OrderByFields>ID</OrderByFields>",
        {{"TITLE", ""}, {"ID", ""}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    ASSERT_EQ(Start(), 1);
    COXGridContainer* container = CreateInFrame(101);
    ASSERT_NE(container, nullptr);
    COXIconListCtrl* icons = container->GetIconView();
    ASSERT_NE(icons, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return icons->GetView().ItemCount() == 3; }));
    wxWindow* canvas = icons->GetCanvas();
    auto point = [&](int index) {
        wxRect item = icons->ItemRect(index);
        return canvas->ClientToScreen(item.GetPosition() + wxPoint(item.width / 2, 10));
    };
    auto chosen = [&] {
        CString out;
        for (const auto& item : icons->GetView().Items())
            if (item.selected)
                out += (out.IsEmpty() ? L"" : L",") + item.label;
        return out;
    };
    wxUIActionSimulator mouse;
    mouse.MouseMove(point(0));
    mouse.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return chosen() == L"t1"; })) << Utf8(chosen());
    mouse.MouseMove(point(2));
    mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    PumpSettled();
    EXPECT_EQ(chosen(), L"t3");
}
