// Workbooks read by content: .xlsx packages zipped in the test, .xls files written by
// python3-xlwt, and the HTML export read back; then broken workbooks, each refused with a text.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ExcelTestSupport.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvAppDBAMod/AdoExcelFile.h"
#include "OvAppDBAMod/IAdoExcelSheet.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace {

using namespace excel_test;

struct ExcelDeleter {
    void operator()(IAdoExcelFile* file) const { file->Release(); }
};
using ExcelPtr = std::unique_ptr<CAdoExcelFile, ExcelDeleter>;

struct CellCase {
    int row, column;
    const char* text;
};

struct SheetCase {
    const char* name;
    int firstRow, firstColumn, rows, columns;
    std::vector<CellCase> cells;
};

// Opens the file and checks the sheets in order: names, used ranges and cell texts.
void ExpectWorkbook(const CString& path, const std::vector<SheetCase>& expected) {
    ExcelPtr book(new CAdoExcelFile);
    CString error;
    ASSERT_EQ(book->Open(path, 1, L"", &error), 1) << error.ToUtf8().str();
    CStringArray names;
    EXPECT_EQ(book->GetSheetNames(names), 1);
    ASSERT_EQ(names.GetSize(), static_cast<INT_PTR>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const SheetCase& want = expected[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(names[static_cast<INT_PTR>(i)].ToUtf8().str(), want.name);
        IAdoExcelSheet* sheet = book->GetSheet(static_cast<int>(i));
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(book->GetSheetByName(CString::FromUtf8(want.name)), sheet);
        EXPECT_EQ(sheet->GetFirstUsedRow(), want.firstRow);
        EXPECT_EQ(sheet->GetFirstUsedColumn(), want.firstColumn);
        EXPECT_EQ(sheet->GetUsedRowCount(), want.rows);
        EXPECT_EQ(sheet->GetUsedColumnCount(), want.columns);
        for (const CellCase& cell : want.cells)
            EXPECT_EQ(sheet->GetCellValue(cell.row, cell.column).ToUtf8().str(), cell.text)
                << "row " << cell.row << " column " << cell.column;
    }
    EXPECT_EQ(book->GetSheet(-1), nullptr);
    EXPECT_EQ(book->GetSheet(static_cast<int>(expected.size())), nullptr);
    EXPECT_EQ(book->Close(), 1);
    EXPECT_EQ(book->GetSheetCount(), 0);
}

const char kSharedStrings[] =
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"3\">"
    "<si><t>plain &amp; simple</t></si>"
    "<si><r><t>ri</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">ch </t></r>"
    "<rPh sb=\"0\" eb=\"1\"><t>PHONETIC</t></rPh></si>"
    "<si><t>中文</t></si></sst>";

// Sheet "Data": shared, rich and inline strings, the number kinds, a boolean, an error, two
// formulas with cached values, a date; cells and a row without a reference.
const char kDataRows[] =
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
    "<c t=\"inlineStr\"><is><t>inline</t></is></c><c t=\"s\"><v>2</v></c></row>"
    "<row><c><v>10</v></c><c><v>0.25</v></c><c t=\"n\"><v>2.5</v></c><c t=\"b\"><v>1</v></c>"
    "<c t=\"e\"><v>#DIV/0!</v></c><c><f>A2*2</f><v>20</v></c><c "
    "t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c></row>"
    "<row r=\"4\"><c r=\"B4\" t=\"d\"><v>2024-01-15T12:00:00</v></c><c r=\"C4\" s=\"1\"/></row>";

// Sheet "数据": a prefixed document whose used range starts at C3. Its inline string once read
// as empty: the local name of a prefixed tag was a view into a freed temporary.
const char kPrefixedSheet[] =
    "<?xml version=\"1.0\"?><x:worksheet "
    "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<x:sheetData><x:row r=\"3\"><x:c r=\"C3\" t=\"s\"><x:v>2</x:v></x:c><x:c "
    "r=\"E3\"><x:v>-1.5</x:v></x:c></x:row>"
    "<x:row r=\"5\"><x:c r=\"D5\"><x:v>3.0</x:v></x:c><x:c r=\"E5\" t=\"inlineStr\"><x:is><x:r><x:t>内联"
    "</x:t></x:r><x:r><x:t xml:space=\"preserve\"> "
    "run</x:t></x:r></x:is></x:c></x:row></x:sheetData></x:worksheet>";

std::string ReadingPackage() {
    return ZipBytes({
        {"[Content_Types].xml", "<Types/>"},
        {"xl/workbook.xml", WorkbookXml({{"Data", "rId1"}, {"Chart", "rId2"}, {"数据", "rId3"}})},
        {"xl/_rels/workbook.xml.rels", RelsXml({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                                                {"rId2", "chartsheet", "chartsheets/sheet1.xml"},
                                                {"rId3", "worksheet", "/xl/worksheets/Sheet2.xml"},
                                                {"rId4", "sharedStrings", "sharedStrings.xml"}})},
        {"xl/worksheets/sheet1.xml", SheetXml(kDataRows)},
        {"xl/chartsheets/sheet1.xml", "<chartsheet/>"},
        {"xl/worksheets/sheet2.xml", kPrefixedSheet},
        {"xl/sharedStrings.xml", kSharedStrings},
    });
}

TEST(ExcelRead, XlsxSheetsRangesAndCellKinds) {
    ScratchFolder folder;
    // The name says nothing: the content decides.
    const CString path = folder / L"book.dat";
    PutBytes(path, ReadingPackage());
    ExpectWorkbook(path, {
                             {"Data",
                              1,
                              1,
                              4,
                              7,
                              {{1, 1, "plain & simple"},
                               {1, 2, "rich "},
                               {1, 3, "inline"},
                               {1, 4, "中文"},
                               {2, 1, "10"},
                               {2, 2, "0.25"},
                               {2, 3, "2.5"},
                               {2, 4, ""},  // boolean
                               {2, 5, ""},  // error
                               {2, 6, "20"},
                               {2, 7, "ab"},
                               {3, 1, ""},
                               {4, 2, "45306.5"},
                               {4, 3, ""},
                               {0, 1, ""},
                               {1, 16385, ""}}},
                             {"数据",
                              3,
                              3,
                              3,
                              3,
                              {{3, 3, "中文"}, {3, 5, "-1.5"}, {5, 4, "3"}, {5, 5, "内联 run"}, {4, 3, ""}}},
                         });
}

TEST(ExcelRead, XlsSheetsFromXlwt) {
    ScratchFolder folder;
    const CString path = folder / L"old.xls";
    const std::string script =
        "import sys, datetime, xlwt\n"
        "book = xlwt.Workbook(encoding='utf-8')\n"
        "a = book.add_sheet('Alpha')\n"
        "a.write(0, 0, 'text')\n"
        "a.write(0, 1, 10)\n"
        "a.write(0, 2, 2.5)\n"
        "a.write(1, 0, datetime.date(2024, 1, 15), xlwt.easyxf(num_format_str='YYYY-MM-DD'))\n"
        "a.write(1, 2, u'\\u4e2d\\u6587')\n"
        "b = book.add_sheet(u'\\u6570\\u636e')\n"
        "b.write(2, 1, 'x')\n"
        "book.save(sys.argv[1])\n";
    PutBytes(folder / L"make.py", script);
    ASSERT_EQ(RunProgram({kPython, (folder / L"make.py").ToUtf8().str(), path.ToUtf8().str()}, 60), 0)
        << "python3-xlwt missing: run scripts/install-deps";
    ExpectWorkbook(
        path,
        {
            {"Alpha",
             1,
             1,
             2,
             3,
             {{1, 1, "text"}, {1, 2, "10"}, {1, 3, "2.5"}, {2, 1, "45306"}, {2, 2, ""}, {2, 3, "中文"}}},
            {"数据", 3, 2, 1, 1, {{3, 2, "x"}}},
        });
    // The date keeps its kind; the numbers beside it are none.
    ExcelPtr book(new CAdoExcelFile);
    ASSERT_EQ(book->Open(path, 1, L""), 1);
    EXPECT_EQ(book->GetSheet(0)->IsDateCell(2, 1), 1);
    EXPECT_EQ(book->GetSheet(0)->IsDateCell(1, 2), 0);
    EXPECT_EQ(book->GetSheet(0)->IsDateCell(1, 3), 0);
}

// Dates came through as bare numbers: a cell is a date by its style's number format, which the
// reader did not look at. Each case is one cell styled by its own format; the number is the same.
TEST(ExcelRead, NumbersStyledAsDatesAreDateCells) {
    const struct {
        const char* name;
        int numFmtId;
        const char* formatCode;  // null: a built-in format the styles part does not define
        bool date;
    } cases[] = {
        {"General", 0, nullptr, false},
        {"built-in day", 14, nullptr, true},
        {"built-in day and time", 22, nullptr, true},
        {"built-in minutes and seconds", 45, nullptr, true},
        {"built-in Chinese day", 31, nullptr, true},
        {"built-in two decimals", 2, nullptr, false},
        {"escaped dashes", 164, "YYYY\\-MM\\-DD", true},
        {"Chinese words quoted", 165, "[$-804]yyyy\"年\"m\"月\"d\"日\"", true},
        {"clock time alone", 166, "h:mm;@", true},
        {"letters only quoted", 167, "\"days\" 0.00", false},
        {"colour and locale brackets", 168, "[Red][$-409]0.00", false},
        {"escaped and padded letters", 169, "0\\d_m*s", false},
        {"date only in the negative section", 170, "0.00;yyyy", false},
        {"a built-in number redefined as a date", 4, "dd/mm/yyyy", true},
    };
    std::string formats, styles, cells;
    int count = 0;
    for (const auto& c : cases) {
        if (c.formatCode) {
            std::string code;
            for (const char* p = c.formatCode; *p; ++p)
                code += *p == '"' ? std::string("&quot;") : std::string(1, *p);
            formats +=
                "<numFmt numFmtId=\"" + std::to_string(c.numFmtId) + "\" formatCode=\"" + code + "\"/>";
            ++count;
        }
        styles += "<xf numFmtId=\"" + std::to_string(c.numFmtId) + "\" applyNumberFormat=\"1\"/>";
    }
    cells += "<row r=\"1\">";
    for (size_t i = 0; i < std::size(cases); ++i)
        cells += "<c s=\"" + std::to_string(i) + "\"><v>46086.5</v></c>";
    // A text in a date style stays a text; an ISO date cell is a date in any style; a style past
    // the list is none.
    cells +=
        "</row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\" s=\"1\"><is><t>2026-03-05</t></is></c>"
        "<c r=\"B2\" t=\"d\"><v>2026-03-05</v></c><c r=\"C2\" s=\"99\"><v>46086</v></c></row>";
    const std::string stylesXml =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts count=\"" +
        std::to_string(count) + "\">" + formats + "</numFmts><cellXfs count=\"" +
        std::to_string(std::size(cases)) + "\">" + styles + "</cellXfs></styleSheet>";
    ScratchFolder folder;
    PutBytes(folder / L"dates.xlsx",
             ZipBytes({{"xl/workbook.xml", WorkbookXml({{"Data", "rId1"}})},
                       {"xl/_rels/workbook.xml.rels", RelsXml({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                                                               {"rId2", "styles", "styles.xml"}})},
                       {"xl/worksheets/sheet1.xml", SheetXml(cells)},
                       {"xl/styles.xml", stylesXml}}));
    ExcelPtr book(new CAdoExcelFile);
    CString error;
    ASSERT_EQ(book->Open(folder / L"dates.xlsx", 1, L"", &error), 1) << error.ToUtf8().str();
    IAdoExcelSheet* sheet = book->GetSheet(0);
    ASSERT_NE(sheet, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const int column = static_cast<int>(i) + 1;
        EXPECT_EQ(sheet->GetCellValue(1, column), L"46086.5");
        EXPECT_EQ(sheet->IsDateCell(1, column), cases[i].date ? 1 : 0);
    }
    EXPECT_EQ(sheet->IsDateCell(2, 1), 0);
    EXPECT_EQ(sheet->GetCellValue(2, 2), L"46086");
    EXPECT_EQ(sheet->IsDateCell(2, 2), 1);
    EXPECT_EQ(sheet->IsDateCell(2, 3), 0);
    EXPECT_EQ(sheet->IsDateCell(3, 1), 0);

    // Saved again, the dates stay dates.
    ASSERT_EQ(book->SaveAs(folder / L"again.xlsx", 51), 1);
    ExcelPtr again(new CAdoExcelFile);
    ASSERT_EQ(again->Open(folder / L"again.xlsx", 1, L"", &error), 1) << error.ToUtf8().str();
    IAdoExcelSheet* saved = again->GetSheet(0);
    ASSERT_NE(saved, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(saved->GetCellValue(1, static_cast<int>(i) + 1), L"46086.5");
        EXPECT_EQ(saved->IsDateCell(1, static_cast<int>(i) + 1), cases[i].date ? 1 : 0);
    }
    EXPECT_EQ(saved->IsDateCell(2, 2), 1);
}

TEST(ExcelRead, HtmlExportReadsBack) {
    ScratchFolder folder;
    const CString path = folder / L"export.xls";
    {
        ExcelPtr book(new CAdoExcelFile);
        CArray<AdoExcel::_tagExcelColumn> columns;
        columns.Add({L"NAME", L"名称", 120});
        columns.Add({L"PRICE", L"Price & tax", 0});
        ASSERT_EQ(book->BeginHtmlExport(path, columns), 1);
        COXObject row;
        row.SetAt(L"NAME", L"  a \t <b>  ");
        row.SetAt(L"PRICE", L"&lt;12&gt;");
        EXPECT_EQ(book->WriteHtmlRecord(&row), 1);
        row.SetAt(L"NAME", L"中文");
        row.RemoveKey(L"PRICE");
        EXPECT_EQ(book->WriteHtmlRecord(&row), 1);
        EXPECT_EQ(book->EndHtmlExport(), 1);
    }
    ExpectWorkbook(path, {{"EXPORTCONTENT",
                           1,
                           1,
                           3,
                           2,
                           {{1, 1, "名称"},
                            {1, 2, "Price & tax"},
                            // The blanks around the text go; a run inside it stays (it read one).
                            {2, 1, "a   <b>"},
                            {2, 2, "&lt;12&gt;"},
                            {3, 1, "中文"},
                            {3, 2, ""}}}});
}

TEST(ExcelRead, HtmlTableWithoutSheetNameTakesTheFileTitle) {
    ScratchFolder folder;
    const CString path = folder / L"prices.htm";
    PutBytes(path,
             "\xEF\xBB\xBF  <HTML><body><TABLE><tr><th>a</th><td colspan=2>b&#x4e2d;</td><td>c<br>d</td></tr>"
             "<tr><td><table><tr><td>inner</td></tr></table></td></tr></TABLE></body></HTML>");
    // The inner table's rows are no rows of the sheet; its text is the text of its cell. A "<br>" is a
    // line break in its cell.
    ExpectWorkbook(
        path,
        {{"prices", 1, 1, 2, 4, {{1, 1, "a"}, {1, 2, "b中"}, {1, 3, ""}, {1, 4, "c\nd"}, {2, 1, "inner"}}}});
}

// Tables not written by the export: references to white space fold as the white space written
// does, a no-break space is a blank that stays inside the text but not at a cell's ends, and
// the sheet name's references are read once.
TEST(ExcelRead, HtmlTableCellsReadAsTheyShow) {
    struct Case {
        const char* name;
        const char* sheet;  // the <x:Name> as written
        const char* cell;   // the second cell as written
        const char* sheetName;
        const char* text;
    };
    const Case cases[] = {
        {"references to white space", "S", "a&#10;b&#32;&#32;&#32;c&#9;", "S", "a b c"},
        {"a cell of a no-break space", "S", "&nbsp;", "S", ""},
        {"no-break spaces at the ends", "S", "&nbsp;Name&#160; \xC2\xA0", "S", "Name"},
        {"no-break spaces inside", "S", "a&nbsp;&nbsp;b &#xA0;c\xC2\xA0\xC2\xA0z", "S", "a  b  c  z"},
        {"an indented second line", "S", "a<br>&nbsp;&nbsp;b", "S", "a\n  b"},
        // An ideographic space is no white space of the markup: a leading indent was dropped.
        {"ideographic spaces at the ends", "S", "\n \u3000\u3000首行 \u3000", "S", "\u3000\u3000首行 \u3000"},
        {"ideographic spaces around tags", "S", "a<br>\u3000<b>\u3000b</b>", "S", "a\n\u3000\u3000b"},
        // A spacer row of ideographic spaces read as values and became the header row.
        {"a cell of ideographic spaces", "S", "\u3000\u3000", "S", ""},
        {"a cell of every kind of blank", "S", " \u3000&nbsp;<br>\n\t\u3000\xC2\xA0&#12288;<br>", "S", ""},
        // The blank between inline elements was lost: a rich-text "John Smith" read "JohnSmith".
        {"a blank between inline elements", "S", "<b>John</b> <i>Smith</i>", "S", "John Smith"},
        {"blanks around an ideographic space between elements", "S", "<b>x</b> \u3000 <i>y</i>", "S",
         "x \u3000 y"},
        {"a reference escaped twice", "R&amp;amp;D", "&amp;lt;", "R&amp;D", "&lt;"},
        {"white space in the sheet name", " &#32;Q&#10;1 ", "x", "Q 1", "x"},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CString path = folder / L"page.htm";
        PutBytes(path, std::string("\xEF\xBB\xBF<html><head><x:Name>") + c.sheet +
                           "</x:Name></head><body><table><tr><td>x</td><td>" + c.cell +
                           "</td></tr></table></body></html>");
        ExcelPtr book(new CAdoExcelFile);
        CString error;
        ASSERT_EQ(book->Open(path, 1, L"", &error), 1) << error.ToUtf8().str();
        CStringArray names;
        ASSERT_EQ(book->GetSheetNames(names), 1);
        ASSERT_EQ(names.GetSize(), 1);
        EXPECT_EQ(names[0].ToUtf8().str(), c.sheetName);
        IAdoExcelSheet* sheet = book->GetSheet(0);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->GetCellValue(1, 2).ToUtf8().str(), c.text);
    }
}

