// Gathering sheets and their fields through the action object: creating and deleting sheets,
// removing, adding, changing and moving fields, on the real modules and SQLite files.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObjectRegistry.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "SheetWorld.h"

namespace {

// Reads PAM_RESULT out of an action's XML answer: the tests expect "1" when the action was carried
// out and "0" when the user answered No. A refusal is read with ErrorText instead, and a
// successful property save answers an empty string, which the tests compare directly.
CString Result(const CString& answer) {
    COXXMLParam param;
    param.InitFromXML(answer);
    return param.GetStringParam(L"PAM_RESULT");
}

// A registered bag, unregistered when the test ends.
struct RegisteredBag {
    // Members are initialised in the order they are declared, so bag is already constructed when
    // its address is registered. With id declared before bag, the registry would be given an
    // object whose constructor has not run.
    RegisteredBag() : id(COXObjectRegistry::Register(&bag)) {}
    // The destructor body runs before the members are destroyed, so the id leaves the registry
    // while the bag still exists.
    ~RegisteredBag() { COXObjectRegistry::Unregister(id); }
    // The id as decimal text, the form in which PAM_CARDRUNTIMEPROP carries it to an action.
    CString Id() const { return CString(std::to_wstring(id).c_str()); }
    COXObject bag;
    int id;
};

// Tests on a prepared sheet write its rows first, call StartSheets, and then drive the actions
// through Call. The helpers read both sides of a change: Fields and FieldOrder show the client's
// sheet objects, while Scalar and Rows show what the database holds.
class SheetActionsTest : public SheetWorld {
protected:
    // Sheet 10 "T10" with RECID (system field), TITLE and AUTHOR, and one record.
    void AddNewsLikeSheet() {
        AddSheetRow(10, "T10", "表单十");
        AddFieldRow(
            {.id = 11, .sheet = 10, .order = 0, .name = "RECID", .title = "编号", .type = 2, .sysFlag = 1});
        AddFieldRow({.id = 12, .sheet = 10, .order = 1, .name = "TITLE", .title = "标题"});
        AddFieldRow({.id = 13, .sheet = 10, .order = 2, .name = "AUTHOR", .title = "作者"});
        AddFieldRow({.id = 14, .sheet = 10, .order = 3, .name = "SOURCE", .title = "来源"});
        // The statement names no columns, so T10 must have exactly the four columns above in this
        // order. The values t, a and s are what later tests look for to see that a column kept its
        // contents.
        Sql(m_appDb, "INSERT INTO T10 VALUES(1,'t','a','s')");
    }
    // Looks the sheet up at each call instead of keeping a pointer, so it can also be used after
    // Restart. Answers null when the client has no such sheet.
    ISysTableFields* Fields(int sheet) {
        IResObject* resource = GetClientObject()->GetResObject(sheet, 1, nullptr);
        return resource ? resource->GetTableFields() : nullptr;
    }
    // Joins the field names with commas in the order of the client's list, for example
    // "RECID,TITLE,AUTHOR,SOURCE". This is the order held in memory; the stored places are in
    // TABLEORDER and are checked separately. Needs a sheet the client can find.
    std::string FieldOrder(int sheet) {
        std::string names;
        CArray<ISysTableField*>& list = *Fields(sheet)->GetFields();
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            names += (i ? "," : "") + std::string(list.GetAt(i)->GetFieldName().ToUtf8().GetString());
        return names;
    }
    // Saves a field of sheet 10 and returns the raw answer: empty when saved, otherwise a document
    // for ErrorText. In the type argument "0" is a character field, which needs a positive size,
    // and "2" is accepted with size "0".
    CString SaveField(int fieldId, const wchar_t* name, const wchar_t* title, const wchar_t* type,
                      const wchar_t* size, const wchar_t* checked = nullptr) {
        // A null checked leaves CHKEXISTFLAG out of the document altogether, which is a different
        // request from sending "0".
        COXObject props;
        if (checked)
            props.SetAt(L"CHKEXISTFLAG", checked);
        props.SetAt(L"FIELDNAME", name);
        props.SetAt(L"FIELDTITLE", title);
        props.SetAt(L"FIELDTYPE", type);
        props.SetAt(L"FIELDLENGTH", size);
        // PAM_RESID 82 selects the field register and PAM_RESINSTID the field's row. The last four
        // parameters do not carry values: they tell the action under which keys of the property
        // document it finds the name, title, type and size.
        return Call(L"CallSaveSpiderSheetProps", {{L"PAM_RESID", L"82"},
                                                  {L"PAM_RESINSTID", Num(fieldId)},
                                                  {L"PAM_SPIDERSHEETID", L"10"},
                                                  {L"PAM_RESINSTPROPS", props.ToXML()},
                                                  {L"PAM_FIELDNAMEFIELD", L"FIELDNAME"},
                                                  {L"PAM_FIELDTITLEFIELD", L"FIELDTITLE"},
                                                  {L"PAM_FIELDTYPEFIELD", L"FIELDTYPE"},
                                                  {L"PAM_FIELDSIZEFIELD", L"FIELDLENGTH"}});
    }
    // The same action as in SaveField, but with PAM_RESID 80 it saves the row of the sheet itself,
    // here always sheet 10. The answer is again empty on success.
    CString SaveSheet(const wchar_t* name, const wchar_t* title) {
        COXObject props;
        props.SetAt(L"SHEETNAME", name);
        props.SetAt(L"SHEETTITLE", title);
        return Call(L"CallSaveSpiderSheetProps", {{L"PAM_RESID", L"80"},
                                                  {L"PAM_RESINSTID", L"10"},
                                                  {L"PAM_SPIDERSHEETID", L"10"},
                                                  {L"PAM_RESINSTPROPS", props.ToXML()},
                                                  {L"PAM_TABLENAMEFIELD", L"SHEETNAME"},
                                                  {L"PAM_TABLETITLEFIELD", L"SHEETTITLE"}});
    }
};

TEST_F(SheetActionsTest, NewSheetGetsItsTableAndTellsOnlyTheRegisteredCardBag) {
    StartSheets();
    // Two bags are registered but only the id of card is passed on. The second one shows that the
    // action writes to the bag it was given and not to whichever bags are registered.
    RegisteredBag card, other;
    EXPECT_EQ(Result(Call(L"CallAddNewSpiderSheet", {{L"PAM_SPIDERSHEETNAME", L"S1"},
                                                     {L"PAM_SPIDERSHEETTITLE", L"新表单"},
                                                     {L"PAM_CARDRUNTIMEPROP", card.Id()}})),
              L"1");
    // The new id is read back from the register, so the bag is compared with the stored sheet and
    // not with a number assumed by the test.
    std::string id = Scalar("SELECT SHEETID FROM SYSSHEETINFO WHERE SHEETNAME='S1'");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM S1"), "0") << "the table exists";
    EXPECT_EQ(std::string(card.bag.GetValue(L"SHEETID").ToUtf8().GetString()), id);

    // None of these bag values leads to a registered bag: zero, a number close to the top of the
    // int range, and text that is not wholly a number. The sheet must be created all the same,
    // also without a title, which these calls leave out.
    struct Row {
        const char* name;
        const wchar_t* sheet;
        CString bag;
    } rows[] = {
        {"no bag", L"S2", L"0"}, {"an unknown bag", L"S3", L"2147483000"}, {"not an id", L"S4", L"12x"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Result(Call(L"CallAddNewSpiderSheet",
                              {{L"PAM_SPIDERSHEETNAME", row.sheet}, {L"PAM_CARDRUNTIMEPROP", row.bag}})),
                  L"1");
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + std::string(CString(row.sheet).ToUtf8().GetString())),
                  "0");
    }
    // After three more sheets the unused bag is still empty and card still holds the id of S1, so
    // none of the calls without a valid bag fell back to one of them.
    EXPECT_EQ(other.bag.GetCount(), 0);
    EXPECT_EQ(std::string(card.bag.GetValue(L"SHEETID").ToUtf8().GetString()), id);

    // The name carries a second SQL statement. It is refused as a whole and quoted in the answer,
    // and the count on S1 that follows would fail if the DROP had been executed.
    EXPECT_EQ(ErrorText(Call(L"CallAddNewSpiderSheet", {{L"PAM_SPIDERSHEETNAME", L"S5;DROP TABLE S1"}})),
              L"invalid sheet name: S5;DROP TABLE S1");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM S1"), "0");

    CString sheetId = CString::FromUtf8(id);
    auto grid = [&](const CString& sheet) {
        return Call(L"CallLoadGridFromSpiderSheet", {{L"PAM_SPIDERSHEETID", sheet}});
    };
    // Loading the grid once before the deletion matters: only then can the empty answer further
    // down show that a grid already handed out is dropped with its sheet.
    EXPECT_NE(grid(sheetId).Find(L"ID_TABLE_S1_TITLE"), -1);
    host.questionAnswer = IDYES;
    EXPECT_EQ(Result(Call(L"CallDeleteSpiderSheet", {{L"PAM_SPIDERSHEETID", sheetId}})), L"1");
    // The grid of S2 still loads after the deletion, so the empty answer for the deleted sheet on
    // the next line is not just grid loading having stopped working.
    EXPECT_NE(grid(CString::FromUtf8(Scalar("SELECT SHEETID FROM SYSSHEETINFO WHERE SHEETNAME='S2'"))), L"");
    EXPECT_EQ(grid(sheetId), L"") << "a deleted sheet's grid is not handed out again";
    EXPECT_FALSE(HasTable("S1"));
    // Id 0 stands for no sheet chosen and gets its own message, although the question would be
    // answered Yes at this point.
    EXPECT_EQ(ErrorText(Call(L"CallDeleteSpiderSheet", {{L"PAM_SPIDERSHEETID", L"0"}})),
              L"没有选择待删除的表单");
}

