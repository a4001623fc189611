// The grid view's own cell editors, its sub-row popup and its messages 5145/5146 under Xvfb: a
// grid made in place by "CallCreateGridList", edited through the real wx editors.
#include <gtest/gtest.h>
#include <wx/checkbox.h>

#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/frame.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <algorithm>

#include "GridFrameWorld.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WindowShot.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/GridListWorld.h"
#include "OvAppGuiMod/lists/GridCellEditors.h"
#include "OvAppGuiMod/lists/OXGridContainer.h"
#include "OvAppGuiMod/lists/OXGridListCtrl.h"
#include "OvAppGuiMod/lists/OXGridSubRowPopup.h"
#include "OvAppGuiMod/lists/OXSearchRecordDlg.h"
#include "WxTestSupport.h"

using namespace GridListCtrl;

namespace {

// Columns of the EDITS table, one per editor kind.
enum EditColumn {
    kBool,
    kPassword,
    kMask,
    kSpin,
    kChoice,
    kDate,
    kTime,
    kFont,
    kColour,
    kFolder,
    kFile,
    kPlain
};

}  // namespace

class GridCellEditorWindowTest : public GridFrameWorld {
protected:
    void SetUp() override {
        if (!StartWithFrame("grid editors", wxSize(1100, 360)))
            return;
        Sql(config,
            "INSERT INTO SYSRESTEMPL VALUES(30,'RES_EDITS','edits','EDITS','','');"
            "INSERT INTO SYSTABLEDICT VALUES('EDITS','edits','ID','PLAIN');");
        std::string fields = "INSERT INTO SYSFIELDDICT VALUES";
        int id = 100;
        for (const char* name :
             {"ID", "B", "PW", "MSK", "SP", "CH", "DT", "TM", "FN", "CL", "FD", "FL", "PLAIN"}) {
            fields += (id > 100 ? "," : "") + std::string("(") + std::to_string(id) + ",'EDITS','" + name +
                      "',0," + std::to_string(id - 99) + ",0,0,0,0,'')";
            ++id;
        }
        Sql(config, fields);
        PumpPending();
    }
    void TearDown() override {
        SetGridCellChooser(nullptr);
        GridFrameWorld::TearDown();
    }

