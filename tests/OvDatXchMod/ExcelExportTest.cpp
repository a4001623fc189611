// The service object's dispatch and jobs, and the Excel export through its action and job,
// checked by reading the written file back with the workbook class.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <random>

#include "DatXchWorld.h"
#include "OrvoCmnDll/foundation/OXRecordMarkup.h"
#include "OrvoCmnDll/foundation/ZipReader.h"
#include "OvDatXchMod/OvDatXchMod.h"
#include "OvDatXchMod/XlsxExportWriter.h"
#include "SofficeRunner.h"
#include "common/ScopedNumberLocale.h"

namespace {

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool EndsWithHtmlClose(const std::string& text) {
    auto end = text.find_last_not_of("\r\n");
    return end != std::string::npos && end + 1 >= 7 && text.substr(end + 1 - 7, 7) == "</html>";
}

}  // namespace

class ExcelExportTest : public DatXchWorld {};
// The paging of a query export, on each engine that pages by key.
class ExcelExportPagingTest : public DatXchWorld {};

TEST_P(ExcelExportTest, DispatchByNameWithoutCase) {
    host.savePath = Out("a.xls");
    // The unknown template answers the error document, so the answer shows the action was reached.
    for (const wchar_t* name : {L"CallExportRecordsToExcel", L"callexportrecordstoexcel"}) {
        SCOPED_TRACE(Utf8(name));
        CString answer = exchange->ActInvoke(name, Context({{L"PAM_EXPORT_RESID", L"999"}}));
        EXPECT_FALSE(ErrorText(answer).IsEmpty()) << Utf8(answer);
    }
    EXPECT_EQ(exchange->ActInvoke(L"NoSuchAction", Context({})), L"");
    EXPECT_EQ(exchange->ActInvoke(L"", Context({})), L"");
    EXPECT_EQ(exchange->ActInvoke(nullptr, Context({})), L"");
    EXPECT_FALSE(std::filesystem::exists(OutPath("a.xls")));
}

TEST_P(ExcelExportTest, EntryWithoutApplicationRegistersNothing) {
    auto init = LoadedModuleExport<InitModuleFunc>("OvDatXchMod.so", "InitApplicationModule");
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init(nullptr, 0), 0);
}

TEST_P(ExcelExportTest, JobsCopyTheirTextsAndIgnoreUnknownTypes) {
    AddItems(3);
    EXPECT_EQ(exchange->StartExchangeJob(7, L"<ROOT/>", L""), 1);
    exchange->WaitForJobs(0);
    EXPECT_TRUE(acts.Calls(L"Done").empty());

    // The caller's buffers are overwritten as soon as the start returns.
    COXObject map;
    map.SetAt(L"NAME", L"1");
    COXObject props;
    props.SetAt(L"PAM_EXPORTFILEPATH", Out("copy.xls"));
    props.SetAt(L"PAM_EXPORTFIELDMAP", map.ToXML());
    props.SetAt(L"PAM_RESID", L"70");
    std::wstring propText(props.ToXML().GetString());
    std::wstring contextText(Context(ExportParams()).GetString());
    ASSERT_EQ(exchange->StartExchangeJob(1, propText.c_str(), contextText.c_str()), 1);
    std::fill(propText.begin(), propText.end(), L'x');
    std::fill(contextText.begin(), contextText.end(), L'x');
    exchange->WaitForJobs(0);
    auto rows = ReadSheet(OutPath("copy.xls"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3][0], L"item3");
}

TEST_P(ExcelExportTest, QueryExportTranslatesReferencesInOrder) {
    AddItems(45);
    host.savePath = Out("items.xls");
    EXPECT_EQ(Export(ExportParams()), L"");
    auto rows = ReadSheet(OutPath("items.xls"));
    ASSERT_EQ(rows.size(), 46u);
    EXPECT_EQ(rows[0], (std::vector<CString>{L"编号", L"名称", L"状态", L"所有者", L"标签"}));
    for (int i = 1; i <= 45; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(rows[i].size(), 5u);
        EXPECT_EQ(rows[i][0], COXStringHelper::toString(i));
        EXPECT_EQ(rows[i][1], L"item" + COXStringHelper::toString(i));
        EXPECT_EQ(rows[i][2], i % 2 ? L"closed" : L"open");
        EXPECT_EQ(rows[i][3], i % 2 ? L"李四" : L"O'Neil");
        // Kind 3 is not translated: its text column holds what the record brings (nothing).
        EXPECT_EQ(rows[i][4], L"");
    }
    EXPECT_EQ(host.progressTotals, std::vector<int>{45});
    EXPECT_EQ(acts.Calls(L"Before").size(), 45u);
    auto after = acts.Calls(L"After");
    ASSERT_EQ(after.size(), 45u);
    EXPECT_EQ(after[0].args.GetValue(L"PAM_EXPORTRESID"), L"70");
    EXPECT_FALSE(after[0].args.GetValue(L"PAM_CARDRUNTIMEPROP").IsEmpty());
    EXPECT_NE(after[0].args.GetValue(L"PAM_RESINSTPROPS").Find(L"item1"), -1);
    EXPECT_EQ(after[0].args.GetValue(L"PAM_RESINSTID"), L"");
    auto done = acts.Calls(L"Done");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].args.GetValue(L"PAM_IMPORTRESID"), L"70");
    EXPECT_EQ(done[0].args.GetValue(L"PAM_EXPORTRECORDCOUNT"), L"45");
    EXPECT_EQ(done[0].args.GetValue(L"PAM_EXPORTRESID"), L"");
}

