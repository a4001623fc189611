// Workbook writing benchmark: 100,000 rows of 10 columns (5 texts with Chinese, 5 numbers) from
// one table of wide texts and doubles in memory, written as .xlsx in a temporary folder. Ours: a
// new CAdoExcelFile opened with flags 2|8, SetCellValue / SetCellNumber of every cell, Close. The
// peer: libxlsxwriter used directly in constant-memory mode, the texts converted to UTF-8 inside
// its timing. Each file is read back outside the timing: every cell must be the table's, and
// the numbers must read the same in both. The sides
// alternate rounds; each side's median counts (each round's processor time printed beside). Prints
// "ratio: X" last: the peer's wall time over ours (higher is better).
// Usage: bench_xlsx_write [rows] [rounds] [folder]; a folder given keeps both workbooks, so that two
// builds' workbooks can be compared.
#include <stdlib.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "OvAppDBAMod/AdoExcelFile.h"
#include "OvAppDBAMod/IAdoExcelSheet.h"

#include "BenchSupport.h"

namespace {

constexpr int kTexts = 5;
constexpr int kNumbers = 5;

struct Table {
    int rows = 0;
    std::vector<std::wstring> texts;  // rows * kTexts
    std::vector<double> numbers;      // rows * kNumbers
};

Table MakeTable(int rows) {
    static const wchar_t* words[] = {L"新闻",   L"标题", L"北京", L"report",
                                     L"market", L"数据", L"上海", L"weather"};
    Table table;
    table.rows = rows;
    // Made at their size: a vector grown by doubling leaves the heap holes that whichever side
    // runs first would carve its blocks from.
    table.texts.reserve(static_cast<size_t>(rows) * kTexts);
    table.numbers.reserve(static_cast<size_t>(rows) * kNumbers);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kTexts; ++c)
            table.texts.push_back(std::wstring(words[(r + c) % 8]) + L" " + std::to_wstring(r) + L" " +
                                  words[(r * 3 + c) % 8] + L" 第" + std::to_wstring(c) + L"列");
        for (int c = 0; c < kNumbers; ++c)
            table.numbers.push_back(r * 1.25 + c * 0.5);
    }
    return table;
}

// Each side kept out of line, so that a profile can collect it apart (callgrind --toggle-collect).
[[gnu::noinline]] bool WriteOurs(const Table& table, const std::string& path) {
    std::filesystem::remove(path);
    CAdoExcelFile book;
    if (!book.Open(CString::FromUtf8(path), 2 | 8, L""))
        return false;
    IAdoExcelSheet* sheet = book.GetSheet(0);
    for (int r = 0; r < table.rows; ++r) {
        for (int c = 0; c < kTexts; ++c)
            sheet->SetCellValue(r + 1, c + 1, table.texts[static_cast<size_t>(r) * kTexts + c].c_str());
        for (int c = 0; c < kNumbers; ++c)
            sheet->SetCellNumber(r + 1, kTexts + c + 1, table.numbers[static_cast<size_t>(r) * kNumbers + c]);
    }
    return book.Close() == 1;
}

// UTF-32 to UTF-8, as a plain encoder does it.
void EncodeUtf8(const std::wstring& text, std::string& out) {
    out.clear();
    for (wchar_t w : text) {
        auto c = static_cast<char32_t>(w);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

[[gnu::noinline]] bool WritePeer(const Table& table, const std::string& path, const std::string& folder) {
    std::filesystem::remove(path);
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    std::string tmpdir = folder;
    options.tmpdir = tmpdir.data();
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    if (!workbook)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Sheet1");
    std::string utf8;
    for (int r = 0; r < table.rows; ++r) {
        for (int c = 0; c < kTexts; ++c) {
            EncodeUtf8(table.texts[static_cast<size_t>(r) * kTexts + c], utf8);
            worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), utf8.c_str(),
                                   nullptr);
        }
        for (int c = 0; c < kNumbers; ++c)
            worksheet_write_number(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(kTexts + c),
                                   table.numbers[static_cast<size_t>(r) * kNumbers + c], nullptr);
    }
    return workbook_close(workbook) == LXW_NO_ERROR;
}