    // The grid of the EDITS table with one editable column per editor kind.
    COXGridListCtrl* EditsGrid() {
        Sql(appDb,
            "CREATE TABLE EDITS(ID INT, B INT, PW TEXT, MSK TEXT, SP INT, CH INT, DT TEXT, TM TEXT, FN TEXT, "
            "CL INT, FD TEXT, FL TEXT, PLAIN TEXT);"
            "INSERT INTO EDITS VALUES(1,1,'secret','1234',5,2,'2026-12-13 10:20:30','2026-12-13 10:20:30',"
            "'Sans,90,0,0,0,1,0,1',255,'/tmp','/tmp/a.txt','p1'),"
            "(2,0,'','',50,7,'','','',65280,'','','p2');");
        AddGrid(
            1,
            "<SysResID>30</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle><EnableHeader>1</"
            "EnableHeader>"
            "<EnableTheme>1</EnableTheme><ColorTheme>1</ColorTheme><OrderByFields>ID</OrderByFields>",
            {{"B",
              "<AllowEdit>1</AllowEdit><InputType>111</InputType><FieldTitle>Check</"
              "FieldTitle><ColumnWidth>50</ColumnWidth>"},
             {"PW",
              "<AllowEdit>1</AllowEdit><InputType>112</InputType><Password>1</Password><FieldTitle>Password</"
              "FieldTitle><ColumnWidth>80</ColumnWidth>"},
             {"MSK",
              "<AllowEdit>1</AllowEdit><InputType>112</InputType><EnableMask>1</EnableMask><EditMask>DD-DD</"
              "EditMask>"
              "<EditTemplate>__-__</EditTemplate><FieldTitle>Mask</FieldTitle><ColumnWidth>70</ColumnWidth>"},
             {"SP",
              "<AllowEdit>1</AllowEdit><InputType>112</InputType><EnableSpin>1</EnableSpin><MinSpinValue>1</"
              "MinSpinValue>"
              "<MaxSpinValue>10</MaxSpinValue><FieldTitle>Spin</FieldTitle><ColumnWidth>70</ColumnWidth>"},
             {"CH",
              "<AllowEdit>1</AllowEdit><InputType>113</InputType><ComboBoxListValue>Open,1;Closed,2;Held,3</"
              "ComboBoxListValue>"
              "<FieldTitle>Choice</FieldTitle><ColumnWidth>80</ColumnWidth>"},
             {"DT",
              "<AllowEdit>1</AllowEdit><InputType>125</InputType><EditDateType>1</"
              "EditDateType><FieldTitle>Date</FieldTitle><ColumnWidth>140</ColumnWidth>"},
             {"TM",
              "<AllowEdit>1</AllowEdit><InputType>125</InputType><FieldTitle>Time</"
              "FieldTitle><ColumnWidth>140</ColumnWidth>"},
             {"FN",
              "<AllowEdit>1</AllowEdit><InputType>128</InputType><FieldTitle>Font</"
              "FieldTitle><ColumnWidth>120</ColumnWidth>"},
             {"CL",
              "<AllowEdit>1</AllowEdit><InputType>129</InputType><FieldTitle>Colour</"
              "FieldTitle><ColumnWidth>60</ColumnWidth>"},
             {"FD",
              "<AllowEdit>1</AllowEdit><InputType>130</InputType><FieldTitle>Folder</"
              "FieldTitle><ColumnWidth>70</ColumnWidth>"},
             {"FL",
              "<AllowEdit>1</AllowEdit><InputType>131</InputType><FieldTitle>File</"
              "FieldTitle><ColumnWidth>90</ColumnWidth>"},
             {"PLAIN", "<FieldTitle>Plain</FieldTitle>"}});
        AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
        if (Start() != 1)
            return nullptr;
        COXGridContainer* container = CreateInFrame(101);
        COXGridListCtrl* grid = container ? container->GetGridView() : nullptr;
        if (!grid || !PumpUntil([&] { return grid->GetNumberRows() == 2; }))
            return nullptr;
        frame->Layout();
        PumpPending();
        return grid;
    }

    // Opens the cell's editor; its control, null when none was shown.
    template <class Control>
    static Control* OpenEditor(COXGridListCtrl* grid, int row, int col) {
        // The focus moves of a closed editor settle first.
        PumpPending();
        grid->SetGridCursor(row, col);
        grid->EnableCellEditControl();
        PumpPending();
        if (!grid->IsCellEditControlShown())
            return nullptr;
        wxGridCellEditor* editor = grid->GetCellEditor(row, col);
        Control* control = dynamic_cast<Control*>(editor->GetControl());
        editor->DecRef();
        return control;
    }
    static CString Stored(COXGridListCtrl* grid, int row, const wchar_t* field) {
        return grid->GetModel().GetRow(row)->data->GetValue(field);
    }
};