// 删除表单 dropped a sheet with every record it held without a question. It asks now, naming the
// sheet and its records; No (and Escape, which answers No) keeps the sheet, its table and records.
TEST_F(SheetActionsTest, DeletingASheetAsksWithItsNameAndRecordCount) {
    AddNewsLikeSheet();
    StartSheets();
    // Together with the record from AddNewsLikeSheet this makes the 2 in the question. It is
    // inserted after the start, so the number has to include a row written since then.
    Sql(m_appDb, "INSERT INTO T10(RECID, TITLE, AUTHOR, SOURCE) VALUES(2, 'b', 'c', 'd')");
    const CString question = L"您确实想要删除表单“表单十”吗？它的 2 条记录将一并删除，不能恢复。";
    const struct {
        const char* name;
        int answer;
        const wchar_t* result;
        bool kept;
    } rows[] = {{"no", IDNO, L"0", true}, {"yes", IDYES, L"1", false}};
    // No has to come first, because Yes removes the sheet both cases work on. Each pass expects
    // exactly one more message box than before, so a missing question and a repeated one both
    // fail.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t asked = host.Boxes().size();
        host.questionAnswer = row.answer;
        EXPECT_EQ(Result(Call(L"CallDeleteSpiderSheet", {{L"PAM_SPIDERSHEETID", L"10"}})), row.result);
        ASSERT_EQ(host.Boxes().size(), asked + 1);
        EXPECT_EQ(host.Boxes().back().text, question);
        EXPECT_EQ(HasTable("T10"), row.kept);
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SYSSHEETINFO WHERE SHEETID=10"), row.kept ? "1" : "0");
    }
}

