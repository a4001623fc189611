// What the workbook writers over libxlsxwriter need to tell a whole workbook by its lengths
// (COXSheetText::CheckWrittenWorkbook): a constant-memory sheet's rows flushed before the workbook
// closes, and the library's footer of a sheet, learnt once from a workbook of one cell. The library
// ignores failed writes of its temporary files. Header-only: both writers (the database module's
// and the export's) use it; call within the writer's "C" numbers scope.
#pragma once

#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "OrvoCmnDll/foundation/OXSheetText.h"
#include "OrvoPlatform/core/Path.h"

namespace XlsxSheetRows {

// The sheet's pending row written and its rows' file flushed: their bytes and the least the
// library's first write of the sheet's part covers (its stdio buffer, the file system's block up to
// 4 KB). failed when a write of the rows failed; bytes -1 when they cannot be told.
inline COXSheetText::SheetRows Flush(lxw_worksheet* sheet, bool& failed) {
    COXSheetText::SheetRows rows;
    failed = false;
    if (!sheet || !sheet->optimize_tmpfile)
        return rows;
    if (sheet->optimize_row)
        lxw_worksheet_write_single_row(sheet);
    FILE* file = sheet->optimize_tmpfile;
    if (fflush(file) != 0 || ferror(file)) {
        failed = true;
        return rows;
    }
    const off_t end = ftello(file);
    struct stat status {};
    if (end < 0 || fstat(fileno(file), &status) != 0 || status.st_size != end || status.st_blksize <= 0)
        return rows;
    rows.bytes = end;
    rows.firstWrite = static_cast<std::size_t>(std::min<blksize_t>(status.st_blksize, 4096));
    return rows;
}

// The bytes the library writes after a constant-memory sheet's rows, from a workbook of one cell
// written once in the temporary folder; 0 when that fails (the writers then read their sheets
// through).
inline std::size_t Footer() {
    static std::atomic<std::size_t> known{0};
    std::size_t footer = known.load();
    if (footer)
        return footer;
    std::error_code code;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(code);
    if (code)
        return 0;
    const std::filesystem::path path = folder / ("sheet-footer-" + std::to_string(getpid()) + "-" +
                                                 std::to_string(std::random_device()()) + ".xlsx");
    std::string tmp = folder.string();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmp.data();
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    if (!book)
        return 0;
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    bool failed = true;
    COXSheetText::SheetRows rows;
    if (sheet && worksheet_write_number(sheet, 0, 0, 1, nullptr) == LXW_NO_ERROR)
        rows = Flush(sheet, failed);
    if (workbook_close(book) == LXW_NO_ERROR && !failed)
        footer = COXSheetText::SheetFooter(FromFsPath(path), rows.bytes);
    std::filesystem::remove(path, code);
    known.store(footer);
    return footer;
}

}  // namespace XlsxSheetRows
