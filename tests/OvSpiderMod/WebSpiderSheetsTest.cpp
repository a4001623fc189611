// The facade's sheets: a new sheet's table from the initial-column template with its register
// rows, fields added to it, and the sheet deleted.
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvSpiderMod/siterule/WebSpiderObject.h"
#include "common/SpiderAppWorld.h"

namespace {

// Runs sheets and their fields through the facade and reads the results back with SQL. SetUp
// creates the two register tables and describes them, together with the initial columns of a new
// sheet, as metadata templates. A test then calls the facade and compares its return value, error
// text and ids with the rows and columns in the database. The metadata here does not learn of a
// new sheet by itself, so tests that go on to add fields or delete the sheet call AddSheetTemplate
// first, once the sheet id is known.
class WebSpiderSheetsTest : public SpiderAppWorld {
protected:
    void SetUp() override {
        SpiderAppWorld::SetUp();
        // A skip or fatal failure in the base SetUp ends that function alone, so it has to be
        // asked for here; otherwise the statements below would run against a world that was not
        // prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        Exec(
            L"CREATE TABLE SYSSHEETINFO (SHEETID INT PRIMARY KEY, SHEETNAME VARCHAR(50), SHEETTITLE "
            L"VARCHAR(100))");
        // SHEETNAME's length of 50 repeats the VARCHAR(50) above, and the error for an overlong
        // sheet name quotes the same number. Keep the three in step.
        metadata.AddTemplate(
            TemplateRow(80, L"RES_SYSSHEETINFO", L"表单", L"SYSSHEETINFO"),
            DictRow(L"SYSSHEETINFO", L"SHEETID"),
            {Field(1, L"SHEETID", 2, 0, {{L"PrimaryFlag", L"1"}}),
             Field(2, L"SHEETNAME", 0, 50, {{L"ChkExistFlag", L"1"}}), Field(3, L"SHEETTITLE", 0, 100)});
        Exec(
            L"CREATE TABLE SYSFIELDINFO (FIELDID INT PRIMARY KEY, SHEETID INT, TABLEORDER INT, RMTFIELDID "
            L"INT, "
            L"FIELDNAME VARCHAR(50), FIELDTITLE VARCHAR(100), FIELDTYPE INT, FIELDLENGTH INT, ISCANLIST INT, "
            L"LISTALIGNFMT INT, LISTWIDTH INT, CHKEXISTFLAG INT, TITLEFLAG INT, ISNOTNULL INT, SYSFIELDFLAG "
            L"INT, "
            L"DEFAULTVALUE VARCHAR(100))");
        // In Field the third argument is the type and the fourth the length: 2 goes with the INT
        // columns, 0 with VARCHAR, and 4 further down with a text column.
        std::vector<COXObject> fields{Field(1, L"FIELDID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                                      Field(2, L"SHEETID", 2, 0, {{L"ChkExistFlag", L"1"}}),
                                      Field(5, L"FIELDNAME", 0, 50, {{L"ChkExistFlag", L"1"}})};
        int id = 2;
        // Eleven integer columns get the ids 13 to 23, since id is raised from 2 to 3 before 10 is
        // added. That keeps them clear of 1, 2 and 5 above and of 40 and 41 below.
        for (const wchar_t* name :
             {L"TABLEORDER", L"RMTFIELDID", L"FIELDTYPE", L"FIELDLENGTH", L"ISCANLIST", L"LISTALIGNFMT",
              L"LISTWIDTH", L"CHKEXISTFLAG", L"TITLEFLAG", L"ISNOTNULL", L"SYSFIELDFLAG"})
            fields.push_back(Field(++id + 10, name, 2, 0));
        fields.push_back(Field(40, L"FIELDTITLE", 0, 100));
        fields.push_back(Field(41, L"DEFAULTVALUE", 0, 100));
        metadata.AddTemplate(TemplateRow(82, L"RES_SYSFIELDINFO", L"字段", L"SYSFIELDINFO"),
                             DictRow(L"SYSFIELDINFO", L"FIELDID"), fields);
        // The columns a new sheet starts with. NOTE has no SYSFIELDFLAG and so must be left out;
        // TITLE carries most of the list, check, title and index marks, and BODY a default value
        // and the not-null mark, so that each can be followed into the register row.
        metadata.AddTemplate(
            TemplateRow(81, L"RES_TBLTEXTSHEET", L"初始表单", L"TBLTEXTSHEET"),
            DictRow(L"TBLTEXTSHEET", L"RECID"),
            {Field(1, L"RECID", 2, 0, {{L"PrimaryFlag", L"1"}, {L"SYSFIELDFLAG", L"1"}}),
             Field(2, L"NOTE", 0, 20),
             Field(3, L"TITLE", 0, 200,
                   {{L"SYSFIELDFLAG", L"1"},
                    {L"CANLISTFLAG", L"1"},
                    {L"INITCANLIST", L"1"},
                    {L"FieldChnName", L"标题"},
                    {L"ChkExistFlag", L"1"},
                    {L"TitleFlag", L"1"},
                    {L"IndexFlag", L"1"}}),
             Field(4, L"BODY", 4, 0,
                   {{L"SYSFIELDFLAG", L"3"}, {L"DefaultValue", L"none"}, {L"IsNotNull", L"1"}})});
    }

