// A sheet's generated views: the read-model page, the grid and the card, and the caches that the
// actions keep them in.
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysCard.h"
#include "OvComClient/metadata/ISysCardField.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"
#include "SheetWorld.h"

namespace {

// Opens in binary so that the \r\n pairs of a generated page reach the comparison unchanged on
// every platform. A file that can't be opened gives an empty string, so a missing page shows up as
// a mismatch against the expected text and not as an error here.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Narrow UTF-8 form, for trace messages and for joining names into a std::string.
std::string U8(const CString& text) {
    return text.ToUtf8().GetString();
}

// Digits as "d", everything else as it is: the shape a mask describes.
CString Shape(CString text) {
    // Works on its own copy, so the caller's text stays as it was. "12:34:56" becomes "dd:dd:dd",
    // which lets a value that depends on the clock be compared with a fixed mask.
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] >= L'0' && text[i] <= L'9')
            text.SetAt(i, L'd');
    return text;
}

// Parses the XML answer of an action and takes one named parameter out of it, so a test can check
// a single value without depending on the rest of the document.
CString Param(const CString& answer, const wchar_t* name) {
    COXXMLParam param;
    param.InitFromXML(answer);
    return param.GetStringParam(name);
}

// Each test first adds its sheet and field rows and then calls StartSheets, before it builds or
// asks for any view.
class SheetViewsTest : public SheetWorld {
protected:
    // Sheet 40 "News40" for the grid: a system field, listable and hidden fields, references.
    void AddGridSheet() {
        AddSheetRow(40, "News40", "网格表单");
        AddFieldRow({.id = 41,
                     .sheet = 40,
                     .order = 0,
                     .name = "RECID",
                     .title = "编号",
                     .type = 2,
                     .canList = 0,
                     .sysFlag = 1});
        // The mixed-case name matters: the column keeps "Title" while its code is expected as
        // ID_TABLE_NEWS40_TITLE, and a template column named TITLE must count as the same column.
        AddFieldRow(
            {.id = 42, .sheet = 40, .order = 1, .name = "Title", .title = "标题", .align = 2, .width = 150});
        // Not listable, so it must be missing from the grid; its order number 2 then stays unused
        // among the columns.
        AddFieldRow({.id = 43, .sheet = 40, .order = 2, .name = "HIDDEN", .title = "隐藏", .canList = 0});
        // CITY and AREA carry different refType values, 3 and 2, yet both are expected to be shown
        // through a second name with _T at the end.
        AddFieldRow({.id = 44, .sheet = 40, .order = 3, .name = "CITY", .title = "城市", .refType = 3});
        AddFieldRow({.id = 45, .sheet = 40, .order = 4, .name = "AREA", .title = "地区", .refType = 2});
    }
};

