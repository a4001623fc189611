// The Excel import: the job through its action, the direct read of rows and the import model,
// over workbooks written in the test with libxlsxwriter.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <clocale>
#include <fstream>
#include <string>

#include "DatXchWorld.h"
#include "OrvoPlatform/core/CodePage.h"
#include "common/AppLogCapture.h"

namespace {

using Sheet = std::vector<std::vector<std::string>>;

// Writes the sheets (name and rows of text cells, empty text: no cell) from the top-left cell
// (row, column from 0).
void WriteWorkbook(const std::filesystem::path& path,
                   const std::vector<std::pair<std::string, Sheet>>& sheets, int firstRow = 0,
                   int firstColumn = 0) {
    lxw_workbook* workbook = workbook_new(path.c_str());
    ASSERT_NE(workbook, nullptr);
    for (const auto& [name, rows] : sheets) {
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.c_str());
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                if (!rows[r][c].empty())
                    worksheet_write_string(sheet, static_cast<lxw_row_t>(firstRow + r),
                                           static_cast<lxw_col_t>(firstColumn + c), rows[r][c].c_str(),
                                           nullptr);
    }
    ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
}

}  // namespace

class ExcelImportTest : public DatXchWorld {
protected:
    // Imports the workbook's sheet with the field -> header pairs and waits for the job.
    CString Import(const std::filesystem::path& path, const char* sheet,
                   std::vector<std::pair<const wchar_t*, const wchar_t*>> columns, Params more = {}) {
        host.openPath = CString::FromUtf8(path.string());
        ui.onImport = [=](DATAEXCHANGE::COXImpExcelCfgModel& model) {
            model.SelectSheet(CString::FromUtf8(sheet));
            for (int row = 0; row < model.GetFieldCount(); ++row)
                for (const auto& [field, header] : columns)
                    if (model.GetField(row)->GetFieldName() == field)
                        model.SetColumn(row, header);
        };
        // Only the mapped fields are offered, so the required key field does not block the dialog.
        CString names;
        for (const auto& [field, header] : columns)
            names += CString(field) + L",";
        Params params{{L"PAM_IMPORT_RESID", L"70"},          {L"PAM_SQLEXEPOS", L"1"},
                      {L"PAM_IMPORTFIELDFILTER", L"2"},      {L"PAM_IMPORTFIELDNAMES", names},
                      {L"PAM_BEFOREINSERTACTINSIDS", L"81"}, {L"PAM_AFTERINSERTACTINSIDS", L"82"},
                      {L"PAM_ONIMPORTDONEACTINSIDS", L"83"}};
        params.insert(params.end(), more.begin(), more.end());
        CString answer = exchange->ActInvoke(L"CallImportRecordFromExcel", Context(params));
        exchange->WaitForJobs(0);
        return answer;
    }
    void AddOwners() {
        Exec(L"INSERT INTO OWNERS VALUES (1, 'O''Neil')");
        Exec(L"INSERT INTO OWNERS VALUES (2, '李四')");
    }
};

TEST_P(ExcelImportTest, RowsBecomeRecordsWithLookedUpCodes) {
    AddOwners();
    auto path = OutPath("in.xlsx");
    WriteWorkbook(path, {{"data",
                          {{"  Na me/ ", "old", "状态", "Owner", "Name"},
                           {"first", "", "open", "O'Neil", "later-1"},
                           {"", "", "", "", ""},
                           {"x", "", "nosuch", "x' OR '1'='1", "later-3"},
                           {"y", "", "closed", "李四", "later-4"}}}});
    EXPECT_EQ(Import(path, "data", {{L"NAME", L"Name"}, {L"STATUS", L"状态"}, {L"OWNERID", L"Owner"}}), L"");
    // "  Na me/ " and "Name" both clean to "Name": the later column wins.
    EXPECT_EQ(Rows(L"SELECT NAME, STATUS, OWNERID FROM ITEMS ORDER BY ID", {L"NAME", L"STATUS", L"OWNERID"}),
              L"later-1|1|1;later-3|-1|-1;later-4|2|2");
    auto done = acts.Calls(L"Done");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].args.GetValue(L"PAM_IMPORTRECORDCOUNT"), L"3");
    EXPECT_EQ(done[0].args.GetValue(L"PAM_IMPORTRESID"), L"70");
    EXPECT_EQ(acts.Calls(L"Before").size(), 3u);
    auto after = acts.Calls(L"After");
    ASSERT_EQ(after.size(), 3u);
    EXPECT_FALSE(after[0].args.GetValue(L"PAM_RESINSTID").IsEmpty());
    EXPECT_NE(after[0].args.GetValue(L"PAM_RESINSTPROPS").Find(L"later-1"), -1);
}