// Each editor kind edits its cell through the real wx control and writes the row data.
TEST_F(GridCellEditorWindowTest, EditorsWriteTheirCells) {
    COXGridListCtrl* grid = EditsGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(FromWx(grid->GetCellValue(0, kChoice)), L"Closed");
    EXPECT_EQ(FromWx(grid->GetCellValue(1, kChoice)), L"") << "7 names no option";
    EXPECT_TRUE(grid->IsReadOnly(0, kPlain));
    EXPECT_FALSE(grid->IsReadOnly(0, kSpin));
    EXPECT_TRUE(grid->IsReadOnly(1, kSpin) == false);
    {
        // A spin value outside its range gets the plain text editor.
        wxGridCellEditor* editor = grid->GetCellEditor(1, kSpin);
        EXPECT_EQ(dynamic_cast<wxGridCellNumberEditor*>(editor), nullptr);
        editor->DecRef();
    }

    // Check box: the renderer draws the value, the table answers it as a boolean.
    wxGridCellRenderer* check = grid->GetCellRenderer(0, kBool);
    EXPECT_NE(dynamic_cast<wxGridCellBoolRenderer*>(check), nullptr);
    check->DecRef();
    EXPECT_TRUE(grid->GetTable()->GetValueAsBool(0, kBool));
    EXPECT_FALSE(grid->GetTable()->GetValueAsBool(1, kBool));
    grid->GetTable()->SetValueAsBool(1, kBool, true);
    EXPECT_EQ(Stored(grid, 1, L"B"), L"1");

    // Password: a password entry; the cell never shows the text.
    auto* password = OpenEditor<wxTextCtrl>(grid, 0, kPassword);
    ASSERT_NE(password, nullptr);
    EXPECT_TRUE(password->HasFlag(wxTE_PASSWORD));
    password->ChangeValue("hidden2");
    grid->DisableCellEditControl();
    EXPECT_EQ(Stored(grid, 0, L"PW"), L"hidden2");

    // Mask: the template with the value in its input positions; the value is what was typed.
    auto* mask = OpenEditor<wxTextCtrl>(grid, 0, kMask);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(FromWx(mask->GetValue()), L"12-34");
    mask->ChangeValue("56-78");
    grid->DisableCellEditControl();
    EXPECT_EQ(Stored(grid, 0, L"MSK"), L"5678");
    EXPECT_EQ(FromWx(grid->GetCellValue(0, kMask)), L"56-78");

    // Spin: within the field's range.
    auto* spin = OpenEditor<wxSpinCtrl>(grid, 0, kSpin);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->GetMin(), 1);
    EXPECT_EQ(spin->GetMax(), 10);
    EXPECT_EQ(spin->GetValue(), 5);
    spin->SetValue(8);
    grid->DisableCellEditControl();
    EXPECT_EQ(Stored(grid, 0, L"SP"), L"8");

    // Choice: the option names; the stored value is the chosen option's.
    auto* choice = OpenEditor<wxComboBox>(grid, 0, kChoice);
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->GetCount(), 3u);
    EXPECT_EQ(choice->GetString(2), "Held");
    choice->SetSelection(2);
    grid->DisableCellEditControl();
    EXPECT_EQ(Stored(grid, 0, L"CH"), L"3");
    EXPECT_EQ(FromWx(grid->GetCellValue(0, kChoice)), L"Held");

    // Date: the date part changes, the time part stays.
    auto* date = OpenEditor<wxDatePickerCtrl>(grid, 0, kDate);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->GetValue().Format("%Y-%m-%d"), "2026-12-13");
    date->SetValue(wxDateTime(24, wxDateTime::Dec, 2026));
    grid->DisableCellEditControl();
    EXPECT_EQ(Stored(grid, 0, L"DT"), L"2026-12-24 10:20:30");

    // Time: the time part changes, the date part stays.
    auto* time = OpenEditor<wxTimePickerCtrl>(grid, 0, kTime);
    ASSERT_NE(time, nullptr);
    int hour = 0, minute = 0, second = 0;
    time->GetTime(&hour, &minute, &second);
    EXPECT_EQ(hour * 3600 + minute * 60 + second, 10 * 3600 + 20 * 60 + 30);
    time->SetTime(8, 5, 0);
    grid->DisableCellEditControl();
    EXPECT_EQ(Stored(grid, 0, L"TM"), L"2026-12-13 08:05:00");
}