// Covers the whole path of the page: the action answers 1, the file is written, and its relative
// path is stored in the database row and in the object already loaded.
TEST_F(SheetViewsTest, ReadModelPageIsUtf8WithEscapedTextsAndIsRecorded) {
    // The angle brackets here and the ampersand in the title of BODY must come out as entities in
    // the page.
    AddSheetRow(30, "News30", "Sheet <1>");
    AddFieldRow(
        {.id = 31, .sheet = 30, .order = 0, .name = "RECID", .title = "编号", .type = 2, .sysFlag = 1});
    AddFieldRow({.id = 32, .sheet = 30, .order = 1, .name = "BODY", .title = "A&B", .type = 4});
    AddFieldRow({.id = 33, .sheet = 30, .order = 2, .name = "CITY", .title = "城市", .refType = 2});
    AddFieldRow(
        {.id = 34, .sheet = 30, .order = 3, .name = "HITS", .title = "点击", .type = 2, .refType = 3});
    StartSheets();
    EXPECT_EQ(Param(Call(L"CallCreateSheetReadModel", {{L"PAM_SPIDERSHEETID", L"30"}}), L"PAM_RESULT"), L"1");

    // Compared byte for byte, so line ends, attribute order and the UTF-8 titles all count. RECID,
    // a system field, gets no row. BODY, of type 4, is the one row with valign="top". CITY, with
    // refType 2, gets the id CITY_T, while HITS, with refType 3, keeps its plain name.
    const std::string expected =
        "<html>\r\n<head>\r\n<title>Sheet &lt;1&gt;</title>\r\n<meta http-equiv=\"Content-Type\" "
        "content=\"text/html; charset=utf-8\"><style type=\"text/css\">\r\nbody {background-color: "
        "#FFFFCC;}\r\n"
        ".jnfont6 {FONT-SIZE: 10pt; FILTER: dropshadow(color=#cccccc,offx=1,offy=1); COLOR: #000000; "
        "FONT-FAMILY: \"宋体\"}\r\n</style></head>\r\n<body>\r\n<TABLE width=95% align='center' border=1 "
        "cellPadding=1 cellSpacing=0 borderColor=\"#ff922c\" style=\"BORDER-COLLAPSE: "
        "collapse\">\r\n<TBODY>\r\n"
        "<TR>\r\n<TD valign=\"top\" width=\"150\" align=\"right\" "
        "class=\"jnfont6\"><strong>A&amp;B:</strong></TD>\r\n"
        "<TD class=\"jnfont6\" id=\"BODY\" name=\"BODY\">&nbsp;</TD>\r\n</TR>\r\n"
        "<TR>\r\n<TD width=\"150\" align=\"right\" class=\"jnfont6\"><strong>城市:</strong></TD>\r\n"
        "<TD class=\"jnfont6\" id=\"CITY_T\" name=\"CITY_T\">&nbsp;</TD>\r\n</TR>\r\n"
        "<TR>\r\n<TD width=\"150\" align=\"right\" class=\"jnfont6\"><strong>点击:</strong></TD>\r\n"
        "<TD class=\"jnfont6\" id=\"HITS\" name=\"HITS\">&nbsp;</TD>\r\n</TR>\r\n"
        "</TBODY>\r\n</TABLE>\r\n</body>\r\n</html>\r\n";
    // The file takes the sheet's name in lower case: News30 is written as news30.htm.
    EXPECT_EQ(ReadBytes(m_folder.path() / "models" / "news30.htm"), expected);
    EXPECT_EQ(Scalar("SELECT READMODEL FROM SYSSHEETINFO WHERE SHEETID=30"), "models/news30.htm");
    // The loaded object has to follow the database, or later readers of the property would miss
    // the new page until a reload.
    EXPECT_EQ(GetClientObject()->GetResObject(30, 1, nullptr)->GetProp(L"READMODEL"), L"models/news30.htm");

    struct Row {
        const char* name;
        const wchar_t* sheet;
        const wchar_t* error;
    } rows[] = {{"no sheet id", L"0", L"未指定待创建阅读模板的表单"},
                {"no such sheet", L"99", L"不存在采集表单"}};
    // Id 0 counts as no id given and has its own message; 99 is a proper id that matches no sheet.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ErrorText(Call(L"CallCreateSheetReadModel", {{L"PAM_SPIDERSHEETID", row.sheet}})),
                  row.error);
    }
}

