// The Excel-readable HTML table export: the whole text against a golden file, the column
// geometry, the two row writers, and the failures that used to pass as success.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ExcelTestSupport.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvAppDBAMod/AdoExcelFile.h"
#include "OvAppDBAMod/IAdoExcelSheet.h"
#include "common/ScopedNumberLocale.h"

namespace {

using namespace excel_test;

// Writes small tables as HTML through CAdoExcelFile and compares the bytes of the finished file,
// since markup, widths and escaping are the whole result. An export runs from BeginHtmlExport
// through the row writers to EndHtmlExport, and the file is read after that, when the closing text
// is in it. WriteHtmlRecord writes values as text, while WriteHtmlRecords passes them through as
// markup. The book is released through the deleter, which also ends an export still open.
struct ExcelDeleter {
    void operator()(IAdoExcelFile* file) const { file->Release(); }
};
using ExcelPtr = std::unique_ptr<CAdoExcelFile, ExcelDeleter>;

// A column is the record's field name, the heading shown and a width in pixels, where 0 takes the
// default.
CArray<AdoExcel::_tagExcelColumn> Columns(std::initializer_list<AdoExcel::_tagExcelColumn> list) {
    CArray<AdoExcel::_tagExcelColumn> columns;
    for (const auto& column : list)
        columns.Add(column);
    return columns;
}

// The text of the rows written between the header and the closing text.
std::string RowsOf(const std::string& file) {
    // The first </tr> ends the heading row, and 7 is the length of "</tr>" with its CR and LF, so
    // start is the first byte of the data rows.
    const size_t start = file.find("</tr>\r\n") + 7;
    return file.substr(start, file.find("<![if supportMisalignedColumns]>") - start);
}

TEST(ExcelHtmlExport, ThreeColumnsMatchTheGoldenFile) {
    ScratchFolder folder;
    const CString path = folder / L"report.xls";
    ExcelPtr book(new CAdoExcelFile);
    // The three widths cover the default for 0, a round value and one that does not convert to
    // whole points.
    ASSERT_EQ(book->BeginHtmlExport(
                  path, Columns({{L"ID", L"编号", 0}, {L"NAME", L"Name", 150}, {L"NOTE", L"Note", 333}})),
              1);
    COXObject record;
    record.SetAt(L"ID", L"1");
    record.SetAt(L"NAME", L"a < b");
    record.SetAt(L"NOTE", L"中文");
    EXPECT_EQ(book->WriteHtmlRecord(&record), 1);
    COXRecordSet records;
    // The field is XML, so its references are decoded once and the value becomes <i>x</i>, which
    // this writer puts out as markup. The record has no NOTE, which covers a column without a
    // value.
    records.AddRecord(L"<RECORD><ID>2</ID><NAME>&lt;i&gt;x&lt;/i&gt;</NAME></RECORD>");
    EXPECT_EQ(book->WriteHtmlRecords(&records), 1);
    EXPECT_EQ(book->WriteText(L""), 1);
    EXPECT_EQ(book->EndHtmlExport(), 1);

    const std::string written = TakeBytes(path);
    const std::string golden =
        TakeBytes(CString::FromUtf8(ORVO_FIXTURE_DIR "/excel/export_three_columns.xls"));
    // Without this, a fixture that could not be read would show up as a confusing difference in
    // the text.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(written, golden);
    // The widths add up to 100 + 150 + 333 = 583 pixels, and 583 * 3 / 4 = 437.25 is cut to 437
    // points.
    EXPECT_NE(written.find("width=583 style='border-collapse:collapse;table-layout:fixed;width:437pt'"),
              std::string::npos);
}

TEST(ExcelHtmlExport, ColumnWidthsBelow101CountAs100) {
    // Points are three quarters of the pixels, with the fraction dropped: 101 pixels give 75.75
    // and so 75 points, the same as 100 pixels.
    const struct {
        int width, pixels, points;
    } rows[] = {{40, 100, 75}, {100, 100, 75}, {101, 101, 75}, {200, 200, 150}};
    ScratchFolder folder;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        ExcelPtr book(new CAdoExcelFile);
        ASSERT_EQ(book->BeginHtmlExport(folder / L"w.xls", Columns({{L"A", L"A", row.width}})), 1);
        EXPECT_EQ(book->EndHtmlExport(), 1);
        const std::string text = TakeBytes(folder / L"w.xls");
        const std::string px = std::to_string(row.pixels), pt = std::to_string(row.points);
        // With one column the table is as wide as that column. The width appears in the table tag,
        // in the column definition with its heading cell, and in a cell of its own; the three must
        // agree.
        EXPECT_NE(text.find("<table x:str border=0 cellpadding=0 cellspacing=0 width=" + px +
                            " style='border-collapse:collapse;table-layout:fixed;width:" + pt + "pt'>"),
                  std::string::npos);
        // The mso-width-alt value stays 7008 whatever the width is.
        EXPECT_NE(
            text.find("<col width=" + px + " style='mso-width-source:userset;mso-width-alt:7008;width:" + pt +
                      "pt'><td width=" + px + " style='height:15.75pt;width:" + pt + "pt'>"),
            std::string::npos);
        EXPECT_NE(text.find("<td width=" + px + " style='width:" + pt + "pt'></td>\r\n"), std::string::npos);
    }
}