TEST_P(ExcelExportTest, IdExportSkipsNegativeIdsAndNamesTheRecord) {
    AddItems(6);
    host.savePath = Out("ids.xls");
    Export(ExportParams({{L"PAM_EXPORTQUERYMETHOD", L"0"}, {L"PAM_EXPORTINSIDS", L"3,-1,5"}}));
    auto rows = ReadSheet(OutPath("ids.xls"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][1], L"item3");
    EXPECT_EQ(rows[2][1], L"item5");
    EXPECT_EQ(host.progressTotals, std::vector<int>{3});
    auto after = acts.Calls(L"After");
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].args.GetValue(L"PAM_RESINSTID"), L"3");
    EXPECT_EQ(after[1].args.GetValue(L"PAM_RESINSTID"), L"5");
}

TEST_P(ExcelExportTest, EmptyQueryWritesTheHeaderOnly) {
    host.savePath = Out("empty.xls");
    Export(ExportParams());
    EXPECT_EQ(ReadSheet(OutPath("empty.xls")).size(), 1u);
    auto done = acts.Calls(L"Done");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].args.GetValue(L"PAM_EXPORTRECORDCOUNT"), L"0");
}

// The done acts once ran before the file was closed and saw it without its closing part.
TEST_P(ExcelExportTest, CancelledExportIsClosedBeforeTheDoneActs) {
    AddItems(10);
    host.savePath = Out("cancel.xls");
    host.cancelAtStep = 2;
    std::string seenByDone;
    acts.hook = [&](const CString& function, const COXObject&) {
        if (function == L"Done")
            seenByDone = FileText(OutPath("cancel.xls"));
    };
    Export(ExportParams({{L"PAM_ONEXPORTDONEOPENFILE", L"1"}}));
    EXPECT_EQ(ReadSheet(OutPath("cancel.xls")).size(), 2u);
    auto done = acts.Calls(L"Done");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].args.GetValue(L"PAM_EXPORTRECORDCOUNT"), L"1");
    EXPECT_TRUE(EndsWithHtmlClose(seenByDone));
    EXPECT_EQ(ui.Opened(), std::vector<CString>{Out("cancel.xls")});
    EXPECT_EQ(host.progressEnded, 1);
}

TEST_P(ExcelExportTest, FieldChoiceAndRefusals) {
    AddItems(2);
    host.savePath = Out("names.xls");
    Export(ExportParams({{L"PAM_EXPORTFIELDFILTER", L"2"}, {L"PAM_EXPORTFIELDNAMES", L"name"}}));
    EXPECT_EQ(ui.offered, std::vector<CString>{L"名称"});
    EXPECT_EQ(ReadSheet(OutPath("names.xls"))[0], std::vector<CString>{L"名称"});

    // No field ticked: the model refuses and no job starts.
    host.savePath = Out("none.xls");
    ui.onExport = [](DATAEXCHANGE::COXExpExcelCfgModel& model) { model.ClearAll(); };
    EXPECT_EQ(Export(ExportParams()), L"");
    EXPECT_EQ(ui.messages, std::vector<CString>{L"至少选择一个字段作导出"});
    EXPECT_FALSE(std::filesystem::exists(OutPath("none.xls")));

    // The save dialog cancelled: nothing asked, nothing written.
    ui.onExport = nullptr;
    ui.offered.clear();
    host.savePath = L"";
    EXPECT_EQ(Export(ExportParams()), L"");
    EXPECT_TRUE(ui.offered.empty());
}

TEST_P(ExcelExportTest, ExitStopsARunningExportWithACompleteFile) {
    AddItems(10000);
    host.savePath = Out("big.xls");
    ASSERT_EQ(exchange->ActInvoke(L"CallExportRecordsToExcel", Context(ExportParams())), L"");
    ASSERT_TRUE(acts.WaitFor(L"After"));
    EXPECT_EQ(ApplicationExiting(), 1);
    auto written = acts.Calls(L"After").size();
    EXPECT_LT(written, 10000u);
    EXPECT_TRUE(acts.Calls(L"Done").empty());
    EXPECT_TRUE(EndsWithHtmlClose(FileText(OutPath("big.xls"))));
    EXPECT_EQ(ReadSheet(OutPath("big.xls")).size(), written + 1);
}

TEST_P(ExcelExportTest, XlsxWorkbookKeepsNumbersTextsAndCutsLongValues) {
    Exec(L"INSERT INTO OWNERS VALUES (1, 'O''Neil')");
    std::wstring longValue(40000, L'x');
    const wchar_t* names[] = {L"plain", L"a&b", L"<tag>", L"中文字段", longValue.c_str()};
    for (int i = 0; i < 5; ++i) {
        CStringArray values;
        values.Add(COXStringHelper::toString(i + 1));
        values.Add(names[i]);
        CString error;
        ASSERT_EQ(service.ExecuteSQL(L"INSERT INTO ITEMS (ID, NAME, STATUS, OWNERID) VALUES (?, ?, 1, 1)",
                                     values, -1, &error, nullptr),
                  1)
            << Utf8(error);
    }
    host.savePath = Out("items.XLSX");
    ui.onExport = [](DATAEXCHANGE::COXExpExcelCfgModel& model) {
        model.SetTicked(2, 0);
        model.SetTicked(4, 0);
    };
    Export(ExportParams());
    auto rows = ReadSheet(OutPath("items.XLSX"));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (std::vector<CString>{L"编号", L"名称", L"所有者"}));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i + 1], (std::vector<CString>{COXStringHelper::toString(i + 1), names[i], L"O'Neil"}));
    }
    EXPECT_EQ(rows[5][1], CString((std::wstring(32766, L'x') + L"\u2026").c_str()));

    // LibreOffice reads the same cells; text cells are quoted, so the key column is a number.
    auto csvDir = m_folder.path() / "csv";
    ASSERT_TRUE(SofficeConvert(OutPath("items.XLSX"),
                               "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true", csvDir,
                               m_folder.path() / "profile"));
    std::string csv = FileText(csvDir / "items.csv");
    EXPECT_NE(csv.find("1,\"plain\",\"O'Neil\""), std::string::npos) << csv.substr(0, 300);
    EXPECT_NE(csv.find("2,\"a&b\""), std::string::npos);
    EXPECT_NE(csv.find("3,\"<tag>\""), std::string::npos);
    EXPECT_NE(csv.find("4,\"中文字段\""), std::string::npos);
    EXPECT_NE(csv.find("5,\"" + std::string(32766, 'x') + "\u2026\""), std::string::npos);
}