// Font, colour, folder and file cells ask their chooser when activated and take its answer; a
// cancelled choice changes nothing.
TEST_F(GridCellEditorWindowTest, PickerCellsTakeTheChosenValue) {
    COXGridListCtrl* grid = EditsGrid();
    ASSERT_NE(grid, nullptr);
    struct Case {
        const char* name;
        int column;
        const wchar_t* field;
        CellEditor kind;
        const wchar_t* current;
        const wchar_t* chosen;
    };
    const Case cases[] = {
        {"font", kFont, L"FN", CellEditor::Font, L"Sans,90,0,0,0,1,0,1", L"Serif,120,1,0,0,1,1,1"},
        {"colour", kColour, L"CL", CellEditor::Colour, L"255", L"16711680"},
        {"folder", kFolder, L"FD", CellEditor::Folder, L"/tmp", L"/var/tmp"},
        {"file", kFile, L"FL", CellEditor::File, L"/tmp/a.txt", L"/tmp/b.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<CellEditor, CString>> asked;
        bool answer = false;
        SetGridCellChooser([&](CellEditor kind, wxWindow*, const CString& current, CString& chosen) {
            asked.emplace_back(kind, current);
            chosen = c.chosen;
            return answer;
        });
        grid->SetGridCursor(0, c.column);
        grid->EnableCellEditControl();
        PumpPending();
        EXPECT_EQ(Stored(grid, 0, c.field), c.current) << "cancelled";
        answer = true;
        grid->EnableCellEditControl();
        PumpPending();
        EXPECT_EQ(Stored(grid, 0, c.field), c.chosen);
        EXPECT_EQ(FromWx(grid->GetCellValue(0, c.column)), c.chosen);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].first, c.kind);
        EXPECT_EQ(asked[0].second, c.current);
        EXPECT_FALSE(grid->IsCellEditControlShown()) << "a picker cell shows no editor control";
    }

    // For a person to look at: the check boxes, the hidden password, the colour swatches, and an
    // open choice editor.
    ASSERT_NE(OpenEditor<wxComboBox>(grid, 1, kChoice), nullptr);
    grid->ForceRefresh();
    frame->Update();
    PumpPending();
    const char* source = std::getenv("ORVO_SOURCE_DIR");
    std::string shot = source ? std::string(source) + "/docs/screenshots/grid-cell-editors.png"
                              : (m_folder.path() / "grid-cell-editors.png").string();
    EXPECT_TRUE(SaveWindowPng(frame, CString::FromUtf8(shot.c_str())));
    grid->DisableCellEditControl();
}

// A nested grid shows top-level rows; the "+" box of a parent row opens its sub-rows in a popup
// grid below it, deeper levels indented.
TEST_F(GridCellEditorWindowTest, SubRowsShowInAPopupGrid) {
    Sql(appDb,
        "INSERT INTO ARTICLE VALUES(1,'a','3','s',1,0),(2,'a1','3','s',1,1),(3,'a1x','3','s',1,2),"
        "(4,'b','5','s',1,0),(5,'a2','5','s',1,1)");
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle><OrderByFields>ID</"
            "OrderByFields>"
            "<RowIDField>ID</RowIDField><PRowIDField>PID</PRowIDField><EnableHeader>1</EnableHeader>",
            {{"TITLE", "<FieldTitle>Title</FieldTitle><ColumnWidth>160</ColumnWidth>"},
             {"WRITERID", "<FieldTitle>Writer</FieldTitle>"},
             {"PID", "<Visible>0</Visible>"}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    ASSERT_EQ(Start(), 1);
    COXGridContainer* container = CreateInFrame(101);
    ASSERT_NE(container, nullptr);
    COXGridListCtrl* grid = container->GetGridView();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 2; }));
    EXPECT_EQ(FromWx(grid->GetCellValue(0, 0)), L"a");
    EXPECT_EQ(FromWx(grid->GetCellValue(1, 0)), L"b");
    EXPECT_FALSE(grid->ShowSubRows(1)) << "b has no sub-rows";
    EXPECT_EQ(grid->GetSubRowPopup(), nullptr);

    // A click on the "+" box of row 0.
    wxRect cell = grid->CellToRect(0, 0);
    wxPoint at = grid->CalcScrolledPosition(wxPoint(cell.x + 5, cell.y + cell.height / 2));
    wxGridEvent click(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, 0, 0, at.x, at.y);
    grid->GetEventHandler()->ProcessEvent(click);
    PumpPending();
    COXGridSubRowPopup* popup = grid->GetSubRowPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsShown());
    wxGrid* sub = popup->GetSubGrid();
    ASSERT_EQ(sub->GetNumberRows(), 3);
    EXPECT_EQ(sub->GetNumberCols(), 2);
    EXPECT_EQ(sub->GetCellValue(0, 0), "a1");
    EXPECT_EQ(sub->GetCellValue(1, 0), "    a1x");
    EXPECT_EQ(sub->GetCellValue(2, 0), "a2");
    EXPECT_EQ(sub->GetCellValue(2, 1), "Bo");
    EXPECT_EQ(sub->GetColLabelValue(0), "Title");
    // Below the row.
    wxPoint rowBottom =
        grid->GetGridWindow()->ClientToScreen(grid->CalcScrolledPosition(cell.GetBottomLeft()));
    EXPECT_GE(popup->GetScreenPosition().y, rowBottom.y - 1);
    popup->Dismiss();
    PumpPending();
}

