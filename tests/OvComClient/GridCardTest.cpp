// Grids with their columns and colour record, cards with their fields, reports with their pages.
#include <gtest/gtest.h>

#include "MetadataTestSupport.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/SysCard.h"
#include "OvComClient/metadata/SysCardField.h"
#include "OvComClient/metadata/SysDBGrid.h"
#include "OvComClient/metadata/SysDBGridField.h"
#include "OvComClient/metadata/SysReport.h"
#include "OvComClient/metadata/SysReportField.h"
#include "OvComClient/metadata/SysReportPage.h"

namespace {

// Builds a property row by hand, so that a test can pass it to InitProps without a table behind
// it. Values are wide text even where they stand for numbers.
COXObject Row(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> pairs) {
    COXObject row;
    for (auto [name, value] : pairs)
        row.SetAt(name, value);
    return row;
}

}  // namespace

// Adds the metadata tables to the world that MetadataWorld sets up. They start empty, and each
// test inserts the rows it needs before it asks metadata for an object.
class GridCardTest : public MetadataWorld {
protected:
    void SetUp() override {
        MetadataWorld::SetUp();
        // A failed ASSERT in the base SetUp leaves that function but not this one, so without this
        // check the table statements would run on a world that is only half set up.
        if (HasFatalFailure())
            return;
        for (const wchar_t* ddl : {
                 L"CREATE TABLE SYSDBGRID(DBGRIDID INT, GRIDNAME VARCHAR(50), GRIDPROP TEXT)",
                 L"CREATE TABLE SYSDBGRIDFIELD(FIELDID INT, DBGRIDID INT, FIELDNAME VARCHAR(50), "
                 L"DISPFIELDNAME "
                 L"VARCHAR(50), DISPORDER INT, FIELDPROP TEXT)",
                 L"CREATE TABLE SYSCARD(SYSCARDID INT, CARDNAME VARCHAR(50), CARDPROP TEXT)",
                 L"CREATE TABLE SYSCARDFIELD(FIELDID INT, SYSCARDID INT, FIELDNAME VARCHAR(50), DISPORDER "
                 L"INT)",
                 L"CREATE TABLE SYSREPORT(REPORTID INT, REPORTNAME VARCHAR(50))",
                 L"CREATE TABLE SYSREPORTFIELD(FIELDID INT, REPORTID INT, PAGEID INT, FIELDTYPE INT, "
                 L"FIELDNAME "
                 L"VARCHAR(50), FIELDTITLE VARCHAR(50), DISPORDER INT)",
             })
            Exec(config, ddl);
    }
};

// Grid 1 has an empty GRIDPROP and shows the defaults. Grid 2 has a document that overrides some
// of them: PageSize goes from 20 to 50 and ReadOnly from 1 to 0.
TEST_F(GridCardTest, GridDefaultsAndItsDocument) {
    Exec(config,
         L"INSERT INTO SYSDBGRID(DBGRIDID,GRIDNAME,GRIDPROP) VALUES(1,'plain',''),"
         L"(2,'paged','<ROOT><PageSize>50</PageSize><ReadOnly>0</ReadOnly><RowIDField>ID</"
         L"RowIDField><NaveTreeID>7</NaveTreeID>"
         L"<RowBkgndColorActInstID>9</RowBkgndColorActInstID></ROOT>')");
    struct Case {
        int id;
        const wchar_t* pageSize;
        int readOnly;
    } cases[] = {{1, L"20", 1}, {2, L"50", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ISysDBGrid* grid = metadata->GetSysDBGrid(c.id);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetPageSize(), CString(c.pageSize));
        EXPECT_EQ(grid->GetReadOnly(), c.readOnly);
        // Neither row sets these switches, so 1 is their default, and a document that leaves them
        // out, as grid 2's does, must not turn them to 0.
        for (int value : {grid->GetLoadData(), grid->GetShowAsPage(), grid->GetEnableHeader(),
                          grid->GetHeaderBold(), grid->GetVerticalGrid(), grid->GetHorizontGrid(),
                          grid->GetMoveColumn(), grid->GetSelectWholeRow()})
            EXPECT_EQ(value, 1);
        EXPECT_EQ(grid->GetSingleSel(), 0);
        // For grid 2 the text was not empty in the table, so its values have to be read from the
        // objects' own getters after loading and not from GridProp.
        EXPECT_EQ(grid->GetGridProp(), CString()) << "emptied after loading";
    }
    ISysDBGrid* paged = metadata->GetSysDBGrid(2);
    EXPECT_EQ(paged->GetRowIDField(), CString(L"ID"));
    EXPECT_EQ(paged->GetNaveTreeID(), 7);
    EXPECT_EQ(paged->GetRowBkgndColorActInstID(), 9);
    paged->SetGridName(L"renamed");
    EXPECT_EQ(paged->GetGridName(), CString(L"renamed"));
    EXPECT_EQ(metadata->GetSysDBGrid(3), nullptr);
}