// A body gathered with its page markup kept went into the cells with its tags and references
// ("<p>\r\nDow Jones &amp; <a href=...>Co</a>, Inc.\r\n</p>"): a long-text cell holds the text the
// markup shows, its blocks on lines of their own; a text that only looks like a tag, and a short
// text field, stay as stored.
TEST_P(ExcelExportTest, CellsOfKeptMarkupHoldTheTextItShows) {
    Exec(L"CREATE TABLE PAGES (ID INT PRIMARY KEY, TITLE VARCHAR(100), BODY TEXT)");
    metadata.AddTemplate(TemplateRow(74, L"RES_PAGES", L"页面", L"PAGES"), DictRow(L"PAGES", L"ID", L"TITLE"),
                         {Field(1, L"ID", 2, 0, {{L"PrimaryFlag", L"1"}, {L"FieldChnName", L"编号"}}),
                          Field(2, L"TITLE", 0, 100, {{L"FieldChnName", L"标题"}}),
                          Field(3, L"BODY", 4, 0, {{L"FieldChnName", L"正文"}})});
    const struct {
        const wchar_t* stored;
        const wchar_t* cell;
    } cases[] = {
        {L"<p>\r\nDow Jones &amp; <a href=\"/c\">Co</a>, Inc.\r\n</p>", L"Dow Jones & Co, Inc."},
        {L"<p>one</p><p>two <b>bold</b></p>", L"one\r\ntwo bold"},
        {L"<div>&nbsp;&nbsp;x <img src=\"p.jpg\"> y</div>", L"x y"},
        {L"<tag>", L"<tag>"},
        {L"1 < 2 > 0", L"1 < 2 > 0"},
        {L"a&amp;b", L"a&amp;b"},
        // A reference the page escaped ("&amp;lt;", the text "&lt;") was read twice into "<".
        {L"<p>caf&eacute; &rsquo;s &mdash; \U0001F600&#128512; &amp;lt;</p>",
         L"caf\u00E9 \u2019s \u2014 \U0001F600\U0001F600 &lt;"},
        // A run of no-break spaces (an indent, a listing's as stored without its PRE) folded into
        // one blank; the HTML table wrote runs of blanks that its reader, as a spreadsheet, folds.
        {L"<p>one</p><p>&nbsp;&nbsp;&nbsp;&nbsp;two&nbsp;&nbsp;&nbsp;three</p>", L"one\r\n    two   three"},
        {L"<p>x</p>if (a &lt; b) {<br>&nbsp;&nbsp;&nbsp;&nbsp;return &nbsp;a;<br>}",
         L"x\r\nif (a < b) {\r\n    return  a;\r\n}"},
        // A no-break space before a tag is the blank between the texts, none added after it; at
        // a line's end it shows as nothing.
        {L"<p>Price:&nbsp;<b>10</b> or&#160;<i>12</i>&#xA0;<b>x</b></p>", L"Price: 10 or 12 x"},
        {L"<p>a&nbsp;<br>b&#160;</p><p>c</p>", L"a\r\nb\r\nc"},
        // The page's blank before punctuation after a tag, and the empty line of two BRs.
        {L"<p><span>Reuters</span> , said<br><br>more</p>", L"Reuters , said\r\n\r\nmore"},
        // A PRE's last line break shows no empty line before the block after it.
        {L"<pre>x = 1;\n</pre><p>next</p>", L"x = 1;\nnext"},
    };
    const wchar_t* title = L"Use <b>bold</b>";
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        CStringArray values;
        values.Add(COXStringHelper::toString(i + 1));
        values.Add(title);
        values.Add(cases[i].stored);
        CString error;
        ASSERT_EQ(service.ExecuteSQL(L"INSERT INTO PAGES (ID, TITLE, BODY) VALUES (?, ?, ?)", values, -1,
                                     &error, nullptr),
                  1)
            << Utf8(error);
    }
    for (const char* file : {"kept.xlsx", "kept.xls"}) {
        SCOPED_TRACE(file);
        host.savePath = Out(file);
        Export({{L"PAM_EXPORT_RESID", L"74"},
                {L"PAM_EXPORTQUERYMETHOD", L"1"},
                {L"PAM_EXPORTSQLQUERY", L"SELECT * FROM PAGES ORDER BY ID"}});
        auto rows = ReadSheet(OutPath(file));
        ASSERT_EQ(rows.size(), std::size(cases) + 1);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(Utf8(cases[i].stored));
            EXPECT_EQ(Utf8(rows[i + 1][1]), Utf8(title));
            // (The HTML table reads a line break back as a line feed.)
            CString cell = rows[i + 1][2], expected = cases[i].cell;
            cell.Remove(L'\r');
            expected.Remove(L'\r');
            EXPECT_EQ(Utf8(cell), Utf8(expected));
        }
    }
}