// A sheet another user deleted (its register row and table gone) while this client still lists
// it: 删除表单 on it asked about a sheet that was not there and answered the database's text on
// the missing table. It says the sheet is gone, asks nothing and drops the cached sheet.
TEST_F(SheetActionsTest, DeletingASheetAnotherUserDeletedSaysItIsGone) {
    AddNewsLikeSheet();
    StartSheets();
    // Fetches the sheet through the client before its rows disappear, so that the deletion below
    // starts from a sheet this client still knows.
    ASSERT_NE(Fields(10), nullptr);
    // Goes straight to the database, past the client, as a deletion by another user would. Nothing
    // tells the client about it.
    Sql(m_appDb, "DELETE FROM SYSSHEETINFO WHERE SHEETID=10; DROP TABLE T10");
    const size_t asked = host.Boxes().size();
    EXPECT_EQ(ErrorText(Call(L"CallDeleteSpiderSheet", {{L"PAM_SPIDERSHEETID", L"10"}})),
              L"表单已不存在，可能已被其他用户删除");
    // An unchanged number of boxes means the check for the sheet comes before the question.
    EXPECT_EQ(host.Boxes().size(), asked);
    EXPECT_EQ(Call(L"CallLoadGridFromSpiderSheet", {{L"PAM_SPIDERSHEETID", L"10"}}), L"");
}