// Each case passes one row through InitProps and reads chosen places of the colour record. A
// colour that is not in use is -1, while the gradient angle at position 12 falls back to 0.
TEST_F(GridCardTest, GridColourRecord) {
    struct Case {
        const char* name;
        COXObject row;
        std::vector<std::pair<int, int>> expected;  // (position from 1, value)
    };
    // A colour needs both the switch of its group and its own Use flag. In the second case
    // position 9 gets 5, but position 10 stays -1 although OddRowsTextColor is 6, because its flag
    // is missing. That case also mixes sources: some properties come from the GridProp document
    // and others straight from the row. In the third case the even-row border is read from
    // EnventRowsBorderColor, so position 8 is 255 and not 99.
    const Case cases[] = {
        {"group switch off",
         Row({{L"UseOddRowsColor", L"0"},
              {L"UseOddRowsBkgndColor", L"1"},
              {L"OddRowsBkgndColor", L"5"},
              {L"OddRowsGradientAngle", L"30"}}),
         {{9, -1}, {10, -1}, {11, -1}, {12, 0}, {13, -1}}},
        {"group switch on, mixed Use flags",
         Row({{L"GridProp",
               L"<ROOT><UseOddRowsColor>1</UseOddRowsColor><UseOddRowsBkgndColor>1"
               L"</UseOddRowsBkgndColor><OddRowsBkgndColor>5</OddRowsBkgndColor></ROOT>"},
              {L"OddRowsTextColor", L"6"},
              {L"UseOddRowsGradient", L"1"},
              {L"OddRowsGradient", L"7"},
              {L"OddRowsGradientAngle", L"45"},
              {L"OddRowsBorderColor", L"8"}}),
         {{9, 5}, {10, -1}, {11, 7}, {12, 45}, {13, -1}}},
        {"even-row border from its own spelling",
         Row({{L"UseEventRowsColor", L"1"},
              {L"UseEventRowsBorderColor", L"1"},
              {L"EnventRowsBorderColor", L"255"},
              {L"EventRowsBorderColor", L"99"}}),
         {{4, -1}, {8, 255}}},
        {"left offset group",
         Row({{L"UseLeftOffsetColor", L"1"},
              {L"UseLeftOffsetTextColor", L"1"},
              {L"LeftOffsetTextColor", L"3"}}),
         {{40, 3}, {39, -1}}},
        {"single colours",
         Row({{L"UseBkgndColor", L"1"},
              {L"GridBkgndColor", L"11"},
              {L"GridTextColor", L"12"},
              {L"UseHeaderTextColor", L"1"},
              {L"HeaderTextColor", L"13"},
              {L"UseGridHorzLineColor", L"1"},
              {L"GridHorzLineColor", L"44"},
              {L"UsePreviewTextColor", L"1"},
              {L"PreviewTextColor", L"46"}}),
         {{1, 11}, {2, -1}, {3, 13}, {44, 44}, {45, -1}, {46, 46}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSysDBGrid grid;
        // InitProps takes a pointer to a non-const row and the cases are const, so it is given a
        // copy.
        COXObject row = c.row;
        grid.InitProps(&row);
        const SYSGRIDCOLORDATA* colours = grid.GetGridColorData();
        // Positions count from 1 and the array from 0, so position 9 is read from values[8].
        for (auto [position, value] : c.expected)
            EXPECT_EQ(colours->values[position - 1], value) << "position " << position;
    }
    // The record is filled during InitProps and does not follow later SetProp calls. The first
    // place stays -1 after both properties are set, and becomes 77 once InitGridStyle has built
    // the record again.
    CSysDBGrid grid;
    COXObject empty;
    grid.InitProps(&empty);
    grid.SetProp(L"UseBkgndColor", L"1");
    grid.SetProp(L"GridBkgndColor", L"77");
    EXPECT_EQ(grid.GetGridColorData()->values[0], -1);
    grid.InitGridStyle();
    EXPECT_EQ(grid.GetGridColorData()->values[0], 77);
}

// Covers columns loaded from the table, a reload from an empty set, and the rules of AddField and
// RemoveField on a grid that the test makes itself.
TEST_F(GridCardTest, GridColumns) {
    Exec(config, L"INSERT INTO SYSDBGRID(DBGRIDID,GRIDNAME) VALUES(1,'grid')");
    Exec(config,
         L"INSERT INTO SYSDBGRIDFIELD(FIELDID,DBGRIDID,FIELDNAME,DISPFIELDNAME,DISPORDER,FIELDPROP) VALUES"
         L"(1,1,'TITLE','',2,''),(2,1,'CODE','CODENAME',1,'<ROOT><EditForeColor>5</EditForeColor></ROOT>'),"
         L"(3,1,'HIDDEN','',0,'')");
    ISysDBGrid* grid = metadata->GetSysDBGrid(1);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetFields().GetSize(), 2) << "DispOrder 0 is not loaded";
    // The column is stored as TITLE, so the lookup by name ignores case.
    ISysDBGridField* title = grid->GetFieldByName(L"title");
    ASSERT_NE(title, nullptr);
    // An empty DISPFIELDNAME falls back to the field name, whereas column 2 keeps its own
    // CODENAME.
    EXPECT_EQ(title->GetDispFieldName(), CString(L"TITLE"));
    EXPECT_EQ(title->GetEditForeColor(), -1);
    EXPECT_EQ(title->GetEditBkgndColor(), -1);
    // A loaded column does not lead back to its grid, unlike a card field, whose GetCard gives the
    // card.
    EXPECT_EQ(title->GetDBGrid(), nullptr);
    EXPECT_EQ(grid->GetFieldByID(2)->GetDispFieldName(), CString(L"CODENAME"));
    EXPECT_EQ(grid->GetFieldByID(2)->GetEditForeColor(), 5);

    COXRecordSet none;
    EXPECT_EQ(grid->LoadFields(&none), 0);
    EXPECT_EQ(grid->GetFields().GetSize(), 2) << "an empty set keeps the columns";

    CSysDBGrid own;
    // Makes a column on the heap. It belongs to the test until AddField returns 1; from then on
    // the grid has it and the test no longer releases it.
    auto column = [](int id, const wchar_t* name) {
        auto* field = new CSysDBGridField;
        COXObject row = Row({{L"FieldID", COXStringHelper::toString(id)}, {L"FieldName", name}});
        field->InitProps(&row);
        return field;
    };
    EXPECT_EQ(own.AddField(nullptr), 0);
    CSysDBGridField* unnamed = column(1, L"");
    ASSERT_EQ(own.AddField(unnamed), 1);
    CSysDBGridField* sameId = column(1, L"OTHER");
    // The id alone is enough for a refusal: the name OTHER is new to the grid, but id 1 is taken.
    EXPECT_EQ(own.AddField(sameId), 0);
    CSysDBGridField* secondUnnamed = column(2, L"");
    EXPECT_EQ(own.AddField(secondUnnamed), 0) << "an empty name counts as a name";
    // The unnamed column is in the grid at this point, yet asking for an empty name finds nothing.
    EXPECT_EQ(own.GetFieldByName(L""), nullptr);
    EXPECT_EQ(own.RemoveField(nullptr), 0);
    // sameId has the same id as the stored column, and still the grid keeps its one column.
    // Removal therefore goes by the object and not by the id, and a result of 1 does not prove
    // that something was removed.
    EXPECT_EQ(own.RemoveField(sameId), 1) << "not the grid's: nothing";
    EXPECT_EQ(own.GetFields().GetSize(), 1);
    EXPECT_EQ(own.RemoveField(unnamed), 1);
    EXPECT_EQ(own.GetFieldByID(1), nullptr);
    // With the first unnamed column gone the empty name is free again, so the column refused
    // before is now accepted and passes to the grid.
    EXPECT_EQ(own.AddField(secondUnnamed), 1);
    // This column was refused and never entered the grid, so the test has to release it itself.
    sameId->Release();
}

// Loads a card with two fields and then adds more by hand, checking the result and the error text
// of each attempt.
TEST_F(GridCardTest, CardFieldsRefusedWithTheirTexts) {
    Exec(config,
         L"INSERT INTO SYSCARD(SYSCARDID,CARDNAME,CARDPROP) "
         L"VALUES(4,'card','<ROOT><Width>300</Width></ROOT>')");
    Exec(config,
         L"INSERT INTO SYSCARDFIELD(FIELDID,SYSCARDID,FIELDNAME,DISPORDER) "
         L"VALUES(1,4,'Title',2),(2,4,'Body',1)");
    ISysCard* card = metadata->GetSysCard(4);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetWidth(), 300);
    ASSERT_EQ(card->GetFields().GetSize(), 2);
    // Body was inserted second but has DISPORDER 1, so it comes before Title with 2.
    EXPECT_EQ(card->GetFields()[0]->GetFieldName(), CString(L"Body"));
    EXPECT_EQ(card->GetFields()[0]->GetCard(), card);
    EXPECT_EQ(metadata->GetSysCard(5), nullptr);

    auto field = [](int id, const wchar_t* name) {
        auto* made = new CSysCardField;
        COXObject row = Row({{L"FieldID", COXStringHelper::toString(id)}, {L"FieldName", name}});
        made->InitProps(&row);
        return made;
    };
    struct Case {
        const char* name;
        CSysCardField* field;
        int result;
        const wchar_t* error;
    };
    // The cases run in order on one card that already holds fields 1 and 2. Names are compared
    // without regard to case, so TITLE collides with Title. Unlike grid columns, unnamed card
    // fields do not collide with each other, so 10 and 11 both go in.
    const Case cases[] = {
        {"null", nullptr, 0, L"卡片字段指针为空"},
        {"same id", field(1, L"Other"), 0, L"已有相同编号的卡片字段"},
        {"same name in other letters", field(9, L"TITLE"), 0, L"已有相同卡片名称的卡片字段"},
        {"no name", field(10, L""), 1, L""},
        {"no name again", field(11, L""), 1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh string for each case shows that a successful AddField leaves no text behind.
        CString error;
        EXPECT_EQ(card->AddField(c.field, &error), c.result);
        EXPECT_EQ(error, CString(c.error));
        // A refused field stays with the caller, who must release it. An accepted one belongs to
        // the card, and releasing it here would leave the card with a dangling pointer.
        if (c.field && !c.result)
            c.field->Release();
    }
    // Two fields from the table and the two unnamed ones; the three refusals added nothing.
    EXPECT_EQ(card->GetFields().GetSize(), 4);
    // The error text is optional, so a refusal must also work with a null pointer for it.
    EXPECT_EQ(card->AddField(nullptr, nullptr), 0);
    EXPECT_EQ(card->RemoveField(card->GetFieldByID(10)), 1);
    EXPECT_EQ(card->GetFieldByID(10), nullptr);
    card->SetSysResID(12);
    EXPECT_EQ(card->GetSysResID(), 12);
}

TEST_F(GridCardTest, ReportWithPagesAndFields) {
    Exec(config, L"INSERT INTO SYSREPORT(REPORTID,REPORTNAME) VALUES(6,'report')");
    // Rows with FIELDTYPE 200 become pages, named by FIELDTITLE; the others are fields that find
    // their page through PAGEID. Row 14 also names page 10 but belongs to report 7, so it must not
    // turn up here.
    Exec(
        config,
        L"INSERT INTO SYSREPORTFIELD(FIELDID,REPORTID,PAGEID,FIELDTYPE,FIELDNAME,FIELDTITLE,DISPORDER) VALUES"
        L"(10,6,0,200,'','Page one',1),(0,6,0,200,'','Page without id',2),"
        L"(11,6,10,1,'NAME','',2),(12,6,10,2,'','',1),(13,6,0,1,'LOOSE','',1),(14,7,10,1,'OTHER','',1)");
    ISysReport* report = metadata->GetSysReport(6);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetReportName(), CString(L"report"));
    ASSERT_EQ(report->GetPages().GetSize(), 2);
    ISysReportPage* page = report->GetPageByName(L"PAGE ONE");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetReport(), report);
    ASSERT_EQ(page->GetFields().GetSize(), 2);
    // Field 12 has DISPORDER 1 and comes before field 11 with 2.
    EXPECT_EQ(page->GetFields()[0]->GetFieldID(), 12);
    EXPECT_EQ(page->GetFields()[0]->GetReportPage(), page);
    // A field knows its page but not its report, which is reached through the page's GetReport.
    EXPECT_EQ(page->GetFields()[0]->GetReport(), nullptr);
    EXPECT_NE(page->GetFieldByName(L"name"), nullptr);
    // Field 13 has PAGEID 0, equal to this page's FIELDID, and is still not attached to it.
    EXPECT_EQ(report->GetPages()[1]->GetFields().GetSize(), 0) << "a page row with FIELDID 0 gets no fields";
    // Asking again gives the same object and not a second copy.
    EXPECT_EQ(metadata->GetSysReport(6), report);
    EXPECT_EQ(metadata->GetSysReport(8), nullptr);
}
