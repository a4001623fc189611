// Workbooks written as .xlsx at Close and SaveAs: new and existing workbooks, the sheet-name
// rules, the writable rule, and a failed write that keeps the old file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ExcelTestSupport.h"
#include "OrvoCmnDll/foundation/ZipReader.h"
#include "OvAppDBAMod/AdoExcelFile.h"
#include "OvAppDBAMod/IAdoExcelSheet.h"
#include "common/ScopedNumberLocale.h"

namespace {

using namespace excel_test;
namespace fs = std::filesystem;

struct ExcelDeleter {
    void operator()(IAdoExcelFile* file) const { file->Release(); }
};
using ExcelPtr = std::unique_ptr<CAdoExcelFile, ExcelDeleter>;

// The files of the folder whose name holds "_gdr".
int WorkFilesIn(const ScratchFolder& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        count += entry.path().filename().string().find("_gdr") != std::string::npos;
    return count;
}

TEST(ExcelWrite, NewWorkbookIsWrittenAtCloseAndReadsBack) {
    ScratchFolder folder;
    const CString path = folder / L"数据.xlsx";
    ExcelPtr book(new CAdoExcelFile);
    CString error;
    ASSERT_EQ(book->Open(path, 2 | 8, L"", &error), 1) << error.ToUtf8().str();
    EXPECT_FALSE(fs::exists(ToFsPath(path)));  // nothing before Close
    ASSERT_EQ(book->GetSheetCount(), 1);
    EXPECT_EQ(book->GetSheet(0)->GetName(), L"Sheet1");

    IAdoExcelSheet* summary = book->AddSheet(L"汇总");
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(book->GetSheet(0), summary);
    EXPECT_EQ(summary->SetCellValue(1, 1, L"名称 & <b>"), 1);
    EXPECT_EQ(summary->SetCellNumber(1, 2, 2.5), 1);
    EXPECT_EQ(summary->SetCellNumber(2, 2, 10), 1);
    EXPECT_EQ(summary->SetCellValue(2, 1, L"gone"), 1);
    EXPECT_EQ(summary->SetCellValue(2, 1, L""), 1);  // empties the cell
    EXPECT_EQ(summary->SetCellValue(1048576, 16384, L"last"), 1);
    IAdoExcelSheet* first = book->GetSheetByName(L"Sheet1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->SetCellNumber(3, 3, -0.125), 1);
    // Outside the bounds, or not a number.
    EXPECT_EQ(first->SetCellValue(0, 1, L"x"), 0);
    EXPECT_EQ(first->SetCellValue(1048577, 1, L"x"), 0);
    EXPECT_EQ(first->SetCellNumber(1, 16385, 1), 0);
    EXPECT_EQ(first->SetCellNumber(1, 0, 1), 0);
    EXPECT_EQ(first->SetCellNumber(1, 1, std::nan("")), 0);

    EXPECT_EQ(book->Close(), 1);
    EXPECT_EQ(book->Close(), 0);  // nothing open
    EXPECT_EQ(WorkFilesIn(folder), 0);

    ASSERT_EQ(book->Open(path, 1, L"", &error), 1) << error.ToUtf8().str();
    CStringArray names;
    book->GetSheetNames(names);
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_EQ(names[0], L"汇总");
    EXPECT_EQ(names[1], L"Sheet1");
    IAdoExcelSheet* read = book->GetSheet(0);
    EXPECT_EQ(read->GetCellValue(1, 1), L"名称 & <b>");
    EXPECT_EQ(read->GetCellValue(1, 2), L"2.5");
    EXPECT_EQ(read->GetCellValue(2, 2), L"10");
    EXPECT_EQ(read->GetCellValue(2, 1), L"");
    EXPECT_EQ(read->GetCellValue(1048576, 16384), L"last");
    EXPECT_EQ(read->GetUsedRowCount(), 1048576);
    EXPECT_EQ(read->GetUsedColumnCount(), 16384);
    EXPECT_EQ(book->GetSheet(1)->GetCellValue(3, 3), L"-0.125");
    EXPECT_EQ(book->GetSheet(1)->GetFirstUsedRow(), 3);
}

TEST(ExcelWrite, CellsSetOutOfOrderAreWrittenInOrder) {
    ScratchFolder folder;
    const CString path = folder / L"order.xlsx";
    ExcelPtr book(new CAdoExcelFile);
    ASSERT_EQ(book->Open(path, 2 | 8, L""), 1);
    IAdoExcelSheet* sheet = book->GetSheet(0);
    const struct {
        int row, column;
        const wchar_t* text;
    } cells[] = {{3, 3, L"c3"}, {1, 5, L"e1"}, {1, 2, L"b1"},
                 {2, 1, L"a2"}, {3, 1, L"a3"}, {1, 2, L"b1 again"}};
    for (const auto& cell : cells)
        EXPECT_EQ(sheet->SetCellValue(cell.row, cell.column, cell.text), 1);
    ASSERT_EQ(book->Close(), 1);
    ASSERT_EQ(book->Open(path, 1, L""), 1);
    sheet = book->GetSheet(0);
    EXPECT_EQ(sheet->GetCellValue(1, 2), L"b1 again");
    for (const auto& cell : cells) {
        if (cell.row != 1 || cell.column != 2) {
            EXPECT_EQ(sheet->GetCellValue(cell.row, cell.column), cell.text);
        }
    }
    EXPECT_EQ(sheet->GetUsedRowCount(), 3);
    EXPECT_EQ(sheet->GetUsedColumnCount(), 5);
}

TEST(ExcelWrite, ExistingWorkbookGainsASheetAndKeepsItsCells) {
    ScratchFolder folder;
    const CString path = folder / L"book.xlsx";
    PutBytes(path, OneSheetXlsx("<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>kept</t></is></c>"
                                "<c r=\"C2\"><v>0.25</v></c></row>"));
    ExcelPtr book(new CAdoExcelFile);
    CString error;
    ASSERT_EQ(book->Open(path, 2, L"", &error), 1) << error.ToUtf8().str();
    IAdoExcelSheet* added = book->AddSheet(L"Added");
    ASSERT_NE(added, nullptr);
    added->SetCellValue(1, 1, L"new");
    EXPECT_EQ(book->Close(), 1);
    EXPECT_EQ(WorkFilesIn(folder), 0);

    ASSERT_EQ(book->Open(path, 1, L"", &error), 1);
    ASSERT_EQ(book->GetSheetCount(), 2);
    EXPECT_EQ(book->GetSheet(0)->GetCellValue(1, 1), L"new");
    IAdoExcelSheet* data = book->GetSheetByName(L"Data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetCellValue(2, 2), L"kept");
    EXPECT_EQ(data->GetCellValue(2, 3), L"0.25");
    EXPECT_EQ(data->GetFirstUsedColumn(), 2);
}

TEST(ExcelWrite, SheetNamesExcelWouldRefuse) {
    ScratchFolder folder;
    ExcelPtr book(new CAdoExcelFile);
    EXPECT_EQ(book->AddSheet(L"Early"), nullptr);  // no workbook open
    ASSERT_EQ(book->Open(folder / L"names.xlsx", 2 | 8, L""), 1);
    IAdoExcelSheet* other = book->AddSheet(L"Other");
    ASSERT_NE(other, nullptr);
    const struct {
        const char* name;
        const wchar_t* text;
    } refused[] = {
        {"the same name in another case", L"sheet1"},
        {"empty", L""},
        {"32 characters", L"abcdefghijklmnopqrstuvwxyz123456"},
        {"a bracket", L"a[b"},
        {"a colon", L"a:b"},
        {"a slash", L"a/b"},
        {"a backslash", L"a\\b"},
        {"a star", L"a*"},
        {"a question mark", L"?"},
        {"a leading apostrophe", L"'a"},
        {"a trailing apostrophe", L"a'"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(book->AddSheet(row.text), nullptr);
        EXPECT_EQ(other->SetName(row.text), 0);
        EXPECT_EQ(other->GetName(), L"Other");
    }
    EXPECT_EQ(book->GetSheetCount(), 2);
    // Exact lookups; a sheet may change the case of its own name; 31 characters pass.
    EXPECT_EQ(book->GetSheetByName(L"sheet1"), nullptr);
    EXPECT_EQ(other->SetName(L"OTHER"), 1);
    EXPECT_EQ(other->SetName(L"abcdefghijklmnopqrstuvwxyz12345"), 1);
    EXPECT_EQ(book->Close(), 1);
}

TEST(ExcelWrite, OnlyXlsxWorkbooksAreWritable) {
    ScratchFolder folder;
    PutBytes(folder / L"old.xls", CompoundFile(u"Workbook"));
    ExcelPtr book(new CAdoExcelFile);
    for (const wchar_t* name : {L"old.xls", L"new.xls", L"new.csv"}) {
        SCOPED_TRACE(CString(name).ToUtf8().str());
        CString error;
        EXPECT_EQ(book->Open(folder / name, 2 | 8, L"", &error), 0);
        EXPECT_EQ(error, L"only .xlsx workbooks can be written here");
    }
    CString error;
    EXPECT_EQ(book->Open(folder / L"NEW.XLSX", 2 | 8, L"", &error), 1) << error.ToUtf8().str();
}

TEST(ExcelWrite, SaveAsWritesXlsxOnly) {
    ScratchFolder folder;
    ExcelPtr book(new CAdoExcelFile);
    EXPECT_EQ(book->SaveAs(folder / L"none.xlsx", 51), 0);  // nothing open
    ASSERT_EQ(book->Open(folder / L"src.xlsx", 8, L""), 1);
    book->GetSheet(0)->SetCellValue(1, 1, L"saved");
    EXPECT_EQ(book->SaveAs(folder / L"old.xls", 56), 0);
    EXPECT_FALSE(fs::exists(folder.path() / "old.xls"));
    EXPECT_EQ(book->SaveAs(folder / L"copy.xlsx", 51), 1);
    EXPECT_EQ(book->SaveAs(folder / L"default", 16), 1);
    EXPECT_EQ(book->Close(), 1);
    EXPECT_FALSE(fs::exists(folder.path() / "src.xlsx"));  // not writable: Close writes nothing
    EXPECT_EQ(WorkFilesIn(folder), 0);
    for (const wchar_t* name : {L"copy.xlsx", L"default"}) {
        ASSERT_EQ(book->Open(folder / name, 1, L""), 1);
        EXPECT_EQ(book->GetSheet(0)->GetCellValue(1, 1), L"saved");
    }
}

TEST(ExcelWrite, VisibleWorkbookIsSavedOnlyWhenOpenMadeIt) {
    ScratchFolder folder;
    const std::string original = OneSheetXlsx("<row><c><v>1</v></c></row>");
    PutBytes(folder / L"shown.xlsx", original);
    ExcelPtr book(new CAdoExcelFile);
    ASSERT_EQ(book->Open(folder / L"shown.xlsx", 2 | 4, L""), 1);
    book->GetSheet(0)->SetCellValue(1, 1, L"changed");
    EXPECT_EQ(book->Close(), 1);
    EXPECT_EQ(TakeBytes(folder / L"shown.xlsx"), original);

    ASSERT_EQ(book->Open(folder / L"made.xlsx", 2 | 4 | 8, L""), 1);
    EXPECT_EQ(book->Close(), 1);
    EXPECT_TRUE(fs::exists(folder.path() / "made.xlsx"));
}

// Close used to delete the workbook before moving the work file over it: a failed move lost the
// workbook. Now a failed write answers 0 and leaves the old file as it was.
TEST(ExcelWrite, CloseInAReadOnlyFolderKeepsTheOldFile) {
    ScratchFolder scratch;
    const fs::path sub = scratch.path() / "ro";
    fs::create_directory(sub);
    const CString path = FromFsPath(sub / "book.xlsx");
    const std::string original = OneSheetXlsx("<row><c><v>1</v></c></row>");
    PutBytes(path, original);
    chmod(scratch.path().c_str(), 0755);
    chmod(path.ToUtf8().str().c_str(), 0644);
    chmod(sub.c_str(), 0555);
    // The folder's mode does not stop root: the child then works as nobody.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        CAdoExcelFile book;
        if (book.Open(path, 2, L"") != 1)
            _exit(3);
        book.GetSheet(0)->SetCellValue(1, 1, L"changed");
        _exit(book.Close() == 0 ? 0 : 4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    chmod(sub.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(TakeBytes(path), original);
    int left = 0;
    for (const auto& entry : fs::directory_iterator(sub))
        left += entry.path().filename() != "book.xlsx";
    EXPECT_EQ(left, 0);
}

// The writing library misses a failed write of its temporary sheet file: the workbook then came
// out with the sheet cut short, and replaced the old file as if written. The file size limit makes
// those writes fail.
TEST(ExcelWrite, CloseThatCannotWriteTheWholeSheetKeepsTheOldFile) {
    ScratchFolder scratch;
    const CString path = FromFsPath(scratch.path() / "book.xlsx");
    const std::string original = OneSheetXlsx("<row><c><v>1</v></c></row>");
    PutBytes(path, original);
    CAdoExcelFile book;
    ASSERT_EQ(book.Open(path, 2, L""), 1);
    for (int row = 1; row <= 2000; ++row)
        book.GetSheet(0)->SetCellValue(row, 1, L"a value long enough to fill the sheet quickly");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const rlimit small{16384, old.rlim_max};
    auto previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int closed = book.Close();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(TakeBytes(path), original);
    EXPECT_EQ(WorkFilesIn(scratch), 0);
}

// The library copies a sheet's rows into the sheet's part when the workbook closes and misses a
// failed write of that copy too: a part cut in its last bytes, after the rows were written whole,
// must not replace the old file. The file size limit falls that many bytes short of the part.
TEST(ExcelWrite, CloseThatCannotCopyTheWholeSheetKeepsTheOldFile) {
    ScratchFolder scratch;
    auto fill = [](CAdoExcelFile& book) {
        for (int row = 1; row <= 2000; ++row)
            book.GetSheet(0)->SetCellValue(row, 1, L"a value long enough to fill the sheet quickly");
    };
    const CString whole = FromFsPath(scratch.path() / "whole.xlsx");
    std::uint64_t size = 0;
    {
        CAdoExcelFile book;
        ASSERT_EQ(book.Open(whole, 2 | 8, L""), 1);
        fill(book);
        ASSERT_EQ(book.Close(), 1);
        CZipReader package;
        ASSERT_TRUE(package.Open(whole));
        ASSERT_TRUE(package.EntrySize("xl/worksheets/sheet1.xml", size));
    }
    const CString path = FromFsPath(scratch.path() / "book.xlsx");
    const std::string original = OneSheetXlsx("<row><c><v>1</v></c></row>");
    for (std::uint64_t shortBy : {1, 12, 60}) {
        SCOPED_TRACE(shortBy);
        PutBytes(path, original);
        CAdoExcelFile book;
        ASSERT_EQ(book.Open(path, 2, L""), 1);
        fill(book);
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        const rlimit small{static_cast<rlim_t>(size - shortBy), old.rlim_max};
        auto previous = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int closed = book.Close();
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, previous);
        EXPECT_EQ(closed, 0);
        EXPECT_EQ(TakeBytes(path), original);
        EXPECT_EQ(WorkFilesIn(scratch), 0);
    }
}

// Most texts go to the file from the sheet's store as they are; the ones that need the escape of
// "_xHHHH_", lose U+FFFE and U+FFFF or are cut at the cell limit must not. A workbook read and
// written again keeps them too.
TEST(ExcelWrite, TextsReadBackAsSetThroughTwoWrites) {
    const struct {
        const char* name;
        std::wstring text;
        std::wstring read;
    } cases[] = {
        {"CJK, markup and a pair", L"名称 & <b> \U0001F600", L"名称 & <b> \U0001F600"},
        {"escape form", L"a_x0041_b", L"a_x0041_b"},
        {"escape form at the end", L"x_x005F_", L"x_x005F_"},
        {"underscore and x without digits", L"snake_x", L"snake_x"},
        {"tab and new line", L"a\tb\nc", L"a\tb\nc"},
        {"non-characters", L"a\uFFFEb\uFFFF", L"ab"},
        {"one past the limit", std::wstring(32768, L'x'), std::wstring(32766, L'x') + L"\u2026"},
        {"escape form after a long run", L"名称 and a long run of text_x0041_",
         L"名称 and a long run of text_x0041_"},
        {"non-character after a long run", L"a long run of text 名称\uFFFF", L"a long run of text 名称"},
    };
    ScratchFolder folder;
    const CString path = folder / L"texts.xlsx";
    ExcelPtr book(new CAdoExcelFile);
    ASSERT_EQ(book->Open(path, 2 | 8, L""), 1);
    int row = 0;
    for (const auto& c : cases)
        EXPECT_EQ(book->GetSheet(0)->SetCellValue(++row, 1, c.text.c_str()), 1);
    ASSERT_EQ(book->Close(), 1);
    for (const char* pass : {"first write", "second write"}) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(book->Open(path, 2, L""), 1);
        row = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(book->GetSheet(0)->GetCellValue(++row, 1), c.read.c_str());
        }
        // Written again from what was read.
        ASSERT_EQ(book->Close(), 1);
    }
}

// A sheet's texts share one store; a cell set again leaves its old text behind until the store
// is compacted. Every cell reads back as last set, whatever was replaced around it.
TEST(ExcelWrite, CellsSetAgainAndAgainReadBackAsLastSet) {
    ScratchFolder folder;
    const CString path = folder / L"again.xlsx";
    ExcelPtr book(new CAdoExcelFile);
    ASSERT_EQ(book->Open(path, 2 | 8, L""), 1);
    IAdoExcelSheet* sheet = book->GetSheet(0);
    std::map<std::pair<int, int>, std::wstring> last;
    auto text = [](int round, int row) {
        return L"第" + std::to_wstring(round) + L"轮 row " + std::to_wstring(row) + L" " +
               std::wstring(static_cast<size_t>(round % 37), L'x');
    };
    // Rounds over the same cells, with numbers in the middle column: far more replaced text than
    // kept, so the store is compacted several times.
    for (int round = 0; round < 400; ++round)
        for (int row = 1; row <= 20; ++row) {
            const std::wstring value = text(round, row);
            ASSERT_EQ(sheet->SetCellValue(row, 1, value.c_str()), 1);
            last[{row, 1}] = value;
            if (round % 2 == 0) {
                ASSERT_EQ(sheet->SetCellNumber(row, 2, round), 1);
                last[{row, 2}] = std::to_wstring(round);
            } else {
                ASSERT_EQ(sheet->SetCellValue(row, 2, value.c_str()), 1);
                last[{row, 2}] = value;
            }
        }
    ASSERT_EQ(sheet->SetCellValue(21, 3, L"kept from the first"), 1);
    last[{21, 3}] = L"kept from the first";
    for (const auto& [cell, value] : last)
        EXPECT_EQ(sheet->GetCellValue(cell.first, cell.second), value.c_str());
    ASSERT_EQ(book->Close(), 1);
    ASSERT_EQ(book->Open(path, 1, L""), 1);
    sheet = book->GetSheet(0);
    for (const auto& [cell, value] : last)
        EXPECT_EQ(sheet->GetCellValue(cell.first, cell.second), value.c_str());
}

// Sets in order, out of order, again and cleared, mixed: after each set every cell must read as a
// map of the sets holds it, with the map's used range, and so must the written file.
TEST(ExcelWrite, CellsSetInAnyOrderReadAsAMapOfTheSetsHoldsThem) {
    struct Step {
        int row, column;
        const wchar_t* text;  // null: a number, the row times 100 plus the column; "": cleared
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"row by row", {{1, 1, L"a1"}, {1, 2, nullptr}, {2, 1, L"a2"}, {2, 3, L"c2"}, {4, 2, nullptr}}},
        {"one of the earlier set again",
         {{1, 1, L"a1"}, {1, 2, L"b1"}, {2, 1, L"a2"}, {1, 2, L"b1 again"}, {2, 2, L"b2"}, {3, 1, L"a3"}}},
        {"one of the earlier cleared",
         {{1, 1, L"a1"}, {1, 2, L"b1"}, {1, 3, L"c1"}, {1, 2, L""}, {2, 1, L"a2"}}},
        {"the first and last of a row cleared",
         {{2, 2, L"b2"}, {2, 3, L"c3"}, {3, 1, L"a3"}, {2, 2, L""}, {3, 1, L""}, {3, 2, nullptr}}},
        {"an earlier row after a later one",
         {{5, 1, L"a5"}, {5, 2, nullptr}, {2, 4, L"d2"}, {6, 1, L"a6"}, {5, 3, L"c5"}, {1, 1, L"a1"}}},
        {"a row's columns backwards",
         {{1, 3, L"c1"}, {1, 2, L"b1"}, {1, 1, L"a1"}, {2, 3, L"c2"}, {2, 1, L"a2"}}},
        {"the same row past a settled one",
         {{1, 1, L"a1"},
          {1, 3, L"c1"},
          {1, 2, L"b1"},
          {1, 4, L"d1"},
          {1, 5, nullptr},
          {2, 1, L"a2"},
          {1, 4, L"d1'"}}},
        {"a cleared cell past the last", {{1, 1, L"a1"}, {3, 3, L""}, {2, 2, L"b2"}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder;
        const CString path = folder / L"mix.xlsx";
        ExcelPtr book(new CAdoExcelFile);
        ASSERT_EQ(book->Open(path, 2 | 8, L""), 1);
        IAdoExcelSheet* sheet = book->GetSheet(0);
        std::map<std::pair<int, int>, std::wstring> expected;
        auto check = [&](IAdoExcelSheet* read, const char* when) {
            SCOPED_TRACE(when);
            int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
            for (const auto& [cell, value] : expected) {
                firstRow = firstRow ? std::min(firstRow, cell.first) : cell.first;
                lastRow = std::max(lastRow, cell.first);
                firstColumn = firstColumn ? std::min(firstColumn, cell.second) : cell.second;
                lastColumn = std::max(lastColumn, cell.second);
            }
            for (int r = 1; r <= 7; ++r)
                for (int c = 1; c <= 6; ++c) {
                    auto found = expected.find({r, c});
                    EXPECT_EQ(read->GetCellValue(r, c), found == expected.end() ? L"" : found->second.c_str())
                        << "row " << r << " column " << c;
                }
            EXPECT_EQ(read->GetFirstUsedRow(), firstRow ? firstRow : 1);
            EXPECT_EQ(read->GetFirstUsedColumn(), firstColumn ? firstColumn : 1);
            EXPECT_EQ(read->GetUsedRowCount(), firstRow ? lastRow - firstRow + 1 : 1);
            EXPECT_EQ(read->GetUsedColumnCount(), firstColumn ? lastColumn - firstColumn + 1 : 1);
        };
        for (const Step& step : row.steps) {
            if (!step.text) {
                ASSERT_EQ(sheet->SetCellNumber(step.row, step.column, step.row * 100 + step.column), 1);
                expected[{step.row, step.column}] = std::to_wstring(step.row * 100 + step.column);
            } else {
                ASSERT_EQ(sheet->SetCellValue(step.row, step.column, step.text), 1);
                if (*step.text)
                    expected[{step.row, step.column}] = step.text;
                else
                    expected.erase({step.row, step.column});
            }
            check(sheet, "after each set");
        }
        ASSERT_EQ(book->Close(), 1);
        ASSERT_EQ(book->Open(path, 1, L""), 1);
        check(book->GetSheet(0), "written");
    }
}

// libxlsxwriter prints numbers with the C library's printf: under a German number locale a cell
// held "<v>2,5</v>" and the page margins "0,7", which Excel and LibreOffice refuse or read wrongly.
// The workbook reads back the same and its sheet is the same under any number locale.
TEST(ExcelWrite, NumbersAreWrittenTheSameUnderAnyNumberLocale) {
    const struct {
        double number;
        const wchar_t* read;
    } cases[] = {
        {2.5, L"2.5"},
        {-0.125, L"-0.125"},
        {1234567.875, L"1234567.875"},
        {0.000123, L"0.000123"},
        {1e20, L"100000000000000000000"},
        {42, L"42"},
    };
    ScratchFolder folder;
    std::string first;  // the sheet written under the first locale
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        ScopedNumberLocale numbers(locale);
        ASSERT_TRUE(numbers.Installed()) << numbers.Missing();
        const CString path = folder / CString::FromUtf8(std::string(locale) + ".xlsx");
        ExcelPtr book(new CAdoExcelFile);
        ASSERT_EQ(book->Open(path, 2 | 8, L""), 1);
        int row = 0;
        for (const auto& c : cases)
            EXPECT_EQ(book->GetSheet(0)->SetCellNumber(++row, 1, c.number), 1);
        ASSERT_EQ(book->Close(), 1);
        ASSERT_EQ(book->Open(path, 1, L""), 1);
        row = 0;
        for (const auto& c : cases)
            EXPECT_EQ(book->GetSheet(0)->GetCellValue(++row, 1).ToUtf8().str(),
                      CString(c.read).ToUtf8().str());
        book->Close();
        CZipReader package;
        ASSERT_TRUE(package.Open(path));
        std::string sheet;
        ASSERT_TRUE(package.ReadEntry("xl/worksheets/sheet1.xml", sheet));
        if (first.empty())
            first = sheet;
        EXPECT_EQ(sheet, first);
    }
}

// A caller that released a handed-out sheet made Close delete it a second time.
TEST(ExcelWrite, ReleasingAHandedOutSheetLeavesItToTheWorkbook) {
    ScratchFolder folder;
    ExcelPtr book(new CAdoExcelFile);
    ASSERT_EQ(book->Open(folder / L"r.xlsx", 2 | 8, L""), 1);
    IAdoExcelSheet* sheet = book->GetSheet(0);
    sheet->Release();
    sheet->SetCellValue(1, 1, L"still here");
    book->AddSheet(L"More")->Release();
    EXPECT_EQ(book->Close(), 1);
    ASSERT_EQ(book->Open(folder / L"r.xlsx", 1, L""), 1);
    EXPECT_EQ(book->GetSheetByName(L"Sheet1")->GetCellValue(1, 1), L"still here");
}

// Every part of a package (libzip), the clock times of docProps/core.xml taken out.
std::map<std::string, std::string> PartsOf(const CString& path) {
    std::map<std::string, std::string> parts;
    zip_t* archive = zip_open(path.ToUtf8().str().c_str(), ZIP_RDONLY, nullptr);
    if (!archive)
        return parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!file || zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0)
            continue;
        std::string bytes(static_cast<size_t>(stat.size), '\0');
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        for (const char* tag : {"dcterms:created", "dcterms:modified"}) {
            const size_t open = bytes.find(std::string("<") + tag);
            const size_t close = bytes.find(std::string("</") + tag + ">");
            if (open != std::string::npos && close != std::string::npos)
                bytes.erase(open, close - open);
        }
        parts[stat.name] = bytes;
    }
    zip_close(archive);
    return parts;
}

// A new workbook hands its cells to the file as they are set, in order; anything that needs them
// back (a read, a change before the last cell, a text or number the file would not give back as
// set, another sheet, a new name, SaveAs) takes them back into memory. Either way the sheet must
// read as one whose cells were held in memory from the start (an existing workbook opened for
// writing), before and after the write, and the two files must be the same part by part.
TEST(ExcelWrite, CellsHandedToTheFileAsSetReadAndWriteAsCellsHeld) {
    const std::vector<std::wstring> texts = {L" lead and trail ", L"a\tb\nc\r\nd", L"\x01\x1f control",
                                             L"<b>&amp;\"'</b>",  L"名称 第1列",   L"\U0001F600 pair",
                                             L"snake_x",          L"_x12_",        L"\uFFFD",
                                             L"\x7F\x80\x9F",     L"\xD800 lone"};
    const std::vector<double> numbers = {
        1.0 / 3, 0.1 + 0.2,         -0.0, 5e-324, 1e300, 9007199254740993.0, 0.25,
        -7.5e-8, 123456789012345.6, 1e16, 42};
    using Step = std::function<void(CAdoExcelFile&, IAdoExcelSheet*)>;
    const struct {
        const char* name;
        Step step;  // after the rows of values, before three more rows
    } cases[] = {
        {"handed all the way", [](CAdoExcelFile&, IAdoExcelSheet*) {}},
        {"read", [](CAdoExcelFile&, IAdoExcelSheet* sheet) { sheet->GetCellValue(3, 2); }},
        {"used range asked", [](CAdoExcelFile&, IAdoExcelSheet* sheet) { sheet->GetUsedRowCount(); }},
        {"date asked", [](CAdoExcelFile&, IAdoExcelSheet* sheet) { sheet->IsDateCell(1, 1); }},
        {"an earlier row set again",
         [](CAdoExcelFile&, IAdoExcelSheet* sheet) { sheet->SetCellValue(2, 1, L"again"); }},
        {"an earlier column of the last row set again",
         [](CAdoExcelFile&, IAdoExcelSheet* sheet) { sheet->SetCellNumber(11, 1, 7); }},
        {"a cell cleared", [](CAdoExcelFile&, IAdoExcelSheet* sheet) { sheet->SetCellValue(4, 2, L""); }},
        {"a cell past the last cleared",
         [](CAdoExcelFile&, IAdoExcelSheet* sheet) { sheet->SetCellValue(11, 9, L""); }},
        {"a text with the escape form",
         [](CAdoExcelFile&, IAdoExcelSheet* sheet) { sheet->SetCellValue(11, 5, L"a_x0041_b"); }},
        {"a text with a non-character",
         [](CAdoExcelFile&, IAdoExcelSheet* sheet) { sheet->SetCellValue(11, 5, L"a\uFFFFb"); }},
        {"a text past the limit",
         [](CAdoExcelFile&, IAdoExcelSheet* sheet) {
             sheet->SetCellValue(11, 5, std::wstring(32768, L'x').c_str());
         }},
        {"a number of seventeen digits",
         [](CAdoExcelFile&, IAdoExcelSheet* sheet) { sheet->SetCellNumber(11, 5, 12345678901.123457); }},
        {"another sheet", [](CAdoExcelFile& book, IAdoExcelSheet*) { book.AddSheet(L"More"); }},
        {"renamed", [](CAdoExcelFile&, IAdoExcelSheet* sheet) { sheet->SetName(L"Named"); }},
        {"saved as",
         [](CAdoExcelFile& book, IAdoExcelSheet*) {
             ScratchFolder elsewhere;
             EXPECT_EQ(book.SaveAs(elsewhere / L"saved.xlsx", 51), 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const CString handedPath = folder / L"handed.xlsx", heldPath = folder / L"held.xlsx";
        ExcelPtr handed(new CAdoExcelFile), held(new CAdoExcelFile);
        ASSERT_EQ(held->Open(heldPath, 2 | 8, L""), 1);
        ASSERT_EQ(held->Close(), 1);
        ASSERT_EQ(held->Open(heldPath, 2, L""), 1);  // an existing workbook: its cells stay in memory
        ASSERT_EQ(handed->Open(handedPath, 2 | 8, L""), 1);
        for (CAdoExcelFile* book : {handed.get(), held.get()}) {
            IAdoExcelSheet* sheet = book->GetSheet(0);
            for (size_t i = 0; i < texts.size(); ++i) {
                const int row = static_cast<int>(i) + 1;
                ASSERT_EQ(sheet->SetCellValue(row, 1, texts[i].c_str()), 1);
                ASSERT_EQ(sheet->SetCellValue(row, 2, (L"row " + std::to_wstring(row)).c_str()), 1);
                ASSERT_EQ(sheet->SetCellNumber(row, 3, numbers[i % numbers.size()]), 1);
            }
            c.step(*book, sheet);
            for (int row = 12; row <= 14; ++row) {
                ASSERT_EQ(sheet->SetCellValue(row, 2, L"after"), 1);
                ASSERT_EQ(sheet->SetCellNumber(row, 4, row * 0.5), 1);
            }
        }
        auto same = [&](const char* when) {
            SCOPED_TRACE(when);
            ASSERT_EQ(handed->GetSheetCount(), held->GetSheetCount());
            for (int s = 0; s < held->GetSheetCount(); ++s) {
                IAdoExcelSheet* a = handed->GetSheet(s);
                IAdoExcelSheet* b = held->GetSheet(s);
                EXPECT_EQ(a->GetName(), b->GetName());
                EXPECT_EQ(a->GetUsedRowCount(), b->GetUsedRowCount());
                EXPECT_EQ(a->GetUsedColumnCount(), b->GetUsedColumnCount());
                for (int row = 1; row <= 15; ++row)
                    for (int column = 1; column <= 9; ++column)
                        EXPECT_EQ(a->GetCellValue(row, column).ToUtf8().str(),
                                  b->GetCellValue(row, column).ToUtf8().str())
                            << "row " << row << " column " << column;
            }
        };
        if (std::string_view(c.name) != "handed all the way")
            same("before the write");
        ASSERT_EQ(handed->Close(), 1);
        ASSERT_EQ(held->Close(), 1);
        const auto handedParts = PartsOf(handedPath), heldParts = PartsOf(heldPath);
        EXPECT_GE(handedParts.size(), 8u);
        for (const auto& [name, bytes] : heldParts) {
            auto found = handedParts.find(name);
            ASSERT_NE(found, handedParts.end()) << name;
            EXPECT_EQ(found->second, bytes) << name;
        }
        EXPECT_EQ(handedParts.size(), heldParts.size());
        ASSERT_EQ(handed->Open(handedPath, 1, L""), 1);
        ASSERT_EQ(held->Open(heldPath, 1, L""), 1);
        same("written");
    }
}

// The cells a new workbook hands to its file as they are set lie in the library's temporary file,
// whose failed writes the library does not report: a workbook missing some must not be written,
// whether it is closed or its cells are read back first.
TEST(ExcelWrite, CellsHandedToAFileThatCannotTakeThemMakeNoWorkbook) {
    for (const bool readFirst : {false, true}) {
        SCOPED_TRACE(readFirst ? "read back first" : "closed");
        ScratchFolder scratch;
        const CString path = FromFsPath(scratch.path() / "book.xlsx");
        CAdoExcelFile book;
        ASSERT_EQ(book.Open(path, 2 | 8, L""), 1);
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        const rlimit small{16384, old.rlim_max};
        auto previous = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        for (int row = 1; row <= 2000; ++row)
            book.GetSheet(0)->SetCellValue(row, 1, L"a value long enough to fill the sheet quickly");
        // The limit gone again: only the stream's own checks can tell what was lost.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, previous);
        if (readFirst) {
            book.GetSheet(0)->GetCellValue(1, 1);
            EXPECT_EQ(book.GetSheet(0)->SetCellValue(2001, 1, L"more"), 0)
                << "a sheet that lost cells says so";
            EXPECT_EQ(book.GetSheet(0)->SetCellNumber(2001, 2, 1.5), 0);
        }
        const int closed = book.Close();
        EXPECT_EQ(closed, 0);
        EXPECT_FALSE(fs::exists(ToFsPath(path)));
        EXPECT_EQ(WorkFilesIn(scratch), 0);
    }
}

}  // namespace