namespace {

// Site 7's field rules: BODY gathered as plain text, TITLE kept as page markup.
class ExportSiteRules : public CObject, public IFieldMarkupRules {
public:
    bool ReadFieldMarkup(int siteId, int, std::map<CString, int>& fields) override {
        if (siteId != 7)
            return false;
        fields[L"BODY"] = 0;
        fields[L"TITLE"] = 1;
        return true;
    }
};

}  // namespace

// A plain-text body that looked like markup ("a <b>c</b> &amp; d") lost its tags and had its
// reference read; a title kept as markup kept its tags. A cell holds a value as its field rule
// stored it: plain text as it is, kept markup as the text it shows; a value no rule speaks for
// (no site) as before. Past the first page the rows are streamed: both roads are taken.
TEST_P(ExcelExportTest, CellsHoldValuesAsTheirFieldRuleStoredThem) {
    ExportSiteRules rules;
    app.RegisterInterface(L"GUID_FIELDMARKUPRULES", &rules);
    Exec(L"CREATE TABLE RULED (ID INT PRIMARY KEY, SITEID INT, TITLE VARCHAR(100), BODY TEXT)");
    metadata.AddTemplate(TemplateRow(75, L"RES_RULED", L"页面", L"RULED"), DictRow(L"RULED", L"ID", L"TITLE"),
                         {Field(1, L"ID", 2, 0, {{L"PrimaryFlag", L"1"}, {L"FieldChnName", L"编号"}}),
                          Field(2, L"SITEID", 2, 0, {{L"FieldChnName", L"站点"}}),
                          Field(3, L"TITLE", 0, 100, {{L"FieldChnName", L"标题"}}),
                          Field(4, L"BODY", 4, 0, {{L"FieldChnName", L"正文"}})});
    const struct {
        const wchar_t* site;
        const wchar_t* title;
        const wchar_t* body;
        const wchar_t* titleCell;
        const wchar_t* bodyCell;
    } cases[] = {
        {L"7", L"Use <b>bold</b> &amp; more", L"a <b>c</b> &amp; d\r\nx < y", L"Use bold & more",
         L"a <b>c</b> &amp; d\r\nx < y"},
        {L"7", L"AT&amp;T", L"<tag>", L"AT&T", L"<tag>"},
        {L"0", L"Use <b>bold</b>", L"<p>x &amp; y</p>", L"Use <b>bold</b>", L"x & y"},
    };
    constexpr int kRows = 25;
    for (int i = 0; i < kRows; ++i) {
        const auto& c = cases[i % std::size(cases)];
        CStringArray values;
        values.Add(COXStringHelper::toString(i + 1));
        values.Add(c.site);
        values.Add(c.title);
        values.Add(c.body);
        CString error;
        ASSERT_EQ(service.ExecuteSQL(L"INSERT INTO RULED (ID, SITEID, TITLE, BODY) VALUES (?, ?, ?, ?)",
                                     values, -1, &error, nullptr),
                  1)
            << Utf8(error);
    }
    for (const char* file : {"ruled.xlsx", "ruled.xls"}) {
        SCOPED_TRACE(file);
        host.savePath = Out(file);
        Export({{L"PAM_EXPORT_RESID", L"75"},
                {L"PAM_EXPORTQUERYMETHOD", L"1"},
                {L"PAM_EXPORTSQLQUERY", L"SELECT * FROM RULED ORDER BY ID"}});
        auto rows = ReadSheet(OutPath(file));
        ASSERT_EQ(rows.size(), static_cast<size_t>(kRows + 1));
        for (int i = 0; i < kRows; ++i) {
            const auto& c = cases[i % std::size(cases)];
            SCOPED_TRACE(i + 1);
            CString title = rows[i + 1][2], body = rows[i + 1][3], expected = c.bodyCell;
            body.Remove(L'\r');
            expected.Remove(L'\r');
            EXPECT_EQ(Utf8(title), Utf8(c.titleCell));
            EXPECT_EQ(Utf8(body), Utf8(expected));
        }
    }
    app.RegisterInterface(L"GUID_FIELDMARKUPRULES", nullptr);
}

// The results of closing the workbook and of writing a record were dropped, so a workbook that
// could not be written was reported as done: its done acts ran and it was "opened".
TEST_P(ExcelExportTest, AnExportThatCannotBeWrittenSaysSoAndRunsNoDoneActs) {
    AddItems(3);
    std::filesystem::create_directories(OutPath("taken.xlsx"));
    const struct {
        const char* name;
        CString path;
    } cases[] = {
        {"workbook in a missing folder", Out("missing/items.xlsx")},
        {"workbook over a folder", Out("taken.xlsx")},
        {"HTML table in a missing folder", Out("missing/items.xls")},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const size_t boxes = host.Boxes().size();
        host.savePath = row.path;
        EXPECT_EQ(Export(ExportParams({{L"PAM_ONEXPORTDONEOPENFILE", L"1"}})), L"");
        EXPECT_TRUE(acts.Calls(L"Done").empty());
        EXPECT_TRUE(ui.Opened().empty());
        const auto shown = host.Boxes();
        ASSERT_EQ(shown.size(), boxes + 1);
        EXPECT_NE(shown.back().text.Find(row.path), -1) << Utf8(shown.back().text);
        EXPECT_EQ(shown.back().style & MB_ICONERROR, MB_ICONERROR);
    }
}