TEST_F(SheetActionsTest, FieldRemovalRefusalsInOrder) {
    AddNewsLikeSheet();
    // A sheet with no fields at all, for the case in which field 12 exists but belongs to another
    // sheet.
    AddSheetRow(20, "T20", "空表单");
    StartSheets();
    // The first case has both ids 0 and must get the sheet's message, which shows that the sheet
    // id is checked before the field id. The case without the field register uses sheet 10 and
    // field 12, which both exist, so nothing but the missing template can be the reason for its
    // refusal.
    struct Row {
        const char* name;
        const wchar_t* sheet;
        const wchar_t* field;
        bool withoutFieldRegister;
        const wchar_t* error;
    } rows[] = {
        {"sheet id 0, field id 0 too", L"0", L"0", false, L"未指定待删除字段的表单"},
        {"field id 0", L"10", L"0", false, L"未指定待删除表单的字段"},
        {"no such sheet", L"999", L"12", false, L"不存在采集表单"},
        {"no field register", L"10", L"12", true, L"未定义采集表单字段资源模板"},
        {"sheet without the field", L"20", L"12", false, L"采集表单中不存在待删除的字段"},
        {"unknown field", L"10", L"999", false, L"采集表单中不存在待删除的字段"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The template row is taken out of the configuration and the client restarted so that it
        // works without it. Sheet and field stay in the application database.
        if (row.withoutFieldRegister) {
            Sql(m_config, "DELETE FROM SYSRESTEMPL WHERE SYSRESID=82");
            Restart();
        }
        EXPECT_EQ(ErrorText(Call(L"CallDeleteSheetField",
                                 {{L"PAM_SPIDERSHEETID", row.sheet}, {L"PAM_SHEETFIELDID", row.field}})),
                  row.error);
        // Puts the template back before the next case; otherwise the remaining cases would meet
        // the missing register instead of the condition they are about.
        if (row.withoutFieldRegister) {
            Sql(m_config,
                "INSERT INTO SYSRESTEMPL "
                "VALUES(82,'RES_SYSFIELDINFO','RES_SYSFIELDINFO','SYSFIELDINFO',NULL,NULL)");
            Restart();
        }
    }
    // The four fields are those of sheet 10, since sheet 20 has none. With the value of AUTHOR
    // still there, no refusal removed a register row or that column.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SYSFIELDINFO"), "4");
    EXPECT_EQ(Scalar("SELECT AUTHOR FROM T10"), "a");
}

// Removing a field on SQLite answered "DropTableField T10.AUTHOR failed" (the dialect had no
// statement that drops a column) while the field had already left the register: the column goes
// with its values, the other fields keep theirs, and the field added again starts empty.
TEST_F(SheetActionsTest, RemovalUnregistersTheFieldAndDropsItsColumn) {
    AddNewsLikeSheet();
    StartSheets();
    // It asks first: no keeps the field whole.
    host.questionAnswer = IDNO;
    EXPECT_EQ(
        Result(Call(L"CallDeleteSheetField", {{L"PAM_SPIDERSHEETID", L"10"}, {L"PAM_SHEETFIELDID", L"13"}})),
        L"0");
    ASSERT_FALSE(host.Boxes().empty());
    EXPECT_EQ(host.Boxes().back().text,
              L"您确实想要删除表单“表单十”的字段“作者”吗？每条记录中它的值将一并删除，不能恢复。");
    EXPECT_EQ(FieldOrder(10), "RECID,TITLE,AUTHOR,SOURCE");
    // In SQLite joining with NULL gives NULL, so "tas" needs the values of all three columns to be
    // present: t, a and s.
    EXPECT_EQ(Scalar("SELECT TITLE || AUTHOR || SOURCE FROM T10"), "tas");

    host.questionAnswer = IDYES;
    EXPECT_EQ(
        Result(Call(L"CallDeleteSheetField", {{L"PAM_SPIDERSHEETID", L"10"}, {L"PAM_SHEETFIELDID", L"13"}})),
        L"1");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SYSFIELDINFO WHERE FIELDID=13"), "0");
    EXPECT_EQ(FieldOrder(10), "RECID,TITLE,SOURCE");
    // Asks SQLite for the columns the table really has. The register and the client's list could
    // both have lost the field while the column was still there.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM pragma_table_info('T10') WHERE name='AUTHOR'"), "0");
    EXPECT_EQ(Scalar("SELECT TITLE || SOURCE FROM T10"), "ts");

    EXPECT_EQ(Result(Call(L"CallAddNewSheetField", {{L"PAM_SPIDERSHEETID", L"10"},
                                                    {L"PAM_FIELDNAME", L"AUTHOR"},
                                                    {L"PAM_FIELDTITLE", L"作者"},
                                                    {L"PAM_FIELDLEN", L"50"}})),
              L"1");
    // The field comes back as a new one at the end of the list, not at its former place between
    // TITLE and SOURCE.
    EXPECT_EQ(FieldOrder(10), "RECID,TITLE,SOURCE,AUTHOR");
    // The record from before the removal is still there and has NULL in the new column. Had the
    // old column only been hidden, this would read "a".
    EXPECT_EQ(Scalar("SELECT COALESCE(AUTHOR, 'empty') FROM T10"), "empty");
}

// The column used to be dropped before the register row was deleted: when the delete failed, the
// register still named a column that was gone and every record stored into the sheet failed.
TEST_F(SheetActionsTest, RegisterRowThatCannotGoKeepsTheColumnAndItsValues) {
    AddNewsLikeSheet();
    // The trigger makes the database refuse to delete this one register row, which brings about
    // the failure in the middle of the removal. Other rows of SYSFIELDINFO can still be deleted.
    Sql(m_appDb,
        "CREATE TRIGGER KEEPAUTHOR BEFORE DELETE ON SYSFIELDINFO WHEN OLD.FIELDNAME='AUTHOR' "
        "BEGIN SELECT RAISE(ABORT, 'the author row is kept'); END");
    StartSheets();
    host.questionAnswer = IDYES;
    // The user has agreed to the removal, so the error comes from the database. Only a part of the
    // text is compared, because the answer may hold more than the trigger's own words.
    CString error = ErrorText(
        Call(L"CallDeleteSheetField", {{L"PAM_SPIDERSHEETID", L"10"}, {L"PAM_SHEETFIELDID", L"13"}}));
    EXPECT_NE(error.Find(L"the author row is kept"), -1) << error.ToUtf8().GetString();
    EXPECT_EQ(Scalar("SELECT AUTHOR FROM T10"), "a");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SYSFIELDINFO WHERE FIELDID=13"), "1");
    EXPECT_EQ(FieldOrder(10), "RECID,TITLE,AUTHOR,SOURCE");
}

TEST_F(SheetActionsTest, AddedFieldReachesTheTableTheRegisterAndTheCardBag) {
    AddNewsLikeSheet();
    StartSheets();
    RegisteredBag card;
    COXObject extra;
    // ISCANLIST is given nowhere but in this document, so its 1 in the register shows that the
    // extra properties are stored. FIELDNAME is also given as a parameter, and the parameter has
    // to win: the row is looked up as CITY below.
    extra.SetAt(L"ISCANLIST", L"1");
    extra.SetAt(L"FIELDNAME", L"OVERWRITTEN");
    EXPECT_EQ(Result(Call(L"CallAddNewSheetField", {{L"PAM_SPIDERSHEETID", L"10"},
                                                    {L"PAM_FIELDNAME", L"CITY"},
                                                    {L"PAM_FIELDTITLE", L"城市"},
                                                    {L"PAM_FIELDTYPE", L"0"},
                                                    {L"PAM_FIELDLEN", L"30"},
                                                    {L"PAM_RESINSTPROPS", extra.ToXML()},
                                                    {L"PAM_CARDRUNTIMEPROP", card.Id()}})),
              L"1");
    EXPECT_EQ(Rows("SELECT FIELDTITLE, FIELDLENGTH, ISCANLIST FROM SYSFIELDINFO WHERE FIELDNAME='CITY'"),
              "城市|30|1");
    EXPECT_EQ(std::string(card.bag.GetValue(L"FIELDID").ToUtf8().GetString()),
              Scalar("SELECT FIELDID FROM SYSFIELDINFO WHERE FIELDNAME='CITY'"));
    // COUNT(CITY) counts values that are not NULL, so the existing record gives 0. The query needs
    // the column to exist, which makes it a check of the table as well.
    EXPECT_EQ(Scalar("SELECT COUNT(CITY) FROM T10"), "0");

    // A property document that does not read adds nothing.
    EXPECT_EQ(Call(L"CallAddNewSheetField", {{L"PAM_SPIDERSHEETID", L"10"},
                                             {L"PAM_FIELDNAME", L"TOWN"},
                                             {L"PAM_RESINSTPROPS", L"<ROOT><open></ROOT>"}}),
              L"");
    // The answer to the unreadable document is empty and names no error, so the register is read
    // to see that no field was added.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SYSFIELDINFO WHERE FIELDNAME='TOWN'"), "0");
}

// 新建字段 with an empty 长度 made a character column VARCHAR(0), which keeps no value a record
// brings (a MySQL sheet truncates every one). A character field needs a length; others do not.
TEST_F(SheetActionsTest, ACharacterFieldWithoutALengthIsRefusedInWords) {
    AddNewsLikeSheet();
    StartSheets();
    const struct {
        const char* name;
        const wchar_t* field;
        const wchar_t* type;
        const wchar_t* length;
        bool added;
    } rows[] = {
        {"character, no length", L"CITY", L"0", L"", false},
        {"character, length 0", L"TOWN", L"0", L"0", false},
        {"integer, no length", L"PRICE", L"2", L"", true},
        {"character, length 20", L"STREET", L"0", L"20", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CString answer = Call(L"CallAddNewSheetField", {{L"PAM_SPIDERSHEETID", L"10"},
                                                        {L"PAM_FIELDNAME", row.field},
                                                        {L"PAM_FIELDTITLE", L"t"},
                                                        {L"PAM_FIELDTYPE", row.type},
                                                        {L"PAM_FIELDLEN", row.length}});
        const std::string column = CString(row.field).ToUtf8().GetString();
        const std::string registered =
            Scalar("SELECT COUNT(*) FROM SYSFIELDINFO WHERE FIELDNAME='" + column + "'");
        const std::string made =
            Scalar("SELECT COUNT(*) FROM pragma_table_info('T10') WHERE name='" + column + "'");
        if (row.added) {
            EXPECT_EQ(Result(answer), L"1");
            // The two counts are joined as text, not added: "11" means one register row and one
            // column. A field left half made would show as "10" or "01", which a sum could not
            // tell apart.
            EXPECT_EQ(registered + made, "11");
        } else {
            EXPECT_NE(answer.Find(L"字符型字段的长度必须大于 0"), -1) << answer.ToUtf8().GetString();
            EXPECT_EQ(registered + made, "00") << "nothing registered, no column made";
        }
    }
}

// The duplicate check of every gathered record looks a field marked 查重 up by its value; such a
// field had no index, so each check read the whole sheet once it was large.
TEST_F(SheetActionsTest, AFieldMarkedCheckedGetsAnIndexUnlessOneBeginsWithIt) {
    AddNewsLikeSheet();
    // This index begins with SOURCE and so already serves a lookup by that field. AUTHOR is only
    // its second column. Marking SOURCE must therefore create no further index.
    Sql(m_appDb, "CREATE INDEX T10_BYSOURCE ON T10(SOURCE, AUTHOR)");
    StartSheets();
    // Lists the indexes of T10 by name. SQLite keeps no SQL text for the indexes it creates itself
    // for key and unique constraints, so the condition on sql leaves those out, and the sorting
    // makes the result comparable as one string.
    auto indexes = [this] {
        return Scalar(
            "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type='index' AND "
            "tbl_name='T10' AND sql IS NOT NULL ORDER BY name)");
    };
    EXPECT_EQ(SaveField(12, L"TITLE", L"标题", L"0", L"50", L"0"), L"");
    EXPECT_EQ(indexes(), "T10_BYSOURCE") << "a field not marked gets none";
    // When a field is added the mark travels in the extra property document, whereas SaveField
    // puts it among the field's own properties. Both ways have to lead to an index.
    COXObject checked;
    checked.SetAt(L"CHKEXISTFLAG", L"1");
    // The mark is a function so that each save runs inside the loop and not while the table is
    // being built. The order counts: the second case needs the index that the first one made.
    struct Row {
        const char* name;
        std::function<bool()> mark;
        const char* column;
    } rows[] = {
        {"a field saved with the mark",
         [&] { return SaveField(12, L"TITLE", L"标题", L"0", L"50", L"1") == L""; }, "TITLE"},
        {"the same field saved again",
         [&] { return SaveField(12, L"TITLE", L"标题", L"0", L"50", L"1") == L""; }, "TITLE"},
        {"a field an index begins with",
         [&] { return SaveField(14, L"SOURCE", L"来源", L"0", L"50", L"1") == L""; }, "SOURCE"},
        {"a field added with the mark",
         [&] {
             return Result(Call(L"CallAddNewSheetField", {{L"PAM_SPIDERSHEETID", L"10"},
                                                          {L"PAM_FIELDNAME", L"CITY"},
                                                          {L"PAM_FIELDTITLE", L"城市"},
                                                          {L"PAM_FIELDTYPE", L"0"},
                                                          {L"PAM_FIELDLEN", L"30"},
                                                          {L"PAM_RESINSTPROPS", checked.ToXML()}})) == L"1";
         },
         "CITY"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Position 0 is the first column of an index. A count of exactly 1 fails both when no
        // index begins with the column and when saving again made a second one.
        EXPECT_TRUE(row.mark());
        // An index begins with the column (a query plan would follow the table's statistics).
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM pragma_index_list('T10') AS l, pragma_index_info(l.name) AS i "
                         "WHERE i.seqno = 0 AND i.name = '" +
                         std::string(row.column) + "'"),
                  "1");
    }
    // Two indexes were added, for CITY and TITLE, named after table and column. There is none for
    // SOURCE, which T10_BYSOURCE already covers.
    EXPECT_EQ(indexes(), "T10_BYSOURCE,T10_CITYIDX,T10_TITLEIDX");
}

TEST_F(SheetActionsTest, SavingPropertiesIsValidatedInOrder) {
    AddNewsLikeSheet();
    StartSheets();
    struct SheetRow {
        const char* name;
        const wchar_t* table;
        const wchar_t* title;
        const wchar_t* error;
    } sheetRows[] = {
        {"empty table name", L"", L"x", L"表单名称不允许为空"},
        {"empty title", L"T10", L"", L"表单标题不允许为空"},
        {"another table name", L"T11", L"x", L"表单名称不允许修改"},
    };
    for (const SheetRow& row : sheetRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ErrorText(SaveSheet(row.table, row.title)), row.error);
    }
    // Each case changes field 12, registered as TITLE. The sizes 0 and -3 are both tried because
    // the length of a character field must be greater than 0, not merely different from 0.
    struct FieldRowCase {
        const char* name;
        const wchar_t* field;
        const wchar_t* title;
        const wchar_t* type;
        const wchar_t* size;
        const wchar_t* error;
    } fieldRows[] = {
        {"empty field name", L"", L"x", L"0", L"10", L"字段名称不允许为空"},
        {"empty field title", L"TITLE", L"", L"0", L"10", L"字段标题不允许为空"},
        {"text of size 0", L"TITLE", L"x", L"0", L"0", L"字符型字段长度必须大于0"},
        {"text of negative size", L"TITLE", L"x", L"0", L"-3", L"字符型字段长度必须大于0"},
        {"a new name that is no SQL name", L"A B", L"x", L"0", L"10", L"invalid field name: A B"},
        // A reserved word reached the database, which answered 'near "order": syntax error'.
        {"a new name that is a reserved word", L"order", L"x", L"0", L"10",
         L"名称[order]是数据库的保留字，请换一个名称"},
        {"a new name longer than the register holds", L"N123456789012345678901234567890123456789012345678901",
         L"x", L"0", L"10", L"名称[N123456789012345678901234567890123456789012345678901]超过 50 个字符"},
    };
    for (const FieldRowCase& row : fieldRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ErrorText(SaveField(12, row.field, row.title, row.type, row.size)), row.error);
    }
    // Read after the whole series of refusals: one of them storing its title "x" before failing
    // would show here.
    EXPECT_EQ(Rows("SELECT SHEETNAME, SHEETTITLE FROM SYSSHEETINFO WHERE SHEETID=10"), "T10|表单十");
    EXPECT_EQ(Rows("SELECT FIELDNAME, FIELDTITLE FROM SYSFIELDINFO WHERE FIELDID=12"), "TITLE|标题");

    // Unreadable or missing properties answer nothing and change nothing.
    EXPECT_EQ(Call(L"CallSaveSpiderSheetProps", {{L"PAM_RESID", L"80"},
                                                 {L"PAM_SPIDERSHEETID", L"10"},
                                                 {L"PAM_RESINSTPROPS", L"<ROOT><SHEETTITLE>x</ROOT>"},
                                                 {L"PAM_TABLENAMEFIELD", L"SHEETNAME"},
                                                 {L"PAM_TABLETITLEFIELD", L"SHEETTITLE"}}),
              L"");
    EXPECT_EQ(Call(L"CallSaveSpiderSheetProps", {{L"PAM_RESID", L"80"}, {L"PAM_SPIDERSHEETID", L"10"}}), L"");
    // An empty answer is also what a successful save gives, so only the stored title can tell that
    // these two calls changed nothing.
    EXPECT_EQ(Scalar("SELECT SHEETTITLE FROM SYSSHEETINFO WHERE SHEETID=10"), "表单十");
}