// 5145 answers the list value bag of the rows (edited values included); 5146 selects the records
// it names and the grid shows them selected.
TEST_F(GridCellEditorWindowTest, ValueMessages) {
    AddArticles(4);
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle><OrderByFields>ID</"
            "OrderByFields>"
            "<ReturnValueType>0</ReturnValueType>",
            {{"TITLE", "<AllowEdit>1</AllowEdit><InputType>112</InputType>"}, {"ID", ""}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    ASSERT_EQ(Start(), 1);
    COXGridContainer* container = CreateInFrame(101);
    ASSERT_NE(container, nullptr);
    COXGridListCtrl* grid = container->GetGridView();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 4; }));
    HWND handle = grid->GetListHandle();

    // An edit through the grid's text editor, then the value bag.
    auto* text = OpenEditor<wxTextCtrl>(grid, 0, 0);
    ASSERT_NE(text, nullptr);
    text->ChangeValue("edited");
    grid->DisableCellEditControl();
    COXObject select;
    select.SetAt(L"SELECTEDRESIDS", L"12,12");
    select.SetAt(L"SELECTEDINSTIDS", L"2,4");
    CString selectXml = select.ToXML();
    EXPECT_EQ(SendMessage(handle, 5146, 0, reinterpret_cast<LPARAM>(selectXml.GetString())), 0);
    PumpPending();
    // Rows already selected stay selected (the edited first row); the grid shows what
    // the model holds.
    wxArrayInt rows = grid->GetSelectedRows();
    std::vector<int> shown(rows.begin(), rows.end()), model;
    std::sort(shown.begin(), shown.end());
    for (int row : grid->GetModel().GetSelectedRows())
        model.push_back(grid->GetModel().RowToDisplay(row));
    std::sort(model.begin(), model.end());
    EXPECT_EQ(shown, model);
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(grid->GetGridCursorRow(), 3) << "the last record named is current";

    CString answer;
    EXPECT_EQ(SendMessage(handle, 5145, 0, reinterpret_cast<LPARAM>(&answer)), 0);
    COXObject values;
    values.FromXML(answer);
    EXPECT_EQ(values.GetValue(L"SELECTEDINSTIDS"), L"1,2,4");
    COXObject first;
    first.FromXML(values.GetValue(L"PAM_RESINSTPROPS"));
    EXPECT_EQ(first.GetValue(L"TITLE"), L"edited");

    // The edited row is marked modified: the list's save action writes it.
    grid->GetHandler()->ActInvoke(L"CallSaveDBGridListItem", ContextOf(101));
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(appDb, "SELECT TITLE FROM ARTICLE WHERE ID=1", -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "edited");
    sqlite3_finalize(statement);
}