// Dates typed without leading zeros ("2026-1-5") were stored as typed, so in a date column they
// sorted as text before "2026-01-05 08:00:00". A date column stores the one form the program writes;
// other text columns keep the cell; a date-time column refuses a row whose cell is no date rather
// than storing the time of the import.
TEST_P(ExcelImportTest, DatesAreStoredInTheProgramsOneForm) {
    Exec(
        L"CREATE TABLE DATED (ID INT PRIMARY KEY, PUBDATETIME VARCHAR(30), SHOTAT DATETIME, NOTE "
        L"VARCHAR(30))");
    metadata.AddTemplate(TemplateRow(72, L"RES_DATED", L"日期", L"DATED"), DictRow(L"DATED", L"ID", L"NOTE"),
                         {Field(1, L"ID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"PUBDATETIME", 0, 30),
                          Field(3, L"SHOTAT", 1, 0), Field(4, L"NOTE", 0, 30)});
    const struct {
        const char* name;
        const char* published;
        const char* shot;
        const wchar_t* stored;  // PUBDATETIME|SHOTAT|NOTE, null: no row
    } rows[] = {
        {"day and month without zeros", "2026-1-5", "2026-1-5", L"2026-01-05|2026-01-05 00:00:00|2026-1-5"},
        {"slashes and a clock time", "2026/1/5 8:03", "2026/12/31 23:59:59",
         L"2026-01-05 08:03:00|2026-12-31 23:59:59|2026-1-5"},
        {"the stored form already", "2026-01-05 08:03:00", "2026-01-05",
         L"2026-01-05 08:03:00|2026-01-05 00:00:00|2026-1-5"},
        {"no date in a text column", "去年", "2026-1-5", L"去年|2026-01-05 00:00:00|2026-1-5"},
        {"no date in a date-time column", "2026-1-5", "明天", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Exec(L"DELETE FROM DATED");
        auto path = OutPath("dates.xlsx");
        WriteWorkbook(path, {{"s", {{"Published", "Shot", "Note"}, {row.published, row.shot, "2026-1-5"}}}});
        Import(path, "s", {{L"PUBDATETIME", L"Published"}, {L"SHOTAT", L"Shot"}, {L"NOTE", L"Note"}},
               {{L"PAM_IMPORT_RESID", L"72"}});
        EXPECT_EQ(Rows(L"SELECT PUBDATETIME, SHOTAT, NOTE FROM DATED", {L"PUBDATETIME", L"SHOTAT", L"NOTE"}),
                  row.stored ? row.stored : L"");
    }
}

// A date cell came in as its day number ("46086") in text columns. It comes in as the date the
// workbook shows, in the stored form; a number column keeps the number; a clock time alone is no
// date for a date-time column.
TEST_P(ExcelImportTest, DateCellsComeInAsTheDatesTheyShow) {
    Exec(L"CREATE TABLE SHOWN (ID INT PRIMARY KEY, NOTE VARCHAR(30), SHOTAT DATETIME, SCORE FLOAT)");
    metadata.AddTemplate(TemplateRow(74, L"RES_SHOWN", L"显示", L"SHOWN"), DictRow(L"SHOWN", L"ID", L"NOTE"),
                         {Field(1, L"ID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"NOTE", 0, 30),
                          Field(3, L"SHOTAT", 1, 0), Field(4, L"SCORE", 3, 0)});
    const struct {
        const char* name;
        double value;
        int builtIn;            // a built-in number format, or 0
        const char* format;     // else a format code, or null for none
        const wchar_t* stored;  // NOTE|SHOTAT|SCORE, null: no row
        const wchar_t* read;    // the cell as the direct read of rows gives it
    } cases[] = {
        {"built-in day", 46086, 14, nullptr, L"2026-03-05|2026-03-05 00:00:00|46086", L"2026-03-05"},
        {"day and clock time", 46086.5, 0, "yyyy-mm-dd hh:mm:ss",
         L"2026-03-05 12:00:00|2026-03-05 12:00:00|46086.5", L"2026-03-05 12:00:00"},
        {"Chinese day", 46086, 0, "yyyy\"年\"m\"月\"d\"日\"", L"2026-03-05|2026-03-05 00:00:00|46086",
         L"2026-03-05"},
        {"clock time alone", 0.75, 0, "h:mm", nullptr, L"18:00:00"},
        {"plain number", 46086, 0, "0.00", L"46086|2026-03-05 00:00:00|46086", L"46086"},
        {"no format", 46086.25, 0, nullptr, L"46086.25|2026-03-05 06:00:00|46086.25", L"46086.25"},
    };
    // A German number locale writes a serial's fraction with a comma; the cells read the same.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        struct Restore {
            std::string previous = std::setlocale(LC_NUMERIC, nullptr);
            ~Restore() { std::setlocale(LC_NUMERIC, previous.c_str()); }
        } restore;
        if (!std::setlocale(LC_NUMERIC, locale)) {
            ADD_FAILURE() << "locale " << locale << " is not installed (scripts/install-deps makes it)";
            continue;
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Exec(L"DELETE FROM SHOWN");
            // libxlsxwriter writes numbers with the C library's printf: the workbook in the C form.
            std::setlocale(LC_NUMERIC, "C");
            auto path = OutPath("shown.xlsx");
            lxw_workbook* workbook = workbook_new(path.c_str());
            ASSERT_NE(workbook, nullptr);
            lxw_format* format = nullptr;
            if (c.builtIn || c.format) {
                format = workbook_add_format(workbook);
                if (c.builtIn)
                    format_set_num_format_index(format, static_cast<uint8_t>(c.builtIn));
                else
                    format_set_num_format(format, c.format);
            }
            lxw_worksheet* sheet = workbook_add_worksheet(workbook, "s");
            const char* headers[] = {"Note", "Shot", "Score"};
            for (lxw_col_t column = 0; column < 3; ++column) {
                worksheet_write_string(sheet, 0, column, headers[column], nullptr);
                worksheet_write_number(sheet, 1, column, c.value, format);
            }
            ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
            std::setlocale(LC_NUMERIC, locale);
            Import(path, "s", {{L"NOTE", L"Note"}, {L"SHOTAT", L"Shot"}, {L"SCORE", L"Score"}},
                   {{L"PAM_IMPORT_RESID", L"74"}});
            EXPECT_EQ(Rows(L"SELECT NOTE, SHOTAT, SCORE FROM SHOWN", {L"NOTE", L"SHOTAT", L"SCORE"}),
                      c.stored ? c.stored : L"");
            CStringArray fields;
            fields.Add(L"NOTE");
            ui.onImport = [](DATAEXCHANGE::COXImpExcelCfgModel& model) { model.SetColumn(0, L"Note"); };
            CArray<COXObject*> rows;
            ASSERT_EQ(exchange->ImportExcelRecords(CString::FromUtf8(path.string()), fields, rows, nullptr),
                      1);
            ASSERT_EQ(rows.GetCount(), 1);
            EXPECT_EQ(rows[0]->GetValue(L"NOTE"), c.read);
            delete rows[0];
        }
    }
}

// Imported records had no gather time when the workbook held none, so they fell out of every
// sort and filter by it. A row that gives none gets the time of the import; a value of the row or
// a preset value stays.
TEST_P(ExcelImportTest, RecordsWithoutAGatherTimeGetTheImportTime) {
    Exec(L"CREATE TABLE GATHERED (ID INT PRIMARY KEY, TITLE VARCHAR(30), ADDDATETIME VARCHAR(30))");
    metadata.AddTemplate(TemplateRow(75, L"RES_GATHERED", L"采集", L"GATHERED"),
                         DictRow(L"GATHERED", L"ID", L"TITLE"),
                         {Field(1, L"ID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"TITLE", 0, 30),
                          Field(3, L"ADDDATETIME", 0, 30, {{L"FieldChnName", L"采集时间"}})});
    const wchar_t* const now = L"<now>";
    const struct {
        const char* name;
        bool mapped;
        const char* cell;
        const wchar_t* preset;
        const wchar_t* stored;  // TITLE|ADDDATETIME; <now> the import's time
    } cases[] = {
        {"no column for it", false, "2020-1-2", nullptr, now},
        {"its column empty", true, "", nullptr, now},
        {"its column filled", true, "2020-1-2 3:04", nullptr, L"2020-01-02 03:04:00"},
        {"a preset value", false, "", L"2019-05-06 07:08:09", L"2019-05-06 07:08:09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exec(L"DELETE FROM GATHERED");
        auto path = OutPath("gathered.xlsx");
        WriteWorkbook(path, {{"s", {{"Title", "Added"}, {"t", c.cell}, {"", ""}}}});
        std::vector<std::pair<const wchar_t*, const wchar_t*>> columns = {{L"TITLE", L"Title"}};
        if (c.mapped)
            columns.push_back({L"ADDDATETIME", L"Added"});
        Params more = {{L"PAM_IMPORT_RESID", L"75"}};
        if (c.preset)
            more.push_back({L"PAM_PRESETVALUES", CString(L"<ADDDATETIME>") + c.preset + L"</ADDDATETIME>"});
        const CString before = COXStringHelper::GetCurrentDateTime(L"%Y-%m-%d %H:%M:%S");
        Import(path, "s", columns, more);
        const CString after = COXStringHelper::GetCurrentDateTime(L"%Y-%m-%d %H:%M:%S");
        const CString stored = Rows(L"SELECT TITLE, ADDDATETIME FROM GATHERED", {L"TITLE", L"ADDDATETIME"});
        if (c.stored == now) {
            ASSERT_EQ(stored.Left(2), L"t|");
            const CString time = stored.Mid(2);
            EXPECT_TRUE(time >= before && time <= after) << Utf8(time) << " not within the import";
        } else {
            EXPECT_EQ(stored, CString(L"t|") + c.stored);
        }
    }
}

TEST_P(ExcelImportTest, PresetValuesReplaceCellsButMakeNoRow) {
    auto path = OutPath("preset.xlsx");
    WriteWorkbook(path, {{"s", {{"Name", "Tags"}, {"a", "t1"}, {"", ""}, {"b", "t2"}}}});
    Import(path, "s", {{L"NAME", L"Name"}, {L"TAGS", L"Tags"}},
           {{L"PAM_PRESETVALUES", L"<TAGS>preset</TAGS><STATUS>2</STATUS>"}});
    EXPECT_EQ(Rows(L"SELECT NAME, TAGS, STATUS FROM ITEMS ORDER BY ID", {L"NAME", L"TAGS", L"STATUS"}),
              L"a|preset|2;b|preset|2");
    auto done = acts.Calls(L"Done");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].args.GetValue(L"PAM_IMPORTRECORDCOUNT"), L"2");
}

// The data once ended at the row numbered like the used-row count, so a sheet whose used range
// starts below row 1 lost its last rows.
TEST_P(ExcelImportTest, SheetStartingBelowTheTopKeepsItsLastRow) {
    auto path = OutPath("low.xlsx");
    WriteWorkbook(path, {{"s", {{"", "Name"}, {"", "r1"}, {"", "r2"}, {"", "r3"}}}}, 2, 1);
    Import(path, "s", {{L"NAME", L"Name"}});
    EXPECT_EQ(Rows(L"SELECT NAME FROM ITEMS ORDER BY ID", {L"NAME"}), L"r1;r2;r3");
    EXPECT_EQ(host.progressTotals, std::vector<int>{3});
}

// A Chinese page's spacer row of ideographic spaces was the header row, and a header spaced out
// with them ("名\u3000称") named no column of its text.
TEST_P(ExcelImportTest, SpacerRowAndSpacedHeadersOfAnHtmlTable) {
    auto path = OutPath("spaced.xls");
    std::ofstream(path, std::ios::binary)
        << "<html><body><table><tr><td>\u3000\u3000</td><td>&nbsp;\u3000</td></tr>"
           "<tr><td>名\u3000称</td><td>\u3000标签\u00A0</td></tr><tr><td>甲</td><td>t1</td></tr></table></"
           "body></html>";
    EXPECT_EQ(Import(path, "spaced", {{L"NAME", L"名称"}, {L"TAGS", L"标签"}}), L"");
    EXPECT_EQ(Rows(L"SELECT NAME, TAGS FROM ITEMS ORDER BY ID", {L"NAME", L"TAGS"}), L"甲|t1");
}

TEST_P(ExcelImportTest, DoneBagWithoutPresetsHoldsThreeKeys) {
    auto path = OutPath("three.xlsx");
    WriteWorkbook(path, {{"s", {{"Name"}, {"a"}}}});
    Import(path, "s", {{L"NAME", L"Name"}});
    auto done = acts.Calls(L"Done");
    ASSERT_EQ(done.size(), 1u);
    std::vector<CString> keys;
    done[0].args.ForEach([&](const CString& key, const CString&) { keys.push_back(key); });
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<CString>{L"PAM_IMPORTRECORDCOUNT", L"PAM_IMPORTRESID", L"PAM_RESPOSITION"}));
}