// A ".csv" file was "unsupported workbook format"; spreadsheets open it as one sheet named after
// the file, each record a row and each field a text cell, rows of any width. Read only.
TEST(ExcelRead, CsvFileOpensAsASheetOfItsName) {
    ScratchFolder folder;
    PutBytes(folder / L"价格.csv",
             "\xEF\xBB\xBFname,price\r\n\"a, \"\"b\"\"\",1.5\r\n\r\n中文,\"two\nlines\",extra\r\n");
    ExpectWorkbook(folder / L"价格.csv", {{"价格",
                                           1,
                                           1,
                                           4,
                                           3,
                                           {{1, 1, "name"},
                                            {2, 1, "a, \"b\""},
                                            {2, 2, "1.5"},
                                            {2, 3, ""},
                                            {3, 1, ""},
                                            {4, 1, "中文"},
                                            {4, 2, "two\nlines"},
                                            {4, 3, "extra"}}}});
    ExcelPtr book(new CAdoExcelFile);
    CString error;
    EXPECT_EQ(book->Open(folder / L"价格.csv", 2, L"", &error), 0);
    EXPECT_EQ(error, L"only .xlsx workbooks can be written here");
}

// A ".csv" sheet lost the blanks around unquoted fields, and a short GB18030 line whose bytes are
// also valid UTF-8 was read as UTF-8: spreadsheets keep the blanks and read the file in one encoding.
TEST(ExcelRead, CsvSheetKeepsBlanksAndOneEncoding) {
    ScratchFolder folder;
    // "名称,状态" / " 甲 ,  \"乙\"" / "ok,状态" in GB18030; "状态" is also valid UTF-8.
    PutBytes(folder / L"gb.csv",
             "\xC3\xFB\xB3\xC6,\xD7\xB4\xCC\xAC\r\n \xBC\xD7 ,  \"\xD2\xD2\"\r\nok,\xD7\xB4\xCC\xAC\r\n");
    ExpectWorkbook(
        folder / L"gb.csv",
        {{"gb", 1, 1, 3, 2, {{1, 1, "名称"}, {1, 2, "状态"}, {2, 1, " 甲 "}, {2, 2, "乙"}, {3, 2, "状态"}}}});
}