TEST_F(SheetViewsTest, GridHoldsTheListableFieldsWithTheirSettings) {
    AddGridSheet();
    StartSheets();
    // The second argument is the id of a template grid, and 0 asks for a grid made from the sheet
    // alone. The caller owns the result and must call Release on it.
    ISysDBGrid* grid = exp->BuildSheetGrid(40, 0);
    ASSERT_NE(grid, nullptr);
    // The grid's id is kept apart from the sheet's: sheet 40 gives 1040, in line with 1000 plus
    // the sheet id.
    EXPECT_EQ(grid->GetDBGridID(), 1040);
    EXPECT_EQ(grid->GetSysResID(), 40);
    EXPECT_EQ(grid->GetSQLExePos(), 1);
    EXPECT_EQ(grid->GetResAtPos(), 1);
    EXPECT_EQ(grid->GetDisableLanguage(), 1);
    EXPECT_EQ(grid->GetGridName(), L"网格表单");
    // Expected columns in display order. A generated column has the negated id of its sheet field,
    // so field 42 becomes -42. The order values 1, 3, 4 are the fields' own, with a gap where
    // HIDDEN was left out. CITY and AREA set neither align nor width and come out as 0 and 100.
    struct Column {
        int fieldId;
        const wchar_t* name;
        const wchar_t* shown;
        int order;
        const wchar_t* code;
        int align;
        int width;
        int legend;
    } columns[] = {
        {-42, L"Title", L"Title", 1, L"ID_TABLE_NEWS40_TITLE", 2, 150, 1},
        {-44, L"CITY", L"CITY_T", 3, L"ID_TABLE_NEWS40_CITY", 0, 100, 0},
        {-45, L"AREA", L"AREA_T", 4, L"ID_TABLE_NEWS40_AREA", 0, 100, 0},
    };
    CArray<ISysDBGridField*>& fields = grid->GetFields();
    // Must stop the test on a mismatch, because the loop below reads exactly three entries.
    ASSERT_EQ(fields.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ISysDBGridField* field = fields.GetAt(i);
        EXPECT_EQ(field->GetFieldID(), columns[i].fieldId);
        EXPECT_EQ(field->GetFieldName(), columns[i].name);
        EXPECT_EQ(field->GetDispFieldName(), columns[i].shown);
        EXPECT_EQ(field->GetDispOrder(), columns[i].order);
        EXPECT_EQ(field->GetFieldCode(), columns[i].code);
        // The columns hold the sheet's id 40 here, not the grid's own 1040.
        EXPECT_EQ(field->GetGridID(), 40);
        EXPECT_EQ(field->GetVisible(), 1);
        EXPECT_EQ(field->GetColumnAlign(), columns[i].align);
        EXPECT_EQ(field->GetColumnWidth(), columns[i].width);
        // Only the first generated column carries the legend; on the others the flags are 0 and
        // the legend field is empty.
        EXPECT_EQ(field->GetRowColHasImage(), columns[i].legend);
        EXPECT_EQ(field->GetRowColLegendMthd(), columns[i].legend);
        EXPECT_EQ(field->GetRowColLegendField(), columns[i].legend ? L"LEGENDID" : L"");
    }
    grid->Release();

    // A template grid lends its settings and columns; a column it has already refuses the
    // generated one, and the legend goes to the next accepted column.
    Sql(m_config,
        "INSERT INTO SYSDBGRID VALUES(7,'template','25',1);"
        "INSERT INTO SYSDBGRIDFIELD VALUES(70,7,'TITLE',0)");
    // The template rows were inserted after StartSheets and must still be found. Template column
    // TITLE comes first, the generated Title is refused as its duplicate, then CITY and AREA
    // follow, which again makes three columns.
    grid = exp->BuildSheetGrid(40, 7);
    ASSERT_NE(grid, nullptr);
    // The page size comes from the template row, but the id stays the generated 1040 and does not
    // become the template's 7.
    EXPECT_EQ(grid->GetPageSize(), L"25");
    EXPECT_EQ(grid->GetDBGridID(), 1040);
    ASSERT_EQ(grid->GetFields().GetSize(), 3);
    // A positive id tells the template's column from a generated one, which would be -42.
    EXPECT_EQ(grid->GetFields().GetAt(0)->GetFieldID(), 70);
    EXPECT_EQ(grid->GetFields().GetAt(0)->GetRowColHasImage(), 0);
    EXPECT_EQ(grid->GetFields().GetAt(1)->GetFieldName(), L"CITY");
    EXPECT_EQ(grid->GetFields().GetAt(1)->GetRowColLegendField(), L"LEGENDID");
    grid->Release();

    // An unknown template makes the whole build fail; it does not fall back to a grid without a
    // template.
    EXPECT_EQ(exp->BuildSheetGrid(40, 77), nullptr) << "a template grid without a row";
    EXPECT_EQ(exp->BuildSheetGrid(99, 0), nullptr);
    EXPECT_EQ(exp->BuildSheetGrid(0, 0), nullptr);
}