TEST(ExcelHtmlExport, RowWritersEscapeOrNot) {
    ScratchFolder folder;
    const CString path = folder / L"rows.xls";
    // A value that starts like a formula gets a leading apostrophe, unless the whole of it is a
    // number with a decimal point: -2.5 stays bare, -2,5 and -x+1 are marked. A value that already
    // starts with an apostrophe gets a second one, so that reading can take one off and still
    // return the user's own.
    const struct {
        const char* name;
        const wchar_t* value;
        const char* escaped;  // WriteHtmlRecord
        const char* markup;   // WriteHtmlRecords
    } rows[] = {
        {"a tag", L"<b>x</b>", "&lt;b&gt;x&lt;/b&gt;", "<b>x</b>"},
        {"a reference", L"&lt;", "&amp;lt;", "&lt;"},
        {"an ampersand", L"R&D", "R&amp;D", "R&D"},
        {"plain text", L"中文 text", "中文 text", "中文 text"},
        // A spreadsheet ran values that start like a formula; a mark keeps them text.
        {"a formula", L"=1+1", "'=1+1", "=1+1"},
        {"at sign", L"@SUM(A1)", "'@SUM(A1)", "@SUM(A1)"},
        {"a sign and text", L"-x+1", "'-x+1", "-x+1"},
        {"a negative number", L"-2.5", "-2.5", "-2.5"},
        // A German number locale read this as a number and left it unmarked.
        {"a negative number with a comma", L"-2,5", "'-2,5", "-2,5"},
        {"a signed number with an exponent", L"+1.25e3", "+1.25e3", "+1.25e3"},
        {"the mark of the user's own", L"'=x", "''=x", "'=x"},
        // A line break stays in its cell rather than becoming a blank.
        {"line breaks", L"a\nb\n\nc", "a<br>b<br><br>c", "a\nb\n\nc"},
    };
    // Under a German number locale "-2.5" was no number to the C library and got the mark.
    for (const char* locale : {"C", kCommaNumberLocale}) {
        // Built first in the loop body, so the locale is in force both while writing and while
        // reading back.
        ScopedNumberLocale numbers(locale);
        // A locale that is not installed fails the test here; otherwise the rows would run under
        // the wrong one and still pass.
        ASSERT_TRUE(numbers.Installed()) << numbers.Missing();
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(locale) + ": " + row.name);
            ExcelPtr book(new CAdoExcelFile);
            ASSERT_EQ(book->BeginHtmlExport(path, Columns({{L"V", L"V", 0}})), 1);
            COXObject record;
            record.SetAt(L"V", row.value);
            EXPECT_EQ(book->WriteHtmlRecord(&record), 1);
            COXRecordSet records;
            // The record set gets the same value by way of the record's own XML, so the two rows
            // differ just by the writer used.
            records.AddRecord(record.ToXML());
            EXPECT_EQ(book->WriteHtmlRecords(&records), 1);
            EXPECT_EQ(book->EndHtmlExport(), 1);
            EXPECT_EQ(RowsOf(TakeBytes(path)), std::string("<tr>\r\n<td><font size='2'>") + row.escaped +
                                                   "</font></td></tr>\r\n<tr>\r\n<td><font size='2'>" +
                                                   row.markup + "</font></td></tr>\r\n");
            // The escaped row reads back as the value it was.
            CString error;
            ASSERT_EQ(book->Open(path, 1, L"", &error), 1) << error.ToUtf8().str();
            // Row 1 is the heading, so row 2 is the one from WriteHtmlRecord. Reading takes off
            // the added apostrophe and turns <br> back into a line feed: ''=x returns as '=x.
            EXPECT_EQ(book->GetSheet(0)->GetCellValue(2, 1), CString(row.value));
        }
    }
}