// A cell that failed left the row number where it was, so the next record overwrote the row.
TEST_P(ExcelExportTest, XlsxRecordWithAFailedCellKeepsItsRow) {
    std::vector<DATAEXCHANGE::ExportColumn> columns(16385);  // one past column XFD
    for (size_t c = 0; c < columns.size(); ++c)
        columns[c].name = columns[c].caption = L"C" + COXStringHelper::toString(static_cast<int>(c));
    DATAEXCHANGE::CXlsxExportWriter writer;
    ASSERT_EQ(writer.Begin(Out("wide.xlsx"), columns), 1);
    COXObject first, second;
    first.SetAt(L"C0", L"first");
    first.SetAt(L"C16384", L"past the last column");
    second.SetAt(L"C0", L"second");
    EXPECT_EQ(writer.WriteRecord(&first), 0);
    EXPECT_EQ(writer.WriteRecord(&second), 1);
    ASSERT_EQ(writer.End(), 1);
    auto rows = ReadSheet(OutPath("wide.xlsx"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][0], L"first");
    EXPECT_EQ(rows[2][0], L"second");
}

// A workbook whose writing failed part way was left at the target, over the older file, as if it
// were an export. The file size limit makes the writing fail once the file has grown.
TEST_P(ExcelExportTest, XlsxThatCannotBeWrittenWholeLeavesTheOlderFile) {
    std::ofstream(OutPath("old.xlsx"), std::ios::binary) << "older file";
    std::vector<DATAEXCHANGE::ExportColumn> columns(1);
    columns[0].name = columns[0].caption = L"T";
    DATAEXCHANGE::CXlsxExportWriter writer;
    ASSERT_EQ(writer.Begin(Out("old.xlsx"), columns), 1);
    std::minstd_rand random(7);
    for (int i = 0; i < 2000; ++i) {
        std::wstring text;
        for (int k = 0; k < 64; ++k)
            text += static_cast<wchar_t>(L'a' + random() % 26);
        COXObject record;
        record.SetAt(L"T", text.c_str());
        writer.WriteRecord(&record);
    }
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const rlimit small{16384, old.rlim_max};
    auto previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int ended = writer.End();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(FileText(OutPath("old.xlsx")), "older file");
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.path()))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

// The pages after the first are read by key with the last key bound; a query that the bound form
// cannot take (a question mark of its own, an order other than the key's) is paged by number. A
// page by number once put its limit clause after the query's closing semicolon: MySQL refused
// the first page and SQLite read the first page again for every page.
TEST_P(ExcelExportPagingTest, EveryQueryShapeExportsEachRecordOnceInOrder) {
    AddItems(45);
    const struct {
        const char* name;
        const wchar_t* query;
        bool descending;
    } cases[] = {
        {"ordered by the key", L"SELECT * FROM ITEMS ORDER BY ID", false},
        {"key in lower case, ascending, semicolon", L" select * from ITEMS order by id asc; ", false},
        {"percent sign", L"SELECT * FROM ITEMS WHERE NAME LIKE 'item%' ORDER BY ID", false},
        {"question mark", L"SELECT * FROM ITEMS WHERE NAME <> '?' ORDER BY ID", false},
        {"descending", L"SELECT * FROM ITEMS ORDER BY ID DESC", true},
        {"descending, semicolon", L"SELECT * FROM ITEMS ORDER BY ID DESC;\n", true},
    };
    int file = 0;
    for (const auto& row : cases) {
        // Without acts the rows after the first page are streamed where the query is read by key.
        for (const bool withActs : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (withActs ? ", acts" : ", no acts"));
            const std::string name = "shape" + std::to_string(++file) + ".xlsx";
            host.savePath = Out(name.c_str());
            Params params = ExportParams({{L"PAM_EXPORTSQLQUERY", row.query}});
            if (!withActs)
                params.insert(params.end(),
                              {{L"PAM_BEFOREEXPORTACTINSIDS", L""}, {L"PAM_AFTEREXPORTACTINSIDS", L""}});
            Export(params);
            auto rows = ReadSheet(OutPath(name.c_str()));
            ASSERT_EQ(rows.size(), 46u);
            for (int i = 1; i <= 45; ++i) {
                EXPECT_EQ(rows[i][0], COXStringHelper::toString(row.descending ? 46 - i : i)) << "row " << i;
                EXPECT_EQ(rows[i][2], i % 2 ? L"closed" : L"open") << "row " << i;
            }
        }
    }
}

// A number column writes a value as a number only when the whole of it, white space at either
// end aside, reads as a finite number; any other value, and every value of a text column, as text.
TEST_P(ExcelExportTest, XlsxNumberColumnsTakeOnlyWholeNumbers) {
    std::vector<DATAEXCHANGE::ExportColumn> columns(2);
    columns[0].name = L"amount";
    columns[0].caption = L"Amount";
    columns[0].fieldType = 3;
    columns[1].name = L"Label";
    columns[1].caption = L"Label";
    const struct {
        const char* name;
        const wchar_t* value;
        const wchar_t* number;  // the cell of the number column
    } cases[] = {
        {"integer", L"12", L"12"},
        {"blanks around", L" \t12.5\n", L"12.5"},
        {"exponent", L"1e3", L"1000"},
        {"trailing letters", L"12abc", L"12abc"},
        {"two numbers", L"12 3", L"12 3"},
        {"infinite", L"inf", L"inf"},
        {"blanks only", L"  ", L"  "},
        {"sign and leading zeros", L"+007", L"7"},
        {"negative zero", L" -0 ", L"-0"},
        {"fifteen digits after a zero", L"0123456789012345", L"123456789012345"},
        {"point first", L".5", L"0.5"},
        {"decimal", L"1.25", L"1.25"},
        {"negative decimal", L"-1234.5678", L"-1234.5678"},
        {"point last", L"7.", L"7"},
        {"zeros after the point", L"0.000123", L"0.000123"},
        {"digits on both sides", L"98765.4321", L"98765.4321"},
        {"negative zero with a point", L"-0.0", L"-0"},
        {"two points", L"1.2.3", L"1.2.3"},
        {"sign alone", L"-", L"-"},
        {"translated name", L"新建", L"新建"},
    };
    DATAEXCHANGE::CXlsxExportWriter writer;
    ASSERT_EQ(writer.Begin(Out("numbers.xlsx"), columns), 1);
    for (const auto& row : cases) {
        COXObject record;
        record.SetAt(L"AMOUNT", row.value);
        record.SetAt(L"label", row.value);
        EXPECT_EQ(writer.WriteRecord(&record), 1) << row.name;
    }
    ASSERT_EQ(writer.End(), 1);
    auto rows = ReadSheet(OutPath("numbers.xlsx"));
    ASSERT_EQ(rows.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(Utf8(rows[i + 1][0]), Utf8(cases[i].number));
        EXPECT_EQ(Utf8(rows[i + 1][1]), Utf8(cases[i].value));
    }
}