struct BrokenCase {
    const char* name;
    std::string bytes;
    const char* reader;       // the text's first part
    const char* mentions;     // a word the description holds
    std::uint64_t limit = 0;  // the zip entry bound, when set
};

TEST(ExcelRead, BrokenWorkbooksAreRefusedAndTheNextOpenWorks) {
    const std::string good = OneSheetXlsx("<row><c t=\"s\"><v>0</v></c></row>", kSharedStrings);
    std::string random = "PK\x03\x04";
    for (int i = 0; i < 300; ++i)
        random += static_cast<char>((i * 7919 + 13) % 251);
    std::string big(1000, 'x');
    const std::vector<BrokenCase> cases = {
        {"random bytes after a zip signature", random, "xlsx", ""},
        {"a cut zip", good.substr(0, good.size() / 2), "xlsx", ""},
        {"a zip without xl/workbook.xml", ZipBytes({{"xl/other.xml", "<a/>"}}), "xlsx", "xl/workbook.xml"},
        {"a shared-string index past the end",
         OneSheetXlsx("<row><c r=\"B2\" t=\"s\"><v>7</v></c></row>", kSharedStrings), "xlsx", "B2"},
        {"a cell XFE1", OneSheetXlsx("<row><c r=\"XFE1\"><v>1</v></c></row>"), "xlsx", "XFE1"},
        {"a row past the last", OneSheetXlsx("<row r=\"1048577\"><c><v>1</v></c></row>"), "xlsx", "1048577"},
        {"an entry over the bound",
         OneSheetXlsx("<row><c t=\"inlineStr\"><is><t>" + big + "</t></is></c></row>"), "xlsx",
         "xl/worksheets/sheet1.xml", 500},
        {"a relationship target leaving the package",
         ZipBytes({{"xl/workbook.xml", WorkbookXml({{"Data", "rId1"}})},
                   {"xl/_rels/workbook.xml.rels", RelsXml({{"rId1", "worksheet", "../../etc/passwd"}})}}),
         "xlsx", "leaves the package"},
        {"a missing relationship",
         ZipBytes(
             {{"xl/workbook.xml", WorkbookXml({{"Data", "rId9"}})},
              {"xl/_rels/workbook.xml.rels", RelsXml({{"rId1", "worksheet", "worksheets/sheet1.xml"}})}}),
         "xlsx", "rId9"},
        {"broken XML", OneSheetXlsx("<row><c><v>1</v></row>"), "xlsx", "sheet1.xml"},
        {"a number that is none", OneSheetXlsx("<row><c r=\"A1\"><v>1,5</v></c></row>"), "xlsx", "A1"},
        {"an OLE file that is not an .xls", CompoundFile(u"WordDocument"), "xls", ""},
        {"an encrypted package", CompoundFile(u"EncryptedPackage"), "xlsx", "password-protected"},
    };
    ScratchFolder folder;
    const CString goodPath = folder / L"good.xlsx";
    PutBytes(goodPath, good);
    ExcelPtr book(new CAdoExcelFile);
    for (const BrokenCase& row : cases) {
        SCOPED_TRACE(row.name);
        const CString path = folder / L"broken.xlsx";
        PutBytes(path, row.bytes);
        book->SetZipEntryLimit(row.limit ? row.limit : 128u << 20);
        CString error;
        EXPECT_EQ(book->Open(path, 1, L"", &error), 0);
        const std::string text = error.ToUtf8().str();
        EXPECT_EQ(text.rfind(std::string(row.reader) + " - ", 0), 0u) << text;
        EXPECT_GT(text.size(), std::string(row.reader).size() + 3) << text;
        EXPECT_NE(text.find(row.mentions), std::string::npos) << text;
        EXPECT_EQ(book->GetSheetCount(), 0);
        EXPECT_EQ(book->Close(), 0);  // nothing was left open

        book->SetZipEntryLimit(128u << 20);
        ASSERT_EQ(book->Open(goodPath, 1, L"", &error), 1) << error.ToUtf8().str();
        EXPECT_EQ(book->GetSheet(0)->GetCellValue(1, 1), L"plain & simple");
    }
}