// The import's end was only logged: the user saw nothing of rows left out or a sheet gone.
TEST_P(ExcelImportTest, MissingSheetAndFailedInsertsAreLoggedAndTold) {
    AppLogCapture log;
    auto path = OutPath("log.xlsx");
    WriteWorkbook(path, {{"s", {{"Name", "Tags"}, {"a", "t"}, {"", "no name"}}}});
    Import(path, "s", {{L"NAME", L"Name"}, {L"TAGS", L"Tags"}});
    EXPECT_EQ(Rows(L"SELECT NAME FROM ITEMS", {L"NAME"}), L"a");
    auto lines = log.Lines();
    auto has = [&](const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(has("row 3 was not inserted")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(has("1 records inserted, 1 failed")) << ::testing::PrintToString(lines);
    const CString file = CString::FromUtf8(path.string());
    ASSERT_FALSE(host.Boxes().empty());
    EXPECT_EQ(host.Boxes().back().text, L"已从文件" + file + L"导入1条记录\n1行没有导入,原因见应用日志");

    // The sheet is gone by the time the job runs.
    COXObject map;
    map.SetAt(L"NAME", L"Name");
    COXObject props;
    props.SetAt(L"PAM_IMPORTFILEPATH", CString::FromUtf8(path.string()));
    props.SetAt(L"PAM_IMPORTTABLENAME", L"gone");
    props.SetAt(L"PAM_IMPORTFIELDMAP", map.ToXML());
    props.SetAt(L"PAM_RESID", L"70");
    EXPECT_EQ(exchange->DoImportRecordsFromExcel(props.ToXML(), Context({})), 0);
    lines = log.Lines();
    EXPECT_TRUE(has("the sheet gone is missing"));
    EXPECT_EQ(host.Boxes().back().text, L"文件" + file + L"中没有工作表gone");
}

TEST_P(ExcelImportTest, ImportExcelRecordsReturnsRowsToTheCaller) {
    auto path = OutPath("direct.xlsx");
    WriteWorkbook(path, {{"s", {{"name", "Code"}, {"a", "1"}, {"", ""}, {"c", ""}}}});
    CArray<COXObject*> rows;
    CString error;
    CStringArray none;
    EXPECT_EQ(exchange->ImportExcelRecords(CString::FromUtf8(path.string()), none, rows, &error), 0);
    EXPECT_EQ(error, L"未指定交互字段");

    CStringArray fields;
    fields.Add(L"NAME");
    fields.Add(L"CODE,编码");
    std::vector<CString> captions;
    ui.onImport = [&](DATAEXCHANGE::COXImpExcelCfgModel& model) {
        for (int row = 0; row < model.GetFieldCount(); ++row) {
            captions.push_back(model.GetCaption(row));
            model.SetColumn(row, row == 0 ? L"NAME" : L"code");
        }
    };
    ASSERT_EQ(exchange->ImportExcelRecords(CString::FromUtf8(path.string()), fields, rows, &error), 1);
    EXPECT_EQ(captions, (std::vector<CString>{L"NAME", L"编码"}));
    ASSERT_EQ(rows.GetCount(), 3);
    EXPECT_EQ(rows[0]->GetValue(L"NAME"), L"a");
    EXPECT_EQ(rows[0]->GetValue(L"CODE"), L"1");
    CString value;
    EXPECT_TRUE(rows[1]->Lookup(L"NAME", value));
    EXPECT_EQ(value, L"");
    EXPECT_EQ(rows[2]->GetValue(L"NAME"), L"c");
    for (int i = 0; i < rows.GetCount(); ++i)
        delete rows[i];
}

// The open question's first choice once showed only *.xls, so the workbook 导出 had just written
// (an .xlsx) was not in the list until the user chose 所有文件.
TEST_P(ExcelImportTest, TheOpenQuestionShowsWorkbooksOfBothForms) {
    auto path = OutPath("shown.xlsx");
    WriteWorkbook(path, {{"data", {{"Name"}, {"one"}}}});
    EXPECT_EQ(Import(path, "data", {{L"NAME", L"Name"}}), L"");
    for (const char* name : {"records.xlsx", "old.xls"})
        EXPECT_TRUE(FakeGuiHost::FirstFilterShows(host.openFilter, name))
            << name << " in " << host.openFilter.ToUtf8().GetString();
    EXPECT_FALSE(FakeGuiHost::FirstFilterShows(host.openFilter, "notes.txt"));
}

// A ".csv" file chosen in the open question was refused as "unsupported workbook format", while
// spreadsheets open it as a sheet named after the file. Files in UTF-8 with and without a BOM and in
// GBK come in whole, quoted commas, quotes and line breaks kept, short and long rows alike.
TEST_P(ExcelImportTest, CsvFilesComeInAsASheetOfTheirName) {
    const std::string rows =
        "Name,Status,Owner\r\n"
        "\"含\"\"引号\"\", 逗号\",open,李四\r\n"
        "\"第一行\n第二行\",closed\r\n"
        ",,\r\n"
        "多一列,open,O'Neil,extra\r\n";
    const std::string gbk = WideToCharset(CString::FromUtf8(rows).str(), "GBK");
    ASSERT_EQ(CharsetToWide(gbk, "GBK"), CString::FromUtf8(rows).str());
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {{"utf8.csv", rows}, {"bom.csv", "\xEF\xBB\xBF" + rows}, {"gbk.csv", gbk}};
    AddOwners();
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        Exec(L"DELETE FROM ITEMS");
        const auto path = OutPath(file.name);
        std::ofstream(path, std::ios::binary) << file.bytes;
        const std::string title = std::string(file.name).substr(0, std::string(file.name).find('.'));
        EXPECT_EQ(
            Import(path, title.c_str(), {{L"NAME", L"Name"}, {L"STATUS", L"Status"}, {L"OWNERID", L"Owner"}}),
            L"");
        EXPECT_EQ(ui.importSheets, std::vector<CString>{CString::FromUtf8(title)});
        EXPECT_EQ(
            Rows(L"SELECT NAME, STATUS, OWNERID FROM ITEMS ORDER BY ID", {L"NAME", L"STATUS", L"OWNERID"}),
            L"含\"引号\", 逗号|1|2;第一行\n第二行|2|;多一列|1|1");
    }
}

// A .csv sheet keeps the blanks around a cell, and " open" or " 李四" then named no status and no
// owner: the look-ups and number fields take the cell without them, a text field as written.
TEST_P(ExcelImportTest, BlanksAroundCsvCellsGoOnlyFromLookedUpFields) {
    AddOwners();
    const auto path = OutPath("padded.csv");
    std::ofstream(path, std::ios::binary) << "Name,Status,Owner\n  padded name , open ,\u3000李四 \n";
    EXPECT_EQ(Import(path, "padded", {{L"NAME", L"Name"}, {L"STATUS", L"Status"}, {L"OWNERID", L"Owner"}}),
              L"");
    EXPECT_EQ(Rows(L"SELECT NAME, STATUS, OWNERID FROM ITEMS ORDER BY ID", {L"NAME", L"STATUS", L"OWNERID"}),
              L"  padded name |1|2");
}

TEST_P(ExcelImportTest, ModelPreviewsAndChecksTheChoice) {
    Sheet first{{"Name", "Tags"}};
    for (int i = 1; i <= 25; ++i)
        first.push_back({"n" + std::to_string(i), "t" + std::to_string(i)});
    auto path = OutPath("model.xlsx");
    WriteWorkbook(path, {{"first", first}, {"second", {{"Other"}, {"o1"}}}});
    IResObject* res = GetClientObject()->GetResObject(70, 0, nullptr);
    ASSERT_NE(res, nullptr);
    DATAEXCHANGE::COXImpExcelCfgModel model;
    for (const wchar_t* name : {L"NAME", L"TAGS"})
        model.AddField(res->GetTableFields()->GetFieldByName(name));
    model.SetWorkbookPath(CString::FromUtf8(path.string()));
    ASSERT_EQ(model.Load(), 1);
    EXPECT_EQ(model.GetSheetName(), L"first");
    EXPECT_EQ(model.GetPreviewRowCount(), 20);
    EXPECT_EQ(model.GetPreviewCell(0, 0), L"n20");
    EXPECT_EQ(model.GetPreviewCell(19, 1), L"t1");
    EXPECT_EQ(model.GetChoiceText(), L"Name;Tags;");
    // A header equal to a field's name in any case chooses its column.
    EXPECT_EQ(model.GetColumn(0), L"Name");
    EXPECT_EQ(model.GetColumn(1), L"Tags");

    CString message;
    model.SetColumn(0, L"");
    EXPECT_EQ(model.Check(message), 0);
    EXPECT_EQ(message, L"您必须为字段 名称 选择一个EXCEL字段,该字段不允许为空");
    model.SetColumn(0, L"Name");
    ASSERT_EQ(model.Check(message), 1);
    EXPECT_EQ(model.GetFieldMap().GetCount(), 2);
    EXPECT_EQ(model.GetFieldMap().GetValue(L"NAME"), L"Name");
    EXPECT_EQ(model.GetFieldMap().GetValue(L"TAGS"), L"Tags");
    // A typed name is cleaned as the headers are; one that heads no column is refused by name
    // rather than leaving the field empty in every row.
    model.SetColumn(1, L" t/AGS ");
    EXPECT_EQ(model.GetColumn(1), L"Tags");
    model.SetColumn(1, L"Tagz");
    EXPECT_EQ(model.Check(message), 0);
    EXPECT_EQ(message, L"字段 标签 的EXCEL字段 Tagz 不是所选表单的列标题");
    model.SetColumn(1, L"Tags");

    ASSERT_EQ(model.SelectSheet(L"second"), 1);
    EXPECT_EQ(model.GetChoiceText(), L"Other;");
    EXPECT_EQ(model.GetColumn(0), L"");

    DATAEXCHANGE::COXImpExcelCfgModel broken;
    broken.SetWorkbookPath(CString::FromUtf8((m_folder.path() / "nothing.xlsx").string()));
    EXPECT_EQ(broken.Load(), 0);
    EXPECT_EQ(broken.GetSheetNames().GetCount(), 0);
    EXPECT_EQ(broken.Check(message), 0);
    EXPECT_EQ(message, L"请选择一个EXCEL表单");
}

// Every field offered, as the record pages' 导入 does: the key, which the store numbers, once
// refused the dialog unless a column was chosen for it, and no column was chosen by its header, so
// a workbook the export wrote came back only after choosing every column by hand.
TEST_P(ExcelImportTest, ColumnsAreChosenByTheirHeadersAndTheKeyIsNotAsked) {
    auto path = OutPath("headers.xlsx");
    WriteWorkbook(path,
                  {{"data", {{"NAME", "名称", "标签", "other"}, {"by name", "by caption", "t1", "x"}}}});
    std::vector<CString> chosen;
    host.openPath = CString::FromUtf8(path.string());
    ui.onImport = [&](DATAEXCHANGE::COXImpExcelCfgModel& model) {
        for (int row = 0; row < model.GetFieldCount(); ++row)
            chosen.push_back(model.GetField(row)->GetFieldName() + L"=" + model.GetColumn(row));
    };
    EXPECT_EQ(exchange->ActInvoke(L"CallImportRecordFromExcel",
                                  Context({{L"PAM_IMPORT_RESID", L"70"}, {L"PAM_SQLEXEPOS", L"1"}})),
              L"");
    exchange->WaitForJobs(0);
    // The caption wins over the name; a field no header names has none.
    EXPECT_EQ(chosen, (std::vector<CString>{L"ID=", L"NAME=名称", L"STATUS=", L"OWNERID=", L"TAGS=标签"}));
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().ToUtf8().GetString();
    EXPECT_EQ(Rows(L"SELECT NAME FROM ITEMS WHERE ID > 0", {L"NAME"}), L"by caption");
    ASSERT_FALSE(host.Boxes().empty());
    EXPECT_EQ(host.Boxes().back().text, L"已从文件" + CString::FromUtf8(path.string()) + L"导入1条记录");
}

// A workbook the export wrote comes back through the import as the records it was made from.
TEST_P(ExcelImportTest, ExportedWorkbookComesBackAsStored) {
    Exec(
        L"CREATE TABLE NOTES (ID INT PRIMARY KEY, BODY VARCHAR(200), SHOTAT DATETIME, DAY VARCHAR(30), "
        L"SCORE FLOAT, HITS INT)");
    metadata.AddTemplate(TemplateRow(73, L"RES_NOTES", L"笔记", L"NOTES"), DictRow(L"NOTES", L"ID", L"BODY"),
                         {Field(1, L"ID", 2, 0, {{L"PrimaryFlag", L"1"}, {L"FieldChnName", L"编号"}}),
                          Field(2, L"BODY", 0, 200, {{L"FieldChnName", L"正文"}}),
                          Field(3, L"SHOTAT", 1, 0, {{L"FieldChnName", L"拍摄时间"}}),
                          Field(4, L"DAY", 0, 30, {{L"FieldChnName", L"日期"}}),
                          Field(5, L"SCORE", 3, 0, {{L"FieldChnName", L"得分"}}),
                          Field(6, L"HITS", 2, 0, {{L"FieldChnName", L"点击"}})});
    const struct {
        const char* name;
        const wchar_t* body;
        const wchar_t* shot;
        const wchar_t* day;
        const wchar_t* score;
        const wchar_t* hits;
        // The body as the HTML table brings it back (null: as stored): its cell keeps line breaks
        // but, as spreadsheets read HTML, squeezes blanks.
        const wchar_t* tableBody = nullptr;
    } rows[] = {
        {"CJK, quotes and ampersands", L"李四 & \"王五\" <b>'x'</b>", L"2026-01-05 08:03:00", L"2026-01-05",
         L"1.5", L"7"},
        {"emoji", L"表情 😀👍🏽 end", L"2026-12-31 23:59:59", L"2026-12-31 23:59:59", L"-0.25", L"0"},
        {"line breaks and tabs", L"one\ntwo\r\nthree\tfour", L"2000-02-29 00:00:00", L"", L"", L"12345",
         L"one\ntwo\nthree four"},
        {"blanks kept", L"  padded  ", L"", L"1999-01-01", L"100", L"", L"padded"},
        {"number-like and formula-like text", L"007", L"", L"=1+1", L"", L"-3"},
        {"escape-like text", L"_x0041_ and _x000D_", L"", L"'quoted", L"", L""},
        {"integer limits and a small fraction", L"n", L"", L"", L"0.000123", L"2147483647"},
        {"a fraction of many digits", L"m", L"", L"", L"12345678.9", L"-2147483648"},
    };
    const std::pair<const wchar_t*, const wchar_t*> columns[] = {{L"BODY", L"正文"},
                                                                 {L"SHOTAT", L"拍摄时间"},
                                                                 {L"DAY", L"日期"},
                                                                 {L"SCORE", L"得分"},
                                                                 {L"HITS", L"点击"}};
    // The real workbook and the HTML table of the workbook class.
    for (const char* name : {"round.xlsx", "round.xls"}) {
        SCOPED_TRACE(name);
        Exec(L"DELETE FROM NOTES");
        for (size_t i = 0; i < std::size(rows); ++i) {
            CString sql;
            sql.Format(L"INSERT INTO NOTES VALUES (%d, ?, ?, ?, ?, ?)", static_cast<int>(i + 1));
            CStringArray values;
            for (const wchar_t* value :
                 {rows[i].body, rows[i].shot, rows[i].day, rows[i].score, rows[i].hits})
                values.Add(value);
            CString error;
            ASSERT_EQ(service.ExecuteSQL(sql, values, -1, &error, nullptr), 1) << rows[i].name << Utf8(error);
        }
        host.savePath = Out(name);
        Export({{L"PAM_EXPORT_RESID", L"73"},
                {L"PAM_EXPORTQUERYMETHOD", L"1"},
                {L"PAM_EXPORTSQLQUERY", L"SELECT * FROM NOTES ORDER BY ID"}});
        ASSERT_TRUE(std::filesystem::exists(OutPath(name)));
        const bool table = std::string_view(name).ends_with(".xls");
        for (size_t i = 0; i < std::size(rows); ++i)
            if (table && rows[i].tableBody) {
                CStringArray values;
                values.Add(rows[i].tableBody);
                values.Add(COXStringHelper::toString(static_cast<int>(i + 1)));
                ASSERT_EQ(
                    service.ExecuteSQL(L"UPDATE NOTES SET BODY=? WHERE ID=?", values, -1, nullptr, nullptr),
                    1);
            }
        const CString before = Rows(L"SELECT BODY, SHOTAT, DAY, SCORE, HITS FROM NOTES ORDER BY ID",
                                    {L"BODY", L"SHOTAT", L"DAY", L"SCORE", L"HITS"});
        Exec(L"DELETE FROM NOTES");
        Import(OutPath(name), "EXPORTCONTENT", {std::begin(columns), std::end(columns)},
               {{L"PAM_IMPORT_RESID", L"73"}});
        EXPECT_EQ(Rows(L"SELECT BODY, SHOTAT, DAY, SCORE, HITS FROM NOTES ORDER BY ID",
                       {L"BODY", L"SHOTAT", L"DAY", L"SCORE", L"HITS"}),
                  before);
    }
}

INSTANTIATE_TEST_SUITE_P(SQLite, ExcelImportTest, ::testing::Values(Engine::SQLite), EngineName);