TEST_F(SheetViewsTest, CardHasOneInputPerFieldWithItsKindAndMask) {
    // Sheet 50 is the default sheet and 51 a plain one. Their first three fields are alike, so a
    // difference in how NEWSTITLE is treated comes from the sheet and not from the field.
    AddSheetRow(50, "TextSheet", "新闻", "TBLTEXTSHEET", 1);
    AddSheetRow(51, "Plain51", "普通");
    for (int sheet : {50, 51}) {
        // Keeps field ids unique across both sheets: 5001 to 5003 for sheet 50 and 5101 to 5103
        // for sheet 51. The fields added after the loop go on from 5004 and belong to sheet 50
        // only.
        int base = sheet * 100;
        AddFieldRow({.id = base + 1,
                     .sheet = sheet,
                     .order = 0,
                     .name = "RECID",
                     .title = "编号",
                     .type = 2,
                     .sysFlag = 1});
        AddFieldRow({.id = base + 2,
                     .sheet = sheet,
                     .order = 1,
                     .name = "NEWSTITLE",
                     .title = "标题",
                     .length = 200});
        AddFieldRow(
            {.id = base + 3, .sheet = sheet, .order = 2, .name = "URLADDR", .title = "地址", .sysFlag = 2});
    }
    AddFieldRow({.id = 5004, .sheet = 50, .order = 3, .name = "NEWSCONTENT", .title = "正文", .type = 4});
    // Gets its date and time mask from type 1 alone, with no inputType set, unlike BORN and CLOCK
    // below, which ask for theirs through inputType 4 and 5.
    AddFieldRow({.id = 5005,
                 .sheet = 50,
                 .order = 4,
                 .name = "ADDDATETIME",
                 .title = "加入",
                 .type = 1,
                 .sysFlag = 1});
    AddFieldRow({.id = 5006, .sheet = 50, .order = 5, .name = "HITS", .title = "点击", .type = 2});
    AddFieldRow({.id = 5007, .sheet = 50, .order = 6, .name = "PRICE", .title = "价格", .type = 3});
    AddFieldRow({.id = 5008, .sheet = 50, .order = 7, .name = "CATEGORY", .title = "分类", .inputType = 2});
    AddFieldRow({.id = 5009, .sheet = 50, .order = 8, .name = "BORN", .title = "日期", .inputType = 4});
    AddFieldRow({.id = 5010, .sheet = 50, .order = 9, .name = "CLOCK", .title = "时间", .inputType = 5});
    AddFieldRow({.id = 5011,
                 .sheet = 50,
                 .order = 10,
                 .name = "NOTE",
                 .title = "备注",
                 .inputType = 1,
                 .defaultValue = "无"});
    StartSheets();

    ISysCard* card = exp->BuildSheetCard(50);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetSysCardID(), 50);
    EXPECT_EQ(card->GetCardName(), L"新闻");
    std::string names;
    // Joins the names into one string, so a single comparison checks which fields are there and in
    // what order. Left out are RECID, NEWSTITLE and NEWSCONTENT; URLADDR and ADDDATETIME stay in
    // although they are system fields.
    for (INT_PTR i = 0; i < card->GetFields().GetSize(); ++i)
        names += (i ? "," : "") + U8(card->GetFields().GetAt(i)->GetFieldName());
    EXPECT_EQ(names, "URLADDR,ADDDATETIME,HITS,PRICE,CATEGORY,BORN,CLOCK,NOTE")
        << "a default sheet leaves out its news fields and its system fields but two";
    // One property per row. Type 2 allows digits and a minus sign, and type 3 adds the decimal
    // point. The list for CATEGORY selects from the sheet's name, TextSheet, not from
    // TBLTEXTSHEET.
    struct Row {
        const wchar_t* field;
        const wchar_t* key;
        const wchar_t* value;  // null: absent or empty
    } rows[] = {
        {L"URLADDR", L"INPUTTYPE", L"112"},
        {L"URLADDR", L"LimitLength", L"50"},
        {L"URLADDR", L"DISPORDER", L"2"},
        {L"URLADDR", L"TextColor", L"255"},
        {L"URLADDR", L"BkgndColor", L"15780518"},
        {L"URLADDR", L"CAPTION", L"地址"},
        {L"HITS", L"ValidCharacter", L"1234567890-"},
        {L"HITS", L"DefaultValue", L"0"},
        {L"HITS", L"LimitLength", nullptr},
        {L"PRICE", L"ValidCharacter", L".1234567890-"},
        {L"CATEGORY", L"INPUTTYPE", L"113"},
        {L"CATEGORY", L"SQL", L"SELECT DISTINCT(CATEGORY) AS LabelFieldName FROM TextSheet"},
        {L"CATEGORY", L"SQLExePos", L"1"},
        {L"CATEGORY", L"DataSource", L"2"},
        {L"NOTE", L"Multiline", L"1"},
        {L"NOTE", L"DefaultValue", L"无"},
        {L"ADDDATETIME", L"InputTemplate", L"____-__-__ __:__:__"},
        {L"ADDDATETIME", L"Mask", L"dddd-dd-dd dd:dd:dd"},
        {L"ADDDATETIME", L"LimitLength", nullptr},
        {L"BORN", L"InputTemplate", L"____-__-__"},
        {L"BORN", L"Mask", L"dddd-dd-dd"},
        {L"CLOCK", L"InputTemplate", L"__:__:__"},
        {L"CLOCK", L"Mask", L"dd:dd:dd"},
        {L"CLOCK", L"EnableMask", L"1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(CString(row.field) + L"." + row.key));
        ISysCardField* field = card->GetFieldByName(row.field);
        ASSERT_NE(field, nullptr);
        // A null value is compared as an empty string, so such a row passes whether the property
        // is absent or set to nothing.
        EXPECT_EQ(field->GetProps()->GetValue(row.key), row.value ? row.value : L"");
    }
    // The default is the moment the card was built, so no fixed text can be expected. Turning its
    // digits into "d" must give exactly the field's mask.
    for (const wchar_t* masked : {L"ADDDATETIME", L"BORN", L"CLOCK"}) {
        SCOPED_TRACE(U8(masked));
        COXObject* props = card->GetFieldByName(masked)->GetProps();
        EXPECT_EQ(Shape(props->GetValue(L"DefaultValue")), props->GetValue(L"Mask"))
            << "now, in the mask's form";
        EXPECT_EQ(props->GetValue(L"MaskTemplate"), props->GetValue(L"DefaultValue"));
    }
    card->Release();

    // The same NEWSTITLE definition is now kept, and its length of 200 becomes the input's limit.
    card = exp->BuildSheetCard(51);
    ASSERT_NE(card, nullptr);
    EXPECT_NE(card->GetFieldByName(L"NEWSTITLE"), nullptr)
        << "only a default sheet leaves the news fields out";
    EXPECT_EQ(card->GetFieldByName(L"NEWSTITLE")->GetProps()->GetValue(L"LimitLength"), L"200");
    card->Release();
    EXPECT_EQ(exp->BuildSheetCard(99), nullptr);
}