// The shipped Chinese texts of section "APPDBAMODULE", served as the language package serves them.
class ShippedChinese : public CObject, public ILanguagePackage {
public:
    ShippedChinese() {
        std::ifstream file(ORVO_FIXTURE_DIR "/../../config/applan/OrvoSpider_chs.ini");
        std::string line, section;
        while (std::getline(file, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.rfind("[", 0) == 0)
                section = line;
            else if (section == "[APPDBAMODULE]" && line.find('=') != std::string::npos)
                m_texts[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        }
    }
    CString GetLanguageString(const wchar_t* id, const wchar_t* defaultText,
                              const wchar_t* section) override {
        auto found = m_texts.find(CString(id).ToUtf8().str());
        if (CString(section) != L"APPDBAMODULE" || found == m_texts.end())
            return CString(defaultText);
        return CString::FromUtf8(found->second);
    }

private:
    std::map<std::string, std::string> m_texts;
};

// A user of the Chinese edition read "打开Excel文件失败,错误:xls - the file is cut short": the
// readers' descriptions were English whatever the language. Each now comes from the language
// package, the values it names (parts, cells, values) put in.
TEST(ExcelRead, BrokenWorkbooksAreDescribedInTheUsersLanguage) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* expected;  // the whole text, or empty where only the language is checked
    };
    const std::vector<Case> cases = {
        {"a zip without xl/workbook.xml", ZipBytes({{"xl/other.xml", "<a/>"}}),
         "xlsx - 缺少部件 xl/workbook.xml"},
        {"a number that is none", OneSheetXlsx("<row><c r=\"A1\"><v>1,5</v></c></row>"),
         "xlsx - 工作表“Data”:单元格 A1:值“1,5”不是数字"},
        {"a shared-string index past the end", OneSheetXlsx("<row><c r=\"B2\" t=\"s\"><v>7</v></c></row>"),
         "xlsx - 工作表“Data”:单元格 B2:共享字符串 7 超出列表末尾(共 0 个字符串)"},
        {"an encrypted package", CompoundFile(u"EncryptedPackage"), "xlsx - 这里不能打开有密码保护的工作簿"},
        {"an OLE file that is not an .xls", CompoundFile(u"WordDocument"), ""},
        {"plain text", "just some text, no table", "不支持的工作簿格式"},
    };
    ShippedChinese chinese;
    gLanguagePackage = &chinese;
    ScratchFolder folder;
    ExcelPtr book(new CAdoExcelFile);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const CString path = folder / L"broken.xlsx";
        PutBytes(path, row.bytes);
        CString error;
        EXPECT_EQ(book->Open(path, 1, L"", &error), 0);
        const std::string text = error.ToUtf8().str();
        if (*row.expected) {
            EXPECT_EQ(text, row.expected);
        }
        // No English words beside the reader's name and the names the text quotes.
        const std::string description =
            text.substr(text.find(" - ") == std::string::npos ? 0 : text.find(" - ") + 3);
        const std::string unquoted =
            std::regex_replace(description, std::regex("“[^”]*”|xl/[A-Za-z/._]+"), "");
        EXPECT_FALSE(std::regex_search(unquoted, std::regex("[A-Za-z]{3,}"))) << text;
        EXPECT_FALSE(description.empty()) << text;
    }
    gLanguagePackage = nullptr;
}