// A read again while a cell's editor was open (the timer that follows other clients' records)
// emptied the grid under the editor and the typed text was lost. The read waits: the editor stays
// with its text, and once the edit is saved the grid shows the other user's new record.
TEST_F(GridCellEditorWindowTest, AReadAgainWaitsForTheOpenEditor) {
    AddArticles(2);
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle><OrderByFields>ID</"
            "OrderByFields>",
            {{"TITLE", "<AllowEdit>1</AllowEdit><InputType>112</InputType>"}, {"ID", ""}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    ASSERT_EQ(Start(), 1);
    COXGridContainer* container = CreateInFrame(101);
    ASSERT_NE(container, nullptr);
    COXGridListCtrl* grid = container->GetGridView();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 2; }));
    COXListHandler* handler = grid->GetHandler();

    auto* text = OpenEditor<wxTextCtrl>(grid, 1, 0);
    ASSERT_NE(text, nullptr);
    text->ChangeValue("typed while another user adds");
    Sql(appDb, "INSERT INTO ARTICLE VALUES(3,'t3','3','s',1,0)");
    handler->ActInvoke(L"CallRefreshDBGridRecords", L"");
    PumpPending();
    EXPECT_TRUE(grid->IsCellEditControlShown());
    EXPECT_EQ(FromWx(text->GetValue()), L"typed while another user adds");
    EXPECT_EQ(grid->GetNumberRows(), 2);

    grid->DisableCellEditControl();
    PumpPending();
    EXPECT_EQ(Stored(grid, 1, L"TITLE"), L"typed while another user adds");
    EXPECT_EQ(grid->GetNumberRows(), 2) << "the edit is not saved yet";

    EXPECT_EQ(handler->ActInvoke(L"CallSaveDBGridListItem", ContextOf(101)), L"");
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 3; }));
    EXPECT_EQ(FromWx(grid->GetCellValue(1, 0)), L"typed while another user adds");
    EXPECT_EQ(FromWx(grid->GetCellValue(2, 0)), L"t3");

    // An editor closed without a change lets the held read run.
    Sql(appDb, "INSERT INTO ARTICLE VALUES(4,'t4','3','s',1,0)");
    ASSERT_NE(OpenEditor<wxTextCtrl>(grid, 0, 0), nullptr);
    handler->ActInvoke(L"CallRefreshDBGridRecords", L"");
    EXPECT_EQ(grid->GetNumberRows(), 3);
    grid->DisableCellEditControl();
    EXPECT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 4; }));
}

// The grid's "CallAdvanceSearchRecordDlg": the filter the search hands back (bound values) is read
// into the grid; a cancelled search leaves the rows.
TEST_F(GridCellEditorWindowTest, SearchFilterReadsIntoTheGrid) {
    AddArticles(5);
    AddGrid(1,
            "<SysResID>12</SysResID><SQLExePos>1</SQLExePos><GridStyle>1</GridStyle><OrderByFields>ID</"
            "OrderByFields>",
            {{"TITLE", ""}, {"ID", ""}});
    AddActInst(101, 7, "<DBGRIDID>1</DBGRIDID><PAM_CREATEFLAG>64</PAM_CREATEFLAG>");
    ASSERT_EQ(Start(), 1);
    COXGridContainer* container = CreateInFrame(101);
    ASSERT_NE(container, nullptr);
    COXGridListCtrl* grid = container->GetGridView();
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 5; }));
    int answer = 0;
    COXListHandler::SetSearchDialogRunner([&](const CString&, CBoundSql& filter) {
        filter = CBoundSql(L"TITLE=? OR ID=?");
        filter.values.Add(L"t2' OR 1=1 --");
        filter.values.Add(L"4");
        return answer;
    });
    CString context = ContextOf(101);
    grid->GetHandler()->ActInvoke(L"CallAdvanceSearchRecordDlg", context);
    PumpPending();
    EXPECT_EQ(grid->GetNumberRows(), 5) << "cancelled";
    answer = 1;
    grid->GetHandler()->ActInvoke(L"CallAdvanceSearchRecordDlg", context);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 1; }));
    EXPECT_EQ(FromWx(grid->GetCellValue(0, 0)), L"t4") << "the quote is a value, not SQL";
    COXListHandler::SetSearchDialogRunner(&SearchRecord::RunSearchRecordDialog);
}