// Follows one cached grid and card through repeated loads, a clear, loads of another sheet and a
// changed field list.
TEST_F(SheetViewsTest, GridIsAnsweredToEveryCallerAndBuiltAgainWhenClearedOrChanged) {
    AddGridSheet();
    AddSheetRow(60, "T60", "另一个");
    AddFieldRow({.id = 61, .sheet = 60, .order = 0, .name = "NAME", .title = "名称"});
    StartSheets();
    // Returns the whole answer and not one parameter, so that two loads can be compared in full.
    auto grid = [&](const wchar_t* sheet) {
        return Call(L"CallLoadGridFromSpiderSheet", {{L"PAM_SPIDERSHEETID", sheet}});
    };
    CString first = grid(L"40");
    EXPECT_NE(first.Find(L"DBGRIDPROP"), -1);
    EXPECT_NE(first.Find(L"ID_TABLE_NEWS40_TITLE"), -1);
    // Comparing the full text shows that the second load, which may come from the cache, loses
    // nothing against the first.
    EXPECT_EQ(grid(L"40"), first) << "a second list of the same sheet gets the grid too";
    // The tags appear as entities because the grid's XML travels as text inside the outer answer.
    EXPECT_NE(first.Find(L"&lt;GRIDSTYLE&gt;1&lt;/GRIDSTYLE&gt;"), -1)
        << "a grid without a template is a grid";
    EXPECT_EQ(Call(L"CallClearSpiderSheetDBGrids", {}), L"");
    // After the clear the grid has to be made afresh, and the result must be identical to the
    // first.
    EXPECT_EQ(grid(L"40"), first);
    // Loading two sheets in turn checks that having one grid in the cache does not keep the other
    // from being answered.
    for (int round = 0; round < 2; ++round) {
        EXPECT_NE(grid(L"60"), L"");
        EXPECT_NE(grid(L"40"), L"");
    }
    // An unknown sheet gives an empty answer, not an error text.
    EXPECT_EQ(grid(L"99"), L"");

    CString card = Call(L"CallLoadSpiderSheetEditList", {{L"PAM_SPIDERSHEETID", L"40"}});
    EXPECT_NE(card.Find(L"CARDFIELDCOL"), -1);
    EXPECT_EQ(Call(L"CallLoadSpiderSheetEditList", {{L"PAM_SPIDERSHEETID", L"40"}}), card)
        << "a card every time";

    COXObject props;
    // Makes the new field listable. A field that isn't listable stays out of the grid, as HIDDEN
    // does, and the check for NEWCOL would then fail.
    props.SetAt(L"ISCANLIST", L"1");
    ASSERT_EQ(ErrorText(Call(L"CallAddNewSheetField", {{L"PAM_SPIDERSHEETID", L"40"},
                                                       {L"PAM_FIELDNAME", L"NEWCOL"},
                                                       {L"PAM_FIELDTITLE", L"新列"},
                                                       {L"PAM_FIELDLEN", L"20"},
                                                       {L"PAM_RESINSTPROPS", props.ToXML()}})),
              L"(success)");
    // Nothing is cleared or marked by the test in between, so adding the field must itself make
    // the cached grid and card out of date.
    CString rebuilt = grid(L"40");
    EXPECT_NE(rebuilt.Find(L"ID_TABLE_NEWS40_NEWCOL"), -1) << "the marked grid is built again";
    EXPECT_NE(Call(L"CallLoadSpiderSheetEditList", {{L"PAM_SPIDERSHEETID", L"40"}}).Find(L"NEWCOL"), -1);
    // The result tells whether there was something to mark: 0 for sheet 99, which doesn't exist,
    // and 1 for sheet 40, whose grid was just loaded.
    EXPECT_EQ(exp->MarkSheetGridModified(99), 0);
    EXPECT_EQ(exp->MarkSheetCardModified(99), 0);
    EXPECT_EQ(exp->MarkSheetGridModified(40), 1);
}