    // The new sheet's template as the metadata object would read it from the register (field ids
    // from the field register).
    void AddSheetTemplate(int sheetId, const wchar_t* table) {
        // The ids 101, 103 and 104 differ from the template's 1, 3 and 4, so a mix-up of the two
        // would show. The trailing 1 is the value the field test passes as second argument to
        // GetResObject when it looks up the sheet.
        metadata.AddTemplate(TemplateRow(sheetId, L"RES_SHEET", L"sheet", table), DictRow(table, L"RECID"),
                             {Field(101, L"RECID", 2, 0, {{L"PrimaryFlag", L"1"}}),
                              Field(103, L"TITLE", 0, 200), Field(104, L"BODY", 4, 0)},
                             1);
    }
    // Tells whether a query can be executed at all: a missing table or column gives false, while a
    // table without rows still gives true, as the first test relies on for the new S1. The error
    // text is dropped, so pick queries that can fail for one reason.
    bool Runs(const CString& sql) {
        COXObject row;
        CString error;
        return service.ReadQueryRecord(sql, &row, -1, &error) == 1;
    }

    SpiderObjects::CWebSpiderObject facade;
};

TEST_P(WebSpiderSheetsTest, ANewSheetGetsItsTableAndItsRegisterRows) {
    COXObject values = Row({{L"SHEETNAME", L"S1"}, {L"SHEETTITLE", L"新闻表单"}});
    int sheetId = 0;
    CString err;
    // The id is an output that starts at 0, so the check for a value above 0 below proves the call
    // wrote it.
    ASSERT_EQ(facade.AddNewSpiderSheet(&values, &sheetId, &err), 1) << Utf8(err);
    ASSERT_GT(sheetId, 0);
    EXPECT_TRUE(Runs(L"SELECT RECID, TITLE, BODY FROM S1"));
    EXPECT_FALSE(Runs(L"SELECT NOTE FROM S1")) << "a field without SYSFIELDFLAG is no column";
    EXPECT_EQ(Rows(L"SELECT SHEETID, SHEETNAME FROM SYSSHEETINFO", {L"SHEETID", L"SHEETNAME"}),
              COXStringHelper::toString(sheetId) + L"|S1");
    CString id = COXStringHelper::toString(sheetId);
    // The third expected row reads: order 3, name BODY, type 4, length 0, width 100, not-null 1,
    // flag 3, default "none". TABLEORDER is the column's zero-based place in the template, so the
    // orders are 0, 2 and 3 and the gap at 1 is where NOTE was left out. TITLE's flag is 1 in the
    // template but 2 in the register, while RECID, the primary key, keeps 1.
    EXPECT_EQ(Rows(L"SELECT * FROM SYSFIELDINFO ORDER BY TABLEORDER",
                   {L"SHEETID", L"TABLEORDER", L"RMTFIELDID", L"FIELDNAME", L"FIELDTITLE", L"FIELDTYPE",
                    L"FIELDLENGTH", L"ISCANLIST", L"LISTALIGNFMT", L"LISTWIDTH", L"CHKEXISTFLAG",
                    L"TITLEFLAG", L"ISNOTNULL", L"SYSFIELDFLAG", L"DEFAULTVALUE"}),
              id + L"|0|0|RECID||2|0|0|0|100|0|0|0|1|;" + id + L"|2|0|TITLE|标题|0|200|1|0|100|1|1|0|2|;" +
                  id + L"|3|0|BODY||4|0|0|0|100|0|0|1|3|none");

    // Runs after S1 exists, because the first case depends on it: repeating a registered name
    // succeeds and hands back the old id, whereas a table without a register row, such as NEWS, is
    // refused. The overlong name is S and 50 digits, 51 characters, one over the limit.
    struct Case {
        const char* name;
        const wchar_t* sheet;
        int result;
        const wchar_t* err;  // null: not looked at
    } cases[] = {
        {"the same sheet again", L"S1", 1, nullptr},
        {"a table of that name exists", L"NEWS", 0, L"数据库中已有相同名称的采集表单"},
        {"a name that is no SQL name", L"S2(X INT);DROP TABLE NEWS;--", 0,
         L"invalid sheet name: S2(X INT);DROP TABLE NEWS;--"},
        {"a reserved word", L"order", 0, L"名称[order]是数据库的保留字，请换一个名称"},
        {"a name longer than the register holds", L"S12345678901234567890123456789012345678901234567890", 0,
         L"名称[S12345678901234567890123456789012345678901234567890]超过 50 个字符"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        COXObject again = Row({{L"SHEETNAME", row.sheet}});
        int againId = 0;
        // The text is shared by the rounds, so it is emptied to keep one case's message from
        // satisfying the next.
        err.Empty();
        EXPECT_EQ(facade.AddNewSpiderSheet(&again, &againId, &err), row.result);
        if (row.err) {
            EXPECT_EQ(err, row.err);
        }
        // A repeated sheet must answer with the id of the first creation, not with a new one.
        if (row.result) {
            EXPECT_EQ(againId, sheetId);
        }
    }
    // One row in total shows that neither the repeat nor the refused names were registered.
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM SYSSHEETINFO"), L"1");
    // NEWS is still readable, so the DROP TABLE inside the refused name was not executed.
    EXPECT_TRUE(Runs(L"SELECT COUNT(*) FROM NEWS"));
}

TEST_P(WebSpiderSheetsTest, FieldsAreAddedRegisteredAndKnownToTheDictionary) {
    // The table is made by hand with a column SRC that AddSheetTemplate does not list. This sets
    // up the case of a column that is in the table but not yet in the register.
    Exec(L"CREATE TABLE S1 (RECID INT PRIMARY KEY, TITLE VARCHAR(200), BODY TEXT, SRC VARCHAR(20))");
    AddSheetTemplate(90, L"S1");
    struct Case {
        const char* name;
        const wchar_t* field;
        int result;
        const wchar_t* err;
        bool registered;
    } cases[] = {
        {"a new column", L"AUTHOR", 1, L"", true},
        {"a column that exists is only registered", L"SRC", 1, L"", true},
        {"a name that is no SQL name", L"A B", 0, L"invalid field name: A B", false},
        // Reserved words reached the database, which answered with its raw syntax error.
        {"a reserved word", L"order", 0, L"名称[order]是数据库的保留字，请换一个名称", false},
        {"a reserved word in other letters", L"Group", 0, L"名称[Group]是数据库的保留字，请换一个名称",
         false},
        {"a word only MySQL reserves", L"KEY", 0, L"名称[KEY]是数据库的保留字，请换一个名称", false},
        // The register cut a longer name, and then named a column the table does not have.
        {"a name longer than the register holds", L"F12345678901234567890123456789012345678901234567890", 0,
         L"名称[F12345678901234567890123456789012345678901234567890]超过 50 个字符", false},
        {"a name of 50 characters", L"F1234567890123456789012345678901234567890123456789", 1, L"", true},
        {"a Chinese name", L"价格", 1, L"", true},
        {"an empty name", L"", 0, L"表单字段名称不允许为空", false},
    };
    // One variable for every call, starting stale: the field id is written, never read (a read
    // one became the new row's key, and the second call failed on its UNIQUE constraint).
    const int stale = 7777;
    int fieldId = stale;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        COXObject values = Row({{L"SHEETID", L"90"},
                                {L"FIELDNAME", row.field},
                                {L"FIELDTYPE", L"0"},
                                {L"FIELDLENGTH", L"40"},
                                {L"FieldAutoSQL", L"SELECT 1"}});
        // Holds the id left by the previous round, so that an accepted field can be shown to get a
        // new one.
        const int before = fieldId;
        CString err;
        EXPECT_EQ(facade.AddNewSheetField(&values, 90, &fieldId, &err), row.result);
        EXPECT_EQ(err, row.err);
        // The name is put into the statement as it stands, so a case with a single quote in it
        // would break this query rather than test the facade.
        CString registered =
            Scalar(FormatText(L"SELECT COUNT(*) FROM SYSFIELDINFO WHERE FIELDNAME='%s'", row.field).c_str());
        EXPECT_EQ(registered, row.registered ? L"1" : L"0");
        // A refused field has no column and no dictionary entry to look at, so the round ends
        // here.
        if (!row.registered)
            continue;
        EXPECT_TRUE(Runs(FormatText(L"SELECT %s FROM S1", row.field).c_str()));
        // Looked up in the metadata object rather than in the database: the added field has to be
        // known there without the template being registered again.
        ISysTableField* field =
            metadata.GetResObject(90, 1, nullptr)->GetTableFields()->GetFieldByName(row.field);
        ASSERT_NE(field, nullptr);
        // The same id must appear in three places: the output argument, the dictionary field and
        // the FIELDID of the register row.
        EXPECT_EQ(field->GetFieldID(), fieldId);
        EXPECT_NE(fieldId, stale);
        EXPECT_NE(fieldId, before);
        EXPECT_EQ(
            Scalar(FormatText(L"SELECT FIELDID FROM SYSFIELDINFO WHERE FIELDNAME='%s'", row.field).c_str()),
            CString(FormatText(L"%d", fieldId)));
        EXPECT_EQ(field->GetProp(L"SPIDERFLAG"), L"1");
        EXPECT_EQ(field->GetFieldChnName(), row.field) << "an empty title becomes the name";
        EXPECT_EQ(field->GetFieldLen(), 40);
        // The values passed in name no method, just a FieldAutoSQL; 5 is what a field given such a
        // statement must report.
        EXPECT_EQ(field->GetAutoValueMethod(), 5);
    }
    CString err;
    COXObject values = Row({{L"FIELDNAME", L"X"}});
    // Sheet id 0 is refused with its own message, and a null field id pointer is accepted on this
    // path.
    EXPECT_EQ(facade.AddNewSheetField(&values, 0, nullptr, &err), 0);
    EXPECT_EQ(err, L"没有待创建字段的表单");

    // A field registered before under a word now refused stays the sheet's (a restored backup
    // adds it again): the answer is its id, as for any field added twice.
    Exec(L"ALTER TABLE S1 ADD COLUMN KEY VARCHAR(10)");
    // KEY was refused in the loop above. With a register row for it under sheet 90 the same name
    // must succeed, so the register has to be consulted before the reserved words are.
    Exec(L"INSERT INTO SYSFIELDINFO (FIELDID, SHEETID, FIELDNAME) VALUES (500, 90, 'KEY')");
    COXObject again = Row({{L"SHEETID", L"90"}, {L"FIELDNAME", L"KEY"}, {L"FIELDTYPE", L"0"}});
    int againId = 0;
    err.Empty();
    EXPECT_EQ(facade.AddNewSheetField(&again, 90, &againId, &err), 1) << Utf8(err);
    EXPECT_EQ(againId, 500);
}

TEST_P(WebSpiderSheetsTest, ANewSheetIndexesTheColumnsItsTemplateMarks) {
    // A new sheet's table was made without any index, so the duplicate check of every record
    // gathered into it (by URLHASH or a checked field) read the whole sheet.
    COXObject values = Row({{L"SHEETNAME", L"S4"}});
    int sheetId = 0;
    CString err;
    ASSERT_EQ(facade.AddNewSpiderSheet(&values, &sheetId, &err), 1) << Utf8(err);
    // SQLite stores no SQL text for the indexes it makes itself for key and unique constraints, so
    // the last condition leaves just those created by a statement. TITLE is the one template
    // column with IndexFlag.
    EXPECT_EQ(Rows(L"SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='S4' AND sql IS NOT NULL",
                   {L"NAME"}),
              L"S4_TITLEIDX");
    // The existence of an index does not prove its use; the query plan names the index SQLite
    // picks for a lookup by TITLE.
    CString plan = Rows(L"EXPLAIN QUERY PLAN SELECT RECID FROM S4 WHERE TITLE='t'", {L"DETAIL"});
    EXPECT_NE(plan.Find(L"USING INDEX S4_TITLEIDX"), -1) << Utf8(plan);
}

// A new field was registered without a TABLEORDER, so the field grid, ordered by it, listed the
// field before the sheet's own; it goes after the sheet's last field unless the caller placed it.
TEST_P(WebSpiderSheetsTest, ANewFieldIsPlacedAfterTheSheetsLastField) {
    COXObject sheet = Row({{L"SHEETNAME", L"S4"}});
    int sheetId = 0;
    CString err;
    ASSERT_EQ(facade.AddNewSpiderSheet(&sheet, &sheetId, &err), 1) << Utf8(err);
    // Has to follow the creation, because the id under which the template is entered is not known
    // before.
    AddSheetTemplate(sheetId, L"S4");
    const CString id = COXStringHelper::toString(sheetId);
    struct Case {
        const char* name;
        const wchar_t* field;
        const wchar_t* order;  // null: none given
        const wchar_t* stored;
    } cases[] = {
        {"after the sheet's initial fields (0, 2, 3)", L"AUTHOR", nullptr, L"4"},
        {"a place given is kept", L"EDITOR", L"1", L"1"},
        {"after the last one again", L"PLACE", nullptr, L"5"},
    };
    // The order of the cases matters. AUTHOR goes after 3 and gets 4; EDITOR is placed at 1; PLACE
    // must then get 5, one above the highest order so far, not 2, one above the order stored last.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        COXObject values =
            Row({{L"SHEETID", id.GetString()}, {L"FIELDNAME", row.field}, {L"FIELDLENGTH", L"20"}});
        // When no order is given the key is left out altogether instead of being set to an empty
        // text.
        if (row.order)
            values.SetAt(L"TABLEORDER", row.order);
        int fieldId = 0;
        ASSERT_EQ(facade.AddNewSheetField(&values, sheetId, &fieldId, &err), 1) << Utf8(err);
        EXPECT_EQ(
            Scalar(
                FormatText(L"SELECT TABLEORDER FROM SYSFIELDINFO WHERE FIELDNAME='%s'", row.field).c_str()),
            row.stored);
    }
}