// A sheet's cells were kept in a grid up to its farthest cell: a small file with one cell at
// column XFD in each of many rows took gigabytes. Only the cells set take room now.
TEST(ExcelRead, CellsFarApartTakeNoGrid) {
    std::string rows;
    for (int r = 1; r <= 20000; ++r)
        rows += "<row><c r=\"XFD" + std::to_string(r) + "\"><v>" + std::to_string(r) + "</v></c></row>";
    ScratchFolder folder;
    PutBytes(folder / L"far.xlsx", OneSheetXlsx(rows));
    ExpectWorkbook(folder / L"far.xlsx",
                   {{"Data", 1, 16384, 20000, 1, {{20000, 16384, "20000"}, {20000, 16383, ""}}}});
}

TEST(ExcelRead, UnknownAndMissingFiles) {
    ScratchFolder folder;
    ExcelPtr book(new CAdoExcelFile);
    CString error;
    for (const char* bytes : {"", "just some text, no table", "<html><body>no table here</body></html>"}) {
        SCOPED_TRACE(bytes);
        PutBytes(folder / L"plain.xlsx", bytes);
        EXPECT_EQ(book->Open(folder / L"plain.xlsx", 1, L"", &error), 0);
        EXPECT_EQ(error, L"unsupported workbook format");
    }
    // A missing file without flag 8 fails without a text.
    error = L"untouched";
    EXPECT_EQ(book->Open(folder / L"missing.xlsx", 1, L"", &error), 0);
    EXPECT_EQ(error, L"untouched");
    // A password given for a workbook without one is not needed.
    PutBytes(folder / L"good.xlsx", OneSheetXlsx("<row><c><v>1</v></c></row>"));
    EXPECT_EQ(book->Open(folder / L"good.xlsx", 1, L"secret", &error), 1);
}

}  // namespace