// The calls build on each other: the page made for channel 6 is the one that the later call with
// channel 0 finds on disk.
TEST_F(SheetViewsTest, ReadModelOfAChannelOrASheetIsBuiltOnlyWhenItsFileIsMissing) {
    AddGridSheet();
    Sql(m_appDb,
        "INSERT INTO SYSITEMINFO VALUES(5,40,'models\\chan.htm',0,0),(6,40,' models/gone.htm ',0,0)");
    // Only the page of channel 5 is put on disk. The path of channel 6, stored with spaces around
    // it, leads to no file.
    PutBytesMakingFolders(m_folder / L"models/chan.htm", "<html/>");
    StartSheets();
    auto load = [&](const wchar_t* sheet, const wchar_t* item) {
        return Param(Call(L"CallLoadSpiderSheetReadModel",
                          {{L"PAM_SPIDERSHEETID", sheet}, {L"PAM_SPIDERITEMID", item}}),
                     L"PAM_READMODEL");
    };
    // For an existing file the answer is the full path with forward slashes, although the row
    // holds models\chan.htm.
    EXPECT_EQ(load(L"40", L"5"), m_folder.Folder() + L"/models/chan.htm");
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "models" / "news40.htm")) << "nothing built";
    // The sheet's own record must stay untouched as well; "(null)" is how Scalar gives back an SQL
    // NULL.
    EXPECT_EQ(Scalar("SELECT READMODEL FROM SYSSHEETINFO WHERE SHEETID=40"), "(null)");

    // The page built is the sheet's, not one under the channel's name gone.htm, and the answer is
    // the relative path without the folder in front.
    EXPECT_EQ(load(L"40", L"6"), L"models/news40.htm") << "a missing file is built";
    EXPECT_TRUE(std::filesystem::exists(m_folder.path() / "models" / "news40.htm"));
    // Channel 0 means the sheet itself. Its page exists since the call before, so the answer is
    // now the full path.
    EXPECT_EQ(load(L"40", L"0"), m_folder.Folder() + L"/models/news40.htm") << "the sheet's own, existing";
    EXPECT_EQ(load(L"99", L"0"), L"") << "no sheet: nothing to answer";
}