// A cell once took U+FFFE as it came (the sheet's XML then ended there for every reader), an
// "_xHHHH_" in a text read back as the character it names, a text was cut at 32,767 characters
// where Excel counts UTF-16 units, a date-time was text, and a long integer lost its last digits.
TEST_P(ExcelExportTest, XlsxCellsReadBackAsTheRecordsHoldThem) {
    std::vector<DATAEXCHANGE::ExportColumn> columns(3);
    const wchar_t* names[] = {L"T", L"D", L"N"};
    for (int c = 0; c < 3; ++c)
        columns[c].name = columns[c].caption = names[c];
    columns[1].fieldType = 1;
    columns[2].fieldType = 2;
    std::wstring emoji;
    for (int i = 0; i < 20000; ++i)
        emoji += L"\U0001F600";
    const struct {
        const char* name;
        std::wstring text;
        std::wstring expected;  // of the text column
        const wchar_t* date;
        const char* dateCsv;  // how LibreOffice shows the date column
        const wchar_t* number;
        const char* numberCsv;
    } cases[] = {
        {"formula marks stay text", L"=1+1", L"=1+1", L"2024-01-02 03:04:05", "2024-01-02 03:04:05", L"-12",
         "-12"},
        {"plus and at", L"+1 @SUM(A1)", L"+1 @SUM(A1)", L"2024-01-02", "2024-01-02", L"007", "7"},
        {"controls and non-characters",
         L"a\x01b\x0b"
         L"c\uFFFEd\uFFFF",
         L"a\x01b\x0b"
         L"cd",
         L"not a date", "\"not a date\"", L"12345678901234567890", "\"12345678901234567890\""},
        {"escape form", L"_x0041_ and _x005F_", L"_x0041_ and _x005F_", L"1899-12-31", "\"1899-12-31\"",
         L"0x1A", "\"0x1A\""},
        {"scripts and marks", L"中文 \U0001F600 e\u0301 \u05e9\u05dc\u05d5\u05dd a&b<c>\"d'",
         L"中文 \U0001F600 e\u0301 \u05e9\u05dc\u05d5\u05dd a&b<c>\"d'", L"", "", L"", ""},
        {"line breaks", L"one\ntwo", L"one\ntwo", L"", "", L"", ""},
        {"past the limit in UTF-16 units", emoji, emoji.substr(0, 16383) + L"\u2026", L"", "", L"", ""},
    };
    DATAEXCHANGE::CXlsxExportWriter writer;
    ASSERT_EQ(writer.Begin(Out("cells.xlsx"), columns), 1);
    for (const auto& row : cases) {
        COXObject record;
        record.SetAt(L"T", row.text.c_str());
        record.SetAt(L"D", row.date);
        record.SetAt(L"N", row.number);
        EXPECT_EQ(writer.WriteRecord(&record), 1) << row.name;
    }
    ASSERT_EQ(writer.End(), 1);
    auto rows = ReadSheet(OutPath("cells.xlsx"));
    ASSERT_EQ(rows.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(Utf8(rows[i + 1][0]), Utf8(cases[i].expected.c_str()));
    }

    // LibreOffice reads every row; text cells are quoted, numbers and dates are not.
    auto csvDir = m_folder.path() / "csv";
    ASSERT_TRUE(SofficeConvert(OutPath("cells.xlsx"),
                               "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true", csvDir,
                               m_folder.path() / "profile"));
    std::string csv = FileText(csvDir / "cells.csv");
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.text.size() < 100) {
            std::string quoted = Utf8(row.expected.c_str());
            for (size_t at = quoted.find('"'); at != std::string::npos; at = quoted.find('"', at + 2))
                quoted.insert(at, 1, '"');
            EXPECT_NE(csv.find("\"" + quoted + "\"," + row.dateCsv + "," + row.numberCsv), std::string::npos)
                << csv.substr(0, 600);
        }
    }
    EXPECT_NE(csv.find(Utf8(cases[6].expected.c_str())), std::string::npos);
}