// Empty when the file's first sheet, read back with CAdoExcelFile, holds every cell of the table
// as the table has it (the texts, the numbers as the reader shows them) and nothing else; else the
// first difference. shown holds the numbers as the first file read showed them, so that both
// sides' numbers are checked to read the same.
std::string CheckCells(const std::string& path, const Table& table, std::vector<CString>& shown) {
    CAdoExcelFile book;
    if (!book.Open(CString::FromUtf8(path), 1, L""))
        return "it does not open";
    IAdoExcelSheet* sheet = book.GetSheet(0);
    if (!sheet)
        return "it has no sheet";
    const int columns = kTexts + kNumbers;
    if (sheet->GetUsedRowCount() != table.rows || sheet->GetUsedColumnCount() != columns)
        return "its used range is " + std::to_string(sheet->GetUsedRowCount()) + " rows x " +
               std::to_string(sheet->GetUsedColumnCount()) + " columns";
    const bool first = shown.empty();
    for (int r = 0; r < table.rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const CString value = sheet->GetCellValue(r + 1, c + 1);
            const size_t n = static_cast<size_t>(r) * kNumbers + static_cast<size_t>(c - kTexts);
            bool same = false;
            if (c < kTexts) {
                same = value == table.texts[static_cast<size_t>(r) * kTexts + static_cast<size_t>(c)].c_str();
            } else {
                same = !value.IsEmpty() && std::wcstod(value.GetString(), nullptr) == table.numbers[n];
                if (first)
                    shown.push_back(value);
                else
                    same = same && value == shown[n];
            }
            if (!same)
                return "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) + " reads \"" +
                       value.ToUtf8().GetString() + "\"";
        }
    return std::string();
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const bool keep = argc > 3;
    std::string folder =
        keep ? std::string(argv[3]) : (std::filesystem::temp_directory_path() / "orvo-bench-XXXXXX").string();
    std::error_code made;
    if (keep)
        std::filesystem::create_directories(folder, made);
    if (keep ? static_cast<bool>(made) : !mkdtemp(folder.data())) {
        std::fprintf(stderr, "cannot make the folder %s\n", folder.c_str());
        return 1;
    }
    const Table table = MakeTable(rows);
    const std::string oursPath = folder + "/ours.xlsx", peerPath = folder + "/peer.xlsx";
    bool oursOk = true, peerOk = true;
    // As bench::AlternateRounds, with each side's processor time beside its wall time.
    const std::function<void()> sides[] = {[&] { oursOk = WriteOurs(table, oursPath) && oursOk; },
                                           [&] { peerOk = WritePeer(table, peerPath, folder) && peerOk; }};
    std::vector<double> seconds[2], processor[2];
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < 2; ++i) {
            const int side = (r + i) % 2;
            const bench::ThreadTimes times = bench::TimeThread(sides[side]);
            seconds[side].push_back(times.wall);
            processor[side].push_back(times.processor);
        }
    const long long expected = static_cast<long long>(rows) * (kTexts + kNumbers);
    std::vector<CString> shown;
    const std::string oursCheck = oursOk ? CheckCells(oursPath, table, shown) : "it was not written";
    const std::string peerCheck = peerOk ? CheckCells(peerPath, table, shown) : "it was not written";
    const auto oursBytes = oursOk ? std::filesystem::file_size(oursPath) : 0;
    const auto peerBytes = peerOk ? std::filesystem::file_size(peerPath) : 0;
    std::error_code error;
    if (!keep)
        std::filesystem::remove_all(folder, error);
    std::printf("workbook: %d rows x %d columns, %lld cells; ours %ju bytes, peer %ju bytes\n", rows,
                kTexts + kNumbers, expected, static_cast<uintmax_t>(oursBytes),
                static_cast<uintmax_t>(peerBytes));
    if (!oursCheck.empty() || !peerCheck.empty()) {
        if (!oursCheck.empty())
            std::fprintf(stderr, "ours: %s\n", oursCheck.c_str());
        if (!peerCheck.empty())
            std::fprintf(stderr, "peer: %s\n", peerCheck.c_str());
        return 1;
    }
    std::printf("cells read back: every cell of both workbooks is the table's, the numbers read the same\n");
    const double oursSeconds = bench::Median(seconds[0]), peerSeconds = bench::Median(seconds[1]);
    for (int r = 0; r < rounds; ++r) {
        const auto at = static_cast<size_t>(r);
        std::printf("round %d: ours %.3f s (processor %.3f s), peer %.3f s (processor %.3f s)\n", r + 1,
                    seconds[0][at], processor[0][at], seconds[1][at], processor[1][at]);
    }
    std::printf("ours (CAdoExcelFile): median %.3f s (processor %.3f s), %.0f cells/s\n", oursSeconds,
                bench::Median(processor[0]), expected / oursSeconds);
    std::printf("peer (libxlsxwriter): median %.3f s (processor %.3f s), %.0f cells/s\n", peerSeconds,
                bench::Median(processor[1]), expected / peerSeconds);
    std::printf("ratio: %.2f\n", peerSeconds / oursSeconds);
    return 0;
}