// Lets marking, loading and clearing overlap on the same caches. It passes if no thread crashes or
// hangs and the caches still work afterwards.
TEST_F(SheetViewsTest, EightThreadsMarkAndLoadGridsAtOnce) {
    AddGridSheet();
    AddSheetRow(60, "T60", "另一个");
    AddFieldRow({.id = 61, .sheet = 60, .order = 0, .name = "NAME", .title = "名称"});
    StartSheets();
    // Atomic because all eight threads count into it.
    std::atomic<int> documents{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The loop variable t is captured by value, since it changes while the threads run. The
        // rest is captured by reference, which holds because every thread is joined before these
        // locals go away.
        threads.emplace_back([&, t] {
            // Odd threads work on sheet 40 and even ones on 60, four each, so there is contention
            // within a sheet as well as between the two. All of them share the card of sheet 40.
            const wchar_t* sheet = t % 2 ? L"40" : L"60";
            for (int round = 0; round < 30; ++round) {
                exp->MarkSheetGridModified(t % 2 ? 40 : 60);
                exp->MarkSheetCardModified(40);
                if (!Call(L"CallLoadGridFromSpiderSheet", {{L"PAM_SPIDERSHEETID", sheet}}).IsEmpty())
                    ++documents;
                Call(L"CallLoadSpiderSheetEditList", {{L"PAM_SPIDERSHEETID", L"40"}});
                // Clears in rounds 0, 10 and 20, so grids also vanish while other threads are
                // marking or loading them.
                if (round % 10 == 0)
                    Call(L"CallClearSpiderSheetDBGrids", {});
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Asks only that some of the 240 loads gave a grid, so the result doesn't hang on how the
    // threads happened to interleave.
    EXPECT_GT(documents.load(), 0);
    // A result of 1 shows that sheet 40 still has a card to mark after all the concurrent work.
    EXPECT_EQ(exp->MarkSheetCardModified(40), 1);
}

}  // namespace