TEST_F(SheetActionsTest, SavedPropertiesReachTheRegisterTheCacheAndTheColumn) {
    AddNewsLikeSheet();
    AddFieldRow({.id = 15, .sheet = 10, .order = 4, .name = "HITS", .title = "点击", .type = 2, .length = 0});
    StartSheets();
    // The table name in other letter cases is the same name; the cache takes its spelling.
    EXPECT_EQ(SaveSheet(L"t10", L"改名的表单"), L"");
    // The sheet is fetched from the client without a restart in between, so the new name and title
    // must have reached the object in memory as well as the register.
    IResObject* sheet = GetClientObject()->GetResObject(10, 1, nullptr);
    EXPECT_EQ(sheet->GetTableName(), L"t10");
    EXPECT_EQ(sheet->GetSysResName(), L"改名的表单");
    EXPECT_EQ(Scalar("SELECT SHEETTITLE FROM SYSSHEETINFO WHERE SHEETID=10"), "改名的表单");

    // Unchanged name, type and size: the row is written, the table is not touched.
    std::string tableSql = Scalar("SELECT sql FROM sqlite_master WHERE name='T10'");
    // "title" differs from the registered TITLE in letter case only and so does not count as a new
    // name. Type 0 and size 50 are as before, which leaves the title as the one real change.
    EXPECT_EQ(SaveField(12, L"title", L"新标题", L"0", L"50"), L"");
    EXPECT_EQ(Scalar("SELECT FIELDTITLE FROM SYSFIELDINFO WHERE FIELDID=12"), "新标题");
    // SQLite keeps the table's CREATE statement and rewrites it when a column is renamed or added.
    // The same text as before therefore means the table was not altered.
    EXPECT_EQ(Scalar("SELECT sql FROM sqlite_master WHERE name='T10'"), tableSql);
    // A non-text field of size 0 is accepted.
    EXPECT_EQ(SaveField(15, L"HITS", L"点击数", L"2", L"0"), L"");
    EXPECT_EQ(Scalar("SELECT FIELDTITLE FROM SYSFIELDINFO WHERE FIELDID=15"), "点击数");
    // A new name changes the column; its values stay.
    EXPECT_EQ(SaveField(13, L"WRITER", L"作者", L"0", L"50"), L"");
    EXPECT_EQ(Scalar("SELECT WRITER FROM T10"), "a");
    // The field is found under its old id 13 with the new name, so a rename keeps the id and
    // updates the client's field list.
    EXPECT_EQ(Fields(10)->GetFieldByID(13)->GetFieldName(), L"WRITER");
}

