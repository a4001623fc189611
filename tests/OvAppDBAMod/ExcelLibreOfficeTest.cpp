// Workbooks opened by a real spreadsheet program: LibreOffice headless converts what this module
// writes, each run with a profile folder of its own and bounded in time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <xlsxwriter.h>

#include "ExcelTestSupport.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvAppDBAMod/AdoExcelFile.h"
#include "OvAppDBAMod/IAdoExcelSheet.h"
#include "OvAppDBAMod/OXCsvFile.h"

namespace {

using namespace excel_test;
namespace fs = std::filesystem;

// Checks files against a second, independent program. A test writes a workbook, an HTML export or
// a CSV, has soffice convert it, and reads the result back with this module's own readers.
// HasSoffice comes first, so a missing program fails the test with a hint instead of skipping it.
// The converted path must be checked for being empty before use, because that is how Convert
// reports a failure. Files are closed before conversion, since another process reads them.
struct ExcelDeleter {
    void operator()(IAdoExcelFile* file) const { file->Release(); }
};
using ExcelPtr = std::unique_ptr<CAdoExcelFile, ExcelDeleter>;

// Looks for an executable soffice in the folders of PATH without starting it.
bool HasSoffice() {
    const char* path = std::getenv("PATH");
    // PATH may be unset, and building a std::string from a null pointer is undefined.
    std::string list = path ? path : "";
    size_t start = 0;
    // The last entry has no colon after it, so end becomes the length and start then passes it,
    // which ends the loop. For "/a:/b" the entries start at 0 and 3, and the next start is 6,
    // beyond the length 5.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        // An empty entry, as from "::", is skipped; it would otherwise be tried as "/soffice" in
        // the root folder.
        if (end > start && access((list.substr(start, end - start) + "/soffice").c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Converts the file into the folder "out" beside it; the converted file's path, or empty.
// Formulas are worked out on loading, as a user's spreadsheet program shows them: a workbook
// written without results keeps none otherwise.
CString Convert(const ScratchFolder& folder, const CString& file, const std::string& to,
                const std::string& inFilter = std::string()) {
    // The settings must be in the profile before soffice starts, because it reads them at startup.
    fs::create_directories(folder.path() / "profile" / "user");
    PutBytes(FromFsPath(folder.path() / "profile" / "user" / "registrymodifications.xcu"),
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\">\n"
             "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" "
             "oor:op=\"fuse\"><value>0</value></prop></item>\n"
             "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"ODFRecalcMode\" "
             "oor:op=\"fuse\"><value>0</value></prop></item>\n"
             "</oor:items>\n");
    // With a profile of its own the run does not hand the file over to an instance already open on
    // the user's profile, and the user's settings can't change the result.
    std::vector<std::string> args = {"soffice", "--headless",
                                     "-env:UserInstallation=file://" + (folder.path() / "profile").string()};
    // Needed where the name does not tell the format, as with an HTML table named .xls, or where
    // the import needs options, as with CSV.
    if (!inFilter.empty())
        args.push_back("--infilter=" + inFilter);
    args.insert(args.end(),
                {"--convert-to", to, "--outdir", (folder.path() / "out").string(), file.ToUtf8().str()});
    // A run that fails or does not finish in its time gives the empty path.
    if (RunProgram(args, 120, folder.path().string()) != 0)
        return CString();
    // The target may carry a filter after a colon: "csv:Text - txt" gives csv. Without a colon
    // find returns npos and the whole text is the extension.
    const std::string ext = to.substr(0, to.find(':'));
    // soffice keeps the base name and changes the extension, so written.xlsx becomes
    // out/written.csv.
    const fs::path out = folder.path() / "out" / (ToFsPath(file).stem().string() + "." + ext);
    // soffice can exit with 0 without having written anything, so the file itself is looked for.
    return fs::exists(out) ? FromFsPath(out) : CString();
}

TEST(ExcelLibreOffice, WrittenWorkbookConvertsToTheExpectedRows) {
    ASSERT_TRUE(HasSoffice()) << "soffice missing: run scripts/install-deps";
    ScratchFolder folder;
    const CString path = folder / L"written.xlsx";
    {
        // The block ends the book's life before the conversion, and Close is checked because the
        // file has to be complete on disk by then.
        ExcelPtr book(new CAdoExcelFile);
        ASSERT_EQ(book->Open(path, 2 | 8, L""), 1);
        IAdoExcelSheet* sheet = book->GetSheet(0);
        sheet->SetCellValue(1, 1, L"名称");
        sheet->SetCellValue(1, 2, L"值");
        // A comma and quotes in one value: it survives the CSV just if it is quoted and its quotes
        // are doubled.
        sheet->SetCellValue(2, 1, L"a,b \"q\"");
        sheet->SetCellNumber(2, 2, 2.5);
        sheet->SetCellValue(3, 1, L"中文");
        sheet->SetCellNumber(3, 2, 10);
        ASSERT_EQ(book->Close(), 1);
    }
    // UTF-8, comma, text quoted.
    const CString csvPath = Convert(folder, path, "csv:Text - txt - csv (StarCalc):44,34,76,1");
    ASSERT_FALSE(csvPath.IsEmpty()) << "soffice did not convert the workbook";
    COXCsvFile csv;
    ASSERT_EQ(csv.Open(csvPath, 0, nullptr), 1);
    // The numbers are expected as plain 2.5 and 10, without added decimals.
    const std::vector<std::vector<std::string>> expected = {
        {"名称", "值"}, {"a,b \"q\"", "2.5"}, {"中文", "10"}};
    for (const auto& row : expected) {
        ASSERT_EQ(csv.ReadRecord(), 1);
        for (size_t i = 0; i < row.size(); ++i) {
            CString value;
            csv.GetField(static_cast<int>(i), value);
            EXPECT_EQ(value.ToUtf8().str(), row[i]);
        }
    }
    // No fourth record may follow, so rows added by the conversion would be noticed.
    EXPECT_EQ(csv.ReadRecord(), 0);
}

// A CSV of dates made into a workbook by the spreadsheet program: its dates are numbers in date
// formats of its own, and read as date cells.
TEST(ExcelLibreOffice, CsvDatesConvertedToXlsxAreDateCells) {
    ASSERT_TRUE(HasSoffice()) << "soffice missing: run scripts/install-deps";
    ScratchFolder folder;
    const CString csv = folder / L"dates.csv";
    PutBytes(csv, "发布日期,标题,数量\n2026-03-05,a,3\n2026-03-05 08:30:00,b,4.5\n");
    const CString path = Convert(folder, csv, "xlsx", "CSV:44,34,76,1");
    ASSERT_FALSE(path.IsEmpty()) << "soffice did not convert the CSV";
    ExcelPtr book(new CAdoExcelFile);
    CString error;
    ASSERT_EQ(book->Open(path, 1, L"", &error), 1) << error.ToUtf8().str();
    IAdoExcelSheet* sheet = book->GetSheet(0);
    ASSERT_NE(sheet, nullptr);
    // Dates read as their serial number, in days from 1899-12-30: 2026-03-05 is 46086, and 08:30
    // adds 8.5 / 24 = 0.354167. IsDateCell alone tells such a cell from an ordinary number like
    // 4.5, and the text heading above the dates is not one.
    const struct {
        int row, column;
        const char* text;
        int date;
    } cells[] = {{1, 1, "发布日期", 0}, {2, 1, "46086", 1}, {3, 1, "46086.354167", 1},
                 {2, 2, "a", 0},        {2, 3, "3", 0},     {3, 3, "4.5", 0}};
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.text);
        EXPECT_EQ(sheet->GetCellValue(cell.row, cell.column).ToUtf8().str(), cell.text);
        EXPECT_EQ(sheet->IsDateCell(cell.row, cell.column), cell.date);
    }
}

// Workbooks as users keep them, written with libxlsxwriter and saved as .xls by the spreadsheet
// program: each opens with its cells, or fails with a message that names the file and the remedy.
TEST(ExcelLibreOffice, XlsSavedBySpreadsheetProgram) {
    ASSERT_TRUE(HasSoffice()) << "soffice missing: run scripts/install-deps";
    // The sheet counts from 0, row and column from 1. The fill functions below use libxlsxwriter,
    // which counts rows and columns from 0, so its (1, 1) is cell 2, 2 here.
    struct Cell {
        int sheet, row, column;
        const char* text;
    };
    const std::string longText(3000, 'x');
    // Must equal the result of the REPT formula below. The cells keep a pointer into this string,
    // so it may not be changed or go out of scope before the loop is done.
    std::string repeated;
    for (int i = 0; i < 3000; ++i)
        repeated += "中a";
    const struct {
        const char* name;
        // A plain function pointer, so the lambdas can't capture anything; the long text is
        // therefore passed in as an argument.
        void (*fill)(lxw_workbook*, const std::string&);
        std::vector<std::string> sheets;
        std::vector<Cell> cells;
        bool opens;
    } cases[] = {
        // Several sheets; dates; formulas, whose results FreeXL reads as empty: they come from the
        // workbook's records. One workbook, as each conversion takes the spreadsheet program's start.
        {"sheets, dates and formulas",
         [](lxw_workbook* book, const std::string&) {
             worksheet_write_string(workbook_add_worksheet(book, "甲"), 0, 0, "一", nullptr);
             worksheet_write_number(workbook_add_worksheet(book, "乙"), 1, 1, 2.5, nullptr);
             lxw_worksheet* sheet = workbook_add_worksheet(book, "S");
             lxw_format* date = workbook_add_format(book);
             format_set_num_format(date, "yyyy-mm-dd");
             lxw_datetime when = {2026, 3, 5, 0, 0, 0};
             worksheet_write_datetime(sheet, 0, 0, &when, date);
             worksheet_write_number(sheet, 0, 1, 4, nullptr);
             // The result is stored along with the formula: B1 holds 4, so =B1*2 gives 8. The _num
             // and _str variants are used to cover numeric and text results.
             worksheet_write_formula_num(sheet, 0, 2, "=B1*2", nullptr, 8);
             worksheet_write_formula_str(sheet, 1, 0, "=\"中文\"&\"结果\"", nullptr, "中文结果");
             // A formula with a date format reads as the serial number, like the date typed in
             // directly.
             worksheet_write_formula_num(sheet, 2, 0, "=DATE(2026,3,5)", date, 46086);
             // Over one record: the text goes on in continuation records.
             std::string text;
             // 6000 characters, 12000 bytes as UTF-16, while a record of the .xls format holds at
             // most 8224 bytes.
             for (int i = 0; i < 3000; ++i)
                 text += "中a";
             worksheet_write_formula_str(sheet, 3, 0, "=REPT(\"中a\",3000)", nullptr, text.c_str());
             // The cell after the long text shows that reading picks up at the right place once
             // the continued text ends.
             worksheet_write_string(sheet, 3, 1, "after", nullptr);
             worksheet_write_formula(sheet, 4, 0, "=1/0", nullptr);  // an error reads as empty
         },
         {"甲", "乙", "S"},
         {{0, 1, 1, "一"},
          {1, 2, 2, "2.5"},
          {2, 1, 1, "46086"},
          {2, 1, 2, "4"},
          {2, 1, 3, "8"},
          {2, 2, 1, "中文结果"},
          {2, 3, 1, "46086"},
          {2, 4, 1, repeated.c_str()},
          {2, 4, 2, "after"},
          {2, 5, 1, ""}},
         true},
        {"merged, shared and long texts",
         [](lxw_workbook* book, const std::string& text) {
             lxw_worksheet* sheet = workbook_add_worksheet(book, "中文表");
             // Covers A1 to B2; the text is read from the top left cell.
             worksheet_merge_range(sheet, 0, 0, 1, 1, "合并", nullptr);
             // The same text in 38 rows, which the format can store once and refer to. The last,
             // index 39, is checked as row 40.
             for (int row = 2; row < 40; ++row)
                 worksheet_write_string(sheet, row, 0, "同一个文本", nullptr);
             worksheet_write_string(sheet, 2, 1, text.c_str(), nullptr);
         },
         {"中文表"},
         {{0, 1, 1, "合并"}, {0, 40, 1, "同一个文本"}, {0, 3, 2, longText.c_str()}},
         true},
        {"chart",
         [](lxw_workbook* book, const std::string&) {
             // This workbook is expected not to open, so it has no sheets or cells to compare and
             // serves to check the error message.
             lxw_worksheet* sheet = workbook_add_worksheet(book, "S");
             for (int row = 0; row < 3; ++row)
                 worksheet_write_number(sheet, row, 0, row + 1, nullptr);
             lxw_chart* chart = workbook_add_chart(book, LXW_CHART_COLUMN);
             chart_add_series(chart, nullptr, "=S!$A$1:$A$3");
             worksheet_insert_chart(sheet, 0, 2, chart);
         },
         {},
         {},
         false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        ScratchFolder folder;
        const CString xlsx = folder / L"book.xlsx";
        lxw_workbook* book = workbook_new(ToFsPath(xlsx).c_str());
        ASSERT_NE(book, nullptr);
        item.fill(book, longText);
        // Closing writes the file and also frees the book, so the pointer must not be used
        // afterwards.
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
        const CString xls = Convert(folder, xlsx, "xls");
        ASSERT_FALSE(xls.IsEmpty()) << "soffice did not convert the workbook";
        ExcelPtr read(new CAdoExcelFile);
        CString error;
        ASSERT_EQ(read->Open(xls, 1, L"", &error), item.opens ? 1 : 0) << error.ToUtf8().str();
        if (!item.opens) {
            const std::string text = error.ToUtf8().str();
            // The refusal has to name the file in quotes and mention .xlsx as the format to save
            // in.
            EXPECT_NE(text.find("\"book.xls\""), std::string::npos) << text;
            EXPECT_NE(text.find(".xlsx"), std::string::npos) << text;
            continue;
        }
        CStringArray names;
        read->GetSheetNames(names);
        // Asserted before the names are read by index, so that a missing sheet ends the test
        // instead of reading past the array.
        ASSERT_EQ(static_cast<size_t>(names.GetSize()), item.sheets.size());
        for (size_t i = 0; i < item.sheets.size(); ++i)
            EXPECT_EQ(names[static_cast<int>(i)].ToUtf8().str(), item.sheets[i]);
        for (const Cell& cell : item.cells) {
            IAdoExcelSheet* sheet = read->GetSheet(cell.sheet);
            ASSERT_NE(sheet, nullptr);
            const std::string value = sheet->GetCellValue(cell.row, cell.column).ToUtf8().str();
            // Compared with EXPECT_TRUE so that a mismatch prints the position, the size and the
            // first 60 bytes, not thousands of characters.
            EXPECT_TRUE(value == cell.text) << cell.row << "," << cell.column << ": " << value.size()
                                            << " bytes: " << value.substr(0, 60);
        }
    }
}

TEST(ExcelLibreOffice, HtmlExportConvertedToXlsxReadsBack) {
    ASSERT_TRUE(HasSoffice()) << "soffice missing: run scripts/install-deps";
    ScratchFolder folder;
    const CString path = folder / L"export.xls";
    {
        // A scope of its own, so the export is finished and the book released before soffice opens
        // the file.
        ExcelPtr book(new CAdoExcelFile);
        CArray<AdoExcel::_tagExcelColumn> columns;
        columns.Add({L"NAME", L"名称", 0});
        columns.Add({L"NOTE", L"Note", 200});
        ASSERT_EQ(book->BeginHtmlExport(path, columns), 1);
        COXObject record;
        record.SetAt(L"NAME", L"a < b & c");
        record.SetAt(L"NOTE", L"中文");
        EXPECT_EQ(book->WriteHtmlRecord(&record), 1);
        // The same record is filled again: SetAt replaces the value under an existing name.
        record.SetAt(L"NAME", L"second");
        record.SetAt(L"NOTE", L"42");
        EXPECT_EQ(book->WriteHtmlRecord(&record), 1);
        ASSERT_EQ(book->EndHtmlExport(), 1);
    }
    // The file is named .xls but holds HTML, so the import filter is given by name and not left to
    // detection.
    const CString xlsx = Convert(folder, path, "xlsx:Calc MS Excel 2007 XML", "HTML (StarCalc)");
    ASSERT_FALSE(xlsx.IsEmpty()) << "soffice did not convert the export";
    ExcelPtr book(new CAdoExcelFile);
    CString error;
    ASSERT_EQ(book->Open(xlsx, 1, L"", &error), 1) << error.ToUtf8().str();
    IAdoExcelSheet* sheet = book->GetSheet(0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetFirstUsedRow(), 1);
    // The heading and two records make three rows; a larger count would mean that the export's
    // closing markup had become a row of cells.
    EXPECT_EQ(sheet->GetUsedRowCount(), 3);
    EXPECT_EQ(sheet->GetUsedColumnCount(), 2);
    const char* expected[3][2] = {{"名称", "Note"}, {"a < b & c", "中文"}, {"second", "42"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(sheet->GetCellValue(r + 1, c + 1).ToUtf8().str(), expected[r][c]) << r << "," << c;
}

// A value of the HTML table that starts like a formula was run when the file was opened.
TEST(ExcelLibreOffice, HtmlExportValuesLikeFormulasStayText) {
    ASSERT_TRUE(HasSoffice()) << "soffice missing: run scripts/install-deps";
    ScratchFolder folder;
    const CString path = folder / L"formulas.xls";
    // A plain formula, one with a function call and a link, one behind a leading blank, and a
    // negative number that must not be marked.
    const wchar_t* values[] = {L"=1+1", L"=HYPERLINK(\"http://127.0.0.1/\",\"x\")", L" =2+2", L"-3"};
    {
        ExcelPtr book(new CAdoExcelFile);
        CArray<AdoExcel::_tagExcelColumn> columns;
        columns.Add({L"V", L"V", 0});
        ASSERT_EQ(book->BeginHtmlExport(path, columns), 1);
        for (const wchar_t* value : values) {
            COXObject record;
            record.SetAt(L"V", value);
            EXPECT_EQ(book->WriteHtmlRecord(&record), 1);
        }
        ASSERT_EQ(book->EndHtmlExport(), 1);
    }
    const CString csvPath =
        Convert(folder, path, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true", "HTML (StarCalc)");
    ASSERT_FALSE(csvPath.IsEmpty()) << "soffice did not convert the export";
    COXCsvFile csv;
    ASSERT_EQ(csv.Open(csvPath, 0, nullptr), 1);
    // The apostrophe stays visible as part of the text, and a formula that had been run would show
    // 2 in place of '=1+1. The leading blank of the third value is gone after the conversion but
    // its mark is there, and -3 comes through bare. The heading V is the first record.
    const std::vector<std::string> expected = {"V", "'=1+1", "'=HYPERLINK(\"http://127.0.0.1/\",\"x\")",
                                               "'=2+2", "-3"};
    // The table has one column, so field 0 is the whole record.
    for (const std::string& cell : expected) {
        ASSERT_EQ(csv.ReadRecord(), 1);
        CString value;
        csv.GetField(0, value);
        EXPECT_EQ(value.ToUtf8().str(), cell);
    }
}

}  // namespace