// Without acts that take the records, the rows after the first page go from the database's reader
// to the workbook without a record bag each, many rows a statement; the workbook holds the same
// sheet, byte for byte, as the export that hands each record to its acts: numbers, translations of
// known, unknown and missing codes, texts the cell form escapes, cuts or drops, bytes that are not
// UTF-8, and a key past the statements' limit of rows.
TEST_P(ExcelExportTest, AnExportWithoutActsStreamsItsRowsIntoTheSameSheet) {
    Exec(L"INSERT INTO OWNERS VALUES (1, 'O''Neil')");
    Exec(L"INSERT INTO OWNERS VALUES (2, '李四')");
    const wchar_t* const names[] = {L"'item'",
                                    L"'中文 \U0001F600'",
                                    L"'_x0041_ escaped'",
                                    L"'a<b>c'",
                                    L"''",
                                    L"NULL",
                                    L"'=1+1'",
                                    L"' 12 '",
                                    L"'bad\uFFFEchar'",
                                    L"CAST(X'41FF42' AS TEXT)",
                                    L"'123456789012345678'",
                                    L"'-0.5'"};
    const int count = 2100;
    Exec(L"BEGIN");
    for (int i = 1; i <= count; ++i) {
        const wchar_t* status[] = {L"1", L"2", L"3", L"NULL"};
        const wchar_t* owner[] = {L"1", L"2", L"99", L"NULL", L"1"};
        CString sql;
        sql.Format(L"INSERT INTO ITEMS VALUES (%d, %s, %s, %s, %s)", i * 3, names[i % std::size(names)],
                   status[i % 4], owner[i % 5], i % 3 ? L"'1,2'" : L"NULL");
        Exec(sql);
    }
    Exec(L"COMMIT");
    service.boundReads = 0;
    host.savePath = Out("acts.xlsx");
    EXPECT_EQ(Export(ExportParams()), L"");
    EXPECT_EQ(acts.Calls(L"Before").size(), static_cast<size_t>(count));
    EXPECT_GE(service.boundReads.exchange(0), (count - 20) / 20);  // a read a page
    host.savePath = Out("streamed.xlsx");
    EXPECT_EQ(Export(ExportParams({{L"PAM_BEFOREEXPORTACTINSIDS", L""}, {L"PAM_AFTEREXPORTACTINSIDS", L""}})),
              L"");
    EXPECT_EQ(acts.Calls(L"Before").size(), static_cast<size_t>(count));
    EXPECT_LE(service.boundReads.exchange(0), 3);  // 2,080 rows in statements of 1,000

    std::string sheets[2];
    const char* files[] = {"acts.xlsx", "streamed.xlsx"};
    for (int f = 0; f < 2; ++f) {
        CZipReader package;
        ASSERT_TRUE(package.Open(Out(files[f])));
        ASSERT_TRUE(package.ReadEntry("xl/worksheets/sheet1.xml", sheets[f]));
    }
    EXPECT_GT(sheets[0].size(), 100000u);
    EXPECT_TRUE(sheets[0] == sheets[1])
        << "the sheets differ first at byte "
        << std::mismatch(sheets[0].begin(), sheets[0].end(), sheets[1].begin(), sheets[1].end()).first -
               sheets[0].begin();
    auto rows = ReadSheet(OutPath("streamed.xlsx"));
    ASSERT_EQ(rows.size(), static_cast<size_t>(count + 1));
    EXPECT_EQ(rows[count][0], COXStringHelper::toString(count * 3));
    EXPECT_EQ(rows[1][1], L"中文 \U0001F600");
}

// Real numbers go from the reader as the digits the record bag holds: a number column, a text
// column and a date column of reals hold, byte for byte, the sheet of the export with acts.
TEST_P(ExcelExportTest, RealNumbersStreamIntoTheSameSheetAsTheRecordsHoldThem) {
    Exec(L"CREATE TABLE REALS (ID INT PRIMARY KEY, AMOUNT DOUBLE, PLAIN DOUBLE, TAKEN DOUBLE)");
    metadata.AddTemplate(TemplateRow(77, L"RES_REALS", L"实数", L"REALS"), DictRow(L"REALS", L"ID", L"ID"),
                         {Field(1, L"ID", 2, 0, {{L"PrimaryFlag", L"1"}, {L"FieldChnName", L"编号"}}),
                          Field(2, L"AMOUNT", 3, 0, {{L"FieldChnName", L"数量"}}),
                          Field(3, L"PLAIN", 0, 50, {{L"FieldChnName", L"文本"}}),
                          Field(4, L"TAKEN", 1, 30, {{L"FieldChnName", L"时间"}})});
    const wchar_t* const reals[] = {
        L"1.5",     L"0.1 + 0.2", L"1e20",   L"-0.0",      L"123456789012345678.0",
        L"1.0 / 3", L"1e-7",      L"2.5e15", L"9e999",     L"-9e999",
        L"45293.5", L"1e15",      L"0.0001", L"-1.25e-300"};
    const int count = 45;  // more than the first page
    Exec(L"BEGIN");
    for (int i = 1; i <= count; ++i) {
        const size_t n = std::size(reals);
        CString sql;
        sql.Format(L"INSERT INTO REALS VALUES (%d, %s, %s, %s)", i, reals[i % n], reals[(i + 1) % n],
                   reals[(i + 2) % n]);
        Exec(sql);
    }
    Exec(L"COMMIT");
    std::string sheets[2];
    for (int acts = 0; acts < 2; ++acts) {
        Params params = ExportParams(
            {{L"PAM_EXPORT_RESID", L"77"}, {L"PAM_EXPORTSQLQUERY", L"SELECT * FROM REALS ORDER BY ID"}});
        if (!acts)
            params.insert(params.end(),
                          {{L"PAM_BEFOREEXPORTACTINSIDS", L""}, {L"PAM_AFTEREXPORTACTINSIDS", L""}});
        const char* name = acts ? "acts.xlsx" : "streamed.xlsx";
        host.savePath = Out(name);
        ASSERT_EQ(Export(params), L"");
        CZipReader package;
        ASSERT_TRUE(package.Open(Out(name)));
        ASSERT_TRUE(package.ReadEntry("xl/worksheets/sheet1.xml", sheets[acts]));
    }
    EXPECT_TRUE(sheets[0] == sheets[1])
        << "the sheets differ first at byte "
        << std::mismatch(sheets[0].begin(), sheets[0].end(), sheets[1].begin(), sheets[1].end()).first -
               sheets[0].begin();
    auto rows = ReadSheet(OutPath("streamed.xlsx"));
    ASSERT_EQ(rows.size(), static_cast<size_t>(count + 1));
}