// The designer's save wrote the pairs into the shared template's and field's bags unlocked while
// the crawler's page threads read the same descriptors under their lock (the thread sanitizer
// build reports the race). A reader goes on reading through each save.
TEST_F(SheetActionsTest, SavingPropertiesWhileAPageThreadReadsTheSheet) {
    AddNewsLikeSheet();
    StartSheets();
    // Both pointers are taken before the reader starts and are used until the end of the test. The
    // saves have to update these same objects in place, since the reader does not look them up
    // again.
    IResObject* sheet = GetClientObject()->GetResObject(10, 1, nullptr);
    ASSERT_NE(sheet, nullptr);
    ISysTableField* field = Fields(10)->GetFieldByID(12);
    ASSERT_NE(field, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    // The thread uses local variables by reference, so it has to be joined before they go out of
    // scope. The checks up to the join are EXPECTs for that reason: an ASSERT would return early
    // and destroy a thread that is still joinable, which ends the program.
    std::thread reader([&] {
        while (!stop.load()) {
            sheet->GetProp(L"SHEETTITLE");
            sheet->GetChangeCount();
            field->GetProp(L"FIELDTITLE");
            field->GetChangeCount();
            rounds.fetch_add(1);
        }
    });
    // Lets the reader read a few rounds after the save (bounded against a hang only).
    auto readerGoesOn = [&rounds] {
        // Waits for three more completed rounds: starting from 5 it goes on at 8. The first may
        // have begun before the save, but the two after it did not. The limit of 10000 waits of
        // one millisecond is about ten seconds at least.
        const int from = rounds.load();
        for (int i = 0; i < 10000 && rounds.load() < from + 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    EXPECT_EQ(SaveSheet(L"T10", L"读着改的表单"), L"");
    readerGoesOn();
    EXPECT_EQ(SaveField(12, L"TITLE", L"读着改的标题", L"0", L"50"), L"");
    readerGoesOn();
    stop = true;
    reader.join();
    // Reads through the pointers fetched at the start, now without a second thread, and so checks
    // that the values written during the reading are the ones that stayed.
    EXPECT_EQ(sheet->GetProp(L"SHEETTITLE"), L"读着改的表单");
    EXPECT_EQ(sheet->GetSysResName(), L"读着改的表单");
    EXPECT_EQ(field->GetProp(L"FIELDTITLE"), L"读着改的标题");
    EXPECT_EQ(Scalar("SELECT FIELDTITLE FROM SYSFIELDINFO WHERE FIELDID=12"), "读着改的标题");
}

TEST_F(SheetActionsTest, MovedFieldKeepsItsPlaceAfterARestart) {
    AddNewsLikeSheet();
    StartSheets();
    auto grid = [&] { return Call(L"CallLoadGridFromSpiderSheet", {{L"PAM_SPIDERSHEETID", L"10"}}); };
    CString shown = grid();
    EXPECT_NE(shown, L"");
    // PAM_MOVETOWARD "0" moves a field one place earlier and "1" one place later. The cases build
    // on each other: TITLE first changes places with AUTHOR, then SOURCE with TITLE, which gives
    // RECID,AUTHOR,SOURCE,TITLE.
    struct Row {
        const char* name;
        const wchar_t* field;
        const wchar_t* toward;
        const char* order;
        bool rebuilt;  // the grid was marked outdated
    } rows[] = {
        {"first field earlier", L"11", L"0", "RECID,TITLE,AUTHOR,SOURCE", false},
        {"last field later", L"14", L"1", "RECID,TITLE,AUTHOR,SOURCE", false},
        {"unknown field", L"99", L"1", "RECID,TITLE,AUTHOR,SOURCE", false},
        {"title later", L"12", L"1", "RECID,AUTHOR,TITLE,SOURCE", true},
        {"source earlier", L"14", L"0", "RECID,AUTHOR,SOURCE,TITLE", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Call(L"CallMoveSpiderSheetFieldOrder", {{L"PAM_SPIDERSHEETID", L"10"},
                                                          {L"PAM_SHEETFIELDID", row.field},
                                                          {L"PAM_MOVETOWARD", row.toward}}),
                  L"");
        EXPECT_EQ(FieldOrder(10), row.order);
        CString now = grid();
        EXPECT_NE(now, L"");
        // The grid is compared with the one from the previous case, not with the first. A move
        // that has no effect must hand out the same document, and a real move a different one.
        EXPECT_EQ(now != shown, row.rebuilt);
        shown = now;
    }
    // The rows come in the order of their ids, so the numbers are the new places: TITLE has gone
    // from 1 to 3, AUTHOR from 2 to 1 and SOURCE from 3 to 2.
    EXPECT_EQ(Rows("SELECT FIELDNAME, TABLEORDER FROM SYSFIELDINFO ORDER BY FIELDID"),
              "RECID|0;TITLE|3;AUTHOR|1;SOURCE|2");
    // The restarted client has to build its list from the stored places, which shows that the
    // order does not live in memory alone.
    Restart();
    EXPECT_EQ(FieldOrder(10), "RECID,AUTHOR,SOURCE,TITLE");
}

TEST_F(SheetActionsTest, AMoveAfterARemovedFieldStoresThePlacesTheListShows) {
    // Place 1 was a field since removed: the stored places have a gap.
    AddSheetRow(10, "T10", "表单十");
    AddFieldRow(
        {.id = 11, .sheet = 10, .order = 0, .name = "RECID", .title = "编号", .type = 2, .sysFlag = 1});
    AddFieldRow({.id = 12, .sheet = 10, .order = 2, .name = "TITLE", .title = "标题"});
    AddFieldRow({.id = 13, .sheet = 10, .order = 3, .name = "AUTHOR", .title = "作者"});
    AddFieldRow({.id = 14, .sheet = 10, .order = 4, .name = "SOURCE", .title = "来源"});
    StartSheets();
    EXPECT_EQ(Call(L"CallMoveSpiderSheetFieldOrder",
                   {{L"PAM_SPIDERSHEETID", L"10"}, {L"PAM_SHEETFIELDID", L"14"}, {L"PAM_MOVETOWARD", L"0"}}),
              L"");
    EXPECT_EQ(FieldOrder(10), "RECID,TITLE,SOURCE,AUTHOR");
    // The stored places were 0, 2, 3 and 4. TITLE was not moved, yet its 2 has become 1: the
    // positions in the list are written, and the gap closes.
    EXPECT_EQ(Rows("SELECT FIELDNAME, TABLEORDER FROM SYSFIELDINFO ORDER BY TABLEORDER, FIELDID"),
              "RECID|0;TITLE|1;SOURCE|2;AUTHOR|3");
    Restart();
    EXPECT_EQ(FieldOrder(10), "RECID,TITLE,SOURCE,AUTHOR");
}

TEST_F(SheetActionsTest, FailedOrderWriteUndoesTheMove) {
    AddNewsLikeSheet();
    // Refuses a new place for AUTHOR alone. Moving TITLE one place later has to exchange it with
    // AUTHOR, so the move fails on one of the two rows while the other could be written.
    Sql(m_appDb,
        "CREATE TRIGGER KEEPORDER BEFORE UPDATE OF TABLEORDER ON SYSFIELDINFO WHEN OLD.FIELDNAME='AUTHOR' "
        "BEGIN SELECT RAISE(ABORT, 'order is fixed'); END");
    StartSheets();
    CString answer =
        Call(L"CallMoveSpiderSheetFieldOrder",
             {{L"PAM_SPIDERSHEETID", L"10"}, {L"PAM_SHEETFIELDID", L"12"}, {L"PAM_MOVETOWARD", L"1"}});
    EXPECT_NE(ErrorText(answer).Find(L"order is fixed"), -1);
    // The client's list is back in its old order as well, so what it shows still agrees with the
    // database after the error.
    EXPECT_EQ(FieldOrder(10), "RECID,TITLE,AUTHOR,SOURCE");
    // The trigger does not protect TITLE, so its 1 shows that no half of the move was kept. A
    // stored 2 would have put it on the same place as AUTHOR.
    EXPECT_EQ(Rows("SELECT FIELDNAME, TABLEORDER FROM SYSFIELDINFO ORDER BY FIELDID"),
              "RECID|0;TITLE|1;AUTHOR|2;SOURCE|3");
}

}  // namespace