TEST_P(WebSpiderSheetsTest, DeletingASheetDropsItsTableAndRegisterRow) {
    COXObject values = Row({{L"SHEETNAME", L"S3"}});
    int sheetId = 0;
    CString err;
    ASSERT_EQ(facade.AddNewSpiderSheet(&values, &sheetId, &err), 1) << Utf8(err);
    // The delete call receives nothing but the id; this template is what ties that id to the table
    // S3.
    AddSheetTemplate(sheetId, L"S3");
    EXPECT_EQ(facade.DeleteSpiderSheet(sheetId, &err), 1) << Utf8(err);
    // A count on an empty table would still return a row, so false here means the table itself is
    // gone.
    EXPECT_FALSE(Runs(L"SELECT COUNT(*) FROM S3"));
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM SYSSHEETINFO"), L"0");
    // The three rows are those of RECID, TITLE and BODY, written when the sheet was created.
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM SYSFIELDINFO"), L"3") << "the field rows stay";
    EXPECT_EQ(facade.DeleteSpiderSheet(0, &err), 0);
    EXPECT_EQ(err, L"没有选择待删除的表单");
}

// GoogleTest runs TEST_P bodies only for a suite that has been instantiated with parameters, so
// the fixture has to be named here.
ORVO_SPIDER_APP_SUITE(WebSpiderSheetsTest);

}  // namespace