// libxlsxwriter prints numbers with the C library's printf: under a German number locale a cell
// held "1,5" and a column's width "21,7109375", which Excel and LibreOffice refuse or read wrongly,
// and a number column took the text "1,5" as a number there and as text elsewhere. The workbook,
// read back and part by part, is the same under any number locale, with the acts that take each
// record and without them.
TEST_P(ExcelExportTest, XlsxWorkbookIsTheSameUnderAnyNumberLocale) {
    Exec(L"CREATE TABLE MEASURES (ID INT PRIMARY KEY, AMOUNT DOUBLE, TAKEN VARCHAR(30), NOTE VARCHAR(50))");
    metadata.AddTemplate(TemplateRow(76, L"RES_MEASURES", L"测量", L"MEASURES"),
                         DictRow(L"MEASURES", L"ID", L"NOTE"),
                         {Field(1, L"ID", 2, 0, {{L"PrimaryFlag", L"1"}, {L"FieldChnName", L"编号"}}),
                          Field(2, L"AMOUNT", 3, 0, {{L"FieldChnName", L"数量"}}),
                          Field(3, L"TAKEN", 1, 30, {{L"FieldChnName", L"时间"}}),
                          Field(4, L"NOTE", 0, 50, {{L"FieldChnName", L"备注"}})});
    const struct {
        const wchar_t* amount;  // SQL literals
        const wchar_t* taken;
        const wchar_t* amountCell;  // the cells as read back
        const wchar_t* takenCell;   // a date's serial day number
    } cases[] = {
        {L"1.5", L"'2024-01-02 03:04:05'", L"1.5", L"45293.127836"},
        {L"-0.125", L"'2024-01-02'", L"-0.125", L"45293"},
        {L"1234567.875", L"'1999-12-31 12:00:00'", L"1234567.875", L"36525.5"},
        {L"0.000123", L"'2026-03-05 18:30:00'", L"0.000123", L"46086.770833"},
        {L"'1,5'", L"'1900-03-01'", L"1,5", L"61"},
        {L"'2.5e3'", L"NULL", L"2500", L""},
        {L"42", L"'2024-1-2'", L"42", L"45293"},
    };
    const int count = 45;  // more than the first page, so that rows also go without a bag each
    Exec(L"BEGIN");
    for (int i = 1; i <= count; ++i) {
        const auto& c = cases[i % std::size(cases)];
        CString sql;
        sql.Format(L"INSERT INTO MEASURES VALUES (%d, %s, %s, '备注 %d')", i, c.amount, c.taken, i);
        Exec(sql);
    }
    Exec(L"COMMIT");
    const Params params = ExportParams(
        {{L"PAM_EXPORT_RESID", L"76"}, {L"PAM_EXPORTSQLQUERY", L"SELECT * FROM MEASURES ORDER BY ID"}});
    const Params withoutActs = ExportParams({{L"PAM_EXPORT_RESID", L"76"},
                                             {L"PAM_EXPORTSQLQUERY", L"SELECT * FROM MEASURES ORDER BY ID"},
                                             {L"PAM_BEFOREEXPORTACTINSIDS", L""},
                                             {L"PAM_AFTEREXPORTACTINSIDS", L""}});
    const char* const parts[] = {
        "[Content_Types].xml", "_rels/.rels",   "docProps/app.xml",    "xl/_rels/workbook.xml.rels",
        "xl/workbook.xml",     "xl/styles.xml", "xl/theme/theme1.xml", "xl/worksheets/sheet1.xml"};
    std::vector<std::string> first;  // the parts of the first workbook
    for (const char* locale : {"C", "de_DE.UTF-8"})
        for (bool acts : {true, false}) {
            SCOPED_TRACE(std::string(locale) + (acts ? " with acts" : " without acts"));
            ScopedNumberLocale numbers(locale);
            ASSERT_TRUE(numbers.Installed()) << numbers.Missing();
            const std::string name = std::string(acts ? "acts-" : "rows-") + locale + ".xlsx";
            host.savePath = Out(name.c_str());
            ASSERT_EQ(Export(acts ? params : withoutActs), L"");
            auto rows = ReadSheet(OutPath(name.c_str()));
            ASSERT_EQ(rows.size(), static_cast<size_t>(count + 1));
            EXPECT_EQ(rows[0], (std::vector<CString>{L"编号", L"数量", L"时间", L"备注"}));
            for (int i = 1; i <= count; ++i) {
                SCOPED_TRACE(i);
                const auto& c = cases[i % std::size(cases)];
                EXPECT_EQ(rows[i],
                          (std::vector<CString>{COXStringHelper::toString(i), c.amountCell, c.takenCell,
                                                L"备注 " + COXStringHelper::toString(i)}));
            }
            CZipReader package;
            ASSERT_TRUE(package.Open(Out(name.c_str())));
            for (size_t p = 0; p < std::size(parts); ++p) {
                SCOPED_TRACE(parts[p]);
                std::string bytes;
                ASSERT_TRUE(package.ReadEntry(parts[p], bytes));
                if (first.size() < std::size(parts)) {
                    first.push_back(bytes);
                    continue;
                }
                EXPECT_TRUE(bytes == first[p])
                    << "differs first at byte "
                    << std::mismatch(bytes.begin(), bytes.end(), first[p].begin(), first[p].end()).first -
                           bytes.begin()
                    << ": " << bytes.substr(0, 2000);
            }
        }
}

INSTANTIATE_TEST_SUITE_P(SQLite, ExcelExportTest, ::testing::Values(Engine::SQLite), EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, ExcelExportPagingTest, ::testing::Values(Engine::SQLite, Engine::MariaDB),
                         EngineName);