TEST(ExcelHtmlExport, OperationsWithoutAnExportOrBesideAWorkbook) {
    ScratchFolder folder;
    ExcelPtr book(new CAdoExcelFile);
    COXObject record;
    COXRecordSet records;
    // With no export begun, the ending and the writers answer 0.
    EXPECT_EQ(book->EndHtmlExport(), 0);
    EXPECT_EQ(book->WriteText(L"x"), 0);
    EXPECT_EQ(book->WriteHtmlRecord(&record), 0);
    EXPECT_EQ(book->WriteHtmlRecords(&records), 0);

    ASSERT_EQ(book->Open(folder / L"open.xlsx", 8, L""), 1);
    // An open workbook blocks an export, and the refusal must come before the file is created, as
    // the next check shows.
    EXPECT_EQ(book->BeginHtmlExport(folder / L"refused.xls", Columns({{L"A", L"A", 0}})), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "refused.xls"));
    // Closed first, so that the open workbook can't be the reason for the next refusal.
    book->Close();
    EXPECT_EQ(book->BeginHtmlExport(folder / L"no/such/folder.xls", Columns({})), 0);

    // A second export ends the first with its closing text; releasing ends the second.
    ASSERT_EQ(book->BeginHtmlExport(folder / L"first.xls", Columns({{L"A", L"A", 0}})), 1);
    ASSERT_EQ(book->BeginHtmlExport(folder / L"second.xls", Columns({{L"A", L"A", 0}})), 1);
    // No EndHtmlExport is called for the second file: its closing text has to come from the
    // release.
    book.reset();
    for (const wchar_t* name : {L"first.xls", L"second.xls"}) {
        const std::string text = TakeBytes(folder / name);
        // Guards the subtraction below: with fewer than 16 bytes it would wrap round and substr
        // would throw. The closing text is 7 + 7 + 2 = 16 bytes.
        ASSERT_GT(text.size(), 16u);
        EXPECT_EQ(text.substr(text.size() - 16), "</body></html>\r\n");
    }
}

// Write errors were ignored: a full disk gave a cut file and a 1.
TEST(ExcelHtmlExport, AFullDiskFailsTheExport) {
    ExcelPtr book(new CAdoExcelFile);
    // On Linux /dev/full opens normally but refuses writes for lack of space, so the beginning
    // still answers 1 and the error shows up later.
    ASSERT_EQ(book->BeginHtmlExport(L"/dev/full", Columns({{L"A", L"A", 0}})), 1);
    COXObject record;
    record.SetAt(L"A", L"x");
    int answer = 1;
    // Writes until the error comes through, at most 5000 rows; a writer that ignored it would
    // leave answer at 1.
    for (int i = 0; i < 5000 && answer; ++i)
        answer = book->WriteHtmlRecord(&record);
    EXPECT_EQ(answer, 0);
    // Once a write has failed, later writes fail too, and the ending reports it.
    EXPECT_EQ(book->WriteText(L"more"), 0);
    EXPECT_EQ(book->EndHtmlExport(), 0);
    EXPECT_EQ(book->EndHtmlExport(), 0);  // closed all the same
}

}  // namespace
